/*
 * Feeds points and levels straight into Main and checks the level bar, the time bar, the level
 * label and the chances of special gems. UpdateLevel adds points towards the next level, while
 * UpdatePowers scales the chances and is called here on its own. The fixture starts a round on a
 * board without runs, so no match adds points of its own.
 */
#include <gtest/gtest.h>

#include "support/board_fixture.h"

namespace gemtide {
namespace {

class LevelTest : public testing::BoardFixture {
 protected:
  void SetUp() override {
    StartGame();
    Layout({"RBG", "GRB", "BGR"});
  }
};

TEST_F(LevelTest, LevelsUpAtExactlyTheFullBarAndNotAPointBefore) {
  main->UpdateLevel(249);
  EXPECT_EQ(main->level, 0);
  EXPECT_FLOAT_EQ(main->_Level->localScale().x, 249.0f / 250);
  EXPECT_EQ(main->_LevelTextValue->text->text, "0");
  // Any value but 0 would do: it makes the reset by the level up visible.
  main->timing = 0.7f;
  main->UpdateLevel(1);
  EXPECT_EQ(main->level, 1);
  EXPECT_EQ(main->ScoreByLevel, 0);
  EXPECT_EQ(main->timing, 0) << "the time bar starts again";
  EXPECT_EQ(main->_LevelTextValue->text->text, "1");
  EXPECT_EQ(notes_, (std::vector<std::string>{"Level UP!!"}));
  main->UpdateLevel(499);
  EXPECT_EQ(main->level, 1) << "level 1 needs 500";
  main->UpdateLevel(1);
  EXPECT_EQ(main->level, 2);
}

TEST_F(LevelTest, AHugeScoreRaisesOneLevelAndTheRestIsLost) {
  main->UpdateLevel(10000);
  EXPECT_EQ(main->level, 1);
  EXPECT_EQ(main->ScoreByLevel, 0);
  // Adds no points but redraws the bar from the emptied count: 0 of 500 gives width 0.
  main->UpdateLevel(0);
  EXPECT_EQ(main->_Level->localScale().x, 0);
}

TEST_F(LevelTest, TheLevelUpShowsAGrowingFadingCopyOfTheLabel) {
  main->UpdateLevel(250);
  EXPECT_TRUE(engine_->tweens.IsTweening(main->_Level));
  EXPECT_TRUE(engine_->tweens.IsTweening(main->_Time)) << "both bars shrink to 0";
  ObjectRef copy = engine_->world.Find("LevelText(Clone)");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->text->text, "1");
  EXPECT_EQ(copy->Position().z, main->_LevelTextValue->Position().z - 1);
  Step(120);
  EXPECT_FLOAT_EQ(copy->text->fontSize, 150);
  // 120 + 179 = 299 frames, so the copy must go on exactly the 300th, at 5 s.
  Step(179);
  EXPECT_TRUE(copy);
  Step();
  EXPECT_FALSE(copy) << "removed 5 s later";
  EXPECT_EQ(main->_Level->localScale().x, 0);
}

TEST_F(LevelTest, UpdatePowersGrowsTheHinderingGemsFaster) {
  main->_theBombPurcentToAppear = 2;
  main->_theJokerGemPurcentToAppear = 5;
  main->_theFreezePurcentToAppear = 3;
  main->_theIncreasetimePurcentToAppear = 4;
  main->_theBlindnessPurcentToAppear = 1;
  main->UpdatePowers(1);
  EXPECT_FLOAT_EQ(main->_theBombPurcentToAppear, 2);
  EXPECT_FLOAT_EQ(main->_theJokerGemPurcentToAppear, 5);
  EXPECT_FLOAT_EQ(main->_theFreezePurcentToAppear, 3.3f);
  EXPECT_FLOAT_EQ(main->_theIncreasetimePurcentToAppear, 4.4f);
  EXPECT_FLOAT_EQ(main->_theBlindnessPurcentToAppear, 1.1f);
  // Factors compound on the current values: the bomb goes 2 x 1 x 2 = 4, the freeze 3 x 1.1 x 2.1
  // = 6.93.
  main->UpdatePowers(2);
  EXPECT_FLOAT_EQ(main->_theBombPurcentToAppear, 4);
  EXPECT_FLOAT_EQ(main->_theFreezePurcentToAppear, 3.3f * 2.1f);
}

}  // namespace
}  // namespace gemtide
