// One frame's input, as the window or an input script sets it before the frame runs.
#pragma once

#include "platform/math.h"

namespace gemtide {

struct Input {
  bool escapeDown = false;  // the Escape key (the phone's back key) went down
  bool fire1Down = false;   // the primary pointer press went down
  bool mouse0Down = false;  // mouse button 0 went down
  Vec2 pointer;             // screen pixels, origin at the bottom left
};

}  // namespace gemtide
