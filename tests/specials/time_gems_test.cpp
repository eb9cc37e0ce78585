#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "support/board_fixture.h"

namespace gemtide {
namespace {

// Five by five, no runs anywhere; with jokers off, no single new gem can make one.
const std::vector<std::string> kBoard = {"RBGYP", "BGYPR", "GYPRB", "YPRBG", "PRBGY"};
const char* const kNoJoker = "Main._theJokerGemPurcentToAppear=0";

class TimeGemTest : public testing::BoardFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(store_->Set("HighScore", 1000000));
    ASSERT_TRUE(store_->Set("HighLevel", 1000));
  }
  void LayoutWith(const std::vector<std::tuple<char, int, int>>& gems) {
    std::vector<std::string> rows = kBoard;
    for (const auto& [letter, x, y] : gems) rows[4 - y][x] = letter;
    Layout(rows);
  }
  // Live objects of that name that are not on the board grid.
  std::vector<ObjectRef> OffBoard(const std::string& name) const {
    std::vector<ObjectRef> found;
    for (const ObjectRef& r : engine_->world.Objects()) {
      if (!r || r->removed() || r->name != name) continue;
      bool inGrid = false;
      for (const auto& column : main->_arrayOfShapes)
        inGrid |= std::find(column.begin(), column.end(), r) != column.end();
      if (!inGrid) found.push_back(r);
    }
    return found;
  }
};

struct ClockCase {
  const char* name;
  char letter;  // t resets time, i increases it
  float amount;
  float before;  // `timing` when the gem is tapped
  bool ends;
};

class TimeGemClockTest : public TimeGemTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(TimeGemClockTest, MovesTheClockAndTheSameFrameShowsItOnTheTimeBar) {
  const ClockCase& c = GetParam();
  const bool reset = c.letter == 't';
  StartGame({std::string(reset ? "Main._theResetimeAmount=" : "Main._theIncreasetimeAmount=") +
             std::to_string(c.amount)});
  LayoutWith({{c.letter, 2, 2}});
  main->timing = c.before;

  Tap(2, 2);
  // The match step of the tap's frame raises a negative clock to 0, then the timer step
  // adds its frame.
  const float moved =
      reset ? c.before - main->_theResetimeAmount : c.before + main->_theIncreasetimeAmount;
  const float expected = std::max(moved, 0.0f) + 0.001f;
  EXPECT_FLOAT_EQ(main->timing, expected);
  EXPECT_FLOAT_EQ(main->_Time->localScale().x, Clamp01(expected * main->_timerCoef));
  EXPECT_EQ(main->isEnded, c.ends);
  EXPECT_EQ(main->isPaused, c.ends);
}

INSTANTIATE_TEST_SUITE_P(
    TimeGem, TimeGemClockTest,
    ::testing::Values(ClockCase{"ResetMovesTheClockBack", 't', 0.2f, 0.5f, false},
                      ClockCase{"ResetBelowZeroComesOutAtZero", 't', 0.9f, 0.1f, false},
                      ClockCase{"IncreaseMovesTheClockOn", 'i', 0.6f, 0.5f, false},
                      // (0.5 + 5 + 0.001) x 0.185 is past a full bar.
                      ClockCase{"IncreaseToAFullBarEndsTheRound", 'i', 5.0f, 0.5f, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct FlightCase {
  const char* name;
  char letter;
  const char* gem;  // the template the flying copy is made from
};

class TimeGemFlightTest : public TimeGemTest, public ::testing::WithParamInterface<FlightCase> {};

TEST_P(TimeGemFlightTest, ACopyFliesToTheTimeBarInOneAndAHalfSecondsFadingForTwo) {
  const FlightCase& c = GetParam();
  StartGame({kNoJoker});
  LayoutWith({{c.letter, 1, 3}});
  Tap(1, 3);
  const std::vector<ObjectRef> copies = OffBoard(std::string(c.gem) + "(Clone)");
  ASSERT_EQ(copies.size(), 1u);
  const ObjectRef copy = copies[0];
  const Vec3 from{1, 3, -1};
  const Vec3 to = main->_Time->Position();
  const float alpha = (*engine_->FindTemplate(c.gem))->root.sprite->color.a;

  // Both tweens ease out with a quartic; the frame of the tap is their first.
  for (int frame = 1; frame <= 120; ++frame) {
    const double flown = 1 - std::pow(1 - std::min(frame / 90.0, 1.0), 4);
    ASSERT_TRUE(copy) << "frame " << frame;
    const Vec3 at = copy->Position();
    EXPECT_NEAR(at.x, from.x + (to.x - from.x) * flown, 1e-4) << "frame " << frame;
    EXPECT_NEAR(at.y, from.y + (to.y - from.y) * flown, 1e-4) << "frame " << frame;
    EXPECT_NEAR(at.z, from.z + (to.z - from.z) * flown, 1e-4) << "frame " << frame;
    EXPECT_NEAR(copy->sprite->color.a, alpha * std::pow(1 - frame / 120.0, 4), 1e-4)
        << "frame " << frame;
    if (frame < 120) Step();
  }
  EXPECT_TRUE(copy) << "there for two seconds";
  Step();
  EXPECT_FALSE(copy);
}

INSTANTIATE_TEST_SUITE_P(TimeGem, TimeGemFlightTest,
                         ::testing::Values(FlightCase{"ResetTime", 't', "ResetTime"},
                                           FlightCase{"IncreaseTime", 'i', "IncreaseTime"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimeGemTest, TwoTimeGemsInARowAddUpAndEachSendsItsCopy) {
  StartGame({"Main._theResetimeAmount=0.3", "Main._theIncreasetimeAmount=0.2", kNoJoker});
  LayoutWith({{'t', 0, 0}, {'i', 4, 0}});
  main->timing = 1;

  Tap(0, 0);
  Step(30);
  Tap(4, 0);
  // Thirty-two frames reached the timer step.
  EXPECT_NEAR(main->timing, 1 - 0.3 + 0.2 + 32 * 0.001, 1e-5);
  EXPECT_EQ(OffBoard("ResetTime(Clone)").size(), 1u) << "the first copy still flies";
  EXPECT_EQ(OffBoard("IncreaseTime(Clone)").size(), 1u);
}

TEST_F(TimeGemTest, TheResetTimeGemClearsTheCellItWasTappedIn) {
  StartGame({kNoJoker});
  LayoutWith({{'t', 1, 2}});
  // It stands off its cell, in front of its right-hand neighbour: its position would name
  // the neighbour's cell.
  Cell(1, 2)->SetPosition({2.2f, 2, -1.5f});

  Tap(2.2f, 2);
  ASSERT_EQ(main->EffectOfLastFrame(), thePlayingEffect::TimeReset);
  for (const std::string& row : Rows()) {
    EXPECT_EQ(row.find('_'), std::string::npos) << "no cell still holds the removed gem";
    EXPECT_EQ(row.find('.'), std::string::npos) << "refilled";
  }
}

}  // namespace
}  // namespace gemtide
