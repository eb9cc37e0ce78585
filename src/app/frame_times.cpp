/*
 * Collects one sample for each shown frame after the first, then reduces them to counts, medians
 * and tail values. Shown only appends, which keeps its cost in the loop small; Summarise does the
 * selection work on copies, so it can be called at any point and again later. Write calls it too,
 * so the summary and the raw samples in the JSON come from the same data.
 */
#include "app/frame_times.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/files.h"

namespace gemtide {

namespace {

// The nearest-rank percentile: a value that was actually seen, never an interpolation.
double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  // Of 10 values, 0.5 gives rank 5 and so index 4, and 0.99 gives ceil(9.9) = 10 and so index 9,
  // the largest. The clamp keeps a rank of 0 from wrapping around in the subtraction.
  const size_t rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(values.size())));
  const size_t index = std::clamp<size_t>(rank, 1, values.size()) - 1;
  // Puts only the wanted element in its sorted place, which is cheaper than a full sort. It
  // reorders the vector, hence the parameter taken by value.
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index),
                   values.end());
  return values[index];
}

}  // namespace

std::string FrameTimeSummary::Describe() const {
  char line[240];
  const std::string kept =
      unchanged > 0 ? " (" + std::to_string(unchanged) + " unchanged)" : std::string();
  std::snprintf(line, sizeof line,
                "%lld shown%s, interval median %.2f ms, p99 %.2f ms, %lld dropped; "
                "work median %.2f ms, p99 %.2f ms",
                static_cast<long long>(shown), kept.c_str(), intervalMedianMs, intervalP99Ms,
                static_cast<long long>(dropped), workMedianMs, workP99Ms);
  return line;
}

// Times must be zero or more, since a negative lastShown_ stands for no frame shown yet.
void FrameTimes::Shown(double seconds, double workSeconds, bool changed) {
  // The first frame has no interval: it only starts the clock.
  if (lastShown_ >= 0) samples_.push_back({seconds - lastShown_, workSeconds, changed});
  lastShown_ = seconds;
}

FrameTimeSummary FrameTimes::Summarise() const {
  FrameTimeSummary summary;
  summary.shown = static_cast<int64_t>(samples_.size());
  std::vector<double> intervals, work;
  for (const Sample& s : samples_) {
    intervals.push_back(s.intervalSeconds * 1000);
    work.push_back(s.workSeconds * 1000);
    summary.unchanged += s.changed ? 0 : 1;
    // An interval of two periods (give or take half of one) means one period showed nothing new.
    const double periods = std::round(s.intervalSeconds / periodSeconds_);
    // With a 10 ms period, an interval of 34 ms rounds to 3 periods and counts 2 dropped. One
    // under half a period rounds to 0, which must not subtract from the count.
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
    samples.push_back({sample.intervalSeconds * 1000, sample.workSeconds * 1000, sample.changed});
  const nlohmann::json out = {
      {"periodMs", periodSeconds_ * 1000},
      {"shown", s.shown},
      {"unchanged", s.unchanged},
      {"dropped", s.dropped},
      {"intervalMs",
       {{"median", s.intervalMedianMs}, {"p99", s.intervalP99Ms}, {"max", s.intervalMaxMs}}},
      {"workMs", {{"median", s.workMedianMs}, {"p99", s.workP99Ms}}},
      {"samples", samples},  // [interval, work] in ms and whether it changed, one a shown frame
  };
  return WriteWholeFile(path, out.dump() + '\n', "the frame times");
}

}  // namespace gemtide
