#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <utility>

#include "support/board_fixture.h"

namespace gemtide {
namespace {

// Five by five, no runs anywhere.
const std::vector<std::string> kBoard = {"RBGYP", "BGYPR", "GYPRB", "YPRBG", "PRBGY"};

struct BombCase {
  const char* name;
  int x, y, reach;
  int scored;                           // score steps of the blast
  int levelSteps;                       // calls of the level bar
  std::set<std::pair<int, int>> blown;  // cells whose gem the blast takes, the bomb's own aside
};

class BombBoard : public testing::BoardFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(store_->Set("HighScore", 1000000));
    ASSERT_TRUE(store_->Set("HighLevel", 1000));
  }
  void LayoutWithBomb(int x, int y) {
    std::vector<std::string> rows = kBoard;
    rows[4 - y][x] = 'b';
    Layout(rows);
  }
};

class BombTest : public BombBoard, public ::testing::WithParamInterface<BombCase> {};

TEST_P(BombTest, BlowsUpTheCrossScoresItAndRefillsInTheSameFrame) {
  const BombCase& c = GetParam();
  StartGame({"Main._theBombNumberOfGemsToExplode=" + std::to_string(c.reach)});
  LayoutWithBomb(c.x, c.y);
  Grid before = main->_arrayOfShapes;
  TakeSounds();

  Tap(c.x, c.y);
  EXPECT_EQ(main->EffectOfLastFrame(), thePlayingEffect::BombermanBomb);
  EXPECT_EQ(main->_scoreTotal, c.scored * 10);
  EXPECT_EQ(main->ScoreByLevel, c.levelSteps * 10.0f);
  // Each blown-up gem's points are posted where it stood.
  int posted = 0;
  for (const PointsScored& points : PointsPosted()) {
    posted += points.points;
    const std::pair<int, int> cell{static_cast<int>(points.position.x),
                                   static_cast<int>(points.position.y)};
    EXPECT_TRUE(c.blown.count(cell) || cell == std::make_pair(c.x, c.y))
        << cell.first << "," << cell.second;
  }
  EXPECT_EQ(posted, main->_scoreTotal);
  EXPECT_EQ(CountNamed("Explosion(Clone)"), c.reach >= 0 ? c.scored : 0);
  EXPECT_EQ(CountNamed("BombEffect(Clone)"), 1);
  EXPECT_EQ(TakeSounds(), std::vector<std::string>{"BombermanSound"});
  for (const std::string& row : Rows()) EXPECT_EQ(row.find('.'), std::string::npos) << "refilled";

  // The blown-up gems stand out of the grid, in place, for half a second.
  for (int x = 0; x < 5; ++x) {
    for (int y = 0; y < 5; ++y) {
      if (x == c.x && y == c.y) continue;
      const ObjectRef gem = before[x][y];
      bool inGrid = false;
      for (const auto& column : main->_arrayOfShapes)
        for (const ObjectRef& cell : column) inGrid |= cell == gem;
      const bool blown = c.blown.count({x, y}) > 0;
      EXPECT_EQ(inGrid, !blown) << x << "," << y;
      ASSERT_TRUE(gem) << x << "," << y;
      if (blown) {
        EXPECT_EQ(gem->Position(), (Vec3{float(x), float(y), -1}));
      }
    }
  }
  Step(28);
  for (const auto& [x, y] : c.blown) EXPECT_TRUE(before[x][y]) << x << "," << y;
  Step(2);
  for (const auto& [x, y] : c.blown) EXPECT_FALSE(before[x][y]) << x << "," << y;
  EXPECT_EQ(CountNamed("Empty(Clone)"), 0);
  Step(90);
  EXPECT_EQ(CountNamed("Explosion(Clone)"), 0) << "explosions last two seconds";
}

INSTANTIATE_TEST_SUITE_P(
    Crosses, BombTest,
    ::testing::Values(
        // Distance 0 is the bomb's own cell, four times over: the cell above books no level step.
        BombCase{"OwnCellOnly", 2, 2, 0, 4, 3, {}},
        BombCase{"ReachTwoInTheMiddle",
                 2,
                 2,
                 2,
                 12,
                 9,
                 {{1, 2}, {0, 2}, {3, 2}, {4, 2}, {2, 3}, {2, 4}, {2, 1}, {2, 0}}},
        // Left and below fall outside: each distance takes the cell above and the right one.
        BombCase{"ReachTwoInTheCorner", 0, 0, 2, 8, 5, {{0, 1}, {0, 2}, {1, 0}, {2, 0}}},
        // Top right: only left and below, both with level steps.
        BombCase{"ReachBeyondTheBoard",
                 4,
                 4,
                 6,
                 12,
                 11,
                 {{3, 4}, {2, 4}, {1, 4}, {0, 4}, {4, 3}, {4, 2}, {4, 1}, {4, 0}}},
        BombCase{"NegativeReachOnlyRefills", 2, 2, -1, 0, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// What a blast leaves: the board after its refill, the score and the level bar.
struct BlastOutcome {
  std::vector<std::string> rows;
  int score = 0;
  float scoreByLevel = 0;
  int explosions = 0;
  bool operator==(const BlastOutcome&) const = default;
};

class BombReachTest : public BombBoard, public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  BlastOutcome Blast(int reach) {
    StartGame({"Main._theBombNumberOfGemsToExplode=" + std::to_string(reach)});
    const auto [x, y] = GetParam();
    LayoutWithBomb(x, y);
    Tap(static_cast<float>(x), static_cast<float>(y));
    return {Rows(), main->_scoreTotal, main->ScoreByLevel, CountNamed("Explosion(Clone)")};
  }
};

// A reach past every edge blows up the same cross as one to the farthest edge: at once, with
// the same refill, whatever its value.
TEST_P(BombReachTest, TheLargestReachBlowsUpWhatAReachOfTheBoardsCellsDoes) {
  const BlastOutcome cells = Blast(25);
  const BlastOutcome largest = Blast(std::numeric_limits<int>::max());
  EXPECT_EQ(largest, cells);
  EXPECT_EQ(largest.explosions, 4 + 8) << "the own cell four times, then all of both lines";
}

INSTANTIATE_TEST_SUITE_P(Cells, BombReachTest,
                         ::testing::Values(std::pair{2, 2}, std::pair{0, 0}, std::pair{4, 1}),
                         [](const auto& info) {
                           return "At" + std::to_string(info.param.first) + "_" +
                                  std::to_string(info.param.second);
                         });

TEST_F(BombTest, TheColumnAboveTheBlastFallsIntoIt) {
  StartGame({"Main._theBombNumberOfGemsToExplode=1"});
  LayoutWithBomb(2, 2);
  const ObjectRef top = Cell(2, 4), bottom = Cell(2, 0);
  Tap(2, 2);
  // Rows 1 to 3 of the middle column went; the top gem falls onto row 1.
  EXPECT_TRUE(Cell(2, 0) == bottom);
  EXPECT_TRUE(Cell(2, 1) == top);
  Settle();
  EXPECT_EQ(top->Position(), (Vec3{2, 1, -1}));
}

TEST_F(BombTest, OwnCellMarkersDisplacedByTheBlastGoAtOnce) {
  StartGame({"Main._theBombNumberOfGemsToExplode=0"});
  LayoutWithBomb(2, 2);
  Tap(2, 2);
  // Of the four markers the centre saw, only the first, blown up itself, waits its half second.
  EXPECT_EQ(CountNamed("Empty(Clone)"), 1);
  Step(30);
  EXPECT_EQ(CountNamed("Empty(Clone)"), 0);
}

}  // namespace
}  // namespace gemtide
