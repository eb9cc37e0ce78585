// The immediate-mode interface pass: behaviours ask for buttons in their OnGui; the pass
// records them for the window to draw and tells which one this frame's press clicked.
#pragma once

#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/math.h"

namespace gemtide {

struct GuiRect {
  float x, y, width, height;  // screen pixels, origin at the top left
};

// A rounded rectangle the window draws over the scene, with a label or a picture fitted inside.
struct Panel {
  GuiRect rect;
  std::string label;
  Color fill;
  Color border;  // drawn only when opaque enough to see
  Color text;
  float labelHeight = 0.45f;  // of the rectangle's height
  float cornerRadius = 0.3f;  // of the rectangle's height
  float ring = 0;  // > 0: only an outline this many logical pixels wide, in the border colour
  float labelAlign = 0.5f;  // across the rectangle: 0 at its left, 0.5 centred, 1 at its right
  std::string sprite = {};  // art drawn square in the middle, tinted by `text`; none if empty
};

class Gui {
 public:
  struct Button {
    GuiRect rect;
    std::string label;
  };

  void Begin(const Input& input, float screenHeight);
  // True when this frame's press went down inside the rectangle.
  bool DrawButton(GuiRect rect, std::string label);
  const std::vector<Button>& Buttons() const { return buttons_; }

 private:
  std::vector<Button> buttons_;
  bool pressed_ = false;
  float pressX_ = 0, pressY_ = 0;  // top-left origin
};

}  // namespace gemtide
