#include "frontend/blit.h"

#include <SDL.h>

#include <algorithm>

namespace gemtide {

void TintPixels(std::span<uint32_t> pixels, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  const uint32_t tr = r, tg = g, tb = b, ta = a;
  // Plain arithmetic on each pixel, which the compiler vectorises.
  for (uint32_t& pixel : pixels) {
    const uint32_t pa = (pixel >> 24) * ta / 255;
    const uint32_t pr = ((pixel >> 16) & 0xff) * tr / 255;
    const uint32_t pg = ((pixel >> 8) & 0xff) * tg / 255;
    const uint32_t pb = (pixel & 0xff) * tb / 255;
    pixel = pa << 24 | pr << 16 | pg << 8 | pb;
  }
}

TintedCopies::~TintedCopies() {
  Release();
}

SDL_Texture* TintedCopies::Get(SDL_Texture* source, TextureId id, int width, int height, Tint tint,
                               Part part) {
  const auto samePicture = [&](const Copy& copy) {
    return copy.id == id && copy.part == part && copy.width == width && copy.height == height;
  };
  for (Copy& copy : copies_)
    if (samePicture(copy) && copy.tint == tint) {
      copy.used = true;
      return copy.texture;
    }
  // A fade asks for the same picture at a new tint every frame: last frame's copy takes it.
  if (const auto faded = std::ranges::find_if(
          copies_, [&](const Copy& copy) { return !copy.used && samePicture(copy); });
      faded != copies_.end()) {
    if (!Fill(faded->texture, source, part, width, height, tint)) {
      Drop(faded);
      return nullptr;
    }
    faded->tint = tint;
    faded->used = true;
    return faded->texture;
  }
  const Copy made{id, part, width, height, tint, nullptr, true};
  if (!MakeRoom(made.bytes())) return nullptr;
  SDL_Texture* copy =
      SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
  if (!copy) return nullptr;
  if (!Fill(copy, source, part, width, height, tint)) {
    SDL_DestroyTexture(copy);
    return nullptr;
  }
  SDL_SetTextureBlendMode(copy, SDL_BLENDMODE_BLEND);
  copies_.push_back(made);
  copies_.back().texture = copy;
  bytes_ += made.bytes();
  return copy;
}

// Lets go of copies the last frame drew and this one has not, oldest first, until `bytes`
// more fit the budget; false, letting go of none, when they would not fit even then.
bool TintedCopies::MakeRoom(size_t bytes) {
  size_t thisFrames = 0;
  for (const Copy& copy : copies_) thisFrames += copy.used ? copy.bytes() : 0;
  if (thisFrames + bytes > budget_) return false;
  while (bytes_ + bytes > budget_)
    Drop(std::ranges::find_if(copies_, [](const Copy& copy) { return !copy.used; }));
  return true;
}

void TintedCopies::Drop(std::vector<Copy>::iterator copy) {
  SDL_DestroyTexture(copy->texture);
  bytes_ -= copy->bytes();
  copies_.erase(copy);
}

bool TintedCopies::Fill(SDL_Texture* copy, SDL_Texture* source, const Part& part, int width,
                        int height, Tint tint) {
  SDL_Texture* target = SDL_GetRenderTarget(sdl_);
  // Switching targets forgets a texture target's clip: it is put back as it was.
  SDL_Rect clip;
  SDL_RenderGetClipRect(sdl_, &clip);
  const bool clipped = SDL_RenderIsClipEnabled(sdl_);
  bool made = SDL_SetRenderTarget(sdl_, copy) == 0 && Stretch(source, part, width, height);
  // Read back, tinted and written again where it lies, a band at a time.
  std::vector<uint32_t> band(static_cast<size_t>(width) * std::min(height, kBandRows));
  const int pitch = width * static_cast<int>(sizeof(uint32_t));
  for (int y = 0; made && y < height; y += kBandRows) {
    const SDL_Rect rows{0, y, width, std::min(kBandRows, height - y)};
    made = SDL_RenderReadPixels(sdl_, &rows, SDL_PIXELFORMAT_ARGB8888, band.data(), pitch) == 0;
    if (!made) break;
    TintPixels({band.data(), static_cast<size_t>(width) * static_cast<size_t>(rows.h)}, tint.r,
               tint.g, tint.b, tint.a);
    made = SDL_UpdateTexture(copy, &rows, band.data(), pitch) == 0;
  }
  SDL_SetRenderTarget(sdl_, target);
  SDL_RenderSetClipRect(sdl_, clipped ? &clip : nullptr);
  return made;
}

// Draws the source's part, unmodulated and unblended, over the whole of the target.
bool TintedCopies::Stretch(SDL_Texture* source, const Part& part, int width, int height) {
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
  std::erase_if(copies_, [this](Copy& copy) {
    if (copy.used) {
      copy.used = false;
      return false;
    }
    SDL_DestroyTexture(copy.texture);
    bytes_ -= copy.bytes();
    return true;
  });
}

void TintedCopies::Release() {
  for (const Copy& copy : copies_) SDL_DestroyTexture(copy.texture);
  copies_.clear();
  bytes_ = 0;
}

}  // namespace gemtide
