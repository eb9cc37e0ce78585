/*
 * Follows the flappy bird character from its creation to its effect on the board.
 * CreateAFlappyBird places the single character, Bird::Update turns taps and falling speed into
 * velocity and tilt, and the match step clears the gems whose centre the character covers. The
 * tests first take these parts one at a time, then tap a flappy gem to run them together. Objects
 * are removed at the end of a frame, so many checks depend on whether a Step has passed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "specials/Bird.h"
#include "support/board_fixture.h"

namespace gemtide {
namespace {

// Five by five, no runs anywhere.
const std::vector<std::string> kBoard = {"RBGYP", "BGYPR", "GYPRB", "YPRBG", "PRBGY"};

class BirdTest : public testing::BoardFixture {
 protected:
  void SetUp() override {
    // Bests out of reach, so that no record message joins the notes the flappy gem test compares.
    ASSERT_TRUE(store_->Set("HighScore", 1000000));
    ASSERT_TRUE(store_->Set("HighLevel", 1000));
  }
  // World height of the screen's upper edge: the camera sits at the middle, half a screen below
  // it.
  float TopEdge() const { return engine_->camera.position.y + engine_->camera.halfHeight; }
  int Count(const std::vector<std::string>& list, const std::string& item) const {
    return static_cast<int>(std::count(list.begin(), list.end(), item));
  }
};

TEST_F(BirdTest, CreateAFlappyBirdSendsOneCharacterSidewaysKeepingItsVerticalSpeed) {
  StartGame({"Main._flappyBirdCharacterXVelocity=3"});
  // The test changes a copy of the template and then points main at it, so that the next character
  // starts out climbing.
  auto climbing = std::make_shared<Template>(*main->_theFlappyBirdCharacter);
  ASSERT_TRUE(climbing->root.body);
  climbing->root.body->velocity = {0.5f, 1.5f};
  main->_theFlappyBirdCharacter = climbing;

  main->CreateAFlappyBird({1, 2, -4});
  const ObjectRef first = main->_currentFlappyBirdCharacter;
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name, "Bird(Clone)");
  EXPECT_EQ(first->Position(), (Vec3{1, 2, -4}));
  // The configured 3 replaces the template's 0.5 sideways, while its 1.5 upwards stays.
  EXPECT_EQ(first->body->velocity, (Vec2{3, 1.5f}));
  EXPECT_NE(first->GetBehaviour<Bird>(), nullptr);
  Step();

  main->CreateAFlappyBird({0, 5, -4});
  const ObjectRef second = main->_currentFlappyBirdCharacter;
  ASSERT_TRUE(second);
  EXPECT_FALSE(second == first);
  ASSERT_TRUE(first) << "readable until the end of the frame";
  // Removal is only marked at first: the reference stays usable for the rest of the frame and
  // turns false after the next Step.
  EXPECT_TRUE(first->removed());
  Step();
  EXPECT_FALSE(first);
  EXPECT_TRUE(second);
  EXPECT_EQ(CountNamed("Bird(Clone)"), 1);
}

struct FlapCase {
  const char* name;
  float tapForce;
  bool pressed;
  bool dead;
  // 0 puts it exactly on the edge, a negative value above it; the 7 used in most cases is well
  // inside the screen.
  float belowTop;  // the character's height under the top edge of the screen
  float vy;        // its vertical velocity as its frame step begins
  float expectVy;
  float expectDegrees;  // its turn about z afterwards; it stood at 30 degrees before
};

class BirdFlapTest : public BirdTest, public ::testing::WithParamInterface<FlapCase> {};

TEST_P(BirdFlapTest, FrameStep) {
  const FlapCase& c = GetParam();
  StartGame();
  // The edge cases need this to be exact: with any rounding here, a character at belowTop 0 could
  // count as above the screen.
  ASSERT_EQ(engine_->camera.WorldToViewport({0, TopEdge(), 0}).y, 1.0f);
  main->CreateAFlappyBird({2, TopEdge() - c.belowTop, -4});
  const ObjectRef bird = main->_currentFlappyBirdCharacter;
  Bird* behaviour = bird->GetBehaviour<Bird>();
  ASSERT_NE(behaviour, nullptr);
  behaviour->tapForce = c.tapForce;
  if (c.dead) behaviour->Die();
  // No case that turns the character expects 30, so finding 30 afterwards proves that the angle
  // was left alone.
  bird->SetRotation(Quat::AngleAxisZ(30));
  bird->body->velocity = {2, c.vy};

  // Called on its own, so that no physics step changes the speed first.
  engine_->input = Input{};
  engine_->input.mouse0Down = c.pressed;
  behaviour->Update();
  // The sideways 2 must survive every case, as flapping and falling concern the vertical speed
  // only.
  EXPECT_EQ(bird->body->velocity, (Vec2{2, c.expectVy}));
  EXPECT_NEAR(bird->Rotation().ZDegrees(), c.expectDegrees, 1e-3);
  // With x and y of the quaternion at 0, the turn is about z alone.
  EXPECT_NEAR(bird->Rotation().x, 0, 1e-6);
  EXPECT_NEAR(bird->Rotation().y, 0, 1e-6);
}

// A flap sets the speed to tapForce and tilts by as many degrees, at most 90. Without a flap, a
// fall of 0.05 or faster tilts by four times the speed, down to -90: -3 gives -12, -10 gives -40,
// and -30 would give -120 but stops at -90. Slower falls and climbs leave the angle as it was.
INSTANTIATE_TEST_SUITE_P(
    Bird, BirdFlapTest,
    ::testing::Values(
        FlapCase{"TapFlapsAndTiltsNoseUp", 4.5f, true, false, 7, -3, 4.5f, 4.5f},
        FlapCase{"TapForceAbove90TiltsExactly90", 120, true, false, 7, -3, 120, 90},
        // A flap ends the frame step, even one that sets the character falling.
        FlapCase{"ADownwardFlapDoesNotTiltAsAFall", -10, true, false, 7, 2, -10, -10},
        FlapCase{"AtTheTopEdgeStillFlaps", 4.5f, true, false, 0, -3, 4.5f, 4.5f},
        FlapCase{"JustAboveTheTopEdgeOnlyFalls", 4.5f, true, false, -0.01f, -3, -3, -12},
        // -0.05f lies just below -0.05.
        FlapCase{"FallingAtMinusPoint05Tilts", 4.5f, false, false, 7, -0.05f, -0.05f, -0.2f},
        FlapCase{"SlowerKeepsTheLastAngle", 4.5f, false, false, 7, -0.04f, -0.04f, 30},
        FlapCase{"RisingKeepsTheLastAngle", 4.5f, false, false, 7, 2, 2, 30},
        FlapCase{"NoseDownFollowsTheFallingSpeed", 4.5f, false, false, 7, -10, -10, -40},
        FlapCase{"NoseDownStopsAt90", 4.5f, false, false, 7, -30, -30, -90},
        FlapCase{"DeadIgnoresTaps", 4.5f, true, true, 7, 2, 2, 30},
        FlapCase{"DeadStillTiltsWhenFalling", 4.5f, true, true, 7, -5, -5, -20}),
    [](const auto& info) { return std::string(info.param.name); });

struct CoverCase {
  const char* name;
  Vec2 at;                                   // where the character stands
  // Grid cells as x, y with y counted from the bottom, the way Cell takes them.
  std::vector<std::pair<int, int>> covered;  // gems whose centre it covers
  bool frozen;                               // those gems were frozen
};

class BirdCoverTest : public BirdTest, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(BirdCoverTest, TheMatchStepClearsTheGemsItCovers) {
  const CoverCase& c = GetParam();
  // Without sideways speed the character is still over the chosen gems when the match step looks.
  StartGame({"Main._flappyBirdCharacterXVelocity=0"});
  Layout(kBoard);
  for (const auto& [x, y] : c.covered)
    if (c.frozen) Cell(x, y)->tag = "Freeze";
  // A copy of the references, not of the gems: refilling puts new gems into main's grid, but an
  // entry here turns false once its own gem is gone.
  const Grid before = main->_arrayOfShapes;
  main->CreateAFlappyBird({c.at.x, c.at.y, -4});

  Step();
  const int n = static_cast<int>(c.covered.size());
  for (int x = 0; x < 5; ++x) {
    for (int y = 0; y < 5; ++y) {
      const bool covered =
          std::find(c.covered.begin(), c.covered.end(), std::pair{x, y}) != c.covered.end();
      EXPECT_EQ(bool(before[x][y]), !covered) << x << "," << y;
    }
  }
  // Ten points for each gem. With nothing covered n is 0, so the same lines check that no score,
  // sound, log line or effect appears.
  EXPECT_EQ(main->_scoreTotal, 10 * n);
  EXPECT_EQ(Count(logLines_, "FlappyBirdCollision"), n);
  EXPECT_EQ(Count(TakeSounds(), "JokerMatchSound"), n);
  EXPECT_EQ(CountNamed("FlappyEffect(Clone)"), n);
}

INSTANTIATE_TEST_SUITE_P(Bird, BirdCoverTest,
                         ::testing::Values(CoverCase{"OverAGemsCentre", {2, 2}, {{2, 2}}, false},
                                           CoverCase{"BetweenFourCentres", {2.5f, 2.5f}, {}, false},
                                           // Retagged by the match finder, so no longer frozen.
                                           CoverCase{"OverAFrozenGem", {1, 3}, {{1, 3}}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BirdTest, TheFlappyGemAnnouncesReleasesTheCharacterAndLeavesThroughTheMatchStep) {
  // No joker from the refill, which could start a cascade before the second tap.
  StartGame({"Main._theJokerGemPurcentToAppear=0"});
  std::vector<std::string> rows = kBoard;
  // Rows are written from the top, so rows[3][1] is the cell at x 1, y 1 and rows[4][3] the one at
  // x 3, y 0, the two tapped below.
  rows[3][1] = 'f';
  rows[4][3] = 'f';
  Layout(rows);
  const ObjectRef gem = Cell(1, 1);

  Tap(1, 1);
  EXPECT_EQ(main->EffectOfLastFrame(), thePlayingEffect::FlappyBird);
  EXPECT_EQ(notes_, std::vector<std::string>{"Tap Tap Tap...!!"});
  const std::vector<std::string> sounds = TakeSounds();
  EXPECT_EQ(Count(sounds, "FlappySound"), 1);
  EXPECT_EQ(Count(sounds, "JokerMatchSound"), 1) << "cleared by the match step, as its kind";
  EXPECT_EQ(main->_scoreTotal, 10);
  EXPECT_FALSE(gem);
  ASSERT_EQ(CountNamed("FlappyEffect(Clone)"), 1);
  EXPECT_EQ(engine_->world.Find("FlappyEffect(Clone)")->Position(), (Vec3{1, 1, -2}));
  const ObjectRef first = main->_currentFlappyBirdCharacter;
  ASSERT_TRUE(first);
  // Still exactly at the start: the character does not move in the frame that creates it.
  EXPECT_EQ(first->Position(), main->_theFlappyBirdStartingPosition);
  EXPECT_EQ(first->body->velocity.x, float(main->_flappyBirdCharacterXVelocity));

  // A second flappy gem replaces the character.
  Step(30);
  // This gem sits in another column than the first, so the refill has not moved it.
  Tap(3, 0);
  const ObjectRef second = main->_currentFlappyBirdCharacter;
  ASSERT_TRUE(second);
  EXPECT_FALSE(first) << "gone at the end of that frame";
  EXPECT_EQ(second->Position(), main->_theFlappyBirdStartingPosition);
  EXPECT_EQ(CountNamed("Bird(Clone)"), 1);
}

TEST_F(BirdTest, ATapThatFlapsTheCharacterIsAlsoATapOnTheBoard) {
  StartGame();
  Layout(kBoard);
  main->CreateAFlappyBird(main->_theFlappyBirdStartingPosition);
  const ObjectRef bird = main->_currentFlappyBirdCharacter;
  const float tapForce = bird->GetBehaviour<Bird>()->tapForce;
  // Long enough for gravity to turn the speed downwards, so that the flap below is a visible
  // change.
  Step(10);
  ASSERT_LT(bird->body->velocity.y, 0) << "falling";

  Tap(1, 1);
  // Exact equality also fixes the order within the frame: gravity acting after the flap would
  // already have lowered the speed.
  EXPECT_EQ(bird->body->velocity.y, tapForce);
  EXPECT_NEAR(bird->Rotation().ZDegrees(), std::min(tapForce, 90.0f), 1e-3);
  // The board took the same tap as a first selection; the flap does not use it up.
  EXPECT_TRUE(main->_FirstObject == Cell(1, 1));
}

}  // namespace
}  // namespace gemtide
