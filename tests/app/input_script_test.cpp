/*
 * Checks the path from a script's text to the input of a frame. ParseInputScript turns text into
 * events in frame order or into one error that names the file and line, LoadInputScript does the
 * same from a file of limited size, and InputScript hands the events out through For as the frames
 * go by. The tests ask For with rising frame numbers, as a run would, and Done tells that no event
 * is left. Whole error messages are compared, so a change of wording must be made here too.
 */
#include "app/input_script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/program.h"

namespace gemtide {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Six lines give four events, as the comment line and the blank line add none. The last line mixes
// leading spaces, a tab, doubled spaces and a carriage return, so any run of white space has to
// separate words and a Windows line ending must not stick to the last number.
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
  // Asserted because the lines below index up to 3, which would read past the end of a shorter
  // list.
  ASSERT_EQ(events->size(), 4u);
  EXPECT_EQ((*events)[0].kind, ScriptEvent::Kind::Tap);
  EXPECT_EQ((*events)[0].at, (Vec2{3, 4}));
  EXPECT_EQ((*events)[1].kind, ScriptEvent::Kind::TapPixels);
  EXPECT_EQ((*events)[2].kind, ScriptEvent::Kind::Escape);
  EXPECT_EQ((*events)[3].frame, 90u);
  // -0.5 and 8.25 are exact in binary, so the floats can be compared for equality.
  EXPECT_EQ((*events)[3].at, (Vec2{-0.5f, 8.25f}));
}

// A script's text and the complete message it must give; name becomes the last part of the test's
// name.
struct BadLine {
  std::string name;
  std::string text;
  std::string message;
};

// Prints the start of the message rather than the text, which in one case is over 100000 bytes
// long and in another holds control characters.
void PrintTo(const BadLine& line, std::ostream* os) {
  *os << line.message.substr(0, 80);
}

class InputScriptErrorTest : public ::testing::TestWithParam<BadLine> {};

// Serves the three lists of cases below. The text is parsed under the name in.txt, so every
// expected message starts with that name and a line number counted from 1.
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
        BadLine{"NoEvent", "\n\n4\n",
                "in.txt:3: expected tap, tap-px, key or escape after the frame"},
        BadLine{"UnknownEvent", "1 swipe 1 2\n",
                "in.txt:1: unknown event \"swipe\" (tap, tap-px, key or escape)"},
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
        BadLine{"TwoTapsInAFrame", "5 tap 1 1\n5 tap 2 2\n", "in.txt:2: two taps in frame 5"},
        BadLine{"TwoTapsAroundAKey", "5 tap 1 1\n5 key enter\n5 tap-px 2 2\n",
                "in.txt:3: two taps in frame 5"},
        BadLine{"KeyWithoutName", "1 key\n",
                "in.txt:1: key takes one of up, down, left, right, enter, space, tab or p"},
        BadLine{"KeyUnknown", "1 key q\n",
                "in.txt:1: key takes one of up, down, left, right, enter, space, tab or p"},
        BadLine{"KeyCapitalised", "1 key Up\n",
                "in.txt:1: key takes one of up, down, left, right, enter, space, tab or p"},
        BadLine{"KeyTwoNames", "1 key up down\n",
                "in.txt:1: key takes one of up, down, left, right, enter, space, tab or p"}),
    [](const auto& info) { return info.param.name; });

// A word is quoted short and escaped, whatever it holds: a script may be any file at all.
INSTANTIATE_TEST_SUITE_P(
    Quoting, InputScriptErrorTest,
    ::testing::Values(
        BadLine{"LongWord", std::string(100000, 'x') + " tap 1 2\n",
                "in.txt:1: expected a frame number, got \"" + std::string(32, 'x') + "...\""},
        BadLine{"BinaryBytes", "\x00\x01\x7f\xff\x1b[2J tap 1 2\n"s,
                "in.txt:1: expected a frame number, got \"\\x00\\x01\\x7f\\xff\\x1b[2J\""},
        BadLine{"QuoteAndBackslash", "1 say\"\\hi\n",
                "in.txt:1: unknown event \"say\\\"\\\\hi\" (tap, tap-px, key or escape)"},
        BadLine{"LongEvent", "1 " + std::string(5000, 'z') + "\n",
                "in.txt:1: unknown event \"" + std::string(32, 'z') +
                    "...\" (tap, tap-px, key or escape)"},
        BadLine{"LongCoordinates", "1 tap " + std::string(40, '9') + "x \xc3\xa9\n",
                "in.txt:1: bad coordinates \"" + std::string(32, '9') + "... \\xc3\\xa9\""},
        // Exactly the longest word quoted whole.
        BadLine{"LongestWordWhole", std::string(32, 'y') + " tap 1 2\n",
                "in.txt:1: expected a frame number, got \"" + std::string(32, 'y') + "\""}),
    [](const auto& info) { return info.param.name; });

// UTF-8's byte order mark, which some editors write at the start of a file.
const std::string kByteOrderMark = "\xef\xbb\xbf";

// An editor's byte order mark opens the file only: elsewhere it is part of a word.
INSTANTIATE_TEST_SUITE_P(
    ByteOrderMark, InputScriptErrorTest,
    ::testing::Values(BadLine{"Leading", kByteOrderMark + "x tap 1 2\n",
                              "in.txt:1: expected a frame number, got \"x\""},
                      BadLine{"MidFile", "1 tap 1 2\n" + kByteOrderMark + "5 tap 1 2\n",
                              "in.txt:2: expected a frame number, got \"\\xef\\xbb\\xbf5\""},
                      BadLine{"Doubled", kByteOrderMark + kByteOrderMark + "5 tap 1 2\n",
                              "in.txt:1: expected a frame number, got \"\\xef\\xbb\\xbf5\""}),
    [](const auto& info) { return info.param.name; });

// The mark is three bytes that belong to no word. Left in place they would join the 5 and make the
// frame number unreadable, as the MidFile case above shows.
TEST(InputScriptTest, SkipsALeadingByteOrderMark) {
  Result<std::vector<ScriptEvent>> events =
      ParseInputScript(kByteOrderMark + "5 tap 1 2\n7 escape\n", "in.txt");
  ASSERT_TRUE(events) << events.error().message;
  ASSERT_EQ(events->size(), 2u);
  EXPECT_EQ((*events)[0].frame, 5u);
  EXPECT_EQ((*events)[0].at, (Vec2{1, 2}));
  // The parser must not take the mark for a word: what is left after it is an empty script, which
  // is valid and has no events.
  EXPECT_TRUE(ParseInputScript(kByteOrderMark, "in.txt")) << "a mark and nothing else is empty";
}

TEST(InputScriptTest, HandsOutEachFramesInput) {
  // The camera is centred on the very point that is tapped, so the expected pixel is the middle of
  // the 540 by 960 picture, (270, 480), whatever the scale.
  Camera camera;
  camera.position = {3.5f, 4, -10};
  camera.halfHeight = 8;
  Result<std::vector<ScriptEvent>> events =
      ParseInputScript("2 tap 3.5 4\n2 escape\n5 tap-px 10 20\n", "s");
  ASSERT_TRUE(events);
  // The events are moved into the script, so the list in events must not be read after this.
  InputScript script(std::move(*events));
  EXPECT_FALSE(script.For(0, camera).fire1Down);
  EXPECT_FALSE(script.For(1, camera).fire1Down);
  const Input at2 = script.For(2, camera);
  // The tap and the escape of frame 2 arrive together in one Input, and a tap sets both the fire
  // button and the mouse button.
  EXPECT_TRUE(at2.fire1Down && at2.mouse0Down && at2.escapeDown);
  // A tap is in world units and passes through the camera's float arithmetic, hence the small
  // tolerance.
  EXPECT_NEAR(at2.pointer.x, 270, 1e-3) << "world centre maps to the screen centre";
  EXPECT_NEAR(at2.pointer.y, 480, 1e-3);
  // The tap of frame 2 must not linger: a press is seen in its own frame and gone in the next.
  EXPECT_FALSE(script.For(3, camera).fire1Down);
  // tap-px is in pixels already, so the camera leaves it alone and it can be compared exactly.
  // Frame 4 was never asked for, and the event of frame 5 still comes out.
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
  // Frame 2 comes before the first event, so this also shows that asking early takes nothing from
  // frame 3.
  EXPECT_TRUE(script.For(2, camera).keysDown.Empty());
  const Input at3 = script.For(3, camera);
  // Unlike taps, several keys may share a frame; they are gathered into one set beside the escape.
  KeySet upRight;
  upRight.Add(Key::Up);
  upRight.Add(Key::Right);
  EXPECT_EQ(at3.keysDown, upRight);
  EXPECT_TRUE(at3.escapeDown);
  EXPECT_FALSE(at3.Pressed()) << "a key is no press of its own";
  const Input at4 = script.For(4, camera);
  // Here it is the tap that makes Pressed() true, since frame 3 had keys and was no press.
  EXPECT_TRUE(at4.keysDown.Has(Key::Enter) && at4.Pressed());
  // With the three keys of frames 3 and 4, these five cover all eight names that a script may use.
  KeySet rest;
  for (const Key key : {Key::Down, Key::Left, Key::Space, Key::Tab, Key::P}) rest.Add(key);
  EXPECT_EQ(script.For(5, camera).keysDown, rest);
  EXPECT_TRUE(script.Done());
}

// The message for a missing file ends without a system reason, unlike the one for a folder below.
TEST(InputScriptTest, MissingFileIsAnError) {
  Result<std::vector<ScriptEvent>> events = LoadInputScript("/nonexistent/input.txt");
  ASSERT_FALSE(events);
  EXPECT_EQ(events.error().message, "/nonexistent/input.txt: cannot read the input script");
}

// A file that can't be loaded as a script. make is a function so that the file is created while
// the test runs, inside the folder the test hands it, and not when the cases are listed.
struct BadFile {
  const char* name;
  std::function<fs::path(const fs::path& dir)> make;  // the file, made in a fresh folder
  std::string messageEnd;                             // after "<file>: "
};

void PrintTo(const BadFile& file, std::ostream* os) {
  *os << file.name;
}

class InputScriptFileTest : public ::testing::TestWithParam<BadFile> {};

// Reading stops at the cap, so an endless file ends the run at once with its reason.
TEST_P(InputScriptFileTest, SaysWhyTheFileIsNoScript) {
  // The case's name is part of the folder's name, which keeps the files of different cases apart.
  const fs::path dir = testing::FreshFolder(std::string("input-script-") + GetParam().name);
  const fs::path file = GetParam().make(dir);
  Result<std::vector<ScriptEvent>> events = LoadInputScript(file);
  ASSERT_FALSE(events);
  // The path depends on where the tests run, so a case holds just the part after it.
  EXPECT_EQ(events.error().message, file.string() + ": " + GetParam().messageEnd);
}

const std::string kTooLarge = "the input script is larger than 16 MiB, the most it may hold";

// /dev/zero has no end and reports no useful size, so asking for the size before reading would not
// stop it; the bytes have to be counted as they are read.
INSTANTIATE_TEST_SUITE_P(
    Faults, InputScriptFileTest,
    ::testing::Values(BadFile{"Folder", [](const fs::path& dir) { return dir; },
                              "cannot read the input script: Is a directory"},
                      BadFile{"Endless", [](const fs::path&) { return fs::path("/dev/zero"); },
                              kTooLarge},
                      BadFile{"OneByteTooLarge",
                              [](const fs::path& dir) {
                                const fs::path file = dir / "large.txt";
                                // The stream is a temporary, closed at the end of this statement,
                                // so the text is on disk before the file is resized.
                                std::ofstream(file) << "1 tap 1 2\n";
                                // Growing a file fills it with zero bytes, which makes it one byte
                                // too long without writing 16 MiB here. Its first line is a valid
                                // event, and still the size is what must be reported.
                                fs::resize_file(file, kMaxInputScriptBytes + 1);
                                return file;
                              },
                              kTooLarge}),
    [](const auto& info) { return info.param.name; });

// The other side of the limit: OneByteTooLarge fails at the maximum plus one, and this file of
// exactly the maximum must load.
TEST(InputScriptTest, ReadsAScriptOfTheLargestSize) {
  const fs::path file = testing::FreshFolder("input-script-largest") / "in.txt";
  const std::string event = "3 tap 1 2\n";
  // The event takes 10 bytes and newlines fill the rest, so the total is the maximum to the byte.
  // The newlines are blank lines, which leaves one event to be found.
  std::ofstream(file) << event << std::string(kMaxInputScriptBytes - event.size(), '\n');
  Result<std::vector<ScriptEvent>> events = LoadInputScript(file);
  ASSERT_TRUE(events) << events.error().message;
  ASSERT_EQ(events->size(), 1u);
  EXPECT_EQ((*events)[0].frame, 3u);
}

}  // namespace
}  // namespace gemtide
