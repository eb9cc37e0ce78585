// The score board's NEW BEST ribbon, over whole rounds played to their end: it shows exactly
// when the round beat a record that stood when the round began.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/board_fixture.h"

namespace gemtide {
namespace {

struct RibbonCase {
  const char* name;
  int highScore, highLevel;  // stored before the round; 0 leaves the key unwritten
  int score, level;          // the round's
  bool shown;
};

class NewBestRibbonTest : public testing::BoardFixture,
                          public ::testing::WithParamInterface<RibbonCase> {
 protected:
  void PlayRound(const RibbonCase& c) {
    if (c.highScore) {
      ASSERT_TRUE(store_->Set("HighScore", c.highScore));
    }
    if (c.highLevel) {
      ASSERT_TRUE(store_->Set("HighLevel", c.highLevel));
    }
    StartGame({"Main._timerCoef=10"});
    Layout({"RBG", "GRB", "BGR"});
    ribbon = engine_->world.Find("NewBestRibbon");
    ASSERT_TRUE(ribbon);
    main->_scoreTotal = c.score;
    main->level = c.level;
    main->_LevelTextValue->text->text = std::to_string(c.level);
    for (int i = 0; i < 200 && !main->isEnded; ++i) {
      Step();
      if (!main->isEnded) {
        ASSERT_FALSE(ribbon->activeSelf()) << "shown before the round ended";
      }
    }
    ASSERT_TRUE(main->isEnded);
  }
  ObjectRef ribbon;
};

TEST_P(NewBestRibbonTest, ShowsExactlyWhenARecordWasBeaten) {
  const RibbonCase& c = GetParam();
  PlayRound(c);
  // Through the board's filling, its records' saving and its slide in.
  Step(3 * 60);
  EXPECT_EQ(ribbon->activeSelf(), c.shown);
  // The records saved meanwhile do not change what the board says of this round.
  EXPECT_EQ(store_->Get("HighScore"), std::max(c.highScore, c.score));
  // Where shown, it came in with the board.
  if (c.shown) {
    EXPECT_NEAR(ribbon->Position().y, main->_ScoreBoard->Position().y + 3, 1e-4);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rounds, NewBestRibbonTest,
    ::testing::Values(RibbonCase{"ScoreBeaten", 100, 3, 150, 2, true},
                      RibbonCase{"LevelBeaten", 500, 3, 150, 4, true},
                      RibbonCase{"BothBeaten", 100, 3, 150, 4, true},
                      RibbonCase{"Neither", 500, 3, 150, 2, false},
                      RibbonCase{"TiesAreNoRecord", 150, 3, 150, 3, false},
                      RibbonCase{"FirstRoundEverScoring", 0, 0, 40, 0, true},
                      RibbonCase{"FirstRoundEverScoringNothing", 0, 0, 0, 0, false}),
    [](const ::testing::TestParamInfo<RibbonCase>& info) { return std::string(info.param.name); });

// A new round is judged afresh, against the records the last one saved.
TEST_F(NewBestRibbonTest, TheNextRoundMeetsTheRecordJustSaved) {
  PlayRound({"", 0, 0, 40, 0, true});
  Step(3 * 60);
  ASSERT_TRUE(ribbon->activeSelf());
  PlayRound({"", 0, 0, 40, 0, false});
  Step(3 * 60);
  EXPECT_FALSE(ribbon->activeSelf());
}

}  // namespace
}  // namespace gemtide
