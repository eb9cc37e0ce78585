/*
 * Answers each button from the press that Begin stored, so Begin must come first in a frame. Right
 * and bottom edges are exclusive: buttons that touch never both click.
 */
#include "platform/gui.h"

namespace gemtide {

void Gui::Begin(const Input& input, float screenHeight) {
  buttons_.clear();
  pressed_ = input.mouse0Down || input.fire1Down;
  pressX_ = input.pointer.x;
  pressY_ = screenHeight - input.pointer.y;
}

bool Gui::DrawButton(GuiRect rect, std::string label) {
  buttons_.push_back({rect, std::move(label)});
  return pressed_ && pressX_ >= rect.x && pressX_ < rect.x + rect.width && pressY_ >= rect.y &&
         pressY_ < rect.y + rect.height;
}

}  // namespace gemtide
