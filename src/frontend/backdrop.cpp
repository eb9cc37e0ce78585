#include "frontend/backdrop.h"

#include <SDL.h>

namespace gemtide {

bool KeepTarget(SDL_Renderer* sdl, SDL_Texture*& target, int width, int height) {
  if (target) {
    int w = 0, h = 0;
    SDL_QueryTexture(target, nullptr, nullptr, &w, &h);
    if (w == width && h == height) return true;
    SDL_DestroyTexture(target);
  }
  target =
      SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
  if (target) SDL_SetTextureBlendMode(target, SDL_BLENDMODE_NONE);
  return target != nullptr;
}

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
  if (!KeepTarget(sdl_, picture_, ground.outputWidth, ground.outputHeight)) return false;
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
