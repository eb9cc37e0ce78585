// Rounds recorded by the program and played back with --verify, end to end: the replay ends
// where the round ended (score, level, frame, board), and a file that lies is caught.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/replay_file.h"
#include "support/program.h"

namespace gemtide {
namespace {

namespace fs = std::filesystem;
using testing::FreshFolder;
using testing::OwnPlayerFolders;
using testing::ProgramRun;
using testing::ReadFile;
using testing::RunProgram;

// The replays a run kept, in the order their rounds started.
std::vector<Replay> Kept(const fs::path& folder) {
  std::vector<Replay> replays;
  if (!fs::exists(folder)) return replays;
  for (const fs::directory_entry& file : fs::directory_iterator(folder)) {
    Result<Replay> replay = LoadReplay(file.path());
    EXPECT_TRUE(replay) << replay.error().message;
    if (replay) replays.push_back(std::move(*replay));
  }
  std::ranges::sort(replays, {}, &Replay::roundStart);
  return replays;
}

// The figure the bot's summary gives for `what` ("flaps"), or -1.
int BotFigure(const std::string& summary, const std::string& what) {
  const size_t at = summary.find(" " + what + " ");
  return at == std::string::npos ? -1 : std::stoi(summary.substr(at + what.size() + 2));
}

struct RecordedRound {
  std::string name;
  std::string args;    // the original run's, besides the folders
  size_t round;        // which of its rounds to replay, from 0
  std::string figure;  // a figure of the bot's summary that proves the case was played
  int level = 0;       // the least level the round reaches
  std::string input;   // the input script play.input, for a run given one
};

void PrintTo(const RecordedRound& c, std::ostream* os) {
  *os << c.name;
}

class RecordedRoundTest : public ::testing::TestWithParam<RecordedRound> {};

// The original run is run a second time up to the round's claimed end, for its dump: a
// replay must end in the very same state, board, clock, records and all.
TEST_P(RecordedRoundTest, ReplayEndsAsTheRoundEnded) {
  const RecordedRound& c = GetParam();
  const fs::path dir = FreshFolder("replay-round-" + c.name);
  if (!c.input.empty()) std::ofstream(dir / "play.input") << c.input;
  const ProgramRun recorded =
      RunProgram("--headless " + c.args + " --store first.sqlite3 --record-replays replays", dir,
                 OwnPlayerFolders(dir));
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  if (!c.figure.empty()) {
    EXPECT_GT(BotFigure(recorded.out, c.figure), 0) << recorded.out;
  }
  const std::vector<Replay> replays = Kept(dir / "replays");
  ASSERT_GT(replays.size(), c.round);
  const Replay& replay = replays[c.round];
  EXPECT_GE(replay.level, c.level);
  EXPECT_GT(replay.score, 0);
  EXPECT_FALSE(fs::exists(dir / "data")) << "a headless run wrote the player's replays";

  const ProgramRun again = RunProgram("--headless " + c.args + " --store again.sqlite3 --frames " +
                                          std::to_string(replay.frames) + " --dump original.json",
                                      dir, OwnPlayerFolders(dir));
  ASSERT_EQ(again.status, 0) << again.err;

  const fs::path file = dir / "round.replay";
  std::ofstream(file) << FormatReplay(replay);
  const ProgramRun verified =
      RunProgram("--verify round.replay --dump replayed.json", dir, OwnPlayerFolders(dir));
  EXPECT_EQ(verified.status, 0) << verified.err;
  EXPECT_EQ(verified.out, "score " + std::to_string(replay.score) + " level " +
                              std::to_string(replay.level) + " frames " +
                              std::to_string(replay.frames) + "\n");
  const nlohmann::json original = nlohmann::json::parse(ReadFile(dir / "original.json"));
  const nlohmann::json replayed = nlohmann::json::parse(ReadFile(dir / "replayed.json"));
  EXPECT_EQ(replayed["frame"], original["frame"]);
  EXPECT_EQ(replayed["main"], original["main"]);  // the board, the score, the clock, the flags
  EXPECT_EQ(replayed["placed"], original["placed"]);
  EXPECT_EQ(replayed["store"], original["store"]);
  EXPECT_EQ(replayed, original);
  EXPECT_FALSE(fs::exists(dir / "data")) << "--verify wrote the player's folder";
}

const std::string kBotRound = "--bot --scene Game --seed 7 --set Main._timerCoef=1 --rounds 1";

std::vector<RecordedRound> RecordedRounds() {
  std::vector<RecordedRound> rounds = {
      {"PlainPlay", "--bot --scene Game --seed 2 --set Main._timerCoef=4 --rounds 1", 0, "swaps", 0,
       ""},
      {"PauseAndResume", kBotRound, 0, "pauses", 0, ""},
      {"FlappyBird", kBotRound + " --set Main._theFlappyBirdPurcentToAppear=20", 0, "flaps", 0, ""},
      {"LevelUp", kBotRound + " --set Main._theChangeFatePurcentToAppear=20", 0, "specials", 2, ""},
      {"FromTheMenu", "--bot --seed 13 --set Main._timerCoef=4 --rounds 1", 0, "swaps", 0, ""},
      {"SecondRoundOfASession", "--bot --seed 13 --set Main._timerCoef=4 --rounds 2", 1, "swaps", 0,
       ""},
      // Pause, then the pause menu's way back to the main menu: the round's scene ends.
      {"LeftForTheMenu", "--scene Game --seed 3 --set Main._timerCoef=2 --input play.input", 0, "",
       0,
       "5 tap 3 4\n260 tap 4 5\n263 tap 5 5\n291 tap 3 0\n294 tap 2 0\n311 tap 5 7\n"
       "314 tap 4 7\n340 tap 1 3\n343 tap 2 3\n600 tap 7.35 12.35\n660 tap 5.7 3.5\n"
       "700 escape\n"},
      // The keyboard from the menu on: the cursor's presses, pause and resume, and the back
      // key, which quits mid-round.
      {"KeyboardFromTheMenu", "--seed 5 --set Main._timerCoef=1 --input play.input --frames 700", 0,
       "", 0,
       "20 key tab\n25 key enter\n200 key down\n210 key down\n220 key enter\n230 key right\n"
       "240 key enter\n300 key p\n400 key p\n420 key left\n430 key enter\n440 key up\n"
       "450 key enter\n500 escape\n"},
  };
  // Every special gem, each made common in a round of its own.
  for (const char* gem : {"Randomize", "ChangeFate", "BlackHole", "Bomb", "Resetime", "FlappyBird",
                          "Freeze", "Blindness", "Increasetime", "JokerGem"}) {
    rounds.push_back({std::string("Special") + gem,
                      kBotRound + " --set Main._the" + gem + "PurcentToAppear=20", 0, "specials", 0,
                      ""});
  }
  return rounds;
}

INSTANTIATE_TEST_SUITE_P(Rounds, RecordedRoundTest, ::testing::ValuesIn(RecordedRounds()),
                         [](const auto& info) { return info.param.name; });

// One recorded round, kept for the cases that damage its file.
class VerifyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const fs::path dir = FreshFolder("replay-verify-source");
    const ProgramRun run = RunProgram(
        "--headless --bot --seed 13 --set Main._timerCoef=4 --rounds 1 --store s.sqlite3 "
        "--record-replays replays",
        dir, OwnPlayerFolders(dir));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<Replay> replays = Kept(dir / "replays");
    ASSERT_EQ(replays.size(), 1u);
    original_ = new std::string(FormatReplay(replays[0]));
  }
  static void TearDownTestSuite() {
    delete original_;
    original_ = nullptr;
  }

  // --verify of `text` as a file.
  ProgramRun Verify(const std::string& name, std::string text) {
    dir_ = FreshFolder("replay-verify-" + name);
    std::ofstream(dir_ / "file.replay", std::ios::binary) << text;
    return RunProgram("--verify file.replay", dir_, OwnPlayerFolders(dir_));
  }
  static std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  }
  static const std::string& Original() { return *original_; }
  static std::string LineOf(const std::string& word) {
    const size_t at = Original().find("\n" + word + " ");
    return Original().substr(at + 1, Original().find('\n', at + 1) - at - 1);
  }

  fs::path dir_;
  static std::string* original_;
};
std::string* VerifyTest::original_ = nullptr;

TEST_F(VerifyTest, TrueFilePassesAndWritesNothingOfThePlayers) {
  const ProgramRun run = Verify("true", Original());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, LineOf("score") + " " + LineOf("level") + " " + LineOf("frames") + "\n");
  // No store, no log, no replay of its own.
  EXPECT_FALSE(fs::exists(dir_ / "data"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);
}

TEST_F(VerifyTest, EditedClaimFailsNamingWhatDiffers) {
  const std::string score = LineOf("score").substr(6);
  const std::string higher = std::to_string(std::stoll(score) + 10);
  struct Case {
    const char* name;
    std::string from, to, error;
  };
  const std::string frames = LineOf("frames").substr(7);
  const std::string fewer = std::to_string(std::stoull(frames) - 30);
  const std::string more = std::to_string(std::stoull(frames) + 30);
  for (const Case& c : std::vector<Case>{
           {"score", "score " + score, "score " + higher,
            "does not verify: score " + score + ", the file claims " + higher},
           {"level", LineOf("level"), "level 7", ", the file claims 7"},
           // The score stands after the board, but the board came up at the claimed end.
           {"fewer-frames", "frames " + frames, "frames " + fewer,
            "no score board came up in the file's " + fewer + " frames"},
           {"more-frames", "frames " + frames, "frames " + more,
            "the score board came up after " + frames + " frames, the file claims " + more},
       }) {
    SCOPED_TRACE(c.name);
    const ProgramRun run =
        Verify(std::string("edited-") + c.name, Replaced(Original(), c.from, c.to));
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
}

TEST_F(VerifyTest, EditedPressesFail) {
  // One press fewer: the round plays otherwise, or at least not to the claim.
  std::string text = Original();
  const size_t events = text.find("\nevents\n") + 8;
  const size_t lastTap = text.rfind(" tap");
  ASSERT_GT(lastTap, events);
  const size_t lineStart = text.rfind('\n', lastTap) + 1;
  text.erase(lineStart, text.find('\n', lastTap) + 1 - lineStart);
  const ProgramRun run = Verify("edited-presses", text);
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_NE(run.err.find("does not verify"), std::string::npos) << run.err;
}

TEST_F(VerifyTest, RefusedFilesSayWhy) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // after "gemtide: "
  };
  const std::string header = Original().substr(0, Original().find("\nevents\n"));
  for (const Case& c : std::vector<Case>{
           {"truncated-header", header.substr(0, header.find("\nround-start")),
            "file.replay:9: no events line: the file ends early"},
           {"foreign-version", Replaced(Original(), LineOf("version"), "version 0.0.1"),
            "file.replay: refused: recorded by gemtide 0.0.1, and this is " GEMTIDE_VERSION},
           {"other-scenes", Replaced(Original(), LineOf("scene-hash"), "scene-hash 0123"),
            "file.replay: refused: recorded on other scene files (hash 0123"},
           {"not-a-replay", "17 tap 1 2\n",
            "file.replay:1: not a replay: expected \"gemtide replay 1\", got \"17 tap 1 2\""},
           {"empty", "", "file.replay: empty file, not a replay"},
       }) {
    SCOPED_TRACE(c.name);
    const ProgramRun run = Verify(c.name, c.text);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(run.err.starts_with("gemtide: " + c.error)) << run.err;
    EXPECT_EQ(run.out, "") << "a refused file is never played";
  }
}

TEST(VerifyOptionsTest, TheFileAloneSaysHowTheRunPlays) {
  const fs::path dir = FreshFolder("replay-verify-options");
  std::ofstream(dir / "file.replay") << "";
  for (const char* own : {"--seed 3", "--bot", "--scene Game", "--set Main._timerCoef=1",
                          "--frames 10", "--store s.sqlite3", "--record-replays r"}) {
    SCOPED_TRACE(own);
    const ProgramRun run =
        RunProgram(std::string("--verify file.replay ") + own, dir, OwnPlayerFolders(dir));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--verify takes the run from its file"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace gemtide
