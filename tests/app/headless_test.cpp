// The program headless, end to end: options, scripted input, dump, trace and screenshot.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/program.h"

namespace gemtide {
namespace {

using testing::FreshFolder;
using testing::ReadFile;
using testing::RunProgram;
using Json = nlohmann::json;

// The trace holds one JSON value a line. A blank or broken line makes parse throw, which fails the
// calling test, so a trace cut off in the middle of a line is noticed.
std::vector<Json> TraceLines(const std::filesystem::path& path) {
  std::vector<Json> lines;
  std::istringstream in(ReadFile(path));
  for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
  return lines;
}

// Width and height from a PNG's header.
std::pair<uint32_t, uint32_t> PngSize(const std::string& png) {
  // PNG stores its numbers with the high byte first. The cast to uint8_t matters where char is
  // signed: 960 is the bytes 00 00 03 C0, and C0 would otherwise be widened as a negative number
  // and spoil the bits above it.
  auto be32 = [&](size_t at) {
    return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
           uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
  };
  // The width is in bytes 16 to 19 and the height in bytes 20 to 23, so 24 bytes must be there
  // before they are read. The signature's first byte is not a letter, hence the comparison from
  // index 1. Anything else gives 0 by 0, which no expected size matches.
  if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) return {0, 0};
  return {be32(16), be32(20)};
}

// Gives each test a folder of its own, named after the test, for its script, store and outputs. A
// case of a parameterised test has its own name as well, so no two tests share a store and one's
// records can't change another's first play.
class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  // The options travel as one string, so the path is quoted to stay a single argument even with
  // spaces in it.
  std::string Store() const { return "--store '" + (dir_ / "store.sqlite3").string() + "'"; }
  std::filesystem::path dir_;
};

TEST_F(HeadlessTest, RunsFramesAndWritesDumpTraceAndScreenshot) {
  std::ofstream(dir_ / "in.txt") << "# a press in the middle of the board\n5 tap 3.5 4\n";
  const testing::ProgramRun run =
      RunProgram("--headless --frames 40 --seed 7 --scene Game " + Store() + " --input '" +
                     (dir_ / "in.txt").string() + "' --dump '" + (dir_ / "dump.json").string() +
                     "' --trace '" + (dir_ / "trace.jsonl").string() + "' --screenshot '" +
                     (dir_ / "shot.png").string() + "' --screenshot-frame 3",
                 dir_);
  // Asserted, not expected: after a failed run the output files may be missing, and parsing them
  // would hide the program's own message in run.err.
  ASSERT_EQ(run.status, 0) << run.err;

  const Json dump = Json::parse(ReadFile(dir_ / "dump.json"));
  EXPECT_EQ(dump["frame"], 39) << "frames 0 to 39 ran";
  EXPECT_EQ(dump["scene"], "Game");
  EXPECT_TRUE(dump["store"].is_object());
  EXPECT_GT(dump["objects"].get<int>(), 10);
  // The loop checks nothing when no object bears the name, so the flag proves that the time bar
  // was there to be checked.
  bool sawTimeBar = false;
  for (const Json& placed : dump["placed"]) {
    if (placed["name"] != "TimeBar") continue;
    sawTimeBar = true;
    EXPECT_EQ(placed["scale"][0], 0) << "the time bar starts empty";
  }
  EXPECT_TRUE(sawTimeBar);

  const std::vector<Json> trace = TraceLines(dir_ / "trace.jsonl");
  ASSERT_FALSE(trace.empty());
  bool sawScene = false, sawSeed = false;
  for (const Json& e : trace) {
    // Must come before the lookups below: reading a key that a const Json object lacks is
    // undefined. For the same reason "name" and "line" are read after the event's kind has
    // matched.
    ASSERT_TRUE(e.contains("frame") && e.contains("event")) << e.dump();
    if (e["event"] == "scene" && e["name"] == "Game" && e["frame"] == 0) sawScene = true;
    if (e["event"] == "log" && e["line"] == "seed 7") sawSeed = true;
  }
  EXPECT_TRUE(sawScene);
  EXPECT_TRUE(sawSeed);

  EXPECT_EQ(PngSize(ReadFile(dir_ / "shot.png")), (std::pair<uint32_t, uint32_t>{540, 960}));
}

TEST_F(HeadlessTest, AWholeRoundFromTheFirstFrameToTheStoredRecords) {
  // A first play: the tap dismisses the tutorial, the countdown runs, the round lasts 100
  // counted frames, the score board stores the records.
  std::ofstream(dir_ / "in.txt") << "5 tap 3.5 4\n";
  // The second run below opens this same file through Store(), which is what makes it a test of
  // the stored records.
  const auto store = dir_ / "store.sqlite3";
  // The file names are relative here and the results are read from dir_, so the program has to run
  // in that folder.
  const testing::ProgramRun run = RunProgram(
      "--headless --frames 600 --seed 3 --scene Game " + Store() +
          " --set Main._timerCoef=10 --input in.txt --dump dump.json --trace trace.jsonl",
      dir_);
  ASSERT_EQ(run.status, 0) << run.err;
  const Json dump = Json::parse(ReadFile(dir_ / "dump.json"));
  EXPECT_TRUE(dump["main"]["isEnded"]);
  EXPECT_TRUE(dump["main"]["isPaused"]);
  EXPECT_FALSE(dump["main"]["isCountingDown"]);
  // The score depends on how the round went, so it is taken from the dump and compared with the
  // store instead of being written down as a number.
  const int score = dump["main"]["score"];
  EXPECT_EQ(dump["store"]["Tutorial"], 1);
  EXPECT_EQ(dump["store"]["LastScore"], score);
  // A round that scored nothing need not have set a high score, so that key is looked up after a
  // positive score alone.
  if (score > 0) {
    EXPECT_EQ(dump["store"]["HighScore"], score);
  }

  // The records are in the file itself: a second run reads them back.
  const testing::ProgramRun again =
      RunProgram("--headless --frames 1 --scene Game " + Store() + " --dump again.json", dir_);
  ASSERT_EQ(again.status, 0) << again.err;
  const Json reread = Json::parse(ReadFile(dir_ / "again.json"));
  // One frame without a tap can't play a round, so a matching score must have come from the file.
  EXPECT_EQ(reread["store"]["LastScore"], score);
  EXPECT_EQ(reread["store"]["Tutorial"], 1);
  bool wroteLastScore = false;
  // This is the first run's trace, as the second run was given no --trace. && binds tighter than
  // |=, so one matching line is enough to set the flag.
  for (const Json& e : TraceLines(dir_ / "trace.jsonl"))
    wroteLastScore |= e["event"] == "store" && e["key"] == "LastScore";
  EXPECT_TRUE(wroteLastScore);
}

// Escape comes in frame 9 of 100. Frame 9 is still completed and dumped, the quit is the last
// thing traced, and leaving early this way counts as success.
TEST_F(HeadlessTest, EscapeQuitsAfterItsFrame) {
  std::ofstream(dir_ / "in.txt") << "9 escape\n";
  const testing::ProgramRun run =
      RunProgram("--headless --frames 100 --scene Game " + Store() +
                     " --input in.txt --dump dump.json --trace trace.jsonl",
                 dir_);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Json::parse(ReadFile(dir_ / "dump.json"))["frame"], 9);
  const std::vector<Json> trace = TraceLines(dir_ / "trace.jsonl");
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back()["event"], "quit");
  EXPECT_EQ(trace.back()["frame"], 9);
}

TEST_F(HeadlessTest, SameSeedSameRun) {
  // The lambda returns a string, so it can't use ASSERT, which returns without a value; a failed
  // run is reported and the comparison goes on.
  auto dumpOf = [&](const std::string& name) {
    const auto path = dir_ / name;
    const testing::ProgramRun run = RunProgram("--headless --frames 120 --seed 99 --scene Game " +
                                                   Store() + " --dump '" + path.string() + "'",
                                               dir_);
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadFile(path);
  };
  // The dumps are compared as whole texts, so even a last digit that differs fails. Both runs use
  // the same store, so the first must also leave nothing in it that alters the second's dump.
  EXPECT_EQ(dumpOf("a.json"), dumpOf("b.json"));
}

// One faulty command line and how the program must answer it. In the cases below a mistake in the
// options themselves ends with status 2 and the usage text; a fault found in a scene or script
// ends with status 1 and no usage text. errorStart is a prefix, so a case may leave the end of a
// message open.
struct BadRun {
  const char* name;
  std::string args;
  int status;
  std::string errorStart;
  bool usage;
};

// GoogleTest finds this by its name and parameter type and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const BadRun& run, std::ostream* os) {
  *os << run.name;
}

const std::string kGameScene = std::string(GEMTIDE_SOURCE_DIR) + "/scenes/Game.json";
// A short round played to its score board, so that the game reads every field it wires.
const std::string kPlayedGame =
    "--headless --bot --frames 2000 --scene Game --set Main._timerCoef=10 ";

// WithParamInterface adds GetParam() alone. TestWithParam would bring in a second ::testing::Test
// base beside the one HeadlessTest already has.
class HeadlessErrorTest : public HeadlessTest, public ::testing::WithParamInterface<BadRun> {};

TEST_P(HeadlessErrorTest, SaysWhatIsWrongAndStops) {
  std::ofstream(dir_ / "bad-input.txt") << "0 tap 1 1\n3 jump\n";
  // No case passes --store, so the store's path is given through the environment and stays in the
  // test's folder.
  const testing::ProgramRun run =
      RunProgram(GetParam().args, dir_, "GEMTIDE_STORE='" + (dir_ / "s.sqlite3").string() + "'");
  EXPECT_EQ(run.status, GetParam().status);
  // rfind with position 0 looks at the start of the text and nowhere else, so the error must be
  // the first thing printed.
  EXPECT_EQ(run.err.rfind("gemtide: " + GetParam().errorStart, 0), 0u) << run.err;
  EXPECT_EQ(run.err.find("usage: gemtide") != std::string::npos, GetParam().usage) << run.err;
}

// Names made by the last argument must be unique and hold letters, digits or underscores.
// BoardPastTheLimit uses 2000000000 because it still fits a 32-bit int: the limit of 256 has to
// refuse it, not the reading of the number.
INSTANTIATE_TEST_SUITE_P(
    Faults, HeadlessErrorTest,
    ::testing::Values(
        BadRun{"UnknownOption", "--headless --fly", 2, "unknown option: --fly", true},
        BadRun{"MissingValue", "--headless --frames", 2, "--frames: missing value", true},
        BadRun{"BadNumber", "--headless --seed x1", 2, "--seed: expected a whole number", true},
        BadRun{"BadSet", "--headless --set Main_timerCoef", 2, "--set Main_timerCoef", true},
        BadRun{"MissingScene", "--headless --frames 1 --scene Nowhere", 1,
               std::string(GEMTIDE_SOURCE_DIR) + "/scenes/Nowhere.json: no such scene file", false},
        BadRun{"BadInputScript", "--headless --frames 1 --scene Game --input bad-input.txt", 1,
               "bad-input.txt:2: unknown event \"jump\"", false},
        BadRun{
            "BoardPastTheLimit",
            "--headless --frames 1 --scene Game --set Main._gridWidth=2000000000", 1,
            kGameScene + ": --set Main._gridWidth=2000000000: expected at most 256, got 2000000000",
            false},
        // Wiring that lacks what the game reads from it: each one crashed when the game did.
        BadRun{
            "CountDownWithoutText", kPlayedGame + "--set Main._CountDown=Empty", 1,
            kGameScene + ": --set Main._CountDown=Empty: the template \"Empty\" has no text label",
            false},
        BadRun{"MessageWithoutText", kPlayedGame + "--set Main._Message=Red", 1,
               kGameScene + ": --set Main._Message=Red: the template \"Red\" has no text label",
               false},
        BadRun{"LevelTextWithoutText", kPlayedGame + "--set Main._LevelTextValue=TimeBar", 1,
               kGameScene + ": --set Main._LevelTextValue=TimeBar: the placed object \"TimeBar\" "
                            "has no text label",
               false},
        BadRun{"ScoreBoardWithoutText", kPlayedGame + "--set Main._BestLevel=ScoreBoard", 1,
               kGameScene + ": --set Main._BestLevel=ScoreBoard: the placed object \"ScoreBoard\" "
                            "has no text label",
               false},
        BadRun{"MenuRecordWithoutText",
               "--headless --frames 1 --scene MainMenu --set MainMenu._BestScore=Logo", 1,
               std::string(GEMTIDE_SOURCE_DIR) +
                   "/scenes/MainMenu.json: --set MainMenu._BestScore=Logo: the placed object "
                   "\"Logo\" has no text label",
               false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramTest, HelpAndVersion) {
  // A plain TEST has no dir_, so it makes its own folder; no store is named, as neither option
  // plays a game.
  const auto dir = FreshFolder("help");
  const testing::ProgramRun help = RunProgram("--help", dir);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--screenshot-frame"), std::string::npos);
  const testing::ProgramRun version = RunProgram("--version", dir);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("gemtide ", 0), 0u);
}

}  // namespace
}  // namespace gemtide
