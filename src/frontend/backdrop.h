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
//
// LastPicture finds what of the output a frame changes: the places of the commands and panels
// that differ from the last frame's, a few areas that the renderer draws again and the window
// shows, the rest of the picture staying as it is.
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
  bool empty() const { return width <= 0 || height <= 0; }
  int64_t area() const { return empty() ? 0 : int64_t{width} * height; }
};

// What both hold; empty when they do not meet.
ClipRect Intersection(const ClipRect& a, const ClipRect& b);
// The smallest rectangle holding both; an empty one adds nothing.
ClipRect Union(const ClipRect& a, const ClipRect& b);
bool Meet(const ClipRect& a, const ClipRect& b);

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

// The output a command may touch: its corners' bounds as turned, a pixel wider all round for
// SDL's rounding; ReachOf cuts that to what it may draw on (the view, cut by its clip).
ClipRect BoundsOf(const DrawCommand& command);
// The whole pixels around a rectangle between pixels, and one more all round.
ClipRect PixelsAround(float left, float top, float right, float bottom);
ClipRect ReachOf(const DrawCommand& command, const Ground& ground);
ClipRect OutputOf(const Ground& ground);

// The part of the output a frame draws again and the window shows again: all of it, or a few
// areas (none: the frame changes nothing).
class Damage {
 public:
  static constexpr size_t kMostAreas = 4;

  Damage() = default;
  explicit Damage(const ClipRect& output) : output_(output) {}
  static Damage Whole(const ClipRect& output);

  bool none() const { return !whole_ && areas_.empty(); }
  bool whole() const { return whole_; }
  // What to draw: the whole output, or the areas.
  std::span<const ClipRect> areas() const {
    return whole_ ? std::span<const ClipRect>(&output_, 1) : std::span<const ClipRect>(areas_);
  }
  const ClipRect& output() const { return output_; }
  bool Touches(const ClipRect& rect) const;
  // Takes in `area`, cut to the output: areas that come close become one, and past
  // kMostAreas the two that waste least; past half the output it is the whole.
  void Add(const ClipRect& area);
  void Add(const Damage& other);
  // Widens every area that cuts into one of `wholes` until it holds it: what SDL draws
  // differently when cut (a scaled picture, whose sampling starts where it is cut) is drawn
  // whole or not at all.
  void Cover(std::span<const ClipRect> wholes);

 private:
  void Settle();

  ClipRect output_{};
  bool whole_ = false;
  std::vector<ClipRect> areas_;
};

// Whether two commands put the same pixels on the target. SDL's software renderer truncates an
// upright copy's rectangle to whole pixels, so there a bar grown by a fraction of a pixel is
// the same until it reaches the next one; a turned, flipped or clipped command, and any drawn
// on a GPU, lands between pixels and is the same only when it is equal.
bool SamePixels(const DrawCommand& a, const DrawCommand& b, bool software);

// The last frame drawn, as what makes its picture: its ground, its command list and the panels
// over it, each panel with the output it covers. A frame that makes the same picture need not be
// drawn or shown again, and one that changes a part need draw only that part.
class LastPicture {
 public:
  explicit LastPicture(bool software) : software_(software) {}
  // What this frame changes of the picture the last one made; this frame becomes the last one.
  // The commands and the panels pair in order with the last frame's equal ones, whatever was
  // added, removed or reordered between them; what is left unpaired, old or new, changed its
  // place. Everything, without a last frame or on a new ground.
  Damage Changed(const Ground& ground, std::span<const DrawCommand> commands,
                 std::span<const Panel> panels, std::span<const ClipRect> panelAreas);
  // The next frame is drawn whole whatever it holds (the window lost its picture, say).
  void Forget() { known_ = false; }

 private:
  bool software_;
  bool known_ = false;
  Ground ground_{};
  std::vector<DrawCommand> commands_;
  std::vector<Panel> panels_;
  std::vector<ClipRect> panelAreas_;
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

  // Takes in the frame's list, and paints the picture again when the leading commands it can
  // hold have changed and settled. Returns how many leading commands the picture holds: the
  // caller starts each part of the frame by copying the picture there (Copy), or when it
  // holds none by painting the fill, and draws the rest of the commands over it.
  size_t Draw(const Ground& ground, std::span<const DrawCommand> commands, const Paint& paint);
  // Copies the picture's `area` onto the current target; leaves SDL's clip at the view.
  void Copy(const Ground& ground, const ClipRect& area) const;
  // Forgets the picture and the last frame's list: the next frames draw everything.
  void Release();
  size_t held() const { return held_; }  // leading commands the picture holds; 0: none

 private:
  bool Redraw(const Ground& ground, std::span<const DrawCommand> commands, const Paint& paint);

  SDL_Renderer* sdl_;
  bool keep_;
  SDL_Texture* picture_ = nullptr;
  size_t held_ = 0;
  size_t lastShared_ = 0;  // how many leading commands the last frame shared with its own last
  Ground lastGround_{};
  std::vector<DrawCommand> lastCommands_;
};

}  // namespace gemtide
