/*
 * Plays taps on small boards and reads the grid, the two selection slots, the score and the clock
 * straight afterwards. Layout takes its rows top first, so the last string is y = 0. A Tap runs
 * one frame with a press in it, and Step runs further frames without one. A swap changes the grid
 * in the frame of the second tap, but it is judged only when the slide has ended, which is why
 * some tests look both before and after Step(12).
 */
#include <gtest/gtest.h>

#include "support/board_fixture.h"

namespace gemtide {
namespace {

// No runs anywhere, and no swap of two neighbours makes one, except where a test says.
const std::vector<std::string> kQuiet = {"RBG", "GRB", "BGR"};

class FrameStepTest : public testing::BoardFixture {
 protected:
  void SetUp() override { StartGame(); }
  int Indicators() const { return CountNamed("Indicator(Clone)"); }
};

TEST_F(FrameStepTest, FirstTapSelectsAndShowsTheIndicator) {
  Layout(kQuiet);
  Tap(1, 1);
  EXPECT_TRUE(main->_FirstObject == Cell(1, 1));
  EXPECT_FALSE(main->_SecondObject);
  ASSERT_EQ(Indicators(), 1);
  EXPECT_EQ(main->_currentIndicator->Position(), (Vec3{1, 1, -1}));
}

// The middle row GRB turns to GBR as soon as the second tap lands, while the gems are still
// sliding. The grid is put back in one frame, and the gems then need a second slide, so their
// positions are read only after Settle.
TEST_F(FrameStepTest, NeighbourSwapThatMatchesNothingSlidesBack) {
  Layout(kQuiet);
  const std::vector<std::string> before = Rows();
  Tap(1, 1);
  Tap(2, 1);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"RBG", "GBR", "BGR"}));
  EXPECT_TRUE(main->_FirstObject && main->_SecondObject) << "kept until the match step";
  EXPECT_EQ(Indicators(), 0);
  Step(12);  // the slide ends
  EXPECT_EQ(Rows(), before) << "swapped back in the first frame at rest";
  EXPECT_FALSE(main->_FirstObject || main->_SecondObject);
  Settle();
  EXPECT_EQ(Cell(1, 1)->Position(), (Vec3{1, 1, -1}));
}

// The swap brings the R at (1, 1) down between the two in the bottom row RGR. Three cleared gems
// at 10 points each give the 30.
TEST_F(FrameStepTest, NeighbourSwapThatMatchesIsCleared) {
  Layout({"RBG", "GRB", "RGR"});
  Tap(1, 0);  // G
  Tap(1, 1);  // R: the bottom row becomes R R R
  Step(12);
  EXPECT_EQ(main->_scoreTotal, 30);
  EXPECT_FALSE(main->_FirstObject || main->_SecondObject);
}

// One pair of taps and whether the board accepts it. The sets are field overrides applied at the
// start, which lets the same diagonal pair appear once refused and once accepted.
struct SecondTap {
  const char* name;
  std::vector<std::string> sets;
  Vec2 first, second;
  bool swapped;
};

// Starts the game in the test body, because the overrides differ from case to case and must be in
// place before the board is built.
class SecondTapTest : public testing::BoardFixture,
                      public ::testing::WithParamInterface<SecondTap> {};

TEST_P(SecondTapTest, NeighbourRule) {
  StartGame(GetParam().sets);
  Layout(kQuiet);
  const std::vector<std::string> before = Rows();
  // The gem is taken before the taps: after an accepted swap this cell holds its neighbour, and
  // the comparison with the first slot would be made with the wrong gem.
  const ObjectRef a = Cell(int(GetParam().first.x), int(GetParam().first.y));
  Tap(GetParam().first.x, GetParam().first.y);
  Tap(GetParam().second.x, GetParam().second.y);
  EXPECT_EQ(Rows() != before, GetParam().swapped);
  EXPECT_EQ(main->_FirstObject == a, GetParam().swapped) << "a refused pair empties both slots";
  EXPECT_EQ(bool(main->_SecondObject), GetParam().swapped);
  EXPECT_EQ(CountNamed("Indicator(Clone)"), 0);
}

// Rows compares letters, so a swap shows only if the two gems differ. Right, for example, swaps B
// and G and turns the bottom row BGR into GBR.
INSTANTIATE_TEST_SUITE_P(
    Pairs, SecondTapTest,
    ::testing::Values(SecondTap{"Right", {}, {0, 0}, {1, 0}, true},
                      SecondTap{"Above", {}, {1, 0}, {1, 1}, true},
                      SecondTap{"TwoAway", {}, {0, 0}, {2, 0}, false},
                      SecondTap{"FarDiagonal", {}, {0, 0}, {2, 2}, false},
                      SecondTap{"DiagonalOff", {}, {0, 0}, {1, 1}, false},
                      SecondTap{
                          "DiagonalOn", {"Main._canTransitDiagonally=true"}, {0, 0}, {1, 1}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The second tap puts the same gem in both slots and starts a tween on it. The slots empty only in
// a frame that finds the board at rest, hence the Step after Settle.
TEST_F(FrameStepTest, TappingTheSelectedGemAgainDeselects) {
  Layout(kQuiet);
  const std::vector<std::string> before = Rows();
  Tap(1, 1);
  Tap(1, 1);
  EXPECT_TRUE(main->_SecondObject == main->_FirstObject);
  EXPECT_TRUE(engine_->tweens.IsTweening(Cell(1, 1)));
  Settle();
  Step();
  EXPECT_EQ(Rows(), before);
  EXPECT_FALSE(main->_FirstObject || main->_SecondObject);
}

TEST_F(FrameStepTest, APressOnNothingHidesTheIndicatorAndKeepsTheSelection) {
  Layout(kQuiet);
  Tap(1, 1);
  Tap(6, 7);  // off the 3 x 3 board: nothing there
  EXPECT_TRUE(main->_FirstObject == Cell(1, 1));
  EXPECT_EQ(Indicators(), 0);
  Tap(1, 2);
  // The grid has already swapped the pair, so the gem tapped at (1, 2) is now found at (1, 1),
  // where the first one stood.
  EXPECT_TRUE(main->_SecondObject == Cell(1, 1)) << "the next gem tapped is the second";
}

TEST_F(FrameStepTest, TapsAreRefusedWhileTheBoardMovesOrThePauseHolds) {
  Layout(kQuiet);
  // The tween runs on the gem at (2, 2) and the tap goes to (0, 0), so the refusal comes from the
  // board as a whole and not from the gem pressed.
  engine_->tweens.Play(TweenSpec::LocalScale(Cell(2, 2), {1, 1, 1}, 1, Ease::Linear));
  Tap(0, 0);
  EXPECT_FALSE(main->_FirstObject) << "one moving gem makes the board busy";
  Settle();
  // The flag is set by hand on a board at rest, so nothing but the pause can refuse this tap.
  main->isPaused = true;
  Tap(0, 0);
  EXPECT_FALSE(main->_FirstObject);
}

// With both flags set, a press on a gem would be refused; the press on the marker at (1, 2) still
// refills the grid within the same frame.
TEST_F(FrameStepTest, AnEmptyCellRefillsBeforeEveryGate) {
  Layout({"R.B", "GRB", "BGR"});
  main->isPaused = true;
  main->isEnded = true;
  Tap(1, 2);
  for (const std::string& row : Rows()) EXPECT_EQ(row.find('.'), std::string::npos);
}

TEST_F(FrameStepTest, TheMenuButtonPlaysAndLoadsTheMenuScene) {
  Layout(kQuiet);
  // The cells end at 2, so at 3.5 the press can meet the button and no gem.
  main->_MenuButton->SetPosition({3.5f, 3.5f, -6});
  Tap(3.5f, 3.5f);
  EXPECT_EQ(main->_MenuButton->localScale(), (Vec3{1.1f, 1.1f, 0}));
  EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"MenuSound"}));
  EXPECT_EQ(engine_->SceneName(), "Game") << "the load takes effect after the frame";
  Step();
  EXPECT_EQ(engine_->SceneName(), "MainMenu");
}

// The time scale and the pause flag are restored in the frame of the press, before the new scene
// is loaded; otherwise the fresh round would begin with its time standing still.
TEST_F(FrameStepTest, TheReloadButtonStartsAFreshRound) {
  Layout(kQuiet);
  main->_scoreTotal = 500;
  main->isPaused = true;
  engine_->timeScale = 0;
  main->_ReloadButton->SetPosition({3.5f, 3.5f, -6});
  engine_->tweens.PauseAll();
  Tap(3.5f, 3.5f);
  EXPECT_EQ(engine_->timeScale, 1);
  EXPECT_FALSE(main->isPaused);
  EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"MenuSound"}));
  Step();
  // The load brings a new Board with its own Main, so it is looked up again. It has the scene's 8
  // columns, not the 3 laid out above.
  Main* fresh = engine_->world.Find("Board")->GetBehaviour<Main>();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->_scoreTotal, 0);
  EXPECT_EQ(fresh->_arrayOfShapes.size(), 8u);
}

// Whether a press lets the frame step go on to the match and timer steps, seen on the clock.
struct PressCase {
  const char* name;
  std::vector<std::string> rows;
  // Played before the clock is read, so that only the last press is measured.
  std::vector<Vec2> earlierTaps;
  Vec2 tap;
  bool clockRuns;
  bool boardMoving = false;
  bool onMenuButton = false;
};

class PressOutcomeTest : public testing::BoardFixture,
                         public ::testing::WithParamInterface<PressCase> {};

TEST_P(PressOutcomeTest, TheClockRunsOnlyWhenThePressLetsTheStepGoOn) {
  const PressCase& c = GetParam();
  // Matters to SpecialGem, the one case that lays out a bomb, the b at (1, 1).
  StartGame({"Main._theBombNumberOfGemsToExplode=-1"});
  Layout(c.rows);
  for (const Vec2& at : c.earlierTaps) Tap(at.x, at.y);
  if (c.boardMoving) {
    engine_->tweens.Play(TweenSpec::LocalScale(Cell(2, 2), {1, 1, 1}, 1, Ease::Linear));
  }
  if (c.onMenuButton) main->_MenuButton->SetPosition({c.tap.x, c.tap.y, -6});
  const float before = main->timing;
  Tap(c.tap.x, c.tap.y);
  // A frame that reaches the timer step adds 0.001 to the clock, and one that stops earlier adds
  // nothing; the tolerance is far below that step.
  EXPECT_NEAR(main->timing - before, c.clockRuns ? 0.001f : 0.0f, 1e-6f);
}

// TwoAway and DiagonalOff are both refused pairs, yet they end differently: the first lets the
// frame go on to the timer, the second stops it there.
INSTANTIATE_TEST_SUITE_P(
    Presses, PressOutcomeTest,
    ::testing::Values(PressCase{"Nothing", kQuiet, {}, {6, 7}, true},
                      PressCase{"EmptyCell", {"R.B", "GRB", "BGR"}, {}, {1, 2}, false},
                      PressCase{"Button", kQuiet, {}, {3.5f, 3.5f}, false, false, true},
                      PressCase{"GemWhileTheBoardMoves", kQuiet, {}, {0, 0}, false, true},
                      PressCase{"FirstTap", kQuiet, {}, {0, 0}, true},
                      PressCase{"NeighbourSwap", kQuiet, {{0, 0}}, {1, 0}, true},
                      PressCase{"TwoAway", kQuiet, {{0, 0}}, {2, 0}, true},
                      PressCase{"DiagonalOff", kQuiet, {{0, 0}}, {1, 1}, false},
                      PressCase{"SpecialGem", {"RBG", "GbB", "BGR"}, {}, {1, 1}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The top row is a ready run of three, so a score of 30 after this single frame shows that the
// quit request did not cut the frame short.
TEST_F(FrameStepTest, EscapeAsksToQuitAndTheFrameGoesOn) {
  Layout({"RRR", "GBG", "BGB"});
  Input input;
  input.escapeDown = true;
  engine_->Step(input);
  EXPECT_TRUE(engine_->QuitRequested());
  EXPECT_EQ(main->_scoreTotal, 30) << "the match step still ran";
}

}  // namespace
}  // namespace gemtide
