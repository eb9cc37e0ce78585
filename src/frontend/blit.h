// The software renderer's tinted copies: a picture drawn scaled and colour- or
// alpha-modulated, made at its drawn size with its tint multiplied in. SDL blends a
// modulated picture through its generic per-pixel path, some 11-13 ns a pixel, where its
// plain per-pixel-alpha blend takes about 3.5: a copy stretched (a copy, no blending), tinted
// by a loop of our own and blended plainly costs less even when made for one frame only, and
// a label at rest keeps its copy from frame to frame. The source is stretched straight onto
// the copy and tinted there a band of rows at a time, so nothing of the copy's size is kept
// beside it.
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

  // A fading label's copies are a few kB; the largest fades (the board dimmed under the score
  // board, a banner growing in) some 1.1 MB, rarely more than two at once.
  static constexpr size_t kBudgetBytes = 2u << 20;

  explicit TintedCopies(SDL_Renderer* sdl, size_t budgetBytes = kBudgetBytes)
      : sdl_(sdl), budget_(budgetBytes) {}
  ~TintedCopies();
  TintedCopies(const TintedCopies&) = delete;
  TintedCopies& operator=(const TintedCopies&) = delete;

  // `part` of `source` (whose id is `id`) at width x height pixels with `tint` multiplied in,
  // to blend unmodulated; made now unless it was asked for since the last EndFrame but one.
  // The copies are held to the byte budget: one that the last frame drew and this one has not
  // yet makes room, and of the same picture at the same size it is tinted again in place (a
  // fade); nullptr when the frame's own copies leave no room, or SDL cannot make it. SDL's
  // target, its clip and the source's modulation stay.
  SDL_Texture* Get(SDL_Texture* source, TextureId id, int width, int height, Tint tint,
                   Part part = {});
  // Lets go of the copies not asked for since the last EndFrame.
  void EndFrame();
  // Lets go of every copy (the device lost their contents).
  void Release();
  size_t Count() const { return copies_.size(); }
  size_t Bytes() const { return bytes_; }  // of every copy held, four a pixel

  // Rows tinted at a time: what is read back beside the copy.
  static constexpr int kBandRows = 32;

 private:
  struct Copy {
    TextureId id;
    Part part;
    int width, height;
    Tint tint;
    SDL_Texture* texture;
    bool used;  // asked for since the last EndFrame
    size_t bytes() const { return static_cast<size_t>(width) * static_cast<size_t>(height) * 4; }
  };
  bool MakeRoom(size_t bytes);
  void Drop(std::vector<Copy>::iterator copy);
  bool Fill(SDL_Texture* copy, SDL_Texture* source, const Part& part, int width, int height,
            Tint tint);
  bool Stretch(SDL_Texture* source, const Part& part, int width, int height);

  SDL_Renderer* sdl_;
  size_t budget_;
  size_t bytes_ = 0;
  std::vector<Copy> copies_;
};

}  // namespace gemtide
