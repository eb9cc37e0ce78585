/*
 * Feeds the benchmark report with small JSON texts and checks each stage up to the Markdown table.
 * ParseTargets reads the bounds; ParseBenchmarks, ParseFrameTimes and ParseValue turn measurements
 * into figures; Ratios derives further figures from those. Compare joins targets and figures by
 * name into rows, with a peer program's figures beside them if there are some, and MarkdownTable
 * prints the rows. One test reads the repository's own targets and scripts, so changing those can
 * fail it. Wrong input is checked by its exact message.
 */
#include "report/report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

namespace gemtide::bench {
namespace {

using nlohmann::json;

// A text that does not parse fails the test but still returns an empty list, so the caller can go
// on to its own checks.
std::vector<Target> Targets(const char* text) {
  Result<std::vector<Target>> targets = ParseTargets(json::parse(text));
  EXPECT_TRUE(targets) << targets.error().message;
  return targets ? *targets : std::vector<Target>{};
}

// One entry of Google Benchmark's JSON output.
json BenchmarkRun(const std::string& runName, double cpu, double real, const char* unit,
                  const char* aggregate = nullptr) {
  // Without an aggregate this is one plain run. With one, only the name gets the suffix, as in
  // BM_A/repeats:3_median, while run_name stays the same for all entries of a benchmark and so
  // ties them together.
  json entry = {{"name", runName},   {"run_name", runName}, {"cpu_time", cpu},
                {"real_time", real}, {"time_unit", unit},   {"run_type", "iteration"}};
  if (aggregate) {
    entry["name"] = runName + "_" + aggregate;
    entry["run_type"] = "aggregate";
    entry["aggregate_name"] = aggregate;
  }
  return entry;
}

TEST(BenchReportTest, TakesTheMedianAggregateOrTheMedianOfTheRuns) {
  // Eight entries make three figures, in order of first appearance. BM_A has aggregates, so its
  // median of 5 counts and not the mean of 9 or the deviation of 1. BM_B has only plain runs:
  // sorted they are 2, 3, 4 and 9, and the middle two give 3.5. The parts /repeats:N and
  // /real_time are dropped from the names, but the latter first selects the wall time, 2.5 instead
  // of 1.
  const json data = {{"benchmarks",
                      {BenchmarkRun("BM_A/repeats:3", 9, 9, "ns", "mean"),
                       BenchmarkRun("BM_A/repeats:3", 5, 6, "ns", "median"),
                       BenchmarkRun("BM_A/repeats:3", 1, 1, "ns", "stddev"),
                       BenchmarkRun("BM_B", 4, 40, "ns"), BenchmarkRun("BM_B", 2, 20, "ns"),
                       BenchmarkRun("BM_B", 3, 30, "ns"), BenchmarkRun("BM_B", 9, 90, "ns"),
                       BenchmarkRun("Draw/1/0/repeats:5/real_time", 1, 2.5, "ms", "median")}}};
  Result<std::vector<Figure>> figures = ParseBenchmarks(data, {});
  ASSERT_TRUE(figures) << figures.error().message;
  ASSERT_EQ(figures->size(), 3u);
  EXPECT_EQ((*figures)[0].name, "BM_A");
  EXPECT_EQ((*figures)[0].value, 5);  // CPU time, the median aggregate
  EXPECT_EQ((*figures)[1].name, "BM_B");
  EXPECT_EQ((*figures)[1].value, 3.5);  // the median of four runs
  EXPECT_EQ((*figures)[2].name, "Draw/1/0");
  EXPECT_EQ((*figures)[2].value, 2.5);  // a benchmark of wall time is read by wall time
  EXPECT_EQ((*figures)[2].unit, "ms");
}

TEST(BenchReportTest, ConvertsToTheTargetsUnitAndSkipsFailedRuns) {
  const std::vector<Target> targets =
      Targets(R"({"targets": [{"name": "BM_A", "what": "a", "unit": "us", "below": 3}]})");
  // An entry marked as failed is left out without making the whole parse fail, so its zero times
  // never become a figure.
  json failed = BenchmarkRun("BM_Broken", 0, 0, "ns");
  failed["error_occurred"] = true;
  const json data = {{"benchmarks", {BenchmarkRun("BM_A", 1800, 1900, "ns"), failed}}};
  Result<std::vector<Figure>> figures = ParseBenchmarks(data, targets);
  ASSERT_TRUE(figures) << figures.error().message;
  ASSERT_EQ(figures->size(), 1u);
  // The CPU time of 1800 ns becomes 1.8 in the target's microseconds; the wall time of 1900 plays
  // no part.
  EXPECT_DOUBLE_EQ((*figures)[0].value, 1.8);
  EXPECT_EQ((*figures)[0].unit, "us");
}

TEST(BenchReportTest, ComparesEachFigureWithItsBound) {
  const std::vector<Target> targets = Targets(R"({"targets": [
      {"name": "fast", "what": "under", "unit": "us", "below": 3},
      {"name": "slow", "what": "over", "unit": "us", "below": 3},
      {"name": "edge", "what": "at the bound", "unit": "us", "below": 3},
      {"name": "fps", "what": "at least", "unit": "frames/s", "atLeast": 20000},
      {"name": "info", "what": "shown only", "unit": "us"},
      {"name": "absent", "what": "never measured", "unit": "ms", "below": 1}]})");
  // Rows follow the order of the targets, whether measured or not, and then come the figures no
  // target names: six targets and one extra make seven.
  const std::vector<Row> rows = Compare(targets, {{"fast", 2.9, "us"},
                                                  {"slow", 3.1, "us"},
                                                  {"edge", 3, "us"},
                                                  {"fps", 20000, "frames/s"},
                                                  {"info", 7, "us"},
                                                  {"extra", 1, "ns"}});
  ASSERT_EQ(rows.size(), 7u);
  // "below" is strict, so 3 against a bound of 3 is not met, while "atLeast" includes its bound,
  // so 20000 is enough. A target without a bound counts as met if it was measured, and a bound
  // without a figure does not.
  const bool met[] = {true, false, false, true, true, false};
  // The seventh row has no target to judge it by and is checked separately below.
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(rows[i].met, met[i]) << rows[i].name;
  EXPECT_FALSE(rows[5].figure);
  EXPECT_EQ(rows[6].name, "extra");  // a figure no target names comes last
  EXPECT_EQ(rows[6].target, nullptr);

  // The unit us is printed as µs. A row without a bound gets a dash for its target and an empty
  // verdict, so that it reads neither as met nor as missed.
  const std::string table = MarkdownTable(rows);
  EXPECT_NE(table.find("| `fast` | under | 2.90 µs | < 3.00 µs | met |"), std::string::npos)
      << table;
  EXPECT_NE(table.find("| `slow` | over | 3.10 µs | < 3.00 µs | **not met** |"), std::string::npos);
  EXPECT_NE(table.find("| `fps` | at least | 20,000 frames/s | ≥ 20,000 frames/s | met |"),
            std::string::npos);
  EXPECT_NE(table.find("| `info` | shown only | 7.00 µs | — |  |"), std::string::npos);
  EXPECT_NE(table.find("| `absent` | never measured | not measured | < 1.00 ms | **not met** |"),
            std::string::npos);
  EXPECT_NE(table.find("| `extra` |  | 1.00 ns | — |  |"), std::string::npos);
}

TEST(BenchReportTest, FormatsThreeSignificantFiguresWithGroupedThousands) {
  // Decimals shrink as the number grows: 1.814 keeps two, 16.666 one and 150 none. There are never
  // more than three, so 0.0304 gives 0.030. Whole digits are not rounded away: 36310.6 becomes
  // 36,311 and not 36,300. The sign counts neither as a digit nor in the grouping.
  const std::pair<double, const char*> cases[] = {
      {0, "0"},          {0.0304, "0.030"}, {1.814, "1.81"},     {16.666, "16.7"},
      {150, "150"},      {1234.4, "1,234"}, {36310.6, "36,311"}, {1234567, "1,234,567"},
      {-2500, "-2,500"}, {-12.34, "-12.3"}};
  for (auto [value, text] : cases) EXPECT_EQ(FormatNumber(value), text) << value;
}

TEST(BenchReportTest, ReadsTheWindowsFrameTimes) {
  const json data = {{"shown", 3599},
                     {"dropped", 2},
                     {"intervalMs", {{"median", 16.7}, {"p99", 18.2}, {"max", 40}}},
                     {"workMs", {{"median", 2.1}, {"p99", 4.5}}}};
  Result<std::vector<Figure>> figures = ParseFrameTimes(data);
  ASSERT_TRUE(figures) << figures.error().message;
  // Looking figures up by name leaves their order free. A missing name would read as 0 here, which
  // still fails, because none of the expected values is 0.
  std::map<std::string, double> byName;
  for (const Figure& f : *figures) byName[f.name] = f.value;
  EXPECT_EQ(byName["window.intervalMedian"], 16.7);
  EXPECT_EQ(byName["window.intervalP99"], 18.2);
  EXPECT_EQ(byName["window.dropped"], 2);
  EXPECT_EQ(byName["window.shown"], 3599);
  EXPECT_EQ(byName["window.workMedian"], 2.1);
  EXPECT_EQ(byName["window.workP99"], 4.5);
}

TEST(BenchReportTest, ReadsMeasuredValues) {
  Result<Figure> withUnit = ParseValue("memory.peak=51.5 MB");
  ASSERT_TRUE(withUnit) << withUnit.error().message;
  EXPECT_EQ(withUnit->name, "memory.peak");
  EXPECT_EQ(withUnit->value, 51.5);
  EXPECT_EQ(withUnit->unit, "MB");
  // The unit may be left out and is then empty, not an error.
  Result<Figure> bare = ParseValue("headless.fps=36000");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->unit, "");
}

// One figure judged beside the peer: its target's bounds, Gemtide's figure and the peer's.
struct PeerCase {
  const char* name;
  const char* bounds;  // the target's bound fields, as in bench/targets.json
  // Empty means not measured, which is not the same as a measured zero.
  std::optional<double> figure, peer;
  // These are not opposites. A row whose only bound is beside an absent peer is neither met nor
  // missed, and a missed row is one that fails the run.
  bool met, missed;
  const char* row;  // the table's row for it
};

class BenchReportPeerTest : public ::testing::TestWithParam<PeerCase> {};

TEST_P(BenchReportPeerTest, JudgesTheFigureBesideThePeer) {
  const PeerCase& c = GetParam();
  // The bounds are pasted in as the last fields of the target's object, so they must be valid JSON
  // fields with no comma at the end.
  const std::vector<Target> targets = Targets(
      (R"({"targets": [{"name": "cpu", "what": "w", "unit": "%", )" + std::string(c.bounds) + "}]}")
          .c_str());
  ASSERT_EQ(targets.size(), 1u);
  std::vector<Figure> figures, peer;
  if (c.figure) figures.push_back({"cpu", *c.figure, "%"});
  if (c.peer) peer.push_back({"cpu", *c.peer, "%"});
  // The peer's figures must pass this check before they are compared. An empty list passes, as in
  // the cases without a peer.
  ASSERT_TRUE(CheckPeerFigures(targets, peer));
  const std::vector<Row> rows = Compare(targets, figures, peer);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].met, c.met);
  EXPECT_EQ(Missed(rows[0]), c.missed);
  // The second argument is the text for the peer's column where a target wants the peer and no
  // figure came.
  const std::string table = MarkdownTable(rows, "absent");
  // The line break pins the end of the row, so a table with further cells after the expected ones
  // does not match.
  EXPECT_NE(table.find(std::string(c.row) + "\n"), std::string::npos) << table;
}

// The ratio is our figure over the peer's: 1.5 / 1.8 prints as 0.833. peerAtMost multiplies the
// peer's figure and includes the bound: at 2 beside 1.8 the limit is 3.6, so 3.6 is met and 3.7, a
// ratio of 2.06, is not. With two bounds both must hold, but an absent peer leaves only the
// target's own to judge. A figure of ours that was not measured is always missed here, even if the
// peer is absent too. A target with no interest in the peer gets the table without its columns.
INSTANTIATE_TEST_SUITE_P(
    Bounds, BenchReportPeerTest,
    ::testing::Values(
        PeerCase{"UnderBothBounds", R"("below": 2, "peerAtMost": 1)", 1.5, 1.8, true, false,
                 "| `cpu` | w | 1.50 % | 1.80 % | 0.833 | < 2.00 %, ≤ peer | met |"},
        PeerCase{"AtThePeer", R"("below": 2, "peerAtMost": 1)", 1.8, 1.8, true, false,
                 "| `cpu` | w | 1.80 % | 1.80 % | 1.00 | < 2.00 %, ≤ peer | met |"},
        PeerCase{"OverThePeerUnderItsOwn", R"("below": 2, "peerAtMost": 1)", 1.9, 1.8, false, true,
                 "| `cpu` | w | 1.90 % | 1.80 % | 1.06 | < 2.00 %, ≤ peer | **not met** |"},
        PeerCase{"UnderThePeerOverItsOwn", R"("below": 2, "peerAtMost": 1)", 2.5, 3, false, true,
                 "| `cpu` | w | 2.50 % | 3.00 % | 0.833 | < 2.00 %, ≤ peer | **not met** |"},
        // Without the peer the figure still stands against its own bound.
        PeerCase{"NoPeerOwnBoundMet", R"("below": 2, "peerAtMost": 1)", 1.9, std::nullopt, true,
                 false, "| `cpu` | w | 1.90 % | absent | — | < 2.00 %, ≤ peer | met |"},
        PeerCase{"NoPeerOwnBoundMissed", R"("below": 2, "peerAtMost": 1)", 2.1, std::nullopt, false,
                 true, "| `cpu` | w | 2.10 % | absent | — | < 2.00 %, ≤ peer | **not met** |"},
        PeerCase{"TwiceThePeer", R"("peerAtMost": 2)", 3.6, 1.8, true, false,
                 "| `cpu` | w | 3.60 % | 1.80 % | 2.00 | ≤ 2.00 × peer | met |"},
        PeerCase{"OverTwiceThePeer", R"("peerAtMost": 2)", 3.7, 1.8, false, true,
                 "| `cpu` | w | 3.70 % | 1.80 % | 2.06 | ≤ 2.00 × peer | **not met** |"},
        // A bound only beside the peer cannot be judged without it, and does not fail the run.
        PeerCase{"OnlyBesideAbsentPeer", R"("peerAtMost": 2)", 9, std::nullopt, false, false,
                 "| `cpu` | w | 9.00 % | absent | — | ≤ 2.00 × peer | no peer figure |"},
        PeerCase{"NeitherMeasured", R"("peerAtMost": 2)", std::nullopt, std::nullopt, false, true,
                 "| `cpu` | w | not measured | absent | — | ≤ 2.00 × peer | **not met** |"},
        PeerCase{"NotMeasuredBesidePeer", R"("below": 2, "peerAtMost": 1)", std::nullopt, 1.8,
                 false, true,
                 "| `cpu` | w | not measured | 1.80 % | — | < 2.00 %, ≤ peer | **not met** |"},
        PeerCase{"AtMostAtTheBound", R"("atMost": 0.1, "peerAtMost": 1)", 0.1, 0.1, true, false,
                 "| `cpu` | w | 0.100 % | 0.100 % | 1.00 | ≤ 0.100 %, ≤ peer | met |"},
        PeerCase{"AtMostOver", R"("atMost": 0.1)", 0.11, std::nullopt, false, true,
                 "| `cpu` | w | 0.110 % | ≤ 0.100 % | **not met** |"},
        PeerCase{"ShownBesideThePeer", R"("withPeer": true)", 13, 1.3, true, false,
                 "| `cpu` | w | 13.0 % | 1.30 % | 10.0 | — |  |"},
        // A peer at zero has no ratio; a bound beside it allows zero only.
        PeerCase{"PeerAtZero", R"("peerAtMost": 1)", 0.1, 0, false, true,
                 "| `cpu` | w | 0.100 % | 0 % | — | ≤ peer | **not met** |"},
        PeerCase{"BothAtZero", R"("peerAtMost": 1)", 0, 0, true, false,
                 "| `cpu` | w | 0 % | 0 % | — | ≤ peer | met |"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BenchReportTest, ShowsThePeersColumnsOnlyBesideTheFiguresMeasuredWithIt) {
  const std::vector<Target> alone =
      Targets(R"({"targets": [{"name": "BM_A", "what": "a", "unit": "us", "below": 3}]})");
  const std::vector<Figure> figures = {{"BM_A", 1, "us"}, {"cpu", 4, "%"}};
  // No target asks for the peer, so the table has five columns. The figure cpu has no target and
  // appears with an empty description.
  EXPECT_EQ(MarkdownTable(Compare(alone, figures)),
            "| measure | what | measured | target | |\n|---|---|---|---|---|\n"
            "| `BM_A` | a | 1.00 µs | < 3.00 µs | met |\n"
            "| `cpu` |  | 4.00 % | — |  |\n");

  const std::vector<Target> beside = Targets(R"({"targets": [
      {"name": "BM_A", "what": "a", "unit": "us", "below": 3},
      {"name": "cpu", "what": "c", "unit": "%", "peerAtMost": 2}]})");
  EXPECT_TRUE(beside[1].withPeer);  // a bound beside the peer measures it
  EXPECT_FALSE(beside[0].withPeer);
  // One target beside the peer adds both columns to the whole table. BM_A leaves them blank, since
  // it was never meant to have a peer figure, and cpu at 4 is exactly twice the peer's 2, which
  // still meets its bound.
  EXPECT_EQ(MarkdownTable(Compare(beside, figures, {{"cpu", 2, "%"}}), "gweled not installed"),
            "| measure | what | measured | peer | ratio | target | |\n"
            "|---|---|---|---|---|---|---|\n"
            "| `BM_A` | a | 1.00 µs |  |  | < 3.00 µs | met |\n"
            "| `cpu` | c | 4.00 % | 2.00 % | 2.00 | ≤ 2.00 × peer | met |\n");
  // Here cpu should have a peer figure and has none, so its cell shows the reason passed in and
  // its ratio a dash.
  EXPECT_NE(MarkdownTable(Compare(beside, figures), "gweled not installed")
                .find("| `cpu` | c | 4.00 % | gweled not installed | — |"),
            std::string::npos);
}

// The figures bench/run and bench/peer.sh hand to the report, read from the scripts' lines
// (`value NAME NUMBER UNIT`, `echo "NAME=NUMBER UNIT"`): each must name a target, in its unit.
TEST(BenchReportTest, TheScriptsFiguresNameTheRepositorysTargets) {
  // Paths are taken from the source tree, so the test does not depend on the folder it runs in.
  auto read = [](const char* path) {
    std::ifstream file(std::string(GEMTIDE_SOURCE_DIR) + "/" + path);
    EXPECT_TRUE(file) << path;
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  Result<std::vector<Target>> targets = ParseTargets(json::parse(read("bench/targets.json")));
  ASSERT_TRUE(targets) << targets.error().message;
  auto figures = [&](const char* path, const std::regex& pattern) {
    std::vector<Figure> found;
    std::istringstream text(read(path));
    std::smatch m;
    for (std::string line; std::getline(text, line);) {
      // The pattern must match the whole line, its indent included. The name and unit are
      // captured; the value is a filler of 1, because a script's line holds no measured number and
      // only names and units are checked.
      if (std::regex_match(line, m, pattern)) found.push_back({m[1], 1, m[2]});
    }
    return found;
  };
  const std::vector<Figure> ours = figures("bench/run", std::regex(R"(value ([\w.]+) .* (\S+))"));
  // The raw string needs a delimiter of its own, because the pattern contains a closing bracket
  // followed by a quote, which would end a plain one early.
  const std::vector<Figure> peer =
      figures("bench/peer.sh", std::regex(R"re(  echo "([\w.]+)=.* (\S+)")re"));
  // A line the pattern no longer matches would drop out unnoticed, so the counts are fixed.
  // Whoever adds or removes a figure in a script has to change them here too.
  ASSERT_EQ(ours.size(), 9u);
  ASSERT_EQ(peer.size(), 7u);
  for (const Figure& f : ours) {
    const auto t = std::find_if(targets->begin(), targets->end(),
                                [&](const Target& t) { return t.name == f.name; });
    ASSERT_NE(t, targets->end()) << f.name;
    EXPECT_EQ(t->unit, f.unit) << f.name;
  }
  // This asks more than the loop above: a peer figure needs a target with the same unit that is
  // also marked as measured beside the peer.
  const Status checked = CheckPeerFigures(*targets, peer);
  EXPECT_TRUE(checked) << checked.message();
}

TEST(BenchReportTest, MakesRatioFiguresOfTwoMeasuredOnes) {
  // A ratio is the first named figure over the second, divided by "per" if that is given: 320 / 4
  // is 80, and 80 / 64 is 1.25. The last three targets make no figure, because one of the two is
  // missing, their units differ or the divisor is zero.
  const std::vector<Target> targets = Targets(R"({"targets": [
      {"name": "growth", "what": "w", "unit": "x", "below": 1.5,
       "ratio": ["Frame/64", "Frame/8"], "per": 64},
      {"name": "tooFast", "what": "w", "unit": "x", "below": 1, "ratio": ["Frame/64", "Frame/8"]},
      {"name": "halfMeasured", "what": "w", "unit": "x", "below": 1,
       "ratio": ["Frame/64", "Frame/absent"]},
      {"name": "mixedUnits", "what": "w", "unit": "x", "below": 1, "ratio": ["Frame/64", "fps"]},
      {"name": "overZero", "what": "w", "unit": "x", "below": 1, "ratio": ["Frame/64", "zero"]}]})");
  const std::vector<Figure> figures = {
      {"Frame/64", 320, "us"}, {"Frame/8", 4, "us"}, {"fps", 4, "frames/s"}, {"zero", 0, "us"}};
  const std::vector<Figure> ratios = Ratios(targets, figures);
  ASSERT_EQ(ratios.size(), 2u);
  EXPECT_EQ(ratios[0].name, "growth");
  EXPECT_DOUBLE_EQ(ratios[0].value, 1.25);  // 80 times the cost for 64 times the cells
  EXPECT_EQ(ratios[0].unit, "x");
  EXPECT_EQ(ratios[1].name, "tooFast");
  EXPECT_DOUBLE_EQ(ratios[1].value, 80);
  // Ratios returns only the figures it made, so they are joined to the measured ones before the
  // comparison.
  std::vector<Figure> all = figures;
  all.insert(all.end(), ratios.begin(), ratios.end());
  const std::vector<Row> rows = Compare(targets, all);
  // growth is 1.25 against a bound of 1.5, and tooFast is the undivided 80 against 1.
  EXPECT_TRUE(rows[0].met);
  EXPECT_FALSE(rows[1].met);
  // Rows 2 to 4 are the targets that got no ratio: they stay in the table as not measured. The
  // measured figures, which no target names, come after them.
  for (size_t i = 2; i < 5; ++i) EXPECT_FALSE(rows[i].figure) << rows[i].name;
}

struct BadInput {
  const char* name;
  // The input, with a prefix that chooses the parser it goes to: value:, frames:, peer: or bench:.
  // Without a prefix it is the JSON of a targets file.
  const char* what;
  std::string message;
};

class BenchReportErrorTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(BenchReportErrorTest, SaysWhatIsWrong) {
  const std::string what = GetParam().what;
  std::string message;
  if (what.starts_with("value:")) {
    // Each branch cuts off exactly its own prefix, six characters here, and passes on the rest. A
    // new prefix needs a matching length.
    message = ParseValue(what.substr(6)).error().message;
  } else if (what.starts_with("frames:")) {
    message = ParseFrameTimes(json::parse(what.substr(7))).error().message;
  } else if (what.starts_with("peer:")) {
    // Two targets tell two faults apart: cpu is measured beside the peer, so it can fail by its
    // unit, while fps has a target but not one beside the peer. A name found in neither gives the
    // same message as fps.
    const std::vector<Target> targets = Targets(R"({"targets": [
        {"name": "cpu", "what": "", "unit": "%", "peerAtMost": 1},
        {"name": "fps", "what": "", "unit": "frames/s", "atLeast": 1}]})");
    Result<Figure> figure = ParseValue(what.substr(5));
    // The text after the prefix must be a valid value, since the fault under test lies in matching
    // it with a target.
    ASSERT_TRUE(figure) << figure.error().message;
    message = CheckPeerFigures(targets, {*figure}).message();
  } else if (what.starts_with("bench:")) {
    // The target's unit MB is wrong on purpose, for the case where a time cannot be converted. The
    // case without "time_unit" meets the same target and still reports the missing field, so the
    // entry's own fields are checked first.
    message =
        ParseBenchmarks(json::parse(what.substr(6)),
                        Targets(R"({"targets": [{"name": "BM_A", "what": "", "unit": "MB"}]})"))
            .error()
            .message;
  } else {
    message = ParseTargets(json::parse(what)).error().message;
  }
  // The whole message is compared, so a change of wording in the report has to be made here as
  // well.
  EXPECT_EQ(message, GetParam().message);
}

// Targets are counted from 1 in the messages, and the name follows in brackets once it has been
// read, so a target without one has only its number. Bounds that exclude each other are refused in
// pairs, and the divisors and factors must be above 0. A value's number must end at a space or at
// the end of the text: "12MB" is refused, and so is "nan", although some number parsers accept it.
// A unit left out does not match "%", as 0.02 for cpu shows.
INSTANTIATE_TEST_SUITE_P(
    Faults, BenchReportErrorTest,
    ::testing::Values(
        BadInput{"TargetsNotAnObject", R"([])",
                 "targets: expected an object with a \"targets\" array"},
        BadInput{"TargetWithoutName", R"({"targets": [{"what": "", "unit": "us", "below": 1}]})",
                 "target 1: missing \"name\""},
        BadInput{"BelowNotANumber",
                 R"({"targets": [{"name": "a", "what": "", "unit": "us", "below": "fast"}]})",
                 "target 1 (a): \"below\" has the wrong type"},
        BadInput{
            "BelowAndAtLeast",
            R"({"targets": [{"name": "a", "what": "", "unit": "us", "below": 1, "atLeast": 2}]})",
            "target 1 (a): give one of \"below\" and \"atLeast\", not both"},
        BadInput{
            "BelowAndAtMost",
            R"({"targets": [{"name": "a", "what": "", "unit": "us", "below": 1, "atMost": 2}]})",
            "target 1 (a): give one of \"below\" and \"atMost\", not both"},
        BadInput{
            "AtMostAndAtLeast",
            R"({"targets": [{"name": "a", "what": "", "unit": "s", "atMost": 1, "atLeast": 2}]})",
            "target 1 (a): give one of \"atMost\" and \"atLeast\", not both"},
        BadInput{"PeerAtMostZero",
                 R"({"targets": [{"name": "a", "what": "", "unit": "%", "peerAtMost": 0}]})",
                 "target 1 (a): \"peerAtMost\" must be above 0"},
        BadInput{"PeerAtMostWithoutPeer",
                 R"({"targets": [{"name": "a", "what": "", "unit": "%", "peerAtMost": 1,
                     "withPeer": false}]})",
                 "target 1 (a): \"peerAtMost\" needs the peer: \"withPeer\" cannot be false"},
        BadInput{"WithPeerNotABool",
                 R"({"targets": [{"name": "a", "what": "", "unit": "%", "withPeer": 1}]})",
                 "target 1 (a): \"withPeer\" has the wrong type"},
        BadInput{"PeerFigureWithoutTarget", "peer:memory=6 MB",
                 "peer figure memory: no target is measured beside the peer"},
        BadInput{"PeerFigureOfAFigureNotBesideThePeer", "peer:fps=9000 frames/s",
                 "peer figure fps: no target is measured beside the peer"},
        BadInput{"PeerFigureInAnotherUnit", "peer:cpu=0.02",
                 "peer figure cpu: in \"\", its target in \"%\""},
        BadInput{"RatioOfOneFigure",
                 R"({"targets": [{"name": "a", "what": "", "unit": "x", "ratio": ["b"]}]})",
                 "target 1 (a): \"ratio\" names two figures"},
        BadInput{
            "RatioPerZero",
            R"({"targets": [{"name": "a", "what": "", "unit": "x", "ratio": ["b", "c"], "per": 0}]})",
            "target 1 (a): \"per\" must be above 0"},
        BadInput{"BenchmarksMissing", R"(bench:{"context": {}})",
                 "benchmarks: expected Google Benchmark's JSON output"},
        BadInput{"BenchmarkWithoutTimeUnit",
                 R"(bench:{"benchmarks": [{"run_name": "BM_A", "cpu_time": 1}]})",
                 "BM_A: missing \"time_unit\""},
        BadInput{
            "TargetUnitNotATime",
            R"(bench:{"benchmarks": [{"run_name": "BM_A", "cpu_time": 1, "time_unit": "ns"}]})",
            "BM_A: its target's unit \"MB\" is not a time"},
        BadInput{"FrameTimesWithoutWork", R"(frames:{"intervalMs": {"median": 1, "p99": 2}})",
                 "frame times: missing \"workMs\""},
        BadInput{"FrameTimesWithoutP99",
                 R"(frames:{"intervalMs": {"median": 1}, "workMs": {}, "dropped": 0, "shown": 1})",
                 "frame times: missing \"p99\""},
        BadInput{"ValueWithoutEquals", "value:memory.peak",
                 "\"memory.peak\": expected name=number [unit]"},
        BadInput{"ValueWithoutName", "value:=3", "\"=3\": expected name=number [unit]"},
        BadInput{"ValueNotANumber", "value:fps=fast", "\"fps=fast\": expected a number after '='"},
        BadInput{"ValueWithAUnitGlued", "value:fps=12MB",
                 "\"fps=12MB\": expected a number after '='"},
        BadInput{"ValueNaN", "value:fps=nan", "\"fps=nan\": expected a number after '='"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gemtide::bench
