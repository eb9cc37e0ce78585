// The hint of a move: which move a board hints, when the hint shows and goes, and the proof
// that a round plays the same with hints or without.
#include "presentation/hint.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/bot.h"
#include "app/dump.h"
#include "app/trace.h"
#include "support/board_fixture.h"
#include "support/program.h"

namespace gemtide {
namespace {

std::string CellsText(const std::vector<BoardCell>& cells) {
  std::string text;
  for (const BoardCell& c : cells)
    text += "(" + std::to_string(c.x) + "," + std::to_string(c.y) + ")";
  return text;
}

struct MoveCase {
  const char* name;
  std::vector<std::string> rows;  // the board_fixture's letters, the top row first
  std::optional<HintMove> move;
  std::vector<std::string> sets = {};
};

void PrintTo(const MoveCase& c, std::ostream* os) {
  *os << c.name;
}

using Kind = HintMove::Kind;

// Boards without a run, each with a known set of the swaps that make one.
const std::vector<std::string> kOneSwap = {"PGYY", "PGBG", "GYBR", "YPRG"};  // (0,1) and (1,1)
const std::vector<std::string> kStuck = {"BBYP", "YGPR", "GYRG", "PBPY"};

class HintMoveTest : public testing::BoardFixture,
                     public ::testing::WithParamInterface<MoveCase> {};

TEST_P(HintMoveTest, IsTheStableChoiceOfWhatTheBoardOffers) {
  const MoveCase& c = GetParam();
  StartGame(c.sets);
  Layout(c.rows);
  const std::optional<HintMove> move = FindHintMove(*main, main->ViewOf(main->_arrayOfShapes));
  ASSERT_EQ(move.has_value(), c.move.has_value());
  if (!move) return;
  EXPECT_EQ(move->kind, c.move->kind);
  EXPECT_EQ(CellsText(move->cells), CellsText(c.move->cells));
  EXPECT_EQ(FindHintMove(*main, main->ViewOf(main->_arrayOfShapes)), move)
      << "the same board hints the same move";
}

INSTANTIATE_TEST_SUITE_P(
    Boards, HintMoveTest,
    ::testing::Values(
        MoveCase{"TheOneSwapThatMakesARun", kOneSwap, HintMove{Kind::Swap, {{0, 1}, {1, 1}}}},
        // The board's order (column by column, from the bottom) would find (2,0)-(2,1) first.
        MoveCase{"OfTwoSwapsTheFirstInReadingOrder",
                 {"GBPGR", "PYBYG", "BGRGP", "YPGPB"},
                 HintMove{Kind::Swap, {{3, 2}, {4, 2}}}},
        MoveCase{"ASwapBeforeASpecialGem",
                 {"PGYY", "PGBG", "GYBR", "YPRb"},
                 HintMove{Kind::Swap, {{0, 1}, {1, 1}}}},
        MoveCase{"ADiagonalSwapWhereTheyAreAllowed",
                 {"YYRG", "GPBP", "RYGY", "GRBB"},
                 HintMove{Kind::Swap, {{0, 3}, {1, 2}}},
                 {"Main._canTransitDiagonally=true"}},
        MoveCase{"NoDiagonalSwapWhereTheyAreNot", {"YYRG", "GPBP", "RYGY", "GRBB"}, HintMove{}},
        // The freeze comes first in reading order, but the bomb helps.
        MoveCase{"StuckASpecialGemThatHelps",
                 {"zBYP", "YGPR", "GYbG", "PBPY"},
                 HintMove{Kind::Special, {{2, 1}}}},
        MoveCase{"StuckOnlyHinderingGemsTheFirst",
                 {"PBYP", "YGPz", "GYRG", "lBPY"},
                 HintMove{Kind::Special, {{3, 2}}}},
        MoveCase{"StuckWithNothingToFire", kStuck, HintMove{}},
        // A tap on the marker refills, and an effect's refill is on its way.
        MoveCase{"NoneWhileACellWaitsForItsRefill", {"BBYP", "YGPR", "GY.G", "PBPY"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The hint driven as the app drives it: after every frame.
class HintTest : public testing::BoardFixture {
 protected:
  void Delay(int seconds) {
    Settings settings = engine_->settings.current();
    settings.hintSeconds = seconds;
    engine_->settings.Request(settings);
    engine_->settings.TakeRequest();
  }
  void Frames(int frames) {
    for (int i = 0; i < frames; ++i) {
      Step();
      hint_.Advance(*engine_);
    }
  }
  // Frames run until the hint shows anything; -1 when it did not within `most`.
  int FramesUntilShown(int most) {
    for (int i = 1; i <= most; ++i) {
      Frames(1);
      if (Shown()) return i;
    }
    return -1;
  }
  bool Shown() const { return !hint_.Gems().empty() || hint_.SayNoMovesAt(); }
  // A press off the board, which changes nothing of the round.
  void PressAside() {
    Tap(-4, -4);
    hint_.Advance(*engine_);
  }

  Hint hint_;
};

TEST_F(HintTest, ShowsAfterTheDelayOfPlayWithoutAPressOrNever) {
  const std::pair<int, int> cases[] = {{5, 300}, {10, 600}, {0, -1}};
  for (const auto& [seconds, frames] : cases) {
    StartGame();
    Layout(kOneSwap);
    hint_ = Hint();
    Delay(seconds);
    EXPECT_EQ(FramesUntilShown(900), frames) << seconds << " s";
  }
  EXPECT_EQ(hint_.idleFrames(), 900) << "off, the frames still count";
}

TEST_F(HintTest, PointsAtTheSwapsGemsWhereTheyStandUntilAPress) {
  StartGame();
  Layout(kOneSwap);
  Frames(300);
  ASSERT_EQ(hint_.Gems().size(), 2u);
  EXPECT_EQ(hint_.Gems()[0], Cell(0, 1)->Position());
  EXPECT_EQ(hint_.Gems()[1], Cell(1, 1)->Position());
  EXPECT_FALSE(hint_.ToTap());
  EXPECT_FALSE(hint_.SayNoMovesAt());
  EXPECT_FLOAT_EQ(hint_.Seconds(), 0);
  Frames(60);
  EXPECT_NEAR(hint_.Seconds(), 1, 1e-4);
  PressAside();
  EXPECT_FALSE(Shown()) << "gone at the press";
  EXPECT_EQ(FramesUntilShown(400), 300) << "and back after the delay counted from the press";
}

TEST_F(HintTest, TheCountdownAPauseAndTheScoreBoardDoNotCount) {
  roundStarted_ = false;
  StartGame();
  ASSERT_TRUE(main->isCountingDown);
  Frames(1);
  const int countdown = [&] {
    int frames = 0;
    for (; main->isCountingDown && frames < 2000; ++frames) Frames(1);
    return frames;
  }();
  ASSERT_GT(countdown, 60);
  EXPECT_LE(hint_.idleFrames(), 1) << "the countdown is no play";
  Layout(kOneSwap);
  Frames(200);
  const int played = hint_.idleFrames();
  main->isPaused = true;
  Frames(400);
  EXPECT_EQ(hint_.idleFrames(), played) << "paused";
  EXPECT_FALSE(Shown());
  main->isPaused = false;
  EXPECT_EQ(FramesUntilShown(400), 300 - played);
  main->isEnded = true;
  Frames(1);
  EXPECT_FALSE(Shown()) << "the round is over";
  EXPECT_EQ(hint_.idleFrames(), 300);
}

TEST_F(HintTest, AMovingBoardHidesItUntilItRestsAgain) {
  StartGame();
  Layout(kOneSwap);
  Frames(300);
  ASSERT_TRUE(Shown());
  engine_->tweens.Play(TweenSpec::LocalScale(Cell(3, 3), {1.2f, 1.2f, 1}, 0.5f, Ease::OutQuart));
  Frames(1);
  EXPECT_FALSE(Shown()) << "a moving board is no board to hint on";
  Frames(30);
  EXPECT_TRUE(Shown());
  EXPECT_LT(hint_.Seconds(), 0.1f) << "shown afresh";
}

TEST_F(HintTest, AGemToFireIsToTap) {
  StartGame();
  Layout({"zBYP", "YGPR", "GYbG", "PBPY"});
  Frames(300);
  ASSERT_EQ(hint_.Gems().size(), 1u);
  EXPECT_EQ(hint_.Gems()[0], Cell(2, 1)->Position());
  EXPECT_TRUE(hint_.ToTap());
}

TEST_F(HintTest, NoMovesLeftIsSaidOnceForABoard) {
  StartGame();
  Layout(kStuck);
  Frames(300);
  ASSERT_TRUE(hint_.SayNoMovesAt());
  EXPECT_TRUE(hint_.Gems().empty());
  EXPECT_FLOAT_EQ(hint_.SayNoMovesAt()->x, 1.5f) << "the board's middle";
  EXPECT_FLOAT_EQ(hint_.SayNoMovesAt()->y, 1.5f);
  PressAside();
  EXPECT_FALSE(hint_.SayNoMovesAt());
  Frames(600);
  EXPECT_FALSE(hint_.SayNoMovesAt()) << "the same board is not told again";
  Layout({"YGBG", "YYRR", "PPBB", "BPYP"});
  PressAside();
  Frames(300);
  EXPECT_TRUE(hint_.SayNoMovesAt()) << "another board is";
}

// Two rounds of one seed, with the same presses (the bot's, with long pauses between, so
// that hints show often): one with hints after 5 s, one without. Every line of the trace and
// the end state must be the same.
TEST(HintPlayTest, ARoundPlaysTheSameWithHintsOrWithout) {
  struct Round {
    Log log;
    std::unique_ptr<Store> store = Store::InMemory();
    std::unique_ptr<HouseAds> ads;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Trace> trace;
    Hint hint;
    std::filesystem::path traceFile;

    Round(int hintSeconds, const std::filesystem::path& file) : traceFile(file) {
      log.SetQuiet(true);
      EngineConfig config;
      config.sceneFolder = std::string(GEMTIDE_SOURCE_DIR) + "/scenes";
      config.seed = 29;
      config.overrides.push_back(*ParseFieldOverride("Main._theBombPurcentToAppear=3"));
      ads = std::make_unique<HouseAds>(AdSettings{}, config.seed, *store, log, 540, 960);
      config.ads = ads.get();
      BehaviourRegistry registry;
      RegisterGameBehaviours(registry);
      engine = std::make_unique<Engine>(config, std::move(registry), *store, log);
      engine->events.postRemovals = true;  // as with a view
      trace = std::move(*Trace::Open(traceFile, *engine));
      EXPECT_TRUE(store->Set("Tutorial", 1));
      EXPECT_TRUE(engine->LoadFirstScene("Game"));
      engine->settings.Request({.hintSeconds = hintSeconds});
      engine->settings.TakeRequest();
    }
    void Frame(const Input& input) {
      engine->Step(input);
      hint.Advance(*engine);
    }
  };
  const std::filesystem::path dir = testing::FreshFolder("hint-play");
  Round hinted(5, dir / "hinted.jsonl"), plain(0, dir / "plain.jsonl");
  BotConfig config;
  config.seed = 3;
  Bot bot(config);
  int swapsHinted = 0, framesHinted = 0;
  for (int frame = 0; frame < 4800; ++frame) {
    // Eight seconds of play, then eight without a press.
    const bool playing = frame / 480 % 2 == 0;
    const Input input = playing ? bot.Next(*hinted.engine) : Input{};
    hinted.Frame(input);
    plain.Frame(input);
    ASSERT_TRUE(plain.hint.Gems().empty() && !plain.hint.SayNoMovesAt()) << "hints are off";
    framesHinted += hinted.hint.Gems().empty() ? 0 : 1;
    swapsHinted += hinted.hint.Gems().size() == 2 && hinted.hint.Seconds() == 0 ? 1 : 0;
  }
  EXPECT_GE(swapsHinted, 3) << "hints were shown";
  EXPECT_GT(framesHinted, 300);
  EXPECT_GT(bot.stats().swaps, 10) << bot.Summary();
  EXPECT_EQ(Dump(*hinted.engine, GameDumpSections()), Dump(*plain.engine, GameDumpSections()));
  ASSERT_TRUE(hinted.trace->Close());
  ASSERT_TRUE(plain.trace->Close());
  const std::string trace = testing::ReadFile(hinted.traceFile);
  EXPECT_GT(trace.size(), 1000u);
  EXPECT_EQ(trace, testing::ReadFile(plain.traceFile));
}

}  // namespace
}  // namespace gemtide
