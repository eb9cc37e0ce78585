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
  const char* name;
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
        BadLine{"FrameNotANumber", "x tap 1 2\n", "in.txt:1: expected a frame number, got \"x\""},
        BadLine{"NegativeFrame", "-3 tap 1 2\n", "in.txt:1: expected a frame number, got \"-3\""},
        BadLine{"NoEvent", "\n\n4\n", "in.txt:3: expected tap, tap-px or escape after the frame"},
        BadLine{"UnknownEvent", "1 swipe 1 2\n",
                "in.txt:1: unknown event \"swipe\" (tap, tap-px or escape)"},
        BadLine{"TapWithOneCoordinate", "1 tap 1\n", "in.txt:1: tap takes two coordinates: X Y"},
        BadLine{"TapPixelsWithThree", "1 tap-px 1 2 3\n",
                "in.txt:1: tap-px takes two coordinates: X Y"},
        BadLine{"CoordinateAWord", "1 tap one 2\n", "in.txt:1: bad coordinates \"one 2\""},
        BadLine{"CoordinateNaN", "1 tap nan 2\n", "in.txt:1: bad coordinates \"nan 2\""},
        BadLine{"InfiniteCoordinate", "1 tap-px 1 -inf\n", "in.txt:1: bad coordinates \"1 -inf\""},
        BadLine{"CoordinatePastAFloat", "1 tap 1e39 0\n", "in.txt:1: bad coordinates \"1e39 0\""},
        BadLine{"EscapeWithCoordinates", "1 escape now\n", "in.txt:1: escape takes no coordinates"},
        BadLine{"FramesOutOfOrder", "5 tap 1 1\n4 tap 1 1\n",
                "in.txt:2: events must be in frame order"},
        BadLine{"TwoTapsInAFrame", "5 tap 1 1\n5 tap 2 2\n", "in.txt:2: two taps in frame 5"}),
    [](const auto& info) { return std::string(info.param.name); });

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

TEST(InputScriptTest, MissingFileIsAnError) {
  Result<std::vector<ScriptEvent>> events = LoadInputScript("/nonexistent/input.txt");
  ASSERT_FALSE(events);
  EXPECT_EQ(events.error().message, "/nonexistent/input.txt: cannot read the input script");
}

}  // namespace
}  // namespace gemtide
