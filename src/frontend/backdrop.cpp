#include "frontend/backdrop.h"

#include <SDL.h>

#include <algorithm>

namespace gemtide {

namespace {

bool SameRect(const GuiRect& a, const GuiRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Panels are drawn as triangles, which land between pixels: only equal ones are the same.
bool SamePanel(const Panel& a, const Panel& b) {
  return SameRect(a.rect, b.rect) && a.label == b.label && a.fill == b.fill &&
         a.border == b.border && a.text == b.text && a.labelHeight == b.labelHeight &&
         a.cornerRadius == b.cornerRadius && a.ring == b.ring;
}

}  // namespace

bool SamePixels(const DrawCommand& a, const DrawCommand& b, bool software) {
  if (!software || a.clockwise != 0 || b.clockwise != 0 || a.flip != 0 || b.flip != 0 || a.clip ||
      b.clip)
    return a == b;
  const auto pixel = [](float v) { return static_cast<int>(v); };  // as SDL truncates
  return a.texture == b.texture && a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a &&
         a.blend == b.blend && pixel(a.x) == pixel(b.x) && pixel(a.y) == pixel(b.y) &&
         pixel(a.width) == pixel(b.width) && pixel(a.height) == pixel(b.height);
}

bool LastPicture::Same(const Ground& ground, std::span<const DrawCommand> commands,
                       std::span<const Panel> panels) {
  const bool same = known_ && ground == ground_ &&
                    std::ranges::equal(commands, commands_,
                                       [&](const DrawCommand& a, const DrawCommand& b) {
                                         return SamePixels(a, b, software_);
                                       }) &&
                    std::ranges::equal(panels, panels_, SamePanel);
  known_ = true;
  ground_ = ground;
  if (same) return true;  // what the window shows, kept already
  commands_.assign(commands.begin(), commands.end());
  panels_.assign(panels.begin(), panels.end());
  return false;
}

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
