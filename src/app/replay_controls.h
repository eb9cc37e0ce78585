// How a watched replay goes by: at a speed between a quarter and eight times the game's,
// paused, or a frame at a time. Told the window's keys and frames, it says how many of the
// replay's frames to run; it knows nothing of the replay itself, so its logic is tested alone.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/input.h"

namespace gemtide {

class ReplayControls {
 public:
  // Each speed in quarters of a replay frame a window frame: 1/4, 1/2, 1, 2, 4 and 8 times.
  static constexpr std::array<int, 6> kQuarterFrames = {1, 2, 4, 8, 16, 32};
  static constexpr int kNormalSpeed = 2;  // the index of 1x

  // The keys of one poll: Space or Enter (a gamepad's A) pauses and resumes, Right steps a frame
  // while paused, Plus (or =) and Minus step the speed up and down, stopping at either end.
  void Take(KeySet keys);
  // A window frame is due: the replay frames to run for it, never more than `left`.
  int FramesDue(uint64_t left);

  bool paused() const { return paused_; }
  int speed() const { return speed_; }
  // The speed as the overlay shows it: "1/4x", "1x", "8x".
  std::string SpeedLabel() const;

 private:
  int speed_ = kNormalSpeed;
  int owedQuarters_ = 0;  // a slow speed's part of a frame, carried to the next window frame
  int steps_ = 0;         // frames asked for with Right while paused, not yet run
  bool paused_ = false;
};

}  // namespace gemtide
