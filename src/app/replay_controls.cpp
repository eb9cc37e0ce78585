/*
 * Turns key presses and window frames into counts of replay frames, holding the pause, the speed
 * index and unrun remainders between calls.
 */
#include "app/replay_controls.h"

#include <algorithm>
#include <utility>

namespace gemtide {

namespace {

constexpr int kQuartersPerFrame = 4;

}  // namespace

void ReplayControls::Take(KeySet keys) {
  if (keys.Has(Key::Space) || keys.Has(Key::Enter)) paused_ = !paused_;
  if (keys.Has(Key::Right) && paused_) ++steps_;
  const int last = static_cast<int>(kQuarterFrames.size()) - 1;
  if (keys.Has(Key::Plus)) speed_ = std::min(speed_ + 1, last);
  if (keys.Has(Key::Minus)) speed_ = std::max(speed_ - 1, 0);
}

int ReplayControls::FramesDue(uint64_t left) {
  int due = 0;
  if (paused_) {
    due = std::exchange(steps_, 0);
  } else {
    // Steps asked for but not run before resuming are dropped.
    steps_ = 0;
    // With nothing owed, 1/4x adds one quarter a call, so calls give 0, 0, 0, 1; at 2x, 8 / 4
    // gives 2.
    owedQuarters_ += kQuarterFrames[speed_];
    due = owedQuarters_ / kQuartersPerFrame;
    owedQuarters_ %= kQuartersPerFrame;
  }
  return static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(due), left));
}

std::string ReplayControls::SpeedLabel() const {
  const int quarters = kQuarterFrames[speed_];
  if (quarters >= kQuartersPerFrame) return std::to_string(quarters / kQuartersPerFrame) + "x";
  return "1/" + std::to_string(kQuartersPerFrame / quarters) + "x";
}

}  // namespace gemtide
