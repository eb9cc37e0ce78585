/*
 * Steps a real round frame by frame and checks the twinkles that a repeating call scatters over
 * the board. Each test calls StartGame itself, steps the engine and collects the live effects
 * again, since a period replaces the whole set of three.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/board_fixture.h"

namespace gemtide {
namespace {

class IdleEffectTest : public testing::BoardFixture {
 protected:
  // Stores the records before any round exists and leaves StartGame to the tests, so that one can
  // clear roundStarted_ first.
  void SetUp() override {
    ASSERT_TRUE(store_->Set("HighScore", 1000000));
    ASSERT_TRUE(store_->Set("HighLevel", 1000));
  }
  std::vector<ObjectRef> Effects() const {
    std::vector<ObjectRef> found;
    for (const ObjectRef& r : engine_->world.Objects())
      if (r && !r->removed() && r->name == "Twinkle(Clone)") found.push_back(r);
    return found;
  }
};

TEST_F(IdleEffectTest, IsCalledEveryFifthOfASecondAndSkippedUntilGo) {
  roundStarted_ = false;
  StartGame();
  EXPECT_EQ(engine_->RepeatingCallsOf(main->object), std::vector<std::string>{"DoShapeEffect"});
  while (main->isCountingDown) {
    Step();
    ASSERT_TRUE(Effects().empty()) << "frame " << engine_->frame();
  }
  // At 60 frames a second, 12 frames make 0.20 s and fall short of the period, while 13 make about
  // 0.217 s.
  Step(13);  // one period of 0.21 s
  EXPECT_EQ(Effects().size(), 3u);
}

TEST_F(IdleEffectTest, ThreeInstancesAtATimeOnCellsOfTheBoardTurnedAboutZ) {
  StartGame();
  Layout({"RBGYRBGY", "GYRBGYRB", "RBGYRBGY", "GYRBGYRB", "RBGYRBGY", "GYRBGYRB", "RBGYRBGY",
          "GYRBGYRB"});
  std::vector<ObjectRef> previous;
  for (int call = 0; call < 40; ++call) {
    Step(13);
    const std::vector<ObjectRef> effects = Effects();
    ASSERT_EQ(effects.size(), 3u);
    EXPECT_EQ(main->_currentParticleEffets.size(), 3u);
    for (const ObjectRef& e : effects) {
      const Vec3 p = e->Position();
      EXPECT_EQ(p.z, -1);
      EXPECT_TRUE(p.x >= 0 && p.x <= 7 && p.x == std::floor(p.x)) << p.x;
      EXPECT_TRUE(p.y >= 0 && p.y <= 7 && p.y == std::floor(p.y)) << p.y;
      const Quat q = e->Rotation();
      EXPECT_EQ(q.x, 0);
      EXPECT_EQ(q.y, 0);
      // The half angle is at most atan(10), whose cosine is 1/sqrt(101), about 0.0995; the bound
      // leaves room for rounding.
      EXPECT_GE(q.w, 0.099f) << "a turn of at most 2 atan(10)";
      for (const ObjectRef& old : previous) EXPECT_FALSE(old == e) << "the last three went";
    }
    previous = effects;
  }
}

TEST_F(IdleEffectTest, NothingChangesWhileThePauseMenuIsOpen) {
  StartGame();
  Step(13);
  const std::vector<ObjectRef> before = Effects();
  ASSERT_EQ(before.size(), 3u);
  main->isPaused = true;
  // One second spans more than four periods, so a call that ignored the pause would have replaced
  // the set.
  Step(60);
  const std::vector<ObjectRef> during = Effects();
  EXPECT_EQ(during.size(), 3u);
  for (size_t i = 0; i < during.size(); ++i) EXPECT_TRUE(during[i] == before[i]);
}

}  // namespace
}  // namespace gemtide
