#include "app/frame_times.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/files.h"

namespace gemtide {

namespace {

// The nearest-rank percentile: a value that was actually seen, never an interpolation.
double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  const size_t rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(values.size())));
  const size_t index = std::clamp<size_t>(rank, 1, values.size()) - 1;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index),
                   values.end());
  return values[index];
}

}  // namespace

std::string FrameTimeSummary::Describe() const {
  char line[200];
  std::snprintf(line, sizeof line,
                "%lld shown, interval median %.2f ms, p99 %.2f ms, %lld dropped; "
                "work median %.2f ms, p99 %.2f ms",
                static_cast<long long>(shown), intervalMedianMs, intervalP99Ms,
                static_cast<long long>(dropped), workMedianMs, workP99Ms);
  return line;
}

void FrameTimes::Shown(double seconds, double workSeconds) {
  // The first frame has no interval: it only starts the clock.
  if (lastShown_ >= 0) samples_.push_back({seconds - lastShown_, workSeconds});
  lastShown_ = seconds;
}

FrameTimeSummary FrameTimes::Summarise() const {
  FrameTimeSummary summary;
  summary.shown = static_cast<int64_t>(samples_.size());
  std::vector<double> intervals, work;
  for (const Sample& s : samples_) {
    intervals.push_back(s.intervalSeconds * 1000);
    work.push_back(s.workSeconds * 1000);
    // An interval of two periods (give or take half of one) means one period showed nothing new.
    const double periods = std::round(s.intervalSeconds / periodSeconds_);
    if (periods > 1) summary.dropped += static_cast<int64_t>(periods) - 1;
  }
  summary.intervalMedianMs = Percentile(intervals, 0.5);
  summary.intervalP99Ms = Percentile(intervals, 0.99);
  summary.intervalMaxMs =
      intervals.empty() ? 0 : *std::max_element(intervals.begin(), intervals.end());
  summary.workMedianMs = Percentile(work, 0.5);
  summary.workP99Ms = Percentile(work, 0.99);
  return summary;
}

Status FrameTimes::Write(const std::filesystem::path& path) const {
  const FrameTimeSummary s = Summarise();
  nlohmann::json samples = nlohmann::json::array();
  for (const Sample& sample : samples_)
    samples.push_back({sample.intervalSeconds * 1000, sample.workSeconds * 1000});
  const nlohmann::json out = {
      {"periodMs", periodSeconds_ * 1000},
      {"shown", s.shown},
      {"dropped", s.dropped},
      {"intervalMs",
       {{"median", s.intervalMedianMs}, {"p99", s.intervalP99Ms}, {"max", s.intervalMaxMs}}},
      {"workMs", {{"median", s.workMedianMs}, {"p99", s.workP99Ms}}},
      {"samples", samples},  // [interval, work] in ms, one a shown frame
  };
  return WriteWholeFile(path, out.dump() + '\n', "the frame times");
}

}  // namespace gemtide
