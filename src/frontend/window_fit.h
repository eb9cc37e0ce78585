// The window's size on the player's display: the largest of the game's portrait aspect that
// the desktop leaves room for, or the size the player left it at, made to fit. Plain
// arithmetic, so that a table of displays can prove it.
#pragma once

#include <optional>

#include "platform/math.h"

namespace gemtide {

struct WindowSize {
  int width = 0, height = 0;  // window points
  bool operator==(const WindowSize&) const = default;
};

// Below this a window could not be played in; a display smaller still gets it anyway.
inline constexpr WindowSize kMinWindow{135, 240};

// `room`: the display's usable area (without panels and docks) less the window's decorations.
// `remembered` is kept when it fits, else shrunk to fit at its own aspect; without one, the
// largest size of `logical`'s aspect that fits. Never below kMinWindow on either side.
WindowSize FitWindow(WindowSize room, Vec2 logical, std::optional<WindowSize> remembered = {});

}  // namespace gemtide
