// Which rounds a run keeps, and where: the window's in the player's data folder, a headless
// run's only where told, none of a replay played back, and none that --frames cut off; and the
// saver that writes them off the frame's path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/replay_file.h"
#include "app/replay_recorder.h"
#include "platform/log.h"
#include "support/program.h"
#include "support/replay_sample.h"

namespace gemtide {
namespace {

namespace fs = std::filesystem;
using testing::FreshFolder;
using testing::OwnPlayerFolders;
using testing::ProgramRun;
using testing::ReadFile;
using testing::RunProgram;
using testing::SampleReplay;
using testing::SampleRound;

std::vector<fs::path> Files(const fs::path& folder) {
  std::vector<fs::path> files;
  if (fs::exists(folder))
    for (const fs::directory_entry& file : fs::recursive_directory_iterator(folder))
      if (file.is_regular_file()) files.push_back(file.path());
  return files;
}

// The bot's two short rounds, the second after the first's score board.
const std::string kTwoRounds =
    "--headless --bot --scene Game --seed 4 --set Main._timerCoef=10 --rounds 2 --store "
    "store.sqlite3";

// A round in the window, at its real pace: kept short.
TEST(ReplayRecorderTest, TheWindowKeepsItsRoundInThePlayersFolderAndNotAgain) {
  const fs::path dir = FreshFolder("replay-window");
  const ProgramRun run = RunProgram(
      "--bot --scene Game --seed 4 --set Main._timerCoef=30 --rounds 1 --store store.sqlite3", dir,
      OwnPlayerFolders(dir));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<fs::path> kept = Files(dir / "data");
  ASSERT_EQ(kept.size(), 1u);
  const fs::path& file = kept[0];
  EXPECT_EQ(file.parent_path(), dir / "data" / "gemtide" / "replays");
  EXPECT_EQ(file.extension(), ".replay");
  Result<Replay> replay = LoadReplay(file);
  ASSERT_TRUE(replay) << replay.error().message;
  EXPECT_EQ(replay->end, Replay::End::ScoreBoard);
  EXPECT_EQ(replay->version, GEMTIDE_VERSION);
  EXPECT_EQ(replay->scene, "Game");
  EXPECT_EQ(replay->date.size(), 20u) << replay->date;  // 2025-01-31T18:04:05Z
  const ProgramRun verified =
      RunProgram("--verify '" + file.string() + "'", dir, OwnPlayerFolders(dir));
  EXPECT_EQ(verified.status, 0) << verified.err;
  EXPECT_EQ(Files(dir / "data"), kept) << "a replay played back was kept again";
}

TEST(ReplayRecorderTest, HeadlessKeepsNoneUnlessTold) {
  const fs::path dir = FreshFolder("replay-headless-untold");
  const ProgramRun run = RunProgram(kTwoRounds, dir, OwnPlayerFolders(dir));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Files(dir / "data").empty());
}

TEST(ReplayRecorderTest, ARoundThatFramesCutOffIsNotKept) {
  const fs::path dir = FreshFolder("replay-cut-off");
  const ProgramRun run = RunProgram(
      "--headless --scene Game --seed 4 --frames 300 --store s.sqlite3 --record-replays r", dir,
      OwnPlayerFolders(dir));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Files(dir / "r").empty());
}

TEST(ReplayRecorderTest, TheSecondRoundStartsWhereTheFirstLeftOff) {
  const fs::path dir = FreshFolder("replay-second-round");
  const ProgramRun run = RunProgram(kTwoRounds + " --record-replays r", dir, OwnPlayerFolders(dir));
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<Replay> replays;
  for (const fs::path& file : Files(dir / "r")) replays.push_back(*LoadReplay(file));
  ASSERT_EQ(replays.size(), 2u);
  if (replays[0].roundStart > replays[1].roundStart) std::swap(replays[0], replays[1]);
  EXPECT_EQ(replays[0].roundStart, 0u);
  EXPECT_GE(replays[1].roundStart, replays[0].frames);
  // The second replays the first's presses, as they were.
  ASSERT_GT(replays[1].events.size(), replays[0].events.size());
  for (size_t i = 0; i < replays[0].events.size(); ++i)
    EXPECT_EQ(replays[1].events[i].frame, replays[0].events[i].frame);
}

// The one replay that `folder` holds; none, the failure said, when it holds another count.
std::optional<Replay> OnlyReplay(const fs::path& folder) {
  const std::vector<fs::path> files = Files(folder);
  if (files.size() != 1) {
    ADD_FAILURE() << folder << " holds " << files.size() << " files, not one replay";
    return std::nullopt;
  }
  Result<Replay> replay = LoadReplay(files[0]);
  if (!replay) {
    ADD_FAILURE() << replay.error().message;
    return std::nullopt;
  }
  return std::move(*replay);
}

// The player quits with the back key in the frame after the score board came up: the round is
// kept all the same, whole, as a headless run of the same presses keeps it.
TEST(ReplayRecorderTest, TheWindowKeepsTheRoundOfAPlayerWhoQuitsAtItsScoreBoard) {
  const fs::path dir = FreshFolder("replay-quit-at-board");
  // The tutorial's "Tap to start", then no press until the time runs out.
  std::ofstream(dir / "in.txt") << "30 tap-px 270 740\n";
  const std::string round = "--scene Game --seed 4 --set Main._timerCoef=30 --input in.txt ";
  const ProgramRun headless =
      RunProgram("--headless " + round + "--frames 2000 --store h.sqlite3 --record-replays h", dir,
                 OwnPlayerFolders(dir));
  ASSERT_EQ(headless.status, 0) << headless.err;
  const std::optional<Replay> expected = OnlyReplay(dir / "h");
  ASSERT_TRUE(expected);
  ASSERT_EQ(expected->end, Replay::End::ScoreBoard);

  std::ofstream(dir / "in.txt", std::ios::app) << expected->frames << " escape\n";
  const ProgramRun window = RunProgram(round + "--store w.sqlite3", dir, OwnPlayerFolders(dir));
  ASSERT_EQ(window.status, 0) << window.err;
  const std::optional<Replay> replay = OnlyReplay(dir / "data");
  ASSERT_TRUE(replay);
  EXPECT_EQ(replay->end, Replay::End::ScoreBoard);
  EXPECT_EQ(replay->frames, expected->frames);
  EXPECT_EQ(replay->score, expected->score);
  EXPECT_EQ(replay->level, expected->level);
}

// Every file of `folder` by name, with its bytes.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const fs::path& file : Files(folder)) contents[file.filename().string()] = ReadFile(file);
  return contents;
}

// The worker writes what saving at once writes: the same name and bytes, and the same folder
// left by its pruning, into an empty folder as into one at its limits.
TEST(ReplaySaverTest, SavesWhatSavingAtOnceSaves) {
  for (const int already : {0, 70}) {
    SCOPED_TRACE(already);
    const fs::path dir = FreshFolder("replay-saver-same");
    const fs::path atOnce = dir / "at-once";
    const fs::path onWorker = dir / "on-worker";
    for (int minute = 0; minute < already; ++minute) {
      ASSERT_TRUE(SaveReplay(atOnce, SampleRound(10000 - minute, minute)));
      ASSERT_TRUE(SaveReplay(onWorker, SampleRound(10000 - minute, minute)));
    }
    Replay ended = SampleRound(5000, 0);
    ended.date.clear();  // as the recorder hands a round out
    {
      Log log;
      ReplaySaver saver(onWorker, log);
      saver.Save(ended);
    }
    // The saver dates it: the one file dated now is its.
    const std::optional<fs::path> saved = LastReplay(onWorker);
    ASSERT_TRUE(saved);
    Result<Replay> dated = LoadReplay(*saved);
    ASSERT_TRUE(dated) << dated.error().message;
    ASSERT_GT(dated->date, SampleRound(0, 0).date);
    ended.date = dated->date;
    ASSERT_TRUE(SaveReplay(atOnce, ended));
    EXPECT_EQ(Contents(onWorker), Contents(atOnce));
    EXPECT_EQ(Contents(atOnce).size(), already ? kKeptRecentReplays + kKeptBestReplays : 1u);
  }
}

// Quitting right after a round loses nothing: the saver goes only once its saves are written.
TEST(ReplaySaverTest, EverySaveAskedForIsWrittenBeforeTheSaverGoes) {
  const fs::path folder = FreshFolder("replay-saver-goes");
  {
    Log log;
    ReplaySaver saver(folder, log);
    for (const int score : {10, 30, 20}) saver.Save(SampleRound(score, 0));
  }
  const std::vector<ReplayEntry> best = BestReplays(folder, 10);
  ASSERT_EQ(best.size(), 3u);
  EXPECT_EQ(best[0].score, 30);
  EXPECT_EQ(best[1].score, 20);
  EXPECT_EQ(best[2].score, 10);
}

// A save that fails is said once, with its reason, on the thread that polls.
TEST(ReplaySaverTest, AFailedSaveIsWarnedOnceWithItsReason) {
  const fs::path dir = FreshFolder("replay-saver-fails");
  std::ofstream(dir / "a-file") << "x";
  Log log;
  log.SetQuiet(true);
  std::vector<std::string> lines;
  log.AddListener([&lines](std::string_view line) { lines.emplace_back(line); });
  ReplaySaver saver(dir / "a-file" / "replays", log);
  saver.Save(SampleReplay());
  saver.Finish();
  saver.Poll();
  saver.Finish();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("warning: replay not kept: ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("a-file"), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace gemtide
