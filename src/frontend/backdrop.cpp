#include "frontend/backdrop.h"

#include <SDL.h>

namespace gemtide {

Backdrop::Backdrop(SDL_Renderer* sdl, bool keep) : sdl_(sdl), keep_(keep) {}

Backdrop::~Backdrop() {
  Release();
}

void Backdrop::Release() {
  if (picture_) SDL_DestroyTexture(picture_);
  picture_ = nullptr;
  held_ = 0;
  lastCommands_.clear();
}

size_t Backdrop::Draw(const Ground& ground, std::span<const DrawCommand> commands,
                      const Paint& paint) {
  size_t shared = 0;
  if (ground == lastGround_)
    while (shared < commands.size() && shared < lastCommands_.size() &&
           commands[shared] == lastCommands_[shared])
      ++shared;
  const bool settled = shared == lastShared_;
  lastShared_ = shared;
  if (shared < held_) held_ = 0;
  if (keep_ && settled && shared > held_)
    held_ = Redraw(ground, commands.first(shared), paint) ? shared : 0;
  lastCommands_.assign(commands.begin(), commands.end());
  lastGround_ = ground;

  if (held_ > 0)
    Copy(ground);
  else
    paint({});
  return held_;
}

bool Backdrop::Redraw(const Ground& ground, std::span<const DrawCommand> commands,
                      const Paint& paint) {
  int width = 0, height = 0;
  if (picture_) SDL_QueryTexture(picture_, nullptr, nullptr, &width, &height);
  if (!picture_ || width != ground.outputWidth || height != ground.outputHeight) {
    if (picture_) SDL_DestroyTexture(picture_);
    picture_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                 ground.outputWidth, ground.outputHeight);
    if (!picture_) return false;
    SDL_SetTextureBlendMode(picture_, SDL_BLENDMODE_NONE);
  }
  SDL_Texture* target = SDL_GetRenderTarget(sdl_);
  if (SDL_SetRenderTarget(sdl_, picture_) != 0) return false;
  paint(commands);
  SDL_SetRenderTarget(sdl_, target);
  return true;
}

void Backdrop::Copy(const Ground& ground) const {
  SDL_RenderSetClipRect(sdl_, nullptr);
  // SDL copies rows that start on 16 bytes with non-temporal stores, which leave the frame
  // out of the cache just as the sprites blend onto it. The first column is copied apart, so
  // the rest's rows start off that boundary and take the cached copy: some 15% of a moving
  // board's frame.
  const SDL_Rect firstColumn{0, 0, 1, ground.outputHeight};
  const SDL_Rect rest{1, 0, ground.outputWidth - 1, ground.outputHeight};
  SDL_RenderCopy(sdl_, picture_, &firstColumn, &firstColumn);
  SDL_RenderCopy(sdl_, picture_, &rest, &rest);
  const SDL_Rect view{ground.viewX, ground.viewY, ground.viewWidth, ground.viewHeight};
  SDL_RenderSetClipRect(sdl_, &view);
}

}  // namespace gemtide
