#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/board_fixture.h"

namespace gemtide {
namespace {

// Nine kinds, so that no shuffle of them can make a run; special gems other than the
// randomize gem, and a frozen gem (set by the tests), are shuffled like plain ones.
const std::vector<std::string> kNineKinds = {"RBG", "YPO", "hbz"};

class RandomizeTest : public testing::BoardFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(store_->Set("HighScore", 1000000));
    ASSERT_TRUE(store_->Set("HighLevel", 1000));
  }
  void StartWithAttempts(int bound) {
    StartGame({"Main._theRandomizeNumberOfGems=" + std::to_string(bound)});
  }
  int Cells() const {
    return static_cast<int>(main->_arrayOfShapes.size() * main->_arrayOfShapes[0].size());
  }
  int TweeningCells() const {
    int n = 0;
    for (const auto& column : main->_arrayOfShapes)
      for (const ObjectRef& cell : column) n += engine_->tweens.IsTweening(cell);
    return n;
  }
  // What the board did since the last snap: 'S' a swap set one or two gems moving, 'R' the
  // refill set every gem moving, '.' nothing.
  char Classify() const {
    const int moving = TweeningCells();
    if (moving == 0) return '.';
    if (moving <= 2) return 'S';
    return moving == Cells() ? 'R' : '?';
  }
  // Ends every tween on the board with each gem on its cell, so that no gem is still moving
  // when the shuffle draws its next pair: then every attempt is accepted.
  void SnapToCells() {
    for (int x = 0; x < static_cast<int>(main->_arrayOfShapes.size()); ++x) {
      for (int y = 0; y < static_cast<int>(main->_arrayOfShapes[x].size()); ++y) {
        const ObjectRef gem = Cell(x, y);
        for (TweenHandle t : engine_->tweens.TweensOf(gem, true)) engine_->tweens.Kill(t);
        gem->SetPosition({float(x), float(y), -1});
      }
    }
  }
  // What each of the next frames did.
  std::string Record(int frames) {
    std::string events;
    for (int i = 0; i < frames; ++i) {
      Step();
      events += Classify();
      SnapToCells();
    }
    return events;
  }
  // Starts the shuffle: what the starting call did, then what each frame did.
  std::string Shuffle(int frames) {
    engine_->StartRoutine(*main, main->Randomize());
    std::string events(1, Classify());
    SnapToCells();
    return events + Record(frames);
  }
};

// A swap every third frame of game time (0.035 s), one per attempt, then the refill.
std::string Expected(int swaps, size_t length) {
  std::string expected;
  for (int k = 0; k < swaps; ++k) expected += "S..";
  expected += 'R';
  expected.resize(length, '.');
  return expected;
}

class RandomizeAttemptTest : public RandomizeTest, public ::testing::WithParamInterface<int> {};

TEST_P(RandomizeAttemptTest, MakesBoundPlusOneAttemptsOneSwapEachThenRefills) {
  const int bound = GetParam();
  StartWithAttempts(bound);
  Layout(kNineKinds);
  Cell(1, 0)->tag = "Freeze";
  const Grid before = main->_arrayOfShapes;

  const std::string events = Shuffle(24);
  EXPECT_EQ(events, Expected(std::max(bound + 1, 0), events.size()));
  // A shuffle: every gem still on the board, each once.
  for (const auto& column : before)
    for (const ObjectRef& gem : column) {
      int seen = 0;
      for (const auto& now : main->_arrayOfShapes) seen += std::count(now.begin(), now.end(), gem);
      EXPECT_EQ(seen, 1) << gem->name;
    }
}

INSTANTIATE_TEST_SUITE_P(Randomize, RandomizeAttemptTest, ::testing::Values(-3, -1, 0, 1, 4),
                         [](const auto& info) {
                           const int n = info.param;
                           return (n < 0 ? "BoundMinus" : "Bound") + std::to_string(n < 0 ? -n : n);
                         });

TEST_F(RandomizeTest, StoppedGameTimeHoldsTheShuffle) {
  StartWithAttempts(2);
  Layout(kNineKinds);
  std::string events = Shuffle(1);
  engine_->timeScale = 0;
  events += Record(20);
  engine_->timeScale = 1;
  events += Record(10);
  EXPECT_EQ(events, "S." + std::string(20, '.') + ".S..S..R" + std::string(2, '.'));
}

struct RejectCase {
  const char* name;
  std::vector<std::string> rows;
  bool moving;  // every gem is given a tween of its own first
};

class RandomizeRejectTest : public RandomizeTest,
                            public ::testing::WithParamInterface<RejectCase> {};

TEST_P(RandomizeRejectTest, NeverTakesSuchAGemAndOnlyRefills) {
  const RejectCase& c = GetParam();
  StartWithAttempts(20);
  Layout(c.rows);
  if (c.moving) {
    for (const auto& column : main->_arrayOfShapes)
      for (const ObjectRef& gem : column)
        engine_->tweens.Play(TweenSpec::LocalScale(gem, {1, 1, 1}, 5, Ease::Linear));
  }
  const Grid before = main->_arrayOfShapes;
  const size_t running = engine_->routines.Count();

  engine_->StartRoutine(*main, main->Randomize());
  // An accepted pair always waits before the next attempt: ending at once means none was.
  EXPECT_EQ(engine_->routines.Count(), running);
  for (int x = 0; x < 3; ++x) {
    for (int y = 0; y < 3; ++y) {
      if (LetterOf(before[x][y]->name) == '.') {
        EXPECT_NE(LetterOf(Cell(x, y)->name), '.') << "refilled " << x << "," << y;
      } else {
        EXPECT_TRUE(Cell(x, y) == before[x][y]) << "left in place " << x << "," << y;
      }
    }
  }
  EXPECT_EQ(TweeningCells(), Cells()) << "the refill moves every gem to its cell";
}

INSTANTIATE_TEST_SUITE_P(
    Randomize, RandomizeRejectTest,
    ::testing::Values(RejectCase{"RandomizeGems", {"rrr", "rrr", "rrr"}, false},
                      RejectCase{"EmptyCellMarkers", {"...", "...", "..."}, false},
                      RejectCase{"RandomizeGemsUnderMarkers", {"...", "rrr", "rrr"}, false},
                      RejectCase{"MovingGems", kNineKinds, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RandomizeTest, ATappedGemSwapsGemsAtRestOnePairEveryThreeFramesThenRefills) {
  constexpr int kBound = 12;
  StartWithAttempts(kBound);
  Layout({"RBGYP", "BGYPR", "GYrRB", "YPRBG", "rRBGY"});
  const ObjectRef other = Cell(0, 0);  // another randomize gem, away from the refilled column
  const Grid before = main->_arrayOfShapes;

  std::map<GameObject*, size_t> tweens;  // per gem, after the previous frame
  std::vector<int> swapFrames;
  int refillFrame = -1;
  Tap(2, 2);
  for (int frame = 0; frame < 3 * (kBound + 1) + 6; ++frame) {
    if (frame > 0) Step();
    if (LetterOf(Cell(2, 2)->name) != '.') {
      refillFrame = frame;
      break;
    }
    EXPECT_TRUE(Cell(0, 0) == other) << "a randomize gem is never swapped";
    int started = 0;
    for (int x = 0; x < 5; ++x) {
      for (int y = 0; y < 5; ++y) {
        GameObject* gem = Cell(x, y).Get();
        const size_t now = engine_->tweens.TweensOf(Cell(x, y), false).size();
        if (now > tweens[gem]) {
          ++started;
          EXPECT_EQ(tweens[gem], 0u) << "a gem still moving is never taken, frame " << frame;
        }
        tweens[gem] = now;
      }
    }
    EXPECT_LE(started, 2) << "one pair at a time, frame " << frame;
    if (started > 0) swapFrames.push_back(frame);
  }

  const int swaps = static_cast<int>(swapFrames.size());
  EXPECT_GE(swaps, 1) << "thirteen draws on a board of gems";
  EXPECT_LE(swaps, kBound + 1);
  for (int k = 0; k < swaps; ++k) EXPECT_EQ(swapFrames[k], 3 * k) << "swap " << k;
  EXPECT_EQ(refillFrame, 3 * swaps) << "the refill follows the last wait";
  // Two different gems were exchanged: one outside the refilled column stands elsewhere.
  bool shuffled = false;
  for (int x = 0; x < 5; ++x)
    for (int y = 0; y < 5; ++y) shuffled |= x != 2 && !(Cell(x, y) == before[x][y]);
  EXPECT_TRUE(shuffled);
  int kept = 0;
  for (const auto& column : before)
    for (const ObjectRef& gem : column)
      for (const auto& now : main->_arrayOfShapes) kept += std::count(now.begin(), now.end(), gem);
  EXPECT_EQ(kept, 24) << "every gem but the tapped one is still on the board";
}

}  // namespace
}  // namespace gemtide
