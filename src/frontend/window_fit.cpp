/*
 * Takes a usable remembered size that fits as it is, else scales its aspect, or the logical one,
 * to the room. The minimum is applied last, so it may break the aspect or overrun the room.
 */
#include "frontend/window_fit.h"

#include <algorithm>
#include <cmath>

namespace gemtide {

namespace {
// The largest size of `aspect` (width over height) within `room`.
WindowSize Largest(WindowSize room, double aspect) {
  double height = room.height;
  // In a 300 by 900 room at aspect 0.5625 the full height needs a width of 506, so height drops to
  // 533.3 and the result is 300 by 533.
  if (height * aspect > room.width) height = room.width / aspect;
  // The 1e-6 keeps a product that rounds to just under a whole number from losing a point.
  return {static_cast<int>(std::floor(height * aspect + 1e-6)),
          static_cast<int>(std::floor(height + 1e-6))};
}
}  // namespace

WindowSize FitWindow(WindowSize room, Vec2 logical, std::optional<WindowSize> remembered) {
  WindowSize size;
  if (remembered && remembered->width > 0 && remembered->height > 0) {
    const bool fits = remembered->width <= room.width && remembered->height <= room.height;
    size = fits ? *remembered
                : Largest(room, static_cast<double>(remembered->width) / remembered->height);
  } else {
    size = Largest(room, static_cast<double>(logical.x) / logical.y);
  }
  return {std::max(size.width, kMinWindow.width), std::max(size.height, kMinWindow.height)};
}

}  // namespace gemtide
