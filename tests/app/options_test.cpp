/*
 * Checks, without starting the program, how a command line becomes options, which outputs are
 * refused and what the help text names. ParseOptions takes the words after the program's name and
 * gives a Result that holds either the options or an error message, so a test asserts success
 * before it reads a field. Faulty command lines run through one table that pairs the words with
 * the exact message. RefuseOwnPaths is a second step over options already parsed, with the
 * protected paths handed in by the caller.
 */
#include "app/options.h"

#include <gtest/gtest.h>

namespace gemtide {
namespace {

// One command line carries many options at once, each with a value of its own, so a value stored
// in the wrong field or a word skipped by mistake shows up in one of the comparisons below.
TEST(OptionsTest, ReadsEveryOption) {
  Result<Options> o = ParseOptions({"--headless",
                                    "--frames",
                                    "600",
                                    "--seed",
                                    "42",
                                    "--scene",
                                    "Game",
                                    "--store",
                                    "/tmp/s.sqlite3",
                                    "--set",
                                    "Main._timerCoef=0.5",
                                    "--set",
                                    "Main._gridWidth=7",
                                    "--input",
                                    "in.txt",
                                    "--dump",
                                    "d.json",
                                    "--trace",
                                    "t.jsonl",
                                    "--screenshot",
                                    "s.png",
                                    "--screenshot-frame",
                                    "30"});
  // An assertion rather than an expectation: a failed Result holds no options, so the lines below
  // must not run on it.
  ASSERT_TRUE(o) << o.error().message;
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->frames, 600u);
  EXPECT_EQ(o->seed, 42u);
  EXPECT_EQ(o->scene, "Game");
  EXPECT_EQ(o->store, "/tmp/s.sqlite3");
  // A repeated --set adds to the list instead of replacing the earlier one, and the order given is
  // kept. Each entry stays as raw text, not split at the equals sign.
  EXPECT_EQ(o->sets, (std::vector<std::string>{"Main._timerCoef=0.5", "Main._gridWidth=7"}));
  EXPECT_EQ(o->input, "in.txt");
  EXPECT_EQ(o->dump, "d.json");
  EXPECT_EQ(o->trace, "t.jsonl");
  EXPECT_EQ(o->screenshot, "s.png");
  EXPECT_EQ(o->screenshotFrame, 30u);
}

// The bot's switches take no value while --rounds does, so the word after 20 must be read as an
// option again.
TEST(OptionsTest, ReadsTheBotsOptions) {
  Result<Options> o = ParseOptions({"--bot", "--rounds", "20", "--check", "--headless"});
  ASSERT_TRUE(o) << o.error().message;
  EXPECT_TRUE(o->bot);
  EXPECT_EQ(o->rounds, 20u);
  EXPECT_TRUE(o->check);
  // The window's demo: the bot plays until the player closes the window.
  Result<Options> demo = ParseOptions({"--bot"});
  ASSERT_TRUE(demo) << demo.error().message;
  EXPECT_TRUE(demo->bot);
  EXPECT_FALSE(demo->headless);
  // A count that was not given tests as false, which is how a run without an end is told from one
  // with a number of rounds. Zero cannot be asked for: the table of faults has --rounds 0 refused.
  EXPECT_FALSE(demo->rounds);
  EXPECT_FALSE(demo->check);
}

// The file of frame times is given without --headless, because the two together are refused, as
// the FrameTimesHeadless case below shows.
TEST(OptionsTest, ReadsTheWindowsFrameTimesFile) {
  Result<Options> o = ParseOptions({"--frame-times", "times.json", "--bot"});
  ASSERT_TRUE(o) << o.error().message;
  EXPECT_EQ(o->frameTimes, "times.json");
}

TEST(OptionsTest, ReadsTheSettingsPanelsPictureOption) {
  Result<Options> o = ParseOptions({"--headless", "--open-settings"});
  ASSERT_TRUE(o) << o.error().message;
  EXPECT_TRUE(o->openSettings);
  EXPECT_FALSE(ParseOptions({})->openSettings);
}

// A replay may be combined with a store and a trace. What it may not be combined with, such as a
// seed or the bot, is in the table of faults.
TEST(OptionsTest, ReadsTheReplayToWatch) {
  Result<Options> o =
      ParseOptions({"--replay", "round.txt", "--store", "s.sqlite3", "--trace", "t.jsonl"});
  ASSERT_TRUE(o) << o.error().message;
  EXPECT_EQ(o->replay, "round.txt");
  EXPECT_FALSE(o->headless);
  EXPECT_TRUE(ParseOptions({})->replay.empty());
}

// An empty command line is valid. Frames and seed must come back as not given, so the code that
// uses them can tell that apart from a number the player chose.
TEST(OptionsTest, NothingGivenMeansTheWindowAndDefaults) {
  Result<Options> o = ParseOptions({});
  ASSERT_TRUE(o);
  EXPECT_FALSE(o->headless);
  EXPECT_FALSE(o->frames);
  EXPECT_FALSE(o->seed);
  EXPECT_TRUE(o->scene.empty());
}

// One faulty command line and what must be said about it. The name becomes the last part of the
// test's name, so it has to be unique in the table and made of letters, digits and underscores.
struct BadArgs {
  const char* name;
  std::vector<std::string> args;
  // Compared as a whole, quotes and punctuation included, so rewording a message in the parser
  // means changing it here too.
  const char* message;
};

class OptionsErrorTest : public ::testing::TestWithParam<BadArgs> {};

TEST_P(OptionsErrorTest, SaysWhatIsWrong) {
  Result<Options> o = ParseOptions(GetParam().args);
  ASSERT_FALSE(o);
  EXPECT_EQ(o.error().message, GetParam().message);
}

// Pairs that exclude each other appear in both orders for --bot and --input, with the same
// message, so the rule must not depend on which came first. Numbers have to be digits to the end:
// 12x is refused rather than read as 12. A word that is no option, such as game.json, is reported
// as an unknown one, since there are no positional arguments.
INSTANTIATE_TEST_SUITE_P(
    Faults, OptionsErrorTest,
    ::testing::Values(
        BadArgs{"UnknownOption", {"--fast"}, "unknown option: --fast"},
        BadArgs{"FramesWithoutValue", {"--frames"}, "--frames: missing value"},
        BadArgs{"FramesNotANumber",
                {"--frames", "ten"},
                "--frames: expected a whole number, got \"ten\""},
        BadArgs{
            "FramesNegative", {"--frames", "-5"}, "--frames: expected a whole number, got \"-5\""},
        BadArgs{
            "SeedNotANumber", {"--seed", "12x"}, "--seed: expected a whole number, got \"12x\""},
        BadArgs{"EmptyScene", {"--scene", ""}, "--scene: empty value"},
        BadArgs{"ScreenshotWithoutFrame",
                {"--screenshot", "a.png"},
                "--screenshot and --screenshot-frame go together"},
        BadArgs{"ScreenshotFrameWithoutFile",
                {"--screenshot-frame", "3"},
                "--screenshot and --screenshot-frame go together"},
        BadArgs{"AFileNotAnOption", {"game.json"}, "unknown option: game.json"},
        BadArgs{"BotThenInput",
                {"--bot", "--input", "in.txt"},
                "--bot and --input cannot go together: both would play"},
        BadArgs{"InputThenBot",
                {"--input", "in.txt", "--bot"},
                "--bot and --input cannot go together: both would play"},
        BadArgs{"RoundsWithoutBot", {"--rounds", "5"}, "--rounds goes with --bot"},
        BadArgs{"NoRounds", {"--bot", "--rounds", "0"}, "--rounds: expected at least 1"},
        BadArgs{"RoundsNotANumber",
                {"--bot", "--rounds", "many"},
                "--rounds: expected a whole number, got \"many\""},
        BadArgs{"FrameTimesHeadless",
                {"--headless", "--frame-times", "t.json"},
                "--frame-times measures the window: not with --headless"},
        BadArgs{"FrameTimesWithoutValue", {"--frame-times"}, "--frame-times: missing value"},
        BadArgs{"ReplayHeadless",
                {"--replay", "r.txt", "--headless"},
                "--replay plays in the window: not with --headless"},
        BadArgs{"ReplayWithTheBot",
                {"--bot", "--replay", "r.txt"},
                "--replay plays the presses it recorded: not with --bot or --input"},
        BadArgs{"ReplayWithAScript",
                {"--replay", "r.txt", "--input", "in.txt"},
                "--replay plays the presses it recorded: not with --bot or --input"},
        BadArgs{"ReplayWithASeed",
                {"--replay", "r.txt", "--seed", "3"},
                "--replay starts the round as it was recorded: not with --seed, --scene, --set or "
                "--developer"},
        BadArgs{"ReplayWithASet",
                {"--set", "Main._timerCoef=10", "--replay", "r.txt"},
                "--replay starts the round as it was recorded: not with --seed, --scene, --set or "
                "--developer"},
        BadArgs{"ReplayWithoutFile", {"--replay"}, "--replay: missing value"},
        BadArgs{"ReplayAndVerify",
                {"--verify", "a.txt", "--replay", "b.txt"},
                "--replay and --verify cannot go together"}),
    [](const auto& info) { return std::string(info.param.name); });

// How a file of the program's own is named is the files' concern: here each output option is
// checked, against files and folders, with a message that says which and whose.
TEST(OptionsTest, AnOutputOverAFileOfTheProgramsOwnIsRefused) {
  // The true on the second entry marks a folder, which protects whatever lies below it at any
  // depth; the first entry protects a single file.
  const std::vector<OwnPath> own = {{"/data/store.sqlite3", "the store"},
                                    {"/config/gemtide", "the player's settings folder", true}};
  struct Case {
    std::vector<std::string> args;
    const char* message;  // null: allowed
  };
  // The refused cases quote the output as the player spelled it, then the protected path:
  // /data/../data/store.sqlite3 is still found to be /data/store.sqlite3. In the fifth case the
  // dump is allowed and the trace is not, so checking must go on past a good output. The allowed
  // cases are near misses: /config/gemtide.jsonl begins with the folder's text but is not inside
  // it, and --store and --input name files that are not outputs.
  for (const Case& c : std::vector<Case>{
           {{"--dump", "/data/store.sqlite3"},
            "--dump /data/store.sqlite3: is the store /data/store.sqlite3, which the program "
            "keeps for itself"},
           {{"--trace", "/data/../data/store.sqlite3"},
            "--trace /data/../data/store.sqlite3: is the store /data/store.sqlite3, which the "
            "program keeps for itself"},
           {{"--screenshot", "/config/gemtide/ads.json", "--screenshot-frame", "1"},
            "--screenshot /config/gemtide/ads.json: is in the player's settings folder "
            "/config/gemtide, which the program keeps for itself"},
           {{"--frame-times", "/config/gemtide/a/b.json"},
            "--frame-times /config/gemtide/a/b.json: is in the player's settings folder "
            "/config/gemtide, which the program keeps for itself"},
           {{"--dump", "/data/d.json", "--trace", "/data/store.sqlite3"},
            "--trace /data/store.sqlite3: is the store /data/store.sqlite3, which the program "
            "keeps for itself"},
           {{"--dump", "/data/store.json", "--trace", "/config/gemtide.jsonl"}, nullptr},
           {{"--store", "/data/store.sqlite3"}, nullptr},
           {{"--input", "/config/gemtide/in.txt"}, nullptr},
       }) {
    // Parsing accepts these command lines, even the ones refused next, because it knows nothing of
    // the protected paths.
    Result<Options> options = ParseOptions(c.args);
    ASSERT_TRUE(options) << options.error().message;
    const Status checked = RefuseOwnPaths(*options, own);
    // An allowed case ends here; going on would compare against a null message.
    if (!c.message) {
      EXPECT_TRUE(checked) << c.args[1] << ": " << checked.message();
      continue;
    }
    // Index 1 is the value of the first option. It exists because each case starts with an option
    // and its value.
    ASSERT_FALSE(checked) << c.args[1];
    EXPECT_EQ(checked.message(), c.message);
  }
}

// An expectation inside the loop lets one run report all the options that the help lacks, not just
// the first.
TEST(OptionsTest, UsageNamesEveryOption) {
  const std::string usage = Usage();
  for (const char* option :
       {"--headless", "--frames", "--seed", "--scene", "--store", "--set", "--input", "--dump",
        "--trace", "--screenshot", "--screenshot-frame", "--bot", "--rounds", "--check",
        "--frame-times", "--open-settings", "--replay", "--help", "--version"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace gemtide
