#include "report/report.h"

#include <gtest/gtest.h>

namespace gemtide::bench {
namespace {

using nlohmann::json;

std::vector<Target> Targets(const char* text) {
  Result<std::vector<Target>> targets = ParseTargets(json::parse(text));
  EXPECT_TRUE(targets) << targets.error().message;
  return targets ? *targets : std::vector<Target>{};
}

// One entry of Google Benchmark's JSON output.
json BenchmarkRun(const std::string& runName, double cpu, double real, const char* unit,
                  const char* aggregate = nullptr) {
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
  json failed = BenchmarkRun("BM_Broken", 0, 0, "ns");
  failed["error_occurred"] = true;
  const json data = {{"benchmarks", {BenchmarkRun("BM_A", 1800, 1900, "ns"), failed}}};
  Result<std::vector<Figure>> figures = ParseBenchmarks(data, targets);
  ASSERT_TRUE(figures) << figures.error().message;
  ASSERT_EQ(figures->size(), 1u);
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
  const std::vector<Row> rows = Compare(targets, {{"fast", 2.9, "us"},
                                                  {"slow", 3.1, "us"},
                                                  {"edge", 3, "us"},
                                                  {"fps", 20000, "frames/s"},
                                                  {"info", 7, "us"},
                                                  {"extra", 1, "ns"}});
  ASSERT_EQ(rows.size(), 7u);
  const bool met[] = {true, false, false, true, true, false};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(rows[i].met, met[i]) << rows[i].name;
  EXPECT_FALSE(rows[5].figure);
  EXPECT_EQ(rows[6].name, "extra");  // a figure no target names comes last
  EXPECT_EQ(rows[6].target, nullptr);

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
  Result<Figure> bare = ParseValue("headless.fps=36000");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->unit, "");
}

TEST(BenchReportTest, MakesRatioFiguresOfTwoMeasuredOnes) {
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
  std::vector<Figure> all = figures;
  all.insert(all.end(), ratios.begin(), ratios.end());
  const std::vector<Row> rows = Compare(targets, all);
  EXPECT_TRUE(rows[0].met);
  EXPECT_FALSE(rows[1].met);
  for (size_t i = 2; i < 5; ++i) EXPECT_FALSE(rows[i].figure) << rows[i].name;
}

struct BadInput {
  const char* name;
  const char* what;
  std::string message;
};

class BenchReportErrorTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(BenchReportErrorTest, SaysWhatIsWrong) {
  const std::string what = GetParam().what;
  std::string message;
  if (what.starts_with("value:")) {
    message = ParseValue(what.substr(6)).error().message;
  } else if (what.starts_with("frames:")) {
    message = ParseFrameTimes(json::parse(what.substr(7))).error().message;
  } else if (what.starts_with("bench:")) {
    message =
        ParseBenchmarks(json::parse(what.substr(6)),
                        Targets(R"({"targets": [{"name": "BM_A", "what": "", "unit": "MB"}]})"))
            .error()
            .message;
  } else {
    message = ParseTargets(json::parse(what)).error().message;
  }
  EXPECT_EQ(message, GetParam().message);
}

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
