/*
 * Checks the end of a round: the clock that brings it, the score board that slides in, and the
 * records that are announced, shown and saved. Most rounds go through Play, which stores the old
 * records, sets the round's score and level by hand and steps until time is up. The board's own
 * work comes after that, so the tests step on before they look at texts, sounds or the store.
 * RecordFileTest swaps in a store on disk to see what reaches the file and when.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/events.h"
#include "support/board_fixture.h"
#include "support/store_fixture.h"

namespace gemtide {
namespace {

class ScoreBoardTest : public testing::BoardFixture {
 protected:
  // A round of 100 counted frames.
  void Play(int highScore, int highLevel, int score, int level) {
    // Zero means no record: the key stays as it is, which is not the same as storing a 0.
    if (highScore) {
      ASSERT_TRUE(store_->Set("HighScore", highScore));
    }
    if (highLevel) {
      ASSERT_TRUE(store_->Set("HighLevel", highLevel));
    }
    // Each counted frame adds 0.001 to timing and the bar shows timing x 10, so 100 frames fill
    // it.
    StartGame({"Main._timerCoef=10"});
    Layout({"RBG", "GRB", "BGR"});
    main->_scoreTotal = score;
    main->level = level;
    // Setting level directly goes round UpdateLevel, which otherwise writes this label, so the two
    // are brought into line here.
    main->_LevelTextValue->text->text = std::to_string(level);
    // The limit is twice the frames a round needs, so a clock that stands still fails the
    // assertion below instead of looping forever.
    for (int i = 0; i < 200 && !main->isEnded; ++i) Step();
    ASSERT_TRUE(main->isEnded);
  }
};

TEST_F(ScoreBoardTest, TimeUpEndsTheRoundAndTheBoardSlidesIn) {
  Play(0, 0, 0, 0);
  EXPECT_TRUE(main->isPaused);
  EXPECT_EQ(TakeSounds().back(), "TimeUpSound");
  Step(29);
  // TakeSounds also empties the list, so this covers just the 29 frames since the time-up sound.
  EXPECT_TRUE(TakeSounds().empty());
  Step();  // 0.5 s
  EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"EndSound"}));
  Step(60 + 55);
  EXPECT_FLOAT_EQ(main->_ScoreBoard->Position().y, 5);
  EXPECT_FLOAT_EQ(main->_TimeIsUp->Position().y, -0.85f);
  EXPECT_FLOAT_EQ(main->_TimeIsUp->Position().z, -6);
  // The pause menu uses these two buttons as well, but rests them at y 3.5 and z -6.
  EXPECT_FLOAT_EQ(main->_ReloadButton->Position().y, 1.7f);
  EXPECT_FLOAT_EQ(main->_MenuButton->Position().z, -8);
}

struct RecordCase {
  const char* name;
  int highScore, highLevel, score, level;
  // What the store must hold afterwards: the greater of old and new for each, so a tie leaves it
  // unchanged.
  int storedScore, storedLevel;
  bool bestSound;
};

class RecordTest : public ScoreBoardTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordTest, StoresWhatBeatsTheRecordsAndShowsTheOldOnes) {
  const RecordCase& c = GetParam();
  Play(c.highScore, c.highLevel, c.score, c.level);
  // Half a second, the moment of the end sound, by when the records are saved and the texts filled
  // in.
  Step(30);
  EXPECT_EQ(store_->Get("LastScore"), c.score);
  EXPECT_EQ(store_->Get("HighScore"), c.storedScore);
  EXPECT_EQ(store_->Get("HighLevel"), c.storedLevel);
  const std::vector<std::string> sounds = TakeSounds();
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "BestScoreSound"), c.bestSound ? 1 : 0);
  EXPECT_EQ(main->_BestScore->text->text, std::to_string(c.highScore)) << "the old record";
  EXPECT_EQ(main->_BestLevel->text->text, std::to_string(c.highLevel));
  EXPECT_EQ(main->_CurrentScore->text->text, std::to_string(c.score));
  EXPECT_EQ(main->_CurrentLevel->text->text, std::to_string(c.level));
}

INSTANTIATE_TEST_SUITE_P(Rounds, RecordTest,
                         ::testing::Values(RecordCase{"FirstEver", 0, 0, 120, 1, 120, 1, true},
                                           RecordCase{"FirstEverNothing", 0, 0, 0, 0, 0, 0, false},
                                           RecordCase{"Record", 100, 2, 150, 3, 150, 3, true},
                                           RecordCase{"Tie", 150, 3, 150, 3, 150, 3, false},
                                           RecordCase{"Lower", 900, 4, 300, 2, 900, 4, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The records in a file of the test's own.
class RecordFileTest : public ScoreBoardTest {
 protected:
  void SetUp() override {
    // The test's name and the process id keep tests that run at the same time out of each other's
    // files.
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ("gemtide_record_file_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
               std::to_string(getpid()));
    std::filesystem::remove_all(folder_);
    path_ = folder_ / "store.sqlite3";
    log_.SetQuiet(true);
    // Attached before the store opens, so that lines logged while opening are caught too. Each
    // view is copied into a string, as it need not outlive the call.
    log_.AddListener([this](std::string_view line) { lines_.emplace_back(line); });
    store_ = std::move(Store::Open(path_, log_).value());
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_, path_;
  std::vector<std::string> lines_;
};

using testing::ReadTable;
using testing::Values;

TEST_F(RecordFileTest, ARoundsRecordsReachTheFileTogether) {
  Play(100, 2, 150, 3);
  // A kill may land right after any one write: the file must then hold the round's records
  // all or none, never a last score without the best it set.
  const Values before = {{"HighLevel", 2}, {"HighScore", 100}, {"Tutorial", 1}};
  const Values after = {{"HighLevel", 3}, {"HighScore", 150}, {"LastScore", 150}, {"Tutorial", 1}};
  std::vector<Values> seen;
  // Reads the file anew at each write event, which catches the states between the writes. A file
  // with LastScore 150 beside HighScore 100 would match neither before nor after.
  engine_->events.AddListener([&](const Event& event) {
    if (std::holds_alternative<StoreWritten>(event.data)) seen.push_back(ReadTable(path_));
  });
  Step(60);
  ASSERT_EQ(seen.size(), 3u) << "the last score, the best score and the best level";
  for (const Values& file : seen) EXPECT_TRUE(file == before || file == after);
  EXPECT_EQ(ReadTable(path_), after);
  EXPECT_TRUE(lines_.empty());
}

TEST_F(RecordFileTest, ABestOfAnotherTypeIsBeatenByAnyRound) {
  // As another program may leave it: text, which SQL ranks above every number.
  testing::Exec(path_, "INSERT INTO kv VALUES('HighScore', 'lots')");
  store_ = std::move(Store::Open(path_, log_).value());
  store_->KeepHighest("HighScore");
  ASSERT_EQ(lines_.size(), 1u);
  // The zero high score matters: Play then leaves the text in the store instead of overwriting it
  // with a number.
  Play(0, 0, 40, 1);
  Step(60);
  EXPECT_EQ(main->_BestScore->text->text, "0") << "shown as no record";
  EXPECT_EQ(ReadTable(path_)["HighScore"], 40);
  const std::vector<std::string> sounds = TakeSounds();
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "BestScoreSound"), 1);
}

TEST_F(ScoreBoardTest, RecordsAreAnnouncedOncePerRoundForStrictlyGreaterValues) {
  ASSERT_TRUE(store_->Set("HighScore", 50));
  StartGame();
  Layout({"RBG", "GRB", "BGR"});
  main->_scoreTotal = 50;
  Step();
  EXPECT_TRUE(notes_.empty()) << "a tie is not a record";
  main->_scoreTotal = 60;
  // The flag set here is what keeps the 500 below quiet, though it beats the stored 50 as well.
  Step();
  EXPECT_EQ(notes_, (std::vector<std::string>{"Best score!!"}));
  EXPECT_TRUE(main->_BestScoreReached);
  Step(200);
  main->_scoreTotal = 500;
  Step();
  EXPECT_EQ(notes_.size(), 1u) << "once per round";
}

TEST_F(ScoreBoardTest, ARecordBeatenWhileTheChannelIsBusyIsNeverAnnounced) {
  StartGame();
  Layout({"RBG", "GRB", "BGR"});
  engine_->StartRoutine(*main, main->ShowMessage(main->_Message, "Superb"));
  main->level = 1;
  Step();
  // The flag goes up in the frame the record falls, even though the message could not be shown, so
  // later frames do not try again.
  EXPECT_TRUE(main->_BestLevelReached);
  Step(300);
  EXPECT_EQ(notes_, (std::vector<std::string>{"Superb!!"}));
}

TEST_F(ScoreBoardTest, TheClockRunsOnlyInPlay) {
  StartGame({"Main._timerCoef=10"});
  Layout({"RBG", "GRB", "BGR"});
  const float before = main->timing;
  main->isPaused = true;
  Step(10);
  EXPECT_EQ(main->timing, before);
  main->isPaused = false;
  Step(10);
  // Ten counted frames of 0.001 each; the ten paused ones before them added nothing.
  EXPECT_NEAR(main->timing, before + 0.01f, 1e-5);
  EXPECT_NEAR(main->_Time->localScale().x, main->timing * 10, 1e-5);
}

TEST_F(ScoreBoardTest, TimeUpComesWhenTheCountedFramesFillTheBar) {
  StartGame({"Main._timerCoef=10"});
  Layout({"RBG", "GRB", "BGR"});
  // Frames already counted during the setup would otherwise shift the end of the round.
  main->timing = 0;
  Step(98);
  EXPECT_FALSE(main->isEnded);
  // Frames 99 and 100 are checked together, since adding up 0.001 in floats is not exact and may
  // fill the bar a frame early.
  Step(2);
  EXPECT_TRUE(main->isEnded) << "0.001 x 100 frames x 10 fills the bar";
  EXPECT_EQ(main->_Time->localScale().x, 1);
}

}  // namespace
}  // namespace gemtide
