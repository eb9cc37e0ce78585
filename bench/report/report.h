// The performance table: every benchmark and every measured figure beside its target.
// Targets live in bench/targets.json; Google Benchmark's JSON output and the figures that
// bench/run measures outside it (frames per second, start-up, memory, frame times) fill it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace gemtide::bench {

struct Target {
  std::string name;  // a benchmark's name without its repetition suffixes, or a measured figure
  std::string what;  // what is measured, for a reader
  std::string unit;  // for benchmarks a time unit: "ns", "us" or "ms"
  std::optional<double> below, atLeast;  // neither: the figure is shown for information
  // A figure made of two others: numerator / denominator / per ("ratio": [numerator,
  // denominator], "per": n), as how much faster than the board a cost grows.
  std::optional<std::pair<std::string, std::string>> ratio;
  double per = 1;
  bool Bounded() const { return below || atLeast; }
};

struct Figure {
  std::string name;
  double value = 0;
  std::string unit;
};

struct Row {
  std::string name, what;
  std::optional<Figure> figure;    // absent: the target was not measured
  const Target* target = nullptr;  // absent: a figure that no target names
  bool met = false;                // measured and within a bounded target's bound
};

Result<std::vector<Target>> ParseTargets(const nlohmann::json& data);

// The median of each benchmark's CPU time (wall time for one that measures real time), in the
// unit its target asks for, else in the unit it reported.
Result<std::vector<Figure>> ParseBenchmarks(const nlohmann::json& data,
                                            const std::vector<Target>& targets);

// The window's frame times as `gemtide --frame-times` writes them.
Result<std::vector<Figure>> ParseFrameTimes(const nlohmann::json& data);

// "name=number unit" (the unit is optional).
Result<Figure> ParseValue(const std::string& text);

// The figures of the ratio targets whose two figures were both measured.
std::vector<Figure> Ratios(const std::vector<Target>& targets, const std::vector<Figure>& figures);

// Every target in its file's order, then every figure without a target.
std::vector<Row> Compare(const std::vector<Target>& targets, const std::vector<Figure>& figures);

std::string MarkdownTable(const std::vector<Row>& rows);
std::string FormatNumber(double value);

}  // namespace gemtide::bench
