#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "support/board_fixture.h"

namespace gemtide {
namespace {

// Five by five, no runs anywhere.
const std::vector<std::string> kBoard = {"RBGYP", "BGYPR", "GYPRB", "YPRBG", "PRBGY"};

class BlackHoleTest : public testing::BoardFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(store_->Set("HighScore", 1000000));
    ASSERT_TRUE(store_->Set("HighLevel", 1000));
  }
  void StartWithHole(int x, int y, int rings) {
    StartGame({"Main._theBlackNumberOfGemsToAspire=" + std::to_string(rings)});
    std::vector<std::string> rows = kBoard;
    rows[4 - y][x] = 'h';
    Layout(rows);
    TakeSounds();
  }
  // The score after each frame, the tap's frame first; every point gained is posted in the
  // frame it was gained.
  std::vector<int> ScoresFromTap(int x, int y, int frames) {
    std::vector<int> scores;
    int posted = 0;
    auto record = [&] {
      for (const PointsScored& points : PointsPosted()) posted += points.points;
      scores.push_back(main->_scoreTotal);
      EXPECT_EQ(posted, main->_scoreTotal) << "frame " << scores.size() - 1;
    };
    Tap(x, y);
    record();
    for (int i = 1; i < frames; ++i) {
      Step();
      record();
    }
    return scores;
  }
};

TEST_F(BlackHoleTest, RingZeroSwallowsTheOwnCellEightTimesWithSevenWaits) {
  StartWithHole(2, 2, 0);
  const std::vector<int> scores = ScoresFromTap(2, 2, 23);
  // Each wait of 0.035 s lasts three frames; the score of a tile is booked after its wait,
  // the eighth's at once with three level steps.
  std::vector<int> expected;
  for (int frame = 0; frame < 21; ++frame) expected.push_back(frame / 3 * 10);
  expected.insert(expected.end(), {80, 80});
  EXPECT_EQ(scores, expected);
  EXPECT_EQ(main->ScoreByLevel, 100.0f) << "ten level-bar steps for eight score steps";
  EXPECT_EQ(TakeSounds(), std::vector<std::string>{"BlackHoleSound"});
  for (const std::string& row : Rows()) EXPECT_EQ(row.find('.'), std::string::npos) << "refilled";
}

TEST_F(BlackHoleTest, ACornerRingHoldsOnlyTheTilesOnTheBoard) {
  StartWithHole(0, 0, 1);
  const ObjectRef up = Cell(0, 1), diagonal = Cell(1, 1), right = Cell(1, 0);
  const std::vector<int> scores = ScoresFromTap(0, 0, 32);
  // Ring 0 ends in frame 21; ring 1 has three tiles on the board, so three waits.
  EXPECT_EQ(scores[21], 80);
  EXPECT_EQ(scores[23], 80);
  EXPECT_EQ(scores[24], 90);
  EXPECT_EQ(scores[27], 100);
  EXPECT_EQ(scores[30], 110);
  EXPECT_EQ(scores[31], 110);
  EXPECT_EQ(main->ScoreByLevel, 130.0f);
  // The swallowed gems flew into the hole and shrank; they go a second after their ring.
  for (const ObjectRef& gem : {up, diagonal, right}) {
    ASSERT_TRUE(gem);
    bool inGrid = false;
    for (const auto& column : main->_arrayOfShapes)
      for (const ObjectRef& cell : column) inGrid |= cell == gem;
    EXPECT_FALSE(inGrid);
  }
  Step(30);
  EXPECT_EQ(up->Position(), (Vec3{0, 0, -1}));
  EXPECT_EQ(up->localScale(), (Vec3{0, 0, 0}));
  Step(28);
  EXPECT_TRUE(right) << "removed one second after its ring, not before";
  Step(2);
  EXPECT_FALSE(up || diagonal || right);
}

TEST_F(BlackHoleTest, WaitsStandStillWhileGameTimeIsStopped) {
  StartWithHole(2, 2, 0);
  Tap(2, 2);
  Step(4);
  ASSERT_EQ(main->_scoreTotal, 10);
  engine_->timeScale = 0;
  Step(60);
  EXPECT_EQ(main->_scoreTotal, 10);
  engine_->timeScale = 1;
  Step(17);
  EXPECT_EQ(main->_scoreTotal, 80);
}

TEST_F(BlackHoleTest, TheHoleSpinsFadesAndGoesAfterTwoSeconds) {
  StartWithHole(2, 2, -1);
  Tap(2, 2);
  EXPECT_EQ(main->_scoreTotal, 0) << "no ring at all";
  ASSERT_EQ(CountNamed("BlackHoleAnim(Clone)"), 1);
  ObjectRef hole;
  for (const ObjectRef& r : engine_->world.Objects())
    if (r->name == "BlackHoleAnim(Clone)") hole = r;
  EXPECT_EQ(hole->Position(), (Vec3{2, 2, -1}));
  EXPECT_EQ(engine_->tweens.TweensOf(hole, false).size(), 3u);
  Step(60);
  // A second into a four-second ease-out-quart towards a half turn.
  EXPECT_NEAR(std::abs(hole->localRotation().ZDegrees()), 180 * (1 - std::pow(0.75, 4)), 3);
  EXPECT_LT(hole->sprite->color.a, 1);
  Step(59);
  EXPECT_TRUE(hole);
  Step();
  EXPECT_FALSE(hole);
  for (const std::string& row : Rows()) EXPECT_EQ(row.find('.'), std::string::npos) << "refilled";
}

struct ReachCase {
  int x, y;
  int swallowed;  // score steps of every ring that reaches the board
  int lastFrame;  // the frame from the tap that books the last of them
};

class BlackHoleReachTest : public BlackHoleTest, public ::testing::WithParamInterface<ReachCase> {
 protected:
  // The score frame by frame until well after the refill, then the level bar; and the board.
  std::pair<std::vector<int>, std::vector<std::string>> Swallow(int rings) {
    const int x = GetParam().x, y = GetParam().y;
    StartWithHole(x, y, rings);
    std::vector<int> scores = ScoresFromTap(x, y, 200);
    scores.push_back(static_cast<int>(main->ScoreByLevel));
    return {scores, Rows()};
  }
};

// Rings past every edge hold nothing and take no time: the largest count swallows, frame by
// frame, what a count of the board's cells does.
TEST_P(BlackHoleReachTest, TheLargestRingCountSwallowsWhatACountOfTheBoardsCellsDoes) {
  const auto cells = Swallow(25);
  const auto largest = Swallow(std::numeric_limits<int>::max());
  EXPECT_EQ(largest, cells);
  const std::vector<int>& scores = largest.first;
  EXPECT_EQ(scores[GetParam().lastFrame], GetParam().swallowed * 10);
  EXPECT_LT(scores[GetParam().lastFrame - 1], GetParam().swallowed * 10);
}

// Ring 0 is the own cell eight times, seven waits of three frames; each further ring holds its
// tiles on the board, a wait for each but the eighth.
INSTANTIATE_TEST_SUITE_P(Cells, BlackHoleReachTest,
                         ::testing::Values(ReachCase{2, 2, 8 + 8 + 8, 21 * 3},
                                           ReachCase{0, 0, 8 + 4 * 3, 21 + 4 * 9},
                                           ReachCase{4, 1, 8 + 5 + 3 + 3 + 1, 21 + 15 + 9 + 9 + 3}),
                         [](const auto& info) {
                           return "At" + std::to_string(info.param.x) + "_" +
                                  std::to_string(info.param.y);
                         });

TEST_F(BlackHoleTest, ATileTakenWhileTheHoleWaitedIsSkipped) {
  StartWithHole(2, 2, 1);
  Tap(2, 2);
  Step(22);  // ring 1 has read its tiles
  // Something else takes the seventh tile, and its cell gets a marker, as the board does.
  const ObjectRef right = Cell(3, 2);
  engine_->Destroy(right);
  main->_arrayOfShapes[3][2] =
      engine_->Instantiate(*engine_->FindTemplate("Empty"), {3, 2, -1}, Quat::Identity());
  Step(6 * 3);
  // Seven score steps instead of eight in ring 1, and six waits instead of seven.
  EXPECT_EQ(main->_scoreTotal, 150);
  EXPECT_EQ(main->ScoreByLevel, 100.0f + 90.0f);
  for (const std::string& row : Rows()) EXPECT_EQ(row.find('.'), std::string::npos) << "refilled";
}

}  // namespace
}  // namespace gemtide
