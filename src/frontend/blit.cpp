#include "frontend/blit.h"

#include <SDL.h>

#include <algorithm>

namespace gemtide {

void TintPixels(std::span<const uint32_t> from, std::span<uint32_t> to, uint8_t r, uint8_t g,
                uint8_t b, uint8_t a) {
  const uint32_t tr = r, tg = g, tb = b, ta = a;
  // Plain arithmetic on each pixel, which the compiler vectorises.
  for (size_t i = 0; i < from.size(); ++i) {
    const uint32_t pixel = from[i];
    const uint32_t pa = (pixel >> 24) * ta / 255;
    const uint32_t pr = ((pixel >> 16) & 0xff) * tr / 255;
    const uint32_t pg = ((pixel >> 8) & 0xff) * tg / 255;
    const uint32_t pb = (pixel & 0xff) * tb / 255;
    to[i] = pa << 24 | pr << 16 | pg << 8 | pb;
  }
}

TintedCopies::~TintedCopies() {
  Release();
}

SDL_Texture* TintedCopies::Get(SDL_Texture* source, TextureId id, int width, int height, Tint tint,
                               Part part) {
  Copy* retint = nullptr;
  for (Copy& copy : copies_) {
    if (copy.id != id || copy.part != part || copy.width != width || copy.height != height)
      continue;
    if (copy.tint == tint) {
      copy.used = true;
      return copy.texture;
    }
    if (!copy.used) retint = &copy;
  }
  if (retint) {
    if (!ApplyTint(*retint, tint)) return nullptr;
    retint->used = true;
    return retint->texture;
  }
  Copy copy{id, part, width, height, tint, nullptr, true, {}};
  copy.texture =
      SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!copy.texture) return nullptr;
  if (!ReadPlain(source, copy) || !ApplyTint(copy, tint)) {
    SDL_DestroyTexture(copy.texture);
    return nullptr;
  }
  SDL_SetTextureBlendMode(copy.texture, SDL_BLENDMODE_BLEND);
  copies_.push_back(std::move(copy));
  return copies_.back().texture;
}

// The source's part stretched to the copy's size, read back from the scratch target.
bool TintedCopies::ReadPlain(SDL_Texture* source, Copy& copy) {
  copy.plain.resize(static_cast<size_t>(copy.width) * copy.height);
  SDL_Texture* target = SDL_GetRenderTarget(sdl_);
  // Switching targets forgets a texture target's clip: it is put back as it was.
  SDL_Rect clip;
  SDL_RenderGetClipRect(sdl_, &clip);
  const bool clipped = SDL_RenderIsClipEnabled(sdl_);
  const SDL_Rect area{0, 0, copy.width, copy.height};
  const bool made = Stretch(source, copy.part, copy.width, copy.height) &&
                    SDL_RenderReadPixels(sdl_, &area, SDL_PIXELFORMAT_ARGB8888, copy.plain.data(),
                                         copy.width * 4) == 0;
  SDL_SetRenderTarget(sdl_, target);
  SDL_RenderSetClipRect(sdl_, clipped ? &clip : nullptr);
  return made;
}

bool TintedCopies::ApplyTint(Copy& copy, Tint tint) {
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(copy.texture, nullptr, &pixels, &pitch) != 0) return false;
  const size_t width = static_cast<size_t>(copy.width);
  for (int y = 0; y < copy.height; ++y)
    TintPixels({copy.plain.data() + y * width, width},
               {reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch), width},
               tint.r, tint.g, tint.b, tint.a);
  SDL_UnlockTexture(copy.texture);
  copy.tint = tint;
  return true;
}

// Draws the source's part, unmodulated and unblended, over the scratch's top left width x
// height; the scratch is left the target.
bool TintedCopies::Stretch(SDL_Texture* source, const Part& part, int width, int height) {
  if (width > scratchWidth_ || height > scratchHeight_) {
    if (scratch_) SDL_DestroyTexture(scratch_);
    scratchWidth_ = std::max(width, scratchWidth_);
    scratchHeight_ = std::max(height, scratchHeight_);
    scratch_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                 scratchWidth_, scratchHeight_);
    if (!scratch_) {
      scratchWidth_ = scratchHeight_ = 0;
      return false;
    }
  }
  if (SDL_SetRenderTarget(sdl_, scratch_) != 0) return false;
  Uint8 r = 255, g = 255, b = 255, a = 255;
  SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
  SDL_GetTextureColorMod(source, &r, &g, &b);
  SDL_GetTextureAlphaMod(source, &a);
  SDL_GetTextureBlendMode(source, &blend);
  SDL_SetTextureColorMod(source, 255, 255, 255);
  SDL_SetTextureAlphaMod(source, 255);
  SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
  const SDL_Rect area{0, 0, width, height};
  const SDL_Rect texels{part.x, part.y, part.width, part.height};
  const bool drawn = SDL_RenderCopy(sdl_, source, part.width > 0 ? &texels : nullptr, &area) == 0;
  SDL_SetTextureColorMod(source, r, g, b);
  SDL_SetTextureAlphaMod(source, a);
  SDL_SetTextureBlendMode(source, blend);
  return drawn;
}

void TintedCopies::EndFrame() {
  std::erase_if(copies_, [](Copy& copy) {
    if (copy.used) {
      copy.used = false;
      return false;
    }
    SDL_DestroyTexture(copy.texture);
    return true;
  });
}

void TintedCopies::Release() {
  for (const Copy& copy : copies_) SDL_DestroyTexture(copy.texture);
  copies_.clear();
  if (scratch_) SDL_DestroyTexture(scratch_);
  scratch_ = nullptr;
  scratchWidth_ = scratchHeight_ = 0;
}

}  // namespace gemtide
