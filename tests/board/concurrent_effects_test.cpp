// The board stays whole when effects, swaps, refills and the pause menu overlap: the cases
// the bot's soak found, each played out as a player could.
#include <gtest/gtest.h>

#include <optional>

#include "game/invariants.h"
#include "support/board_fixture.h"

namespace gemtide {
namespace {

// Five by five, no runs anywhere.
const std::vector<std::string> kBoard = {"RBGYP", "BGYPR", "GYPRB", "YPRBG", "PRBGY"};

class ConcurrentEffectsTest : public testing::BoardFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(store_->Set("HighScore", 1000000));
    ASSERT_TRUE(store_->Set("HighLevel", 1000));
  }
  // Plays `frames` frames, checking every invariant after each; the first breach, if any.
  std::optional<Breach> PlayChecked(int frames) {
    for (int i = 0; i < frames; ++i) {
      Step();
      if (std::optional<Breach> breach = checker_.AfterFrame(*engine_)) return breach;
    }
    return std::nullopt;
  }
  // Gems standing in the scene that the grid does not hold: drawn, but on no cell.
  int GemsOffTheBoard() const {
    int n = 0;
    for (const ObjectRef& r : engine_->world.Objects()) {
      if (!r || r->removed() || !r->sprite || r->Parent()) continue;
      const char letter = LetterOf(r->name);
      if (letter == '?' || letter == '.') continue;
      bool held = false;
      for (const auto& column : main->_arrayOfShapes)
        for (const ObjectRef& cell : column) held |= cell == r;
      if (!held) ++n;
    }
    return n;
  }

  InvariantChecker checker_;
};

struct DisplacedCase {
  const char* name;
  char gem;
  std::string set;
};

void PrintTo(const DisplacedCase& c, std::ostream* os) {
  *os << c.name;
}

class DisplacedMarkerTest : public ConcurrentEffectsTest,
                            public ::testing::WithParamInterface<DisplacedCase> {};

// The bomb and the black hole take their own cell's marker and remove it later: until then it
// stands out of the grid and must not take a press, which would refill the board again.
TEST_P(DisplacedMarkerTest, TheMarkerAnEffectTakesAnswersNoPress) {
  StartGame({GetParam().set});
  std::vector<std::string> rows = kBoard;
  rows[2][2] = GetParam().gem;
  Layout(rows);
  Tap(2, 2);
  int strays = 0;
  for (const ObjectRef& r : engine_->world.Objects()) {
    if (!r || r->name != "Empty(Clone)") continue;
    bool held = false;
    for (const auto& column : main->_arrayOfShapes)
      for (const ObjectRef& cell : column) held |= cell == r;
    if (held) continue;
    ++strays;
    EXPECT_FALSE(r->ActiveInHierarchy());
  }
  EXPECT_EQ(strays, 1) << "the effect's own, removed at its time";
  // A press there reaches what the grid holds, if anything (the hole's cell keeps its fresh
  // marker until the hole is done; the bomb's new gem is still falling in), never the taken one.
  const ObjectRef pressed = engine_->physics.PointQuery({2, 2});
  EXPECT_TRUE(!pressed || pressed == Cell(2, 2)) << pressed->name;
  const std::optional<Breach> breach = PlayChecked(90);
  EXPECT_FALSE(breach) << breach->Message();
}

INSTANTIATE_TEST_SUITE_P(
    Effects, DisplacedMarkerTest,
    ::testing::Values(DisplacedCase{"Bomb", 'b', "Main._theBombNumberOfGemsToExplode=0"},
                      DisplacedCase{"BlackHole", 'h', "Main._theBlackNumberOfGemsToAspire=0"}),
    [](const auto& info) { return std::string(info.param.name); });

// While the hole waits between its tiles the board is at rest, so a cascade's refill may drop
// gems into the cells it has emptied, and into its own: those gems stay on the board, and a
// tile read before the fall is cleared from the cell it fell to.
TEST_F(ConcurrentEffectsTest, ARefillWhileTheBlackHoleWaitsLeavesEveryGemOnTheBoard) {
  StartGame({"Main._theBlackNumberOfGemsToAspire=1"});
  std::vector<std::string> rows = kBoard;
  rows[2][2] = 'h';
  Layout(rows);
  Tap(2, 2);
  Step(3);
  main->DoEmptyDown(main->_arrayOfShapes);  // as a cascade's refill does, or a press on a marker
  const std::optional<Breach> breach = PlayChecked(120);
  EXPECT_FALSE(breach) << breach->Message();
  EXPECT_EQ(GemsOffTheBoard(), 0);
  EXPECT_EQ(main->_scoreTotal, 160) << "eight swallows of the own cell, eight of ring 1";
}

// A pair swapped while the hole waits: the hole swallows one of them before the swap is
// judged. The other stays where the swap put it, and nothing is swapped with the one taken.
TEST_F(ConcurrentEffectsTest, AnUnmatchedSwapWhoseGemTheHoleTookIsNotSwappedBack) {
  StartGame({"Main._theBlackNumberOfGemsToAspire=1"});
  std::vector<std::string> rows = kBoard;
  rows[2][2] = 'h';
  Layout(rows);
  Tap(2, 2);
  Step(13);
  // The green gem above the hole's left neighbour and the blue one above it: no run.
  const ObjectRef green = Cell(1, 3), blue = Cell(1, 4);
  Tap(1, 3);
  Tap(1, 4);
  ASSERT_TRUE(main->_FirstObject == green);
  ASSERT_TRUE(main->_SecondObject == blue);
  // Ring 1 begins mid-swap and swallows what then stands in [1, 3]: the blue gem.
  const std::optional<Breach> breach = PlayChecked(120);
  EXPECT_FALSE(breach) << breach->Message();
  EXPECT_FALSE(main->_FirstObject || main->_SecondObject);
  ASSERT_TRUE(green);
  EXPECT_EQ(GemsOffTheBoard(), 0) << "the green gem among them, fallen with its column";
}

// A selected gem blown up by a bomb stays half a second where it stood, out of the grid: a tap
// on its neighbour then makes no swap with it.
TEST_F(ConcurrentEffectsTest, ASelectedGemTheBombTookPairsWithNothing) {
  StartGame({"Main._theBombNumberOfGemsToExplode=1"});
  std::vector<std::string> rows = kBoard;
  rows[2][2] = 'b';
  Layout(rows);
  const ObjectRef left = Cell(1, 2);
  Tap(1, 2);
  Tap(2, 2);  // the bomb fires as the second selection and takes the first
  ASSERT_TRUE(main->_FirstObject == left);
  Settle();
  ASSERT_TRUE(left) << "still standing, out of the grid";
  const ObjectRef neighbour = Cell(0, 2);
  Tap(0, 2);
  EXPECT_FALSE(engine_->tweens.IsTweening(neighbour)) << "no swap began";
  EXPECT_FALSE(main->_FirstObject || main->_SecondObject);
  const std::optional<Breach> breach = PlayChecked(60);
  EXPECT_FALSE(breach) << breach->Message();
  EXPECT_TRUE(Cell(0, 2) == neighbour);
}

// The pause menu holds the slides of falling gems; an effect's refill during the menu's
// opening slides them anew. Closing the menu must not let the held slides drag them back.
TEST_F(ConcurrentEffectsTest, ASlideHeldByThePauseMenuDoesNotOutliveANewerOne) {
  StartGame();
  std::vector<std::string> rows = kBoard;
  rows[4][0] = '.';
  Layout(rows);
  main->DoEmptyDown(main->_arrayOfShapes);  // column 0 falls one cell
  Step();
  Tap(7.35f, 12.35f);  // pause: the falls stand still
  ASSERT_TRUE(main->isPaused);
  // The bottom gem goes as an effect takes it, and the board refills at once.
  engine_->Destroy(Cell(0, 0));
  main->_arrayOfShapes[0][0] =
      engine_->Instantiate(*engine_->FindTemplate("Empty"), {0, 0, -1}, Quat::Identity());
  main->DoEmptyDown(main->_arrayOfShapes);
  for (int i = 0; i < 120 && engine_->timeScale != 0; ++i) Step();
  ASSERT_EQ(engine_->timeScale, 0) << "the menu stands";
  Tap(main->_PlayButton->Position().x, main->_PlayButton->Position().y);
  ASSERT_FALSE(main->isPaused);
  Settle();
  for (int y = 0; y < 5; ++y)
    EXPECT_EQ(Cell(0, y)->Position(), (Vec3{0, float(y), -1})) << "row " << y;
  const std::optional<Breach> breach = PlayChecked(30);
  EXPECT_FALSE(breach) << breach->Message();
}

// A fired flappy bird gem leaves the board only through the match step. Frozen by a freeze
// just before, it has no cell to stay frozen on: it goes like any other.
TEST_F(ConcurrentEffectsTest, AFrozenFlappyBirdGemStillLeavesWhenFired) {
  StartGame();
  std::vector<std::string> rows = kBoard;
  rows[2][2] = 'f';
  Layout(rows);
  const ObjectRef gem = Cell(2, 2);
  gem->tag = "Freeze";
  Tap(2, 2);
  Step();
  EXPECT_FALSE(gem) << "cleared in the frame it fired";
  EXPECT_EQ(main->_scoreTotal, 10);
  EXPECT_EQ(GemsOffTheBoard(), 0);
}

}  // namespace
}  // namespace gemtide
