#include "app/options.h"

#include <gtest/gtest.h>

namespace gemtide {
namespace {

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
  ASSERT_TRUE(o) << o.error().message;
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->frames, 600u);
  EXPECT_EQ(o->seed, 42u);
  EXPECT_EQ(o->scene, "Game");
  EXPECT_EQ(o->store, "/tmp/s.sqlite3");
  EXPECT_EQ(o->sets, (std::vector<std::string>{"Main._timerCoef=0.5", "Main._gridWidth=7"}));
  EXPECT_EQ(o->input, "in.txt");
  EXPECT_EQ(o->dump, "d.json");
  EXPECT_EQ(o->trace, "t.jsonl");
  EXPECT_EQ(o->screenshot, "s.png");
  EXPECT_EQ(o->screenshotFrame, 30u);
}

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
  EXPECT_FALSE(demo->rounds);
  EXPECT_FALSE(demo->check);
}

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

TEST(OptionsTest, NothingGivenMeansTheWindowAndDefaults) {
  Result<Options> o = ParseOptions({});
  ASSERT_TRUE(o);
  EXPECT_FALSE(o->headless);
  EXPECT_FALSE(o->frames);
  EXPECT_FALSE(o->seed);
  EXPECT_TRUE(o->scene.empty());
}

struct BadArgs {
  std::vector<std::string> args;
  const char* message;
};

class OptionsErrorTest : public ::testing::TestWithParam<BadArgs> {};

TEST_P(OptionsErrorTest, SaysWhatIsWrong) {
  Result<Options> o = ParseOptions(GetParam().args);
  ASSERT_FALSE(o);
  EXPECT_EQ(o.error().message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, OptionsErrorTest,
    ::testing::Values(
        BadArgs{{"--fast"}, "unknown option: --fast"},
        BadArgs{{"--frames"}, "--frames: missing value"},
        BadArgs{{"--frames", "ten"}, "--frames: expected a whole number, got \"ten\""},
        BadArgs{{"--frames", "-5"}, "--frames: expected a whole number, got \"-5\""},
        BadArgs{{"--seed", "12x"}, "--seed: expected a whole number, got \"12x\""},
        BadArgs{{"--scene", ""}, "--scene: empty value"},
        BadArgs{{"--screenshot", "a.png"}, "--screenshot and --screenshot-frame go together"},
        BadArgs{{"--screenshot-frame", "3"}, "--screenshot and --screenshot-frame go together"},
        BadArgs{{"game.json"}, "unknown option: game.json"},
        BadArgs{{"--bot", "--input", "in.txt"},
                "--bot and --input cannot go together: both would play"},
        BadArgs{{"--input", "in.txt", "--bot"},
                "--bot and --input cannot go together: both would play"},
        BadArgs{{"--rounds", "5"}, "--rounds goes with --bot"},
        BadArgs{{"--bot", "--rounds", "0"}, "--rounds: expected at least 1"},
        BadArgs{{"--bot", "--rounds", "many"}, "--rounds: expected a whole number, got \"many\""},
        BadArgs{{"--headless", "--frame-times", "t.json"},
                "--frame-times measures the window: not with --headless"},
        BadArgs{{"--frame-times"}, "--frame-times: missing value"}));

TEST(OptionsTest, UsageNamesEveryOption) {
  const std::string usage = Usage();
  for (const char* option :
       {"--headless", "--frames", "--seed", "--scene", "--store", "--set", "--input", "--dump",
        "--trace", "--screenshot", "--screenshot-frame", "--bot", "--rounds", "--check",
        "--frame-times", "--open-settings", "--help", "--version"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace gemtide
