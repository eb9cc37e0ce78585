#include "app/input_script.h"

#include <gtest/gtest.h>

namespace gemtide {
namespace {

TEST(InputScriptTest, ReadsEveryKindWithCommentsAndBlankLines) {
  Result<std::vector<ScriptEvent>> events = ParseInputScript(
      "# opening taps\n"
      "0 tap 3 4\n"
      "\n"
      "12 tap-px 270 480   # the centre of the screen\n"
      "12 escape\n"
      "  90\ttap  -0.5 8.25 \r\n",
      "round.txt");
  ASSERT_TRUE(events) << events.error().message;
  ASSERT_EQ(events->size(), 4u);
  EXPECT_EQ((*events)[0].kind, ScriptEvent::Kind::Tap);
  EXPECT_EQ((*events)[0].at, (Vec2{3, 4}));
  EXPECT_EQ((*events)[1].kind, ScriptEvent::Kind::TapPixels);
  EXPECT_EQ((*events)[2].kind, ScriptEvent::Kind::Escape);
  EXPECT_EQ((*events)[3].frame, 90u);
  EXPECT_EQ((*events)[3].at, (Vec2{-0.5f, 8.25f}));
}

struct BadLine {
  const char* text;
  const char* message;
};

class InputScriptErrorTest : public ::testing::TestWithParam<BadLine> {};

TEST_P(InputScriptErrorTest, NamesTheFileAndTheLine) {
  Result<std::vector<ScriptEvent>> events = ParseInputScript(GetParam().text, "in.txt");
  ASSERT_FALSE(events);
  EXPECT_EQ(events.error().message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, InputScriptErrorTest,
    ::testing::Values(
        BadLine{"x tap 1 2\n", "in.txt:1: expected a frame number, got \"x\""},
        BadLine{"-3 tap 1 2\n", "in.txt:1: expected a frame number, got \"-3\""},
        BadLine{"\n\n4\n", "in.txt:3: expected tap, tap-px, key or escape after the frame"},
        BadLine{"1 swipe 1 2\n", "in.txt:1: unknown event \"swipe\" (tap, tap-px, key or escape)"},
        BadLine{"1 tap 1\n", "in.txt:1: tap takes two coordinates: X Y"},
        BadLine{"1 tap-px 1 2 3\n", "in.txt:1: tap-px takes two coordinates: X Y"},
        BadLine{"1 tap one 2\n", "in.txt:1: bad coordinates \"one 2\""},
        BadLine{"1 tap nan 2\n", "in.txt:1: bad coordinates \"nan 2\""},
        BadLine{"1 tap-px 1 -inf\n", "in.txt:1: bad coordinates \"1 -inf\""},
        BadLine{"1 tap 1e39 0\n", "in.txt:1: bad coordinates \"1e39 0\""},
        BadLine{"1 escape now\n", "in.txt:1: escape takes no coordinates"},
        BadLine{"5 tap 1 1\n4 tap 1 1\n", "in.txt:2: events must be in frame order"},
        BadLine{"5 tap 1 1\n5 tap 2 2\n", "in.txt:2: two taps in frame 5"},
        BadLine{"5 tap 1 1\n5 key enter\n5 tap-px 2 2\n", "in.txt:3: two taps in frame 5"},
        BadLine{"1 key\n",
                "in.txt:1: key takes one of up, down, left, right, enter, space, tab or p"},
        BadLine{"1 key q\n",
                "in.txt:1: key takes one of up, down, left, right, enter, space, tab or p"},
        BadLine{"1 key Up\n",
                "in.txt:1: key takes one of up, down, left, right, enter, space, tab or p"},
        BadLine{"1 key up down\n",
                "in.txt:1: key takes one of up, down, left, right, enter, space, tab or p"}));

TEST(InputScriptTest, HandsOutEachFramesInput) {
  Camera camera;
  camera.position = {3.5f, 4, -10};
  camera.halfHeight = 8;
  Result<std::vector<ScriptEvent>> events =
      ParseInputScript("2 tap 3.5 4\n2 escape\n5 tap-px 10 20\n", "s");
  ASSERT_TRUE(events);
  InputScript script(std::move(*events));
  EXPECT_FALSE(script.For(0, camera).fire1Down);
  EXPECT_FALSE(script.For(1, camera).fire1Down);
  const Input at2 = script.For(2, camera);
  EXPECT_TRUE(at2.fire1Down && at2.mouse0Down && at2.escapeDown);
  EXPECT_NEAR(at2.pointer.x, 270, 1e-3) << "world centre maps to the screen centre";
  EXPECT_NEAR(at2.pointer.y, 480, 1e-3);
  EXPECT_FALSE(script.For(3, camera).fire1Down);
  EXPECT_EQ(script.For(5, camera).pointer, (Vec2{10, 20}));
  EXPECT_TRUE(script.Done());
}

// A script's keys reach the frame as the window's would, beside a tap or the back key.
TEST(InputScriptTest, KeysAreHandedOutWithTheirFrame) {
  Result<std::vector<ScriptEvent>> events = ParseInputScript(
      "3 key up\n3 key right\n3 escape\n4 key enter\n4 tap 1 1\n"
      "5 key down\n5 key left\n5 key space\n5 key tab\n5 key p\n",
      "keys.txt");
  ASSERT_TRUE(events) << events.error().message;
  ASSERT_EQ(events->size(), 10u);
  EXPECT_EQ((*events)[0].kind, ScriptEvent::Kind::Key);
  EXPECT_EQ((*events)[1].key, Key::Right);
  InputScript script(std::move(*events));
  const Camera camera;
  EXPECT_TRUE(script.For(2, camera).keysDown.Empty());
  const Input at3 = script.For(3, camera);
  KeySet upRight;
  upRight.Add(Key::Up);
  upRight.Add(Key::Right);
  EXPECT_EQ(at3.keysDown, upRight);
  EXPECT_TRUE(at3.escapeDown);
  EXPECT_FALSE(at3.Pressed()) << "a key is no press of its own";
  const Input at4 = script.For(4, camera);
  EXPECT_TRUE(at4.keysDown.Has(Key::Enter) && at4.Pressed());
  KeySet rest;
  for (const Key key : {Key::Down, Key::Left, Key::Space, Key::Tab, Key::P}) rest.Add(key);
  EXPECT_EQ(script.For(5, camera).keysDown, rest);
  EXPECT_TRUE(script.Done());
}

TEST(InputScriptTest, MissingFileIsAnError) {
  Result<std::vector<ScriptEvent>> events = LoadInputScript("/nonexistent/input.txt");
  ASSERT_FALSE(events);
  EXPECT_EQ(events.error().message, "/nonexistent/input.txt: cannot read the input script");
}

}  // namespace
}  // namespace gemtide
