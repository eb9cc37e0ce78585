/*
 * Keeps a debt of real time that Woke adds to and Stepped pays off one frame at a time, while
 * StepDue says whether to go on.
 */
#include "app/frame_pacer.h"

#include <algorithm>

#include "platform/engine.h"

namespace gemtide {

// Starts a whole frame behind, so the first wake has a step due.
FramePacer::FramePacer(double start) : last_(start), behind_(kFrameSeconds) {}

void FramePacer::Woke(double now) {
  behind_ = std::min(behind_ + (now - last_), kMaxCatchUpSeconds);
  last_ = now;
  steps_ = 0;
}

bool FramePacer::StepDue() const {
  return steps_ < kMaxStepsPerDraw && behind_ >= kFrameSeconds;
}

void FramePacer::Stepped() {
  behind_ -= kFrameSeconds;
  ++steps_;
}

double FramePacer::PresentAt(bool vsync, uint64_t framesRun) const {
  return !vsync && framesRun > 1 ? last_ + kFrameSeconds / 2 : last_;
}

double FramePacer::SleepBeforeNextWake(double now) const {
  return std::max(0.0, kFrameSeconds - behind_ - (now - last_));
}

}  // namespace gemtide
