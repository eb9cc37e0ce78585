// The software renderer's tinted copies: a picture drawn scaled and colour- or
// alpha-modulated, made at its drawn size with its tint multiplied in. SDL blends a
// modulated picture through its generic per-pixel path, some 11-13 ns a pixel, where its
// plain per-pixel-alpha blend takes about 3.5: a copy stretched (a copy, no blending), tinted
// by a loop of our own and blended plainly costs less even when made for one frame only, and
// a label at rest keeps its copy from frame to frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "frontend/texture_slots.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace gemtide {

// Multiplies each ARGB8888 pixel's channels by the tint's (255: unchanged), truncating as
// SDL's modulation does.
void TintPixels(std::span<uint32_t> pixels, uint8_t r, uint8_t g, uint8_t b, uint8_t a);

class TintedCopies {
 public:
  struct Tint {
    uint8_t r, g, b, a;
    bool operator==(const Tint&) const = default;
  };

  // Texels of the source, from its top left; an empty one stands for all of it.
  struct Part {
    int x, y, width, height;
    bool operator==(const Part&) const = default;
  };

  explicit TintedCopies(SDL_Renderer* sdl) : sdl_(sdl) {}
  ~TintedCopies();
  TintedCopies(const TintedCopies&) = delete;
  TintedCopies& operator=(const TintedCopies&) = delete;

  // `part` of `source` (whose id is `id`) at width x height pixels with `tint` multiplied in,
  // to blend unmodulated; made now unless it was asked for since the last EndFrame but one.
  // Nullptr when SDL cannot make it. SDL's target, its clip and the source's modulation stay.
  SDL_Texture* Get(SDL_Texture* source, TextureId id, int width, int height, Tint tint,
                   Part part = {});
  // Lets go of the copies not asked for since the last EndFrame.
  void EndFrame();
  // Lets go of every copy (the device lost their contents).
  void Release();
  size_t Count() const { return copies_.size(); }

 private:
  struct Copy {
    TextureId id;
    Part part;
    int width, height;
    Tint tint;
    SDL_Texture* texture;
    bool used;  // asked for since the last EndFrame
  };
  bool Fill(SDL_Texture* copy, SDL_Texture* source, const Part& part, int width, int height,
            Tint tint);
  bool Stretch(SDL_Texture* source, const Part& part, int width, int height);

  SDL_Renderer* sdl_;
  std::vector<Copy> copies_;
  SDL_Texture* scratch_ = nullptr;  // the stretch's target, as large as the largest made
  int scratchWidth_ = 0, scratchHeight_ = 0;
};

}  // namespace gemtide
