// gemtide_bench_report: prints the performance table as Markdown.
// Exit status: 0 when every target is met, 1 when one is not (or was not measured), 2 on bad input.
// A target bounded only beside the peer is not judged when the peer has no figure.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "report/report.h"

namespace {

constexpr const char* kUsage =
    "usage: gemtide_bench_report --targets FILE [--benchmarks FILE] [--frame-times FILE]\n"
    "                            [--value NAME=NUMBER[ UNIT] ...]\n"
    "                            [--peer-value NAME=NUMBER[ UNIT] ...] [--peer-note TEXT]\n";

// Turns an unreadable file and malformed JSON alike into an Error that starts with the path, so
// the parser's exception does not leave this function.
gemtide::Result<nlohmann::json> ReadJson(const std::string& path) {
  std::ifstream file(path);
  if (!file) return gemtide::Error{path + ": cannot be read"};
  try {
    return nlohmann::json::parse(file);
  } catch (const nlohmann::json::exception& e) {
    return gemtide::Error{path + ": not JSON: " + e.what()};
  }
}

// Works through the options, the targets, the figures and then the table. Command-line mistakes
// are thrown as std::invalid_argument, which main answers with the usage text; faults in the files
// return 2 with the message alone.
int Report(const std::vector<std::string>& args) {
  using namespace gemtide::bench;
  std::string targetsPath, benchmarksPath, frameTimesPath, peerNote = "not measured";
  std::vector<Figure> figures, peer;
  for (size_t i = 0; i < args.size(); ++i) {
    // Each option takes a value, so a last argument standing alone is refused here, before its
    // name is looked at.
    if (i + 1 >= args.size()) throw std::invalid_argument(args[i] + ": missing value");
    const std::string& arg = args[i];
    const std::string& value = args[++i];
    if (arg == "--targets") {
      targetsPath = value;
    } else if (arg == "--benchmarks") {
      benchmarksPath = value;
    } else if (arg == "--frame-times") {
      frameTimesPath = value;
    } else if (arg == "--value" || arg == "--peer-value") {
      gemtide::Result<Figure> f = ParseValue(value);
      if (!f) throw std::invalid_argument(f.error().message);
      (arg == "--value" ? figures : peer).push_back(*f);
    } else if (arg == "--peer-note") {
      peerNote = value;
    } else {
      throw std::invalid_argument("unknown option: " + arg);
    }
  }
  if (targetsPath.empty()) throw std::invalid_argument("--targets is required");

  auto fail = [](const std::string& message) {
    std::fprintf(stderr, "gemtide_bench_report: %s\n", message.c_str());
    return 2;
  };
  gemtide::Result<nlohmann::json> targetData = ReadJson(targetsPath);
  if (!targetData) return fail(targetData.error().message);
  gemtide::Result<std::vector<Target>> targets = ParseTargets(*targetData);
  if (!targets) return fail(targetsPath + ": " + targets.error().message);
  // Peer figures can be checked once the targets are known, ahead of reading the measurement
  // files.
  if (gemtide::Status s = CheckPeerFigures(*targets, peer); !s) return fail(s.message());
  std::vector<Figure> all;
  // Reads one more file of figures, if it was given.
  auto add = [&](const std::string& path, auto parse) -> bool {
    if (path.empty()) return true;
    gemtide::Result<nlohmann::json> data = ReadJson(path);
    if (!data) {
      fail(data.error().message);
      return false;
    }
    gemtide::Result<std::vector<Figure>> parsed = parse(*data);
    if (!parsed) {
      fail(path + ": " + parsed.error().message);
      return false;
    }
    all.insert(all.end(), parsed->begin(), parsed->end());
    return true;
  };
  // The benchmark parser needs the targets to convert times to their units. `add` has already
  // printed the message when it returns false.
  if (!add(benchmarksPath, [&](const nlohmann::json& d) { return ParseBenchmarks(d, *targets); }) ||
      !add(frameTimesPath, ParseFrameTimes))
    return 2;
  // Compare takes the first figure of a name, so this order sets which source wins: benchmarks,
  // frame times, --value, then ratios.
  all.insert(all.end(), figures.begin(), figures.end());
  // Ratios are worked out once the other figures are together: the two sides may come from
  // different sources, but one ratio cannot build on another.
  const std::vector<Figure> ratios = Ratios(*targets, all);
  all.insert(all.end(), ratios.begin(), ratios.end());

  // The rows point into `targets`, which must stay alive until the table and the exit status are
  // made.
  const std::vector<Row> rows = Compare(*targets, all, peer);
  std::fputs(MarkdownTable(rows, peerNote).c_str(), stdout);
  return std::any_of(rows.begin(), rows.end(), Missed) ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Report(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::invalid_argument& e) {
    // Caught ahead of std::exception, its base class, so that the usage text follows option
    // mistakes and not other failures.
    std::fprintf(stderr, "gemtide_bench_report: %s\n%s", e.what(), kUsage);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gemtide_bench_report: unexpected failure: %s\n", e.what());
    return 2;
  }
}
