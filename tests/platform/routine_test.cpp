/*
 * Checks when routines, the coroutines a behaviour starts through the engine, run, wait and end.
 * The fixture places one object carrying a Host and runs frame 0; a test then starts one of the
 * Host's routines, steps the engine and compares the recorded marks. Each mark joins a label to
 * the frame it was made in, such as "end@42", so the expected frame numbers state the timing
 * rules. The cases rest on 60 frames to a second of game time.
 */
#include "platform/routine.h"

#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace gemtide {
namespace {

using testing::EngineFixture;
using testing::RegistryOf;

// Outlives the host object, so tests can read it after the object has gone.
std::vector<std::string> steps;

class Host : public Behaviour {
 public:
  static void Fields(FieldList<Host>&) {}

  void Mark(const std::string& what) {
    steps.push_back(what + "@" + std::to_string(engine->frame()));
  }
  Routine Seconds(double s) {
    Mark("begin");
    co_await WaitSeconds{s};
    Mark("end");
  }
  Routine Frames(int n) {
    Mark("begin");
    for (int i = 0; i < n; ++i) co_await WaitFrame{};
    Mark("end");
  }
  Routine ForTween(TweenHandle t) {
    Mark("begin");
    co_await WaitTween{t};
    Mark("end");
  }
  // Each wait starts in the frame that ended the one before, so the marks fall at 0, 42, 84 and
  // 126, and the last 0.5 s ends at frame 156.
  Routine Countdown() {
    for (const char* label : {"3", "2", "1"}) {
      Mark(label);
      co_await WaitSeconds{0.7};
    }
    Mark("Go!");
    co_await WaitSeconds{0.5};
    Mark("released");
  }
};

class RoutineTest : public EngineFixture {
 protected:
  RoutineTest() : EngineFixture(RegistryOf<Host>("Host")) {
    // The list is global, so marks left by an earlier test are dropped first.
    steps.clear();
    SceneData data;
    data.name = "R";
    ObjectDesc desc;
    desc.name = "Host";
    desc.behaviours.push_back({engine().registry.Find("Host"), std::make_shared<Host>(), {}});
    data.objects.push_back(desc);
    engine().LoadSceneData(std::move(data));
    Step();  // frame 0
    object = engine().world.Find("Host");
    host = object->GetBehaviour<Host>();
  }
  ObjectRef object;
  Host* host = nullptr;
};

TEST_F(RoutineTest, FirstStretchRunsInsideStart) {
  engine().StartRoutine(*host, host->Seconds(1));
  EXPECT_EQ(steps, (std::vector<std::string>{"begin@0"}));
  EXPECT_EQ(engine().routines.Count(), 1u);
}

TEST_F(RoutineTest, RoutineWithoutWaitsEndsAtOnce) {
  engine().StartRoutine(*host, host->Frames(0));
  EXPECT_EQ(steps, (std::vector<std::string>{"begin@0", "end@0"}));
  EXPECT_EQ(engine().routines.Count(), 0u);
}

struct WaitCase {
  const char* name;
  double seconds;
  // Frame in which a wait begun in frame 0 ends: the seconds times 60, rounded up, and at least 1.
  uint64_t wakeFrame;
};

class RoutineSecondsTest : public RoutineTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RoutineSecondsTest, WakesInTheFrameGameTimeReachesTheEnd) {
  engine().StartRoutine(*host, host->Seconds(GetParam().seconds));
  Step(static_cast<int>(GetParam().wakeFrame) - 1);
  EXPECT_EQ(steps.size(), 1u) << "still waiting at frame " << engine().frame();
  Step();
  EXPECT_EQ(steps.back(), "end@" + std::to_string(GetParam().wakeFrame));
}

// 0.035 s is 2.1 frames and so wakes in frame 3, while 0.7 s is exactly 42 and must not slip to 43
// through rounding.
INSTANTIATE_TEST_SUITE_P(Waits, RoutineSecondsTest,
                         ::testing::Values(WaitCase{"ZeroIsOneFrame", 0, 1},
                                           WaitCase{"TinyIsOneFrame", 0.001, 1},
                                           WaitCase{"ExactFrames", 0.7, 42},
                                           WaitCase{"BetweenFrames", 0.035, 3},
                                           WaitCase{"HalfSecond", 0.5, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoutineTest, CountdownTakesTwoPointSixSeconds) {
  engine().StartRoutine(*host, host->Countdown());
  Step(200);
  EXPECT_EQ(steps, (std::vector<std::string>{"3@0", "2@42", "1@84", "Go!@126", "released@156"}));
}

TEST_F(RoutineTest, FrameWaitsCountFramesEvenAtTimeScaleZero) {
  engine().timeScale = 0;
  engine().StartRoutine(*host, host->Frames(3));
  Step(2);
  EXPECT_EQ(steps.size(), 1u);
  Step();
  EXPECT_EQ(steps.back(), "end@3");
}

// Ten of the wait's 30 frames pass, 300 are held, and the other 20 follow: 10 + 300 + 20 = 330.
TEST_F(RoutineTest, TimeScaleZeroHoldsSecondsWaits) {
  engine().StartRoutine(*host, host->Seconds(0.5));
  Step(10);
  engine().timeScale = 0;
  Step(300);
  EXPECT_EQ(steps.size(), 1u);
  engine().timeScale = 1;
  Step(20);
  EXPECT_EQ(steps.back(), "end@330");
}

TEST_F(RoutineTest, TweenWaitEndsTheFrameAfterTheTweenFinishes) {
  ObjectRef menu = engine().world.Create("Menu");
  TweenHandle slide =
      engine().tweens.Play(TweenSpec::Position(menu, {0, 3.5f, -6}, 0.6f, Ease::OutQuart));
  engine().StartRoutine(*host, host->ForTween(slide));
  // 0.6 s is 36 frames, so after 35 the tween still runs.
  Step(35);
  EXPECT_TRUE(engine().tweens.Alive(slide));
  Step();  // frame 36: the tween's 36th advance finishes it, after the routine pass
  EXPECT_FALSE(engine().tweens.Alive(slide));
  EXPECT_EQ(steps.size(), 1u);
  Step();
  EXPECT_EQ(steps.back(), "end@37");
}

// The tween alone would take 10 s, or 600 frames, so a wake at frame 6 can only come from the kill
// after frame 5.
TEST_F(RoutineTest, KilledTweenEndsTheWait) {
  ObjectRef gem = engine().world.Create("Gem");
  TweenHandle t = engine().tweens.Play(TweenSpec::LocalScale(gem, {0, 0, 0}, 10, Ease::Linear));
  engine().StartRoutine(*host, host->ForTween(t));
  Step(5);
  engine().tweens.Kill(t);
  Step();
  EXPECT_EQ(steps.back(), "end@6");
}

TEST_F(RoutineTest, RoutineEndsWithItsObject) {
  // Neither wait is due in the next frame, so both routines vanish because of their object;
  // Destroy itself leaves them counted until the step.
  engine().StartRoutine(*host, host->Seconds(0.1));
  engine().StartRoutine(*host, host->Frames(100));
  engine().Destroy(object);
  EXPECT_EQ(engine().routines.Count(), 2u);
  Step();
  EXPECT_EQ(engine().routines.Count(), 0u);
}

TEST_F(RoutineTest, RoutineOfARemovedObjectDoesNotResumeInItsLastFrame) {
  // The one-frame wait would come due in the very frame that removes the object.
  engine().StartRoutine(*host, host->Frames(1));
  engine().Destroy(object);
  // The object is still readable during this frame, but its routine must not run.
  Step();
  EXPECT_FALSE(object);
  EXPECT_EQ(steps, (std::vector<std::string>{"begin@0"}));
}

TEST_F(RoutineTest, RoutinesResumeInTheOrderTheyStarted) {
  engine().StartRoutine(*host, host->Seconds(0.1));
  // Six frames are 0.1 s, so both waits come due in frame 6.
  engine().StartRoutine(*host, host->Frames(6));
  Step(6);
  EXPECT_EQ(steps, (std::vector<std::string>{"begin@0", "begin@0", "end@6", "end@6"}));
}

}  // namespace
}  // namespace gemtide
