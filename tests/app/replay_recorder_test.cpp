// Which rounds a run keeps, and where: the window's in the player's data folder, a headless
// run's only where told, none of a replay played back, and none that --frames cut off.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/replay_file.h"
#include "support/program.h"

namespace gemtide {
namespace {

namespace fs = std::filesystem;
using testing::FreshFolder;
using testing::OwnPlayerFolders;
using testing::ProgramRun;
using testing::RunProgram;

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

}  // namespace
}  // namespace gemtide
