/*
 * Checks how DoEmptyDown refills a board: gems sink into the gaps of their column, new gems enter
 * from above, and a random draw for each gap picks the kind through a table of thresholds. A test
 * starts a game with chosen percentages, lays out a board in letters with dots for the gaps, calls
 * the refill directly and reads the grid, the tweens or the random generator. Frames are then
 * stepped where the slide or the removal of the markers is the point.
 */
#include <gtest/gtest.h>

#include "support/board_fixture.h"

namespace gemtide {
namespace {

// Every special kind off: the refill draws plain gems only.
const std::vector<std::string> kPlainOnly = {
    "Main._theChangeFatePurcentToAppear=0", "Main._theBlindnessPurcentToAppear=0",
    "Main._theBlackHolePurcentToAppear=0",  "Main._theBombPurcentToAppear=0",
    "Main._theFlappyBirdPurcentToAppear=0", "Main._theFreezePurcentToAppear=0",
    "Main._theRandomizePurcentToAppear=0",  "Main._theIncreasetimePurcentToAppear=0",
    "Main._theResetimePurcentToAppear=0",   "Main._theJokerGemPurcentToAppear=0"};

// The extra settings go after the base, and that order matters: a case counts on its own value
// replacing the 0 that kPlainOnly gives the same field.
std::vector<std::string> With(std::vector<std::string> base, std::vector<std::string> more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

class RefillTest : public testing::BoardFixture {};

TEST_F(RefillTest, GemsFallInOrderAndNewGemsDropFromTwoRowsAbove) {
  StartGame(kPlainOnly);
  // Read from the floor up, the first column is gap, G, gap, B: G sinks to 0, B to 1, and two new
  // gems fill 2 and 3. The third column has only its R on the floor, so three new gems enter
  // there.
  Layout({"B..", ".R.", "G..", ".BR"});
  const ObjectRef g = Cell(0, 1), b = Cell(0, 3), r = Cell(1, 2), blue = Cell(1, 0),
                  red = Cell(2, 0);
  main->DoEmptyDown(main->_arrayOfShapes);

  EXPECT_TRUE(Cell(0, 0) == g);
  EXPECT_TRUE(Cell(0, 1) == b);
  EXPECT_TRUE(Cell(1, 0) == blue) << "a gem on the floor stays";
  EXPECT_TRUE(Cell(1, 1) == r);
  EXPECT_TRUE(Cell(2, 0) == red);
  for (const std::string& row : Rows()) EXPECT_EQ(row.find('.'), std::string::npos) << row;
  // New gems start at (x, height + 1, 0) and every object slides to (x, y, -1) in 0.4 s.
  EXPECT_EQ(Cell(2, 3)->Position(), (Vec3{2, 5, 0}));
  // The gems bound for rows 1 and 3 share one starting point: it comes from the board height, 4 +
  // 1 = 5, and not from the row they fall to.
  EXPECT_EQ(Cell(2, 1)->Position(), (Vec3{2, 5, 0}));
  for (int x = 0; x < 3; ++x) {
    for (int y = 0; y < 4; ++y) {
      EXPECT_TRUE(engine_->tweens.IsTweening(Cell(x, y))) << x << y;
    }
  }
  // At 60 frames a second 0.4 s is 24 frames, so after 23 the slide must still be running.
  Step(23);
  EXPECT_TRUE(engine_->tweens.IsTweening(Cell(2, 3)));
  Step();
  EXPECT_EQ(Cell(2, 3)->Position(), (Vec3{2, 3, -1})) << "at rest after 24 frames";
  EXPECT_EQ(Cell(0, 1)->Position(), (Vec3{0, 1, -1}));
  EXPECT_FALSE(engine_->tweens.IsTweening(Cell(2, 3)));
}

TEST_F(RefillTest, MarkersAreRemovedAndAFullColumnIsRefilled) {
  StartGame(kPlainOnly);
  Layout({".R", ".B", ".G"});
  const ObjectRef marker = Cell(0, 1);
  main->DoEmptyDown(main->_arrayOfShapes);
  // The refill takes the markers out of the grid at once, but the objects go with the end of a
  // frame, so one has to pass before the reference reads as false.
  Step();
  EXPECT_FALSE(marker);
  EXPECT_EQ(CountNamed("Empty(Clone)"), 0);
}

TEST_F(RefillTest, AColumnWithoutMarkersStaysButStillSlides) {
  StartGame(kPlainOnly);
  Layout({"R", "B", "G"});
  const std::vector<std::string> before = Rows();
  main->DoEmptyDown(main->_arrayOfShapes);
  EXPECT_EQ(Rows(), before);
  EXPECT_TRUE(engine_->tweens.IsTweening(Cell(0, 2)));
}

TEST_F(RefillTest, ACellCostsOneDrawAndAPlainGemOneMore) {
  StartGame(With(kPlainOnly, {"Main._theBombPurcentToAppear=100"}));
  Layout({"..", "R."});
  // A copy of the generator, taken after Layout and right before the refill, starts from the same
  // state. Replaying the expected draws on it and comparing the next value of both shows whether
  // the refill drew exactly as often.
  Random expected = engine_->random;
  main->DoEmptyDown(main->_arrayOfShapes);
  for (int i = 0; i < 3; ++i) expected.Range(0.0f, 100.0f);
  EXPECT_EQ(engine_->random.Next(), expected.Next()) << "three cells, three float draws";
  EXPECT_EQ(Rows(), (std::vector<std::string>{"bb", "Rb"}));

  StartGame(kPlainOnly);
  Layout({"."});
  expected = engine_->random;
  main->DoEmptyDown(main->_arrayOfShapes);
  expected.Range(0.0f, 100.0f);
  // The second draw picks one of the six plain kinds, so it is an integer draw and has to follow
  // the float draw that ruled out the special kinds.
  expected.Range(0, 6);
  EXPECT_EQ(engine_->random.Next(), expected.Next()) << "a plain gem takes a second draw";
}

// Both letter sets are needed: allowed catches a kind that should be impossible, required catches
// one that is never reached.
struct ThresholdCase {
  const char* name;
  std::vector<std::string> sets;
  std::string allowed;   // letters that may be drawn
  std::string required;  // letters that must appear over many refills
};

class RefillThresholdTest : public testing::BoardFixture,
                            public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(RefillThresholdTest, ThresholdsAreCumulativeInTableOrder) {
  StartGame(With(kPlainOnly, GetParam().sets));
  std::string seen;
  for (int round = 0; round < 6; ++round) {
    // A full board of 8 by 9 markers gives 72 draws a round, 432 over the six rounds. In the case
    // with thresholds 30 and 60 the plain gems share the last 40 percent, so each of the six can
    // be expected about 29 times.
    Layout(std::vector<std::string>(9, std::string(8, '.')));
    main->DoEmptyDown(main->_arrayOfShapes);
    for (const std::string& row : Rows()) seen += row;
  }
  for (char c : seen) {
    ASSERT_NE(GetParam().allowed.find(c), std::string::npos) << "drew " << c;
  }
  for (char c : GetParam().required) {
    EXPECT_NE(seen.find(c), std::string::npos) << "never drew " << c;
  }
}

// A draw takes the first kind whose threshold lies above it. With blindness at 50, black hole at
// 30 and joker at 100, a draw of 20 stops at blindness and a draw of 70 passes both and gives the
// joker; no draw can pass 50 and still be under 30.
INSTANTIATE_TEST_SUITE_P(
    Tables, RefillThresholdTest,
    ::testing::Values(
        ThresholdCase{"PlainOnly", {}, "RBGYPO", "RBGYPO"},
        // Above 100 a threshold catches every draw that passes the earlier tests.
        ThresholdCase{"AboveHundredTakesAll", {"Main._theFreezePurcentToAppear=150"}, "z", "z"},
        ThresholdCase{
            "EarlierKindWins",
            {"Main._theChangeFatePurcentToAppear=100", "Main._theJokerGemPurcentToAppear=100"},
            "c",
            "c"},
        // A threshold not above every earlier one is never reached.
        ThresholdCase{
            "NotRisingIsNeverDrawn",
            {"Main._theBlindnessPurcentToAppear=50", "Main._theBlackHolePurcentToAppear=30",
             "Main._theJokerGemPurcentToAppear=100"},
            "lJ",
            "lJ"},
        ThresholdCase{"NegativeIsNeverDrawn",
                      {"Main._theBombPurcentToAppear=-5", "Main._theResetimePurcentToAppear=40"},
                      "tRBGYPO",
                      "tRBGYPO"},
        ThresholdCase{
            "BandsBetweenThresholds",
            {"Main._theRandomizePurcentToAppear=30", "Main._theJokerGemPurcentToAppear=60"},
            "rJRBGYPO",
            "rJRBGYPO"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RefillTest, SceneStartFillsEveryCellWithAFallingGem) {
  roundStarted_ = false;
  StartGame();
  // The outer index is the column and the inner one the row, so the sizes are the width, 8, and
  // then the height, 9.
  ASSERT_EQ(main->_arrayOfShapes.size(), 8u);
  ASSERT_EQ(main->_arrayOfShapes[0].size(), 9u);
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 9; ++y) {
      EXPECT_NE(LetterOf(Cell(x, y)->name), '.');
      EXPECT_TRUE(engine_->tweens.IsTweening(Cell(x, y)));
    }
  }
  EXPECT_EQ(CountNamed("Empty(Clone)"), 0) << "the start markers went at the end of frame 0";
}

}  // namespace
}  // namespace gemtide
