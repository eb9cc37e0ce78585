// The software renderer's backdrop: one picture of the fill and of the leading draw commands
// that stay the same from frame to frame (the background, a board at rest), copied in one
// pass instead of blending each of them again.
//
// Kept between frames: the last frame's ground and command list, how many leading commands it
// shared with the frame before, and the picture with how many leading commands it holds.
// Valid while the frame's ground is the last one's and its leading commands equal the ones the
// picture holds. Commands compare by texture id (slot and generation), never by address: a
// texture let go or made again has a new id, so a command holding the old one is not the same,
// and no picture lets stale pixels through.
// Invalidated by a new ground (window size, view, bars or background colour), by a change in
// any command it holds, and by Release (the device lost the picture's contents). It is drawn
// again once the shared leading commands have held for two frames, so a board that moves every
// frame does not pay for a picture it never copies.
// It compares the lists it is given, one a frame: the renderer gives only a frame's final list,
// never a pass that left out art still being rasterised.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "frontend/texture_slots.h"
#include "platform/gui.h"
#include "platform/math.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace gemtide {

// Output pixels, from the top left.
struct ClipRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ClipRect&) const = default;
};

// One picture drawn, as SDL takes it; equal commands draw equal pixels.
struct DrawCommand {
  TextureId texture;
  float x, y, width, height;  // output pixels, top left
  float pivotX, pivotY;       // from the top left of the target
  float clockwise;            // degrees
  int flip;
  uint8_t r, g, b, a;
  bool blend;
  std::optional<ClipRect> clip = {};  // what of the view it may draw on; none: all of it
  bool operator==(const DrawCommand&) const = default;
};

// What the fill under every command depends on.
struct Ground {
  int viewX, viewY, viewWidth, viewHeight, outputWidth, outputHeight;
  Color bars, background;
  bool operator==(const Ground&) const = default;
};

// Whether two commands put the same pixels on the target. SDL's software renderer truncates an
// upright copy's rectangle to whole pixels, so there a bar grown by a fraction of a pixel is
// the same until it reaches the next one; a turned, flipped or clipped command, and any drawn
// on a GPU, lands between pixels and is the same only when it is equal.
bool SamePixels(const DrawCommand& a, const DrawCommand& b, bool software);

// The last frame drawn, as what makes its picture: its ground, its command list and the panels
// over it. A frame that makes the same picture need not be drawn or shown again.
class LastPicture {
 public:
  explicit LastPicture(bool software) : software_(software) {}
  // Whether this frame makes the picture the last one did; this frame becomes the last one.
  bool Same(const Ground& ground, std::span<const DrawCommand> commands,
            std::span<const Panel> panels);
  // The next frame is drawn whatever it holds (the window lost its picture, say).
  void Forget() { known_ = false; }

 private:
  bool software_;
  bool known_ = false;
  Ground ground_{};
  std::vector<DrawCommand> commands_;
  std::vector<Panel> panels_;
};

// Makes `target` a picture to draw into of width x height, which copies without blending,
// keeping the one there while its size stays; false when SDL cannot make one.
bool KeepTarget(SDL_Renderer* sdl, SDL_Texture*& target, int width, int height);

class Backdrop {
 public:
  // Draws onto the current target: the ground's fill, then the commands given, clipped to the
  // view as the fill leaves it.
  using Paint = std::function<void(std::span<const DrawCommand>)>;

  // Keeps no picture unless `keep` (a renderer that blends on the GPU gains nothing by it).
  Backdrop(SDL_Renderer* sdl, bool keep);
  ~Backdrop();
  Backdrop(const Backdrop&) = delete;
  Backdrop& operator=(const Backdrop&) = delete;

  // Starts the frame on the current target: copies the picture where it holds leading
  // commands of this list, else paints the fill. Returns how many leading commands are drawn
  // already; the caller draws the rest, within the view's clip.
  size_t Draw(const Ground& ground, std::span<const DrawCommand> commands, const Paint& paint);
  // Forgets the picture and the last frame's list: the next frames draw everything.
  void Release();
  size_t held() const { return held_; }  // leading commands the picture holds; 0: none

 private:
  bool Redraw(const Ground& ground, std::span<const DrawCommand> commands, const Paint& paint);
  void Copy(const Ground& ground) const;

  SDL_Renderer* sdl_;
  bool keep_;
  SDL_Texture* picture_ = nullptr;
  size_t held_ = 0;
  size_t lastShared_ = 0;  // how many leading commands the last frame shared with its own last
  Ground lastGround_{};
  std::vector<DrawCommand> lastCommands_;
};

}  // namespace gemtide
