// The input a test hands the app's own panels: a press at the middle of a rectangle the panel
// names (screen pixels from the top left), and keys going down.
#pragma once

#include <initializer_list>

#include "platform/gui.h"
#include "platform/input.h"

namespace gemtide::testing {

inline constexpr Vec2 kPanelScreen{540, 960};

// The middle of a rectangle, as a press there reads (from the bottom left).
inline Vec2 Centre(const GuiRect& r) {
  return {r.x + r.width / 2, kPanelScreen.y - (r.y + r.height / 2)};
}

inline Input PressAt(Vec2 at) {
  Input input;
  input.Press(at);
  return input;
}

inline Input KeysDown(std::initializer_list<Key> keys, bool escape = false) {
  Input input;
  input.escapeDown = escape;
  for (Key key : keys) input.keysDown.Add(key);
  return input;
}

}  // namespace gemtide::testing
