/*
 * Plays key presses against ReplayControls one window frame at a time and checks how many replay
 * frames come due. Take hands over the polled keys and FramesDue then answers for that frame, so
 * they go in that order. Speed, pause and a part of a frame still owed carry over between calls,
 * which is why whole sequences are compared.
 */
#include "app/replay_controls.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace gemtide {
namespace {

KeySet Keys(std::initializer_list<Key> keys) {
  KeySet set;
  for (const Key key : keys) set.Add(key);
  return set;
}

// One window frame: the keys polled before it, then the replay frames it runs.
struct Wake {
  KeySet keys;
  int frames;
};

TEST(ReplayControlsTest, RunsTheFramesEachSpeedAndPauseAsk) {
  const KeySet none, plus = Keys({Key::Plus}), minus = Keys({Key::Minus});
  const KeySet space = Keys({Key::Space}), right = Keys({Key::Right});
  struct Case {
    const char* what;
    std::vector<Wake> wakes;
  };
  // At slow speeds the counts follow a running sum: two Minus presses owe 0.5 and then 0.25, the
  // next frame's 0.25 makes 1, and a frame runs. A half left when Plus restores normal speed gives
  // 1.5, so 1 runs.
  const std::vector<Case> cases{
      {"normal speed: a frame a window frame", {{none, 1}, {none, 1}, {none, 1}}},
      {"twice and eight times", {{plus, 2}, {none, 2}, {plus, 4}, {plus, 8}, {none, 8}, {plus, 8}}},
      {"a half: every other window frame", {{minus, 0}, {none, 1}, {none, 0}, {none, 1}}},
      {"a quarter: every fourth, never below it",
       {{minus, 0}, {minus, 0}, {none, 1}, {none, 0}, {none, 0}, {none, 0}, {none, 1}}},
      {"a half carried into normal speed runs the part owed", {{minus, 0}, {plus, 1}, {none, 1}}},
      {"paused: nothing runs until resumed", {{space, 0}, {none, 0}, {none, 0}, {space, 1}}},
      {"paused, Right steps one frame a press",
       {{space, 0}, {right, 1}, {none, 0}, {right, 1}, {none, 0}}},
      {"a step is run by the first window frame after it, once",
       {{space, 0}, {right, 1}, {none, 0}, {none, 0}}},
      {"Right while playing does nothing more", {{right, 1}, {right, 1}}},
      {"pause and step in one poll", {{Keys({Key::Space, Key::Right}), 1}, {none, 0}}},
      {"Enter pauses as Space does", {{Keys({Key::Enter}), 0}, {none, 0}, {space, 1}}},
      {"paused at eight times, a step is still one frame",
       {{plus, 2}, {plus, 4}, {plus, 8}, {space, 0}, {right, 1}}},
  };
  for (const Case& c : cases) {
    ReplayControls controls;
    std::vector<int> ran, expected;
    for (const Wake& wake : c.wakes) {
      controls.Take(wake.keys);
      // 1000 frames left is far above what the cases ask for, so the cap at the replay's end stays
      // out of these counts.
      ran.push_back(controls.FramesDue(1000));
      expected.push_back(wake.frames);
    }
    EXPECT_EQ(ran, expected) << c.what;
  }
}

TEST(ReplayControlsTest, SpeedStopsAtEitherEndAndSaysItself) {
  ReplayControls controls;
  EXPECT_EQ(controls.SpeedLabel(), "1x");
  // The last label repeats because a press at the fastest speed changes nothing.
  const std::vector<std::string> up{"2x", "4x", "8x", "8x"};
  for (const std::string& label : up) {
    controls.Take(Keys({Key::Plus}));
    EXPECT_EQ(controls.SpeedLabel(), label);
  }
  const std::vector<std::string> down{"4x", "2x", "1x", "1/2x", "1/4x", "1/4x"};
  for (const std::string& label : down) {
    controls.Take(Keys({Key::Minus}));
    EXPECT_EQ(controls.SpeedLabel(), label);
  }
  // 0 is the slowest speed, 1/4x, not normal speed.
  EXPECT_EQ(controls.speed(), 0);
}

TEST(ReplayControlsTest, NeverRunsPastTheReplaysEnd) {
  ReplayControls controls;
  for (int i = 0; i < 3; ++i) controls.Take(Keys({Key::Plus}));
  // Three presses reach 8x, but with 5 frames left only 5 run.
  EXPECT_EQ(controls.FramesDue(5), 5);
  EXPECT_EQ(controls.FramesDue(0), 0);
  controls.Take(Keys({Key::Space}));
  controls.Take(Keys({Key::Right}));
  // A step asked for with no frames left runs none.
  EXPECT_EQ(controls.FramesDue(0), 0);
  EXPECT_TRUE(controls.paused());
}

}  // namespace
}  // namespace gemtide
