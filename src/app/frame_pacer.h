// The window's pacing of the fixed 60 Hz step: real time accumulates, whole frames are
// simulated, a long stall (a dragged window, a debugger) is not caught up frame by frame, and
// without vsync each frame is shown at a steady point after its wake. Times are seconds of the
// caller's clock, passed in, so that the pacing is tested without one.
#pragma once

#include <cstdint>

namespace gemtide {

class FramePacer {
 public:
  static constexpr double kMaxCatchUpSeconds = 0.25;
  static constexpr int kMaxStepsPerDraw = 4;

  // `start`: when the loop starts. The first frame runs at the first wake.
  explicit FramePacer(double start);

  // A wake of the loop at `now`: counts the real time since the last one.
  void Woke(double now);
  // Whether another frame is due at this wake.
  bool StepDue() const;
  // A frame was simulated.
  void Stepped();
  int steps() const { return steps_; }  // frames simulated at this wake

  // When to show the frame drawn at this wake, `framesRun` frames into the run. Without vsync
  // a frame shown as soon as it is drawn would follow the one before by a period plus the
  // difference of their work, which judders; each is shown half a period after its wake, so
  // frames come a period apart while their work fits in half of one, and one that takes longer
  // is late by no more than it overran. The first frame is shown at once.
  double PresentAt(bool vsync, uint64_t framesRun) const;
  // How long to sleep at `now` until the next frame is due (0 when it is); sleeping a little
  // long is harmless, the next wake counts it.
  double SleepBeforeNextWake(double now) const;

 private:
  double last_;    // the last wake
  double behind_;  // real time not yet simulated
  int steps_ = 0;
};

}  // namespace gemtide
