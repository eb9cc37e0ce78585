#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/board_fixture.h"

namespace gemtide {
namespace {

constexpr int kFramesPerRing = 30;  // a ring stays frozen for half a second

// A board without runs in which no single new gem, and no gem falling one cell down a
// column, can make one: cell (x, y) holds colour (x + y) mod 6.
std::vector<std::string> QuietBoard(int width, int height) {
  const std::string colours = "RBGYPO";
  std::vector<std::string> rows;
  for (int y = height - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < width; ++x) row += colours[(x + y) % colours.size()];
    rows.push_back(row);
  }
  return rows;
}

class FreezeTest : public testing::BoardFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(store_->Set("HighScore", 1000000));
    ASSERT_TRUE(store_->Set("HighLevel", 1000));
  }
  // A joker dropped in by the refill could start a cascade; everything else cannot.
  void StartWithRings(int rings) {
    StartGame({"Main._theFreezeTimeToStay=0.5",
               "Main._theFreezeNumberOfGems=" + std::to_string(rings),
               "Main._theJokerGemPurcentToAppear=0"});
  }
  void LayoutWithFreeze(int width, int height, int x, int y) {
    std::vector<std::string> rows = QuietBoard(width, height);
    rows[height - 1 - y][x] = 'z';
    Layout(rows);
  }
  std::vector<ObjectRef> Frozen() const { return Tagged("Freeze"); }
  std::vector<ObjectRef> Tagged(const std::string& tag) const {
    std::vector<ObjectRef> found;
    for (const ObjectRef& r : engine_->world.Objects())
      if (r && !r->removed() && r->tag == tag) found.push_back(r);
    return found;
  }
  std::vector<ObjectRef> Ice() const {
    std::vector<ObjectRef> found;
    for (const ObjectRef& r : engine_->world.Objects())
      if (r && !r->removed() && r->name == "Ice(Clone)") found.push_back(r);
    return found;
  }
  // The four cells at distance r from (x, y) that lie on the board, as the grid holds them now.
  std::vector<ObjectRef> Ring(int x, int y, int r) const {
    std::vector<ObjectRef> ring;
    const int width = static_cast<int>(main->_arrayOfShapes.size());
    const int height = static_cast<int>(main->_arrayOfShapes[0].size());
    if (x - r >= 0) ring.push_back(Cell(x - r, y));
    if (y + r < height) ring.push_back(Cell(x, y + r));
    if (y - r >= 0) ring.push_back(Cell(x, y - r));
    if (x + r < width) ring.push_back(Cell(x + r, y));
    return ring;
  }
  bool BoardBusy() const {
    for (const auto& column : main->_arrayOfShapes)
      for (const ObjectRef& cell : column)
        if (engine_->tweens.IsTweening(cell)) return true;
    return false;
  }
  // Takes the gem at [x, y] off the board as the other effects do: a marker in its cell.
  void TakeOff(int x, int y) {
    engine_->Destroy(Cell(x, y));
    main->_arrayOfShapes[x][y] = engine_->Instantiate(*engine_->FindTemplate("Empty"),
                                                      {float(x), float(y), -1}, Quat::Identity());
  }
};

// Exactly `expected` are frozen, nothing else in the scene.
void ExpectFrozen(const std::vector<ObjectRef>& frozen, const std::vector<ObjectRef>& expected) {
  EXPECT_EQ(frozen.size(), expected.size());
  for (const ObjectRef& gem : expected) {
    ASSERT_TRUE(gem);
    EXPECT_EQ(gem->tag, "Freeze") << gem->name << " at " << gem->Position().x << ","
                                  << gem->Position().y;
  }
}

TEST_F(FreezeTest, RingsFreezeOneAtATimeOutwardsFromDistanceOneThenTheBoardRefills) {
  StartWithRings(3);
  LayoutWithFreeze(7, 7, 3, 3);
  const Grid before = main->_arrayOfShapes;

  Tap(3, 3);
  // Ring 1 is read before the refill lets the gem above fall into the freeze gem's cell.
  const std::vector<ObjectRef> ring1 = {before[2][3], before[3][4], before[3][2], before[4][3]};
  ExpectFrozen(Frozen(), ring1);
  EXPECT_EQ(main->_scoreTotal, 10) << "the freeze gem itself, cleared from the clear list";
  EXPECT_EQ(main->EffectOfLastFrame(), thePlayingEffect::Freeze);
  const std::vector<ObjectRef> ice = Ice();
  ASSERT_EQ(ice.size(), 4u);
  for (const ObjectRef& i : ice) EXPECT_NE(i->Position(), (Vec3{3, 3, -2})) << "own cell";

  Step(kFramesPerRing - 1);
  ExpectFrozen(Frozen(), ring1);
  const std::vector<ObjectRef> ring2 = Ring(3, 3, 2);
  Step();
  for (const ObjectRef& gem : ring1) EXPECT_EQ(gem->tag, "Untagged");
  ExpectFrozen(Frozen(), ring2);

  Step(kFramesPerRing - 1);
  const std::vector<ObjectRef> ring3 = Ring(3, 3, 3);
  Step();
  ExpectFrozen(Frozen(), ring3);

  Step(kFramesPerRing - 1);
  EXPECT_FALSE(BoardBusy()) << "no refill before the last ring has thawed";
  Step();
  EXPECT_TRUE(Frozen().empty());
  EXPECT_TRUE(BoardBusy()) << "the closing refill moves every gem to its cell";
}

TEST_F(FreezeTest, TheIceStandsInFrontOfEachGemWhereItWasAndFadesOutWithTheRing) {
  StartWithRings(1);
  LayoutWithFreeze(5, 5, 2, 2);
  Cell(1, 2)->SetPosition({1, 2, -1.5f});  // a gem lifted towards the camera
  const std::vector<Vec3> expected = {{1, 2, -2.5f}, {2, 3, -2}, {2, 1, -2}, {3, 2, -2}};

  Tap(2, 2);
  std::vector<ObjectRef> ice = Ice();
  ASSERT_EQ(ice.size(), 4u);
  std::vector<Vec3> placed;
  for (const ObjectRef& i : ice) placed.push_back(i->Position());
  for (const Vec3& at : expected)
    EXPECT_NE(std::find(placed.begin(), placed.end(), at), placed.end())
        << at.x << "," << at.y << "," << at.z;

  // The ice fades with ease-in-quart over the ring's time; red, green and blue stay.
  const Color start = (*engine_->FindTemplate("Ice"))->root.sprite->color;
  for (int frame = 1; frame < kFramesPerRing; ++frame) {
    const double t = frame / double(kFramesPerRing);
    for (const ObjectRef& i : ice) {
      const Color c = i->sprite->color;
      EXPECT_NEAR(c.a, start.a * (1 - std::pow(t, 4)), 1e-4) << "frame " << frame;
      EXPECT_EQ(c.r, start.r);
      EXPECT_EQ(c.g, start.g);
      EXPECT_EQ(c.b, start.b);
    }
    Step();
  }
  // Not attached: the frozen gem above fell into the freeze gem's cell, its ice stayed.
  for (size_t k = 0; k < ice.size(); ++k) {
    ASSERT_TRUE(ice[k]) << "still there in the ring's last frame";
    EXPECT_EQ(ice[k]->Position(), placed[k]);
  }
  Step();
  for (const ObjectRef& i : ice) EXPECT_FALSE(i) << "removed when the ring thaws";
}

TEST_F(FreezeTest, TimeScaleZeroHoldsTheRingAndItsIce) {
  StartWithRings(1);
  LayoutWithFreeze(5, 5, 2, 2);
  Tap(2, 2);
  const std::vector<ObjectRef> ring = Frozen();
  ASSERT_EQ(ring.size(), 4u);
  Step(10);
  const ObjectRef ice = Ice().front();
  const float alpha = ice->sprite->color.a;

  engine_->timeScale = 0;
  Step(200);
  ExpectFrozen(Frozen(), ring);
  ASSERT_TRUE(ice);
  EXPECT_EQ(ice->sprite->color.a, alpha);

  engine_->timeScale = 1;
  Step(kFramesPerRing - 11);
  ExpectFrozen(Frozen(), ring);
  EXPECT_TRUE(ice);
  Step();
  EXPECT_TRUE(Frozen().empty());
  EXPECT_FALSE(ice);
}

TEST_F(FreezeTest, ThawingLeavesUntaggedAndSkipsAGemTakenOffTheBoard) {
  StartWithRings(2);
  LayoutWithFreeze(5, 5, 2, 2);
  const ObjectRef left = Cell(1, 2), below = Cell(2, 1), right = Cell(3, 2);
  right->tag = "Blindness";  // a tag the match step reads; the thaw does not keep it

  Tap(2, 2);
  ASSERT_EQ(right->tag, "Freeze");
  Step(5);
  TakeOff(1, 2);  // as a bomb or a black hole would, frozen or not
  Step(kFramesPerRing - 5);
  EXPECT_FALSE(left);
  EXPECT_EQ(right->tag, "Untagged");
  EXPECT_EQ(below->tag, "Untagged");
  ExpectFrozen(Frozen(), Ring(2, 2, 2));
  EXPECT_EQ(LetterOf(Cell(1, 2)->name), '.') << "only the closing refill fills it";

  Step(kFramesPerRing);
  EXPECT_TRUE(Frozen().empty());
  EXPECT_NE(LetterOf(Cell(1, 2)->name), '.');
}

TEST_F(FreezeTest, ARingWithNoTileOnTheBoardStillWaitsItsFullTime) {
  StartWithRings(3);
  LayoutWithFreeze(3, 3, 1, 1);  // rings 2 and 3 lie wholly outside the board
  Tap(1, 1);
  EXPECT_EQ(Frozen().size(), 4u);
  Step(24);  // the refill of the tap's frame has landed
  TakeOff(0, 0);
  Step(kFramesPerRing - 1 - 24);
  EXPECT_EQ(Frozen().size(), 4u);
  Step();
  EXPECT_TRUE(Frozen().empty());
  EXPECT_TRUE(Ice().empty()) << "nothing to freeze in rings 2 and 3";
  Step(2 * kFramesPerRing - 1);
  EXPECT_EQ(LetterOf(Cell(0, 0)->name), '.') << "rings 2 and 3 still wait";
  Step();
  EXPECT_NE(LetterOf(Cell(0, 0)->name), '.');
}

class FreezeNoRingTest : public FreezeTest, public ::testing::WithParamInterface<int> {};

TEST_P(FreezeNoRingTest, RefillsAtOnceSoTheBusyBoardScoresNothingInThatFrame) {
  StartWithRings(GetParam());
  LayoutWithFreeze(5, 5, 2, 4);
  Tap(2, 4);
  EXPECT_TRUE(Frozen().empty());
  EXPECT_TRUE(Ice().empty());
  EXPECT_NE(LetterOf(Cell(2, 4)->name), '.') << "refilled in the tap's frame";
  EXPECT_TRUE(BoardBusy());
  // The refill ran before the match step, which then found the board busy: the freeze gem
  // reached the level bar through the clear list but added nothing to the score.
  EXPECT_EQ(main->_scoreTotal, 0);
  EXPECT_EQ(main->ScoreByLevel, 10.0f);
}

INSTANTIATE_TEST_SUITE_P(Freeze, FreezeNoRingTest, ::testing::Values(0, -2), [](const auto& info) {
  return info.param == 0 ? std::string("Zero") : std::string("Negative");
});

TEST_F(FreezeTest, ARunOfThreeLeavesItsFrozenGemAndClearsTheOthers) {
  StartWithRings(1);
  // The freeze gem stands above the middle of a run of three oranges.
  Layout({"GYPRB", "YPRBG", "PRBGY", "RBzYP", "BOOOG"});
  const ObjectRef frozen = Cell(2, 0), first = Cell(1, 0), last = Cell(3, 0);

  Tap(2, 1);
  EXPECT_EQ(main->_scoreTotal, 40) << "the freeze gem and all three oranges score";
  EXPECT_EQ(notes_, std::vector<std::string>{"Superb!!"});
  EXPECT_FALSE(first || last);
  ASSERT_TRUE(frozen);
  EXPECT_TRUE(Cell(2, 0) == frozen) << "left in its cell";
  EXPECT_EQ(frozen->tag, "Freeze");
}

}  // namespace
}  // namespace gemtide
