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

// Each ARGB8888 pixel of `from` with its channels multiplied by the tint's (255: unchanged),
// truncating as SDL's modulation does, into `to` (as long; it may be `from` itself).
void TintPixels(std::span<const uint32_t> from, std::span<uint32_t> to, uint8_t r, uint8_t g,
                uint8_t b, uint8_t a);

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
  // A copy of the same part and size not yet asked for in this frame takes the new tint in
  // place (a label fading in or out changes its alpha every frame), from the untinted pixels
  // it keeps. Nullptr when SDL cannot make it. SDL's target, its clip and the source's
  // modulation stay.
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
    bool used;                    // asked for since the last EndFrame
    std::vector<uint32_t> plain;  // the part at the copy's size, untinted, row after row
  };
  bool ReadPlain(SDL_Texture* source, Copy& copy);
  static bool ApplyTint(Copy& copy, Tint tint);
  bool Stretch(SDL_Texture* source, const Part& part, int width, int height);

  SDL_Renderer* sdl_;
  std::vector<Copy> copies_;
  SDL_Texture* scratch_ = nullptr;  // the stretch's target, as large as the largest made
  int scratchWidth_ = 0, scratchHeight_ = 0;
};

}  // namespace gemtide
