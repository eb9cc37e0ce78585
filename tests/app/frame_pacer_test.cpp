/*
 * Drives a FramePacer with made-up clock readings, so the pacing is checked without real sleeping.
 * A wake is reported with Woke, the due frames are worked off by StepDue and Stepped, and then the
 * frame count, the moment to present or the time to sleep is read. Every sequence of wakes gets a
 * new pacer started at 0, because time still owed carries over from one wake to the next.
 */
#include "app/frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/engine.h"

namespace gemtide {
namespace {

constexpr double kPeriod = kFrameSeconds;
// Wakes come a little after the moment asked, as a sleeping thread's do.
constexpr double kLate = 1e-5;

// Frames simulated at each wake, every due frame simulated.
std::vector<int> StepsAtWakes(const std::vector<double>& wakesInPeriods) {
  FramePacer pacer(0);
  std::vector<int> steps;
  for (double wake : wakesInPeriods) {
    pacer.Woke(wake * kPeriod + kLate);
    while (pacer.StepDue()) pacer.Stepped();
    // steps() counts from the latest Woke: wakes at 0 and 3.5 give 1 and 3, where a running total
    // would give 1 and 4.
    steps.push_back(pacer.steps());
  }
  return steps;
}

TEST(FramePacerTest, SimulatesTheFramesRealTimeOwes) {
  struct Case {
    const char* what;
    std::vector<double> wakes;  // in periods from the start
    std::vector<int> steps;     // at each wake
  };
  const double stall = 1 / kPeriod;  // a second
  // A frame is due at period 0 too, so the first wake at 6 owes frames 1 to 6, runs four and
  // leaves two. After the stall 4 + 4 + 4 + 3 = 15 frames run and the rest of that second is given
  // up.
  const std::vector<Case> cases{
      {"the first frame runs at once", {0}, {1}},
      {"on time: one frame a wake", {0, 1, 2, 3, 4}, {1, 1, 1, 1, 1}},
      {"early: nothing is due yet", {0, 0.5, 1}, {1, 0, 1}},
      {"late by 2.5 frames: the owed frames, the half left for the next wake",
       {0, 3.5, 4, 5},
       {1, 3, 1, 1}},
      {"the cap: four frames a wake, the rest at the next", {0, 6, 6, 7}, {1, 4, 2, 1}},
      {"a long stall owes a quarter of a second, caught up four frames a wake, then one a "
       "period again",
       {0, stall, stall, stall, stall, stall, stall + 1.1},
       {1, 4, 4, 4, 3, 0, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(StepsAtWakes(c.wakes), c.steps) << c.what;
}

TEST(FramePacerTest, WithoutVsyncAFrameIsShownHalfAPeriodAfterItsWake) {
  struct Case {
    const char* what;
    bool vsync;
    uint64_t framesRun;
    double delay;  // after the wake
  };
  const std::vector<Case> cases{
      {"without vsync", false, 2, kPeriod / 2},
      {"without vsync, far into the run", false, 10000, kPeriod / 2},
      {"the first frame is shown at once", false, 1, 0},
      {"vsync waits for the display itself", true, 2, 0},
  };
  for (const Case& c : cases) {
    FramePacer pacer(0);
    pacer.Woke(5 * kPeriod);
    EXPECT_DOUBLE_EQ(pacer.PresentAt(c.vsync, c.framesRun), 5 * kPeriod + c.delay) << c.what;
  }
}

TEST(FramePacerTest, SleepsUntilTheNextFrameIsDue) {
  struct Case {
    const char* what;
    double wake, now;  // in periods
    double sleep;      // in periods
  };
  const std::vector<Case> cases{
      {"a frame simulated at its wake: the rest of the period", 1, 1.25, 0.75},
      {"the frame took the whole period: no sleep", 1, 2, 0},
      {"overran: no sleep", 1, 3, 0},
      {"half a period owed already: half a period less", 1.5, 1.5, 0.5},
  };
  for (const Case& c : cases) {
    FramePacer pacer(0);
    pacer.Woke(0);
    // Takes the frame due at 0, so that the second wake owes its own periods alone.
    pacer.Stepped();
    pacer.Woke(c.wake * kPeriod);
    while (pacer.StepDue()) pacer.Stepped();
    // Waking at 1.5 runs one frame and keeps half a period, which leaves 1 - 0.5 = 0.5 to sleep.
    // An overrun gives 0, not a negative time.
    EXPECT_NEAR(pacer.SleepBeforeNextWake(c.now * kPeriod), c.sleep * kPeriod, 1e-9) << c.what;
  }
}

}  // namespace
}  // namespace gemtide
