// The performance table: every benchmark and every measured figure beside its target, and, for
// the figures measured side by side with the peer (another match-3 game, a yardstick), the
// peer's figure and the ratio. Targets live in bench/targets.json; Google Benchmark's JSON
// output and the figures that bench/run measures outside it (frames per second, start-up, CPU,
// memory, frame times) fill it.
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
  std::optional<double> below, atMost, atLeast;  // at most one; none: shown for information
  std::optional<double> peerAtMost;  // the most the figure may be, as a multiple of the peer's
  bool withPeer = false;             // the peer's figure is shown beside it (so with peerAtMost)
  // A figure made of two others: numerator / denominator / per ("ratio": [numerator,
  // denominator], "per": n), as how much faster than the board a cost grows.
  std::optional<std::pair<std::string, std::string>> ratio;
  double per = 1;
  bool OwnBound() const { return below || atMost || atLeast; }
  bool Bounded() const { return OwnBound() || peerAtMost; }
};

struct Figure {
  std::string name;
  double value = 0;
  std::string unit;
};

struct Row {
  std::string name, what;
  std::optional<Figure> figure;    // absent: the target was not measured
  std::optional<Figure> peer;      // the peer's figure of the same measure, when measured
  const Target* target = nullptr;  // absent: a figure that no target names
  // Measured, within its own bound, and within its bound beside the peer where the peer was
  // measured: without the peer, the figure stands against its own bound alone.
  bool met = false;
  // Measured, but its only bound is beside a peer that was not measured: not judged.
  bool awaitsPeer = false;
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

// Each of the peer's figures names a target measured beside the peer, in that target's unit.
Status CheckPeerFigures(const std::vector<Target>& targets, const std::vector<Figure>& peer);
// The figures of the ratio targets whose two figures were both measured.
std::vector<Figure> Ratios(const std::vector<Target>& targets, const std::vector<Figure>& figures);

// Every target in its file's order, then every figure without a target.
std::vector<Row> Compare(const std::vector<Target>& targets, const std::vector<Figure>& figures,
                         const std::vector<Figure>& peer = {});

// The figure as a multiple of the peer's, when both were measured and the peer's is not zero.
std::optional<double> Ratio(const Row& row);

// Whether the row fails the run: a bounded target not met or not measured, unless it awaits
// the peer.
bool Missed(const Row& row);

// With the peer's columns (its figure and the ratio) when a target is measured beside it;
// `peerNote` fills the peer's cell of such a target without a peer figure.
std::string MarkdownTable(const std::vector<Row>& rows,
                          const std::string& peerNote = "not measured");
std::string FormatNumber(double value);

}  // namespace gemtide::bench
