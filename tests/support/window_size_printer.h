// How a failed expectation shows a window's size.
#pragma once

#include <ostream>

#include "frontend/window_fit.h"

namespace gemtide {

inline void PrintTo(const WindowSize& size, std::ostream* os) {
  *os << size.width << "x" << size.height;
}

}  // namespace gemtide
