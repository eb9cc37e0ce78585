/*
 * Checks which Input each kind of source hands to a frame: one fed by polls of the window, one
 * that follows a script, one that plays through a bot. Polls go in through FromWindow, and Next
 * gives the frame's Input. Where a test runs frames, it calls Next first and then steps the engine
 * with the result, because script events are matched to the engine's frame count and the bots
 * decide from the engine's state.
 */
#include "app/input_source.h"

#include <gtest/gtest.h>

#include <ostream>
#include <variant>
#include <vector>

#include "support/board_fixture.h"
#include "support/engine_fixture.h"

namespace gemtide {

// Stands in gemtide itself, since the lookup GoogleTest relies on does not see into the unnamed
// namespace below. Keys are printed only as present or absent, so inputs that differ just in which
// keys are down read alike.
void PrintTo(const Input& input, std::ostream* os) {
  *os << "{escape " << input.escapeDown << ", fire1 " << input.fire1Down << ", mouse0 "
      << input.mouse0Down << ", pointer " << input.pointer.x << "," << input.pointer.y
      << (input.keysDown.Empty() ? "" : ", keys") << "}";
}

namespace {

Input PressAt(Vec2 at) {
  Input input;
  input.Press(at);
  return input;
}

Input PointerAt(Vec2 at) {
  Input input;
  input.pointer = at;
  return input;
}

// The input is a copy, so a case can build on PressAt or PointerAt. The escape flag is
// overwritten, while the keys are added to those already there.
Input WithKeys(Input input, bool escape, std::initializer_list<Key> keys) {
  input.escapeDown = escape;
  for (Key key : keys) input.keysDown.Add(key);
  return input;
}

class WindowSourceTest : public testing::EngineFixture {};

// A poll of the window, or a frame taking its input (what it should get).
struct Poll {
  Input polled;
};
struct Take {
  Input expected;
};
using Event = std::variant<Poll, Take>;

TEST_F(WindowSourceTest, PressesBetweenFramesWaitForTheNextFrame) {
  struct Case {
    const char* what;
    std::vector<Event> events;
  };
  const Vec2 a{10, 20}, b{30, 40}, c{50, 60};
  const std::vector<Case> cases{
      {"nothing polled: nothing pressed", {Take{}, Take{}}},
      {"a press is taken by one frame, the next keeps the pointer",
       {Poll{PressAt(a)}, Take{PressAt(a)}, Take{PointerAt(a)}}},
      {"two presses between frames: one press, where the last went down",
       {Poll{PressAt(a)}, Poll{PressAt(b)}, Take{PressAt(b)}, Take{PointerAt(b)}}},
      {"motion after a press leaves the press where it went down",
       {Poll{PressAt(a)}, Poll{PointerAt(b)}, Take{PressAt(a)}, Take{PointerAt(b)}}},
      {"with no press pending the pointer follows the motion",
       {Poll{PointerAt(a)}, Poll{PointerAt(b)}, Take{PointerAt(b)}}},
      {"a frame taken between polls takes the press, the next poll moves the pointer",
       {Poll{PressAt(a)}, Take{PressAt(a)}, Poll{PointerAt(c)}, Take{PointerAt(c)}}},
      {"the back key and keys gather and are taken once",
       {Poll{WithKeys(PointerAt(a), true, {Key::Up})},
        Poll{WithKeys(PointerAt(a), false, {Key::M})},
        Take{WithKeys(PointerAt(a), true, {Key::Up, Key::M})}, Take{PointerAt(a)}}},
  };
  for (const Case& testCase : cases) {
    // A new source for each case keeps an untaken press or the last pointer from reaching the next
    // case.
    WindowSource source;
    size_t frame = 0;
    for (const Event& event : testCase.events) {
      if (const Poll* poll = std::get_if<Poll>(&event)) {
        source.FromWindow(poll->polled);
      } else {
        EXPECT_EQ(source.Next(engine()), std::get<Take>(event).expected)
            << testCase.what << ", frame " << frame;
        ++frame;
      }
    }
  }
}

TEST_F(WindowSourceTest, ThePointerHidesTheKeyboardsCursorAndItsKeysShowIt) {
  struct Step {
    Input polled;
    bool shown;  // after the frame that takes it
  };
  const Vec2 a{10, 20}, b{30, 40};
  // The steps share one source, so each row builds on the one before. In the fifth row the pointer
  // goes from (10, 20) to (30, 40) and hides the cursor by moving; in the last row it has not
  // moved, and the press alone hides it.
  const std::vector<Step> steps{
      {PointerAt(a), false},
      {WithKeys(PointerAt(a), false, {Key::Tab}), true},
      {PointerAt(a), true},  // a pointer standing still is not used
      {WithKeys(PointerAt(a), false, {Key::M}), true},
      {PointerAt(b), false},
      {WithKeys(PointerAt(b), false, {Key::Down}), true},
      {PressAt(b), false},
  };
  WindowSource source;
  ASSERT_NE(source.Keyboard(), nullptr);
  for (size_t i = 0; i < steps.size(); ++i) {
    source.FromWindow(steps[i].polled);
    engine().Step(source.Next(engine()));
    EXPECT_EQ(source.Keyboard()->shown(), steps[i].shown) << "step " << i;
  }
}

class ScriptSourceTest : public testing::EngineFixture {};

TEST_F(ScriptSourceTest, EachFrameGetsItsOwnEventsWhateverTheWindowDoes) {
  Result<std::vector<ScriptEvent>> events =
      ParseInputScript("0 tap-px 1 2\n1 escape\n3 tap-px 5 6\n", "script");
  ASSERT_TRUE(events);
  ScriptSource source{InputScript(std::move(*events))};
  // Frames 2 and 4 have no event and expect an empty Input, so a tap's position is not carried
  // into later frames as WindowSource carries it.
  const std::vector<Input> expected{
      PressAt({1, 2}), WithKeys({}, true, {}), {}, PressAt({5, 6}), {}};
  for (size_t frame = 0; frame < expected.size(); ++frame) {
    source.FromWindow(WithKeys(PressAt({100, 100}), true, {Key::Enter}));
    // The script's frame numbers are the engine's, so the loop's index fits the list only if no
    // frame ran before it.
    ASSERT_EQ(engine().framesRun(), frame);
    const Input input = source.Next(engine());
    EXPECT_EQ(input, expected[frame]) << "frame " << frame;
    engine().Step(input);
  }
}

class ScriptKeysTest : public testing::BoardFixture {};

// A script's keys press through the cursor as the window's do: a tap at the cell's centre.
TEST_F(ScriptKeysTest, AScriptsKeysPressTheCellUnderTheCursor) {
  StartGame();
  const uint64_t at = engine_->framesRun();
  // Frames may have run by now, so the script is numbered from the current count: at 250 it has
  // enter in 250, right in 251 and enter in 252.
  const std::string text = std::to_string(at) + " key enter\n" + std::to_string(at + 1) +
                           " key right\n" + std::to_string(at + 2) + " key enter\n";
  Result<std::vector<ScriptEvent>> events = ParseInputScript(text, "keys");
  ASSERT_TRUE(events) << events.error().message;
  ScriptSource source{InputScript(std::move(*events))};
  std::vector<Input> inputs;
  for (int i = 0; i < 3; ++i) {
    inputs.push_back(source.Next(*engine_));
    engine_->Step(inputs.back());
  }
  EXPECT_FALSE(inputs[0].Pressed()) << "the first key shows the cursor";
  EXPECT_FALSE(inputs[1].Pressed());
  ASSERT_TRUE(inputs[2].Pressed());
  // The cursor starts at the halves rounded down and the right key adds one column: on an 8 x 9
  // board, (4, 4) becomes (5, 4).
  const BoardCell centre{main->_gridWidth / 2 + 1, main->_gridHeight / 2};
  EXPECT_EQ(inputs[2].pointer,
            engine_->camera.WorldToScreen({float(centre.x), float(centre.y), 0}));
  ASSERT_NE(source.Keyboard(), nullptr);
  EXPECT_TRUE(source.Keyboard()->shown());
}

class BotSourceTest : public testing::BoardFixture {};

// The source gives the bot's own presses, frame by frame as a twin bot on the same board
// decides them, with the window's back key added in the frame after its poll only.
TEST_F(BotSourceTest, TheBotPlaysAndOnlyTheWindowsBackKeyPassesThrough) {
  ASSERT_TRUE(store_->Set("Tutorial", 1));
  StartGame();
  const BotConfig config{.seed = 7, .maxThinkFrames = 0};
  // Both bots share the seed and are asked once a frame, before the step, on the same engine
  // state; an extra call to either could put them out of step.
  Bot played(config), twin(config);
  BotSource source(played);
  constexpr int kFrames = 240;
  constexpr int kEscapeFrame = 100;
  int presses = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    Input window = PressAt({1, 1});
    window.escapeDown = frame == kEscapeFrame;
    window.keysDown.Add(Key::Space);
    source.FromWindow(window);
    Input expected = twin.Next(*engine_);
    expected.escapeDown |= frame == kEscapeFrame;
    const Input input = source.Next(*engine_);
    ASSERT_EQ(input, expected) << "frame " << frame;
    presses += input.fire1Down;
    engine_->Step(input);
    EXPECT_EQ(engine_->QuitRequested(), frame >= kEscapeFrame) << "frame " << frame;
  }
  EXPECT_GT(presses, 2) << "the bot played: its presses are the ones compared";
}

}  // namespace
}  // namespace gemtide
