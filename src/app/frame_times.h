// What a window's frames cost and how evenly they were shown: each shown frame's interval since
// the one before and the work (events, simulation, drawing) it took, summarised at the end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"

namespace gemtide {

struct FrameTimeSummary {
  int64_t shown = 0;      // frames shown after the first
  int64_t unchanged = 0;  // of those, frames whose picture was the one shown already
  int64_t dropped = 0;    // display periods in which no new frame was shown
  double intervalMedianMs = 0, intervalP99Ms = 0, intervalMaxMs = 0;
  double workMedianMs = 0, workP99Ms = 0;

  std::string Describe() const;  // one line, for the log
};

class FrameTimes {
 public:
  explicit FrameTimes(double periodSeconds) : periodSeconds_(periodSeconds) {}

  // A frame was shown at `seconds` (any steady origin) after `workSeconds` of work; one not
  // `changed` left the window's picture as it was, and counts as shown when it was due.
  void Shown(double seconds, double workSeconds, bool changed = true);
  FrameTimeSummary Summarise() const;
  // The summary and every sample, as JSON.
  Status Write(const std::filesystem::path& path) const;

 private:
  struct Sample {
    double intervalSeconds, workSeconds;
    bool changed;
  };
  double periodSeconds_;
  double lastShown_ = -1;
  std::vector<Sample> samples_;
};

}  // namespace gemtide
