#include "app/frame_times.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

namespace gemtide {
namespace {

constexpr double kPeriod = 1.0 / 60;

// Shows a frame after each interval (in periods), every one after 2 ms of work.
FrameTimes ShownAfter(const std::vector<double>& periods) {
  FrameTimes times(kPeriod);
  double at = 10;  // any origin
  times.Shown(at, 0.002);
  for (double p : periods) {
    at += p * kPeriod;
    times.Shown(at, 0.002);
  }
  return times;
}

TEST(FrameTimesTest, NothingShownOrOneFrameHasNoIntervals) {
  for (int frames : {0, 1}) {
    FrameTimes times(kPeriod);
    for (int i = 0; i < frames; ++i) times.Shown(1, 0.001);
    const FrameTimeSummary s = times.Summarise();
    EXPECT_EQ(s.shown, 0);
    EXPECT_EQ(s.dropped, 0);
    EXPECT_EQ(s.intervalMedianMs, 0);
    EXPECT_EQ(s.intervalP99Ms, 0);
  }
}

struct DropCase {
  const char* name;
  std::vector<double> periods;
  int64_t dropped;
};

class FrameTimesDropTest : public ::testing::TestWithParam<DropCase> {};

// Jitter within half a period is no drop; a gap of n periods lost n - 1 of them.
TEST_P(FrameTimesDropTest, CountsThePeriodsThatShowedNothingNew) {
  EXPECT_EQ(ShownAfter(GetParam().periods).Summarise().dropped, GetParam().dropped);
}

INSTANTIATE_TEST_SUITE_P(Gaps, FrameTimesDropTest,
                         ::testing::Values(DropCase{"Steady", {1, 1, 1}, 0},
                                           DropCase{"JitterWithinHalfAPeriod", {0.6, 1.4, 1.49}, 0},
                                           DropCase{"JustPastHalfAPeriod", {1, 1.51, 1}, 1},
                                           DropCase{"TwoGaps", {2, 1, 3}, 3},
                                           DropCase{"OneLongStall", {15}, 14}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameTimesTest, MedianAndNinetyNinthPercentileAreFramesThatWereSeen) {
  // 99 even frames and one long stall: the median ignores it, the 99th percentile does not
  // reach it (it is the 100th of 100), the maximum shows it.
  FrameTimes times(kPeriod);
  double at = 0;
  times.Shown(at, 0);
  for (int i = 0; i < 99; ++i) times.Shown(at += 0.016 + i * 1e-5, 0.001 * (i % 10));
  times.Shown(at += 0.1, 0.05);
  const FrameTimeSummary s = times.Summarise();
  EXPECT_EQ(s.shown, 100);
  EXPECT_NEAR(s.intervalMedianMs, 16 + 49 * 0.01, 1e-6);  // the 50th smallest
  EXPECT_NEAR(s.intervalP99Ms, 16 + 98 * 0.01, 1e-6);     // the 99th smallest
  EXPECT_NEAR(s.intervalMaxMs, 100, 1e-6);
  EXPECT_NEAR(s.workMedianMs, 4, 1e-9);
  EXPECT_NEAR(s.workP99Ms, 9, 1e-9);
  EXPECT_EQ(s.dropped, 5);  // the stall of six periods
  EXPECT_EQ(s.Describe(),
            "100 shown, interval median 16.49 ms, p99 16.98 ms, 5 dropped; "
            "work median 4.00 ms, p99 9.00 ms");
}

// A frame whose picture the window shows already is counted shown, unchanged: a round at rest
// presents nothing for seconds, and none of that is dropped; a period without a frame still is.
TEST(FrameTimesTest, UnchangedFramesAreShownNotDropped) {
  FrameTimes times(kPeriod);
  times.Shown(0, 0.002);
  for (int i = 1; i <= 10; ++i) times.Shown(i * kPeriod, 0.0001, i == 5);
  times.Shown(13 * kPeriod, 0.0001, false);  // two periods with no frame at all
  const FrameTimeSummary s = times.Summarise();
  EXPECT_EQ(s.shown, 11);
  EXPECT_EQ(s.unchanged, 10);
  EXPECT_EQ(s.dropped, 2);
  EXPECT_NE(s.Describe().find("11 shown (10 unchanged)"), std::string::npos) << s.Describe();
}

TEST(FrameTimesTest, WritesTheSummaryAndEverySample) {
  const std::filesystem::path path =
      std::filesystem::path(testing::TempDir()) / "frame_times_test.json";
  const FrameTimes times = ShownAfter({1, 2});
  ASSERT_TRUE(times.Write(path));
  std::ifstream file(path);
  const nlohmann::json data = nlohmann::json::parse(file);
  EXPECT_EQ(data["shown"], 2);
  EXPECT_EQ(data["dropped"], 1);
  EXPECT_EQ(data["unchanged"], 0);
  EXPECT_NEAR(data["intervalMs"]["max"].get<double>(), 2000.0 / 60, 1e-6);
  ASSERT_EQ(data["samples"].size(), 2u);
  EXPECT_NEAR(data["samples"][1][0].get<double>(), 2000.0 / 60, 1e-6);
  EXPECT_NEAR(data["samples"][1][1].get<double>(), 2, 1e-9);
  EXPECT_EQ(data["samples"][1][2], true);
  std::filesystem::remove(path);
}

TEST(FrameTimesTest, AnUnwritablePathIsAnError) {
  const Status written = ShownAfter({1}).Write("/nonexistent-folder/times.json");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.message(), "/nonexistent-folder/times.json: cannot write the frame times: " +
                                   std::generic_category().message(ENOENT));
}

}  // namespace
}  // namespace gemtide
