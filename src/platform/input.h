// One frame's input, as an input source (the window, a script, the bot) sets it before the
// frame runs.
#pragma once

#include <cstdint>

#include "platform/math.h"

namespace gemtide {

// The keys read beside the back key, which stays `Input::escapeDown` since a phone has it too.
enum class Key : uint8_t { Up, Down, Left, Right, Enter, Space, Tab, M, F11, P, F1, Plus, Minus };

// Keys that went down, one bit each.
class KeySet {
 public:
  constexpr void Add(Key key) { bits_ |= Bit(key); }
  constexpr bool Has(Key key) const { return (bits_ & Bit(key)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr KeySet& operator|=(KeySet other) {
    bits_ |= other.bits_;
    return *this;
  }
  constexpr bool operator==(const KeySet&) const = default;

 private:
  static constexpr uint32_t Bit(Key key) { return uint32_t{1} << static_cast<unsigned>(key); }
  uint32_t bits_ = 0;
};

struct Input {
  bool escapeDown = false;  // the Escape key (the phone's back key) went down
  bool fire1Down = false;   // the primary pointer press went down
  bool mouse0Down = false;  // mouse button 0 went down
  Vec2 pointer;             // screen pixels, origin at the bottom left
  KeySet keysDown;          // besides Escape

  // The primary press at a point: a tap, a left click or a touch, which behaviours read as
  // either of the two press flags.
  constexpr void Press(Vec2 pointerPixels) {
    fire1Down = mouse0Down = true;
    pointer = pointerPixels;
  }
  constexpr bool Pressed() const { return fire1Down || mouse0Down; }
  constexpr bool operator==(const Input&) const = default;
};

}  // namespace gemtide
