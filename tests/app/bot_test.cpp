#include "app/bot.h"
#include "game/store_keys.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "ads/house_ads.h"
#include "board/Main.h"
#include "support/board_fixture.h"
#include "support/program.h"

namespace gemtide {
namespace {

using testing::FreshFolder;
using testing::ReadFile;
using testing::RunProgram;

// A bot that always takes the best swap, never fires a special gem, never pauses and never
// waits to think: its taps follow from the board alone.
BotConfig Greedy() {
  BotConfig config;
  config.bestSwapShare = 1;
  config.specialShare = 0;
  config.pausePerFrame = 0;
  config.maxThinkFrames = 0;
  return config;
}

std::string MoveText(const SwapMove& m) {
  return std::to_string(m.a.x) + "," + std::to_string(m.a.y) + "-" + std::to_string(m.b.x) + "," +
         std::to_string(m.b.y);
}

class BotTest : public testing::BoardFixture {
 protected:
  void SetUp() override {
    // No record to announce: announcements would only add objects to the scene.
    ASSERT_TRUE(store_->Set("HighScore", 1000000));
    ASSERT_TRUE(store_->Set("HighLevel", 1000));
  }
  // Runs frames with the bot's input until `taps` presses went down (or `frames` ran); the
  // cells pressed, each the nearest to its press.
  std::vector<std::pair<int, int>> PlayUntilTaps(Bot& bot, size_t taps, int frames = 300) {
    std::vector<std::pair<int, int>> pressed;
    for (int i = 0; i < frames && pressed.size() < taps; ++i) {
      const Input input = bot.Next(*engine_);
      if (input.fire1Down) {
        const Vec3 at = engine_->camera.ScreenToWorld(input.pointer);
        pressed.emplace_back(std::lround(at.x), std::lround(at.y));
      }
      engine_->Step(input);
    }
    return pressed;
  }
};

struct RunCase {
  const char* name;
  std::vector<std::string> rows;
  int longest;
};

void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.name;
}

class BotRunTest : public BotTest, public ::testing::WithParamInterface<RunCase> {};

// The bot must read runs exactly as the match finder does, or its swaps would be refused.
TEST_P(BotRunTest, ReadsRunsByTheMatchFindersRule) {
  StartGame();
  Layout(GetParam().rows);
  EXPECT_EQ(LongestRun(main->ViewOf(main->_arrayOfShapes)), GetParam().longest);
}

INSTANTIATE_TEST_SUITE_P(Columns, BotRunTest,
                         ::testing::Values(
                             // Rows top first: one column reads upwards from its last line.
                             RunCase{"ThreeAlike", {"R", "R", "R"}, 3},
                             RunCase{"FourAlike", {"R", "R", "R", "R"}, 4},
                             RunCase{"AMarkerBreaksTheRun", {"R", ".", "R", "R"}, 0},
                             RunCase{"AJokerFirstTakesAnyTwo", {"B", "R", "J"}, 3},
                             RunCase{"AJokerBetweenTwoKindsJoinsNothing", {"B", "J", "R"}, 0},
                             RunCase{"AJokerBetweenTwoAlike", {"R", "J", "R"}, 3},
                             RunCase{"ARowWithAJokerFirstRunsToTheEdge", {"JRBG"}, 4},
                             RunCase{"SpecialGemsMatchTheirOwnKind", {"hhh"}, 3},
                             RunCase{"NoRun", {"RBR", "BRB"}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SwapCase {
  const char* name;
  std::vector<std::string> rows;
  bool diagonal;
  std::vector<std::string> valid;  // every swap that makes a run, "x,y-x,y", in board order
  int best;                        // the longest run one of them makes
};

void PrintTo(const SwapCase& c, std::ostream* os) {
  *os << c.name;
}

class BotSwapTest : public BotTest, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(BotSwapTest, FindsEverySwapThatMakesARun) {
  const SwapCase& c = GetParam();
  StartGame();
  Layout(c.rows);
  const std::vector<SwapMove> swaps = ValidSwaps(main->ViewOf(main->_arrayOfShapes), c.diagonal);
  std::vector<std::string> texts;
  int best = 0;
  for (const SwapMove& s : swaps) {
    texts.push_back(MoveText(s));
    best = std::max(best, s.run);
  }
  EXPECT_EQ(texts, c.valid);
  EXPECT_EQ(best, c.best);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, BotSwapTest,
    ::testing::Values(
        SwapCase{"ThreeRunsAndOneOfFive",
                 {"BGYPB", "RRGRR", "GYRPY"},
                 false,
                 {"1,1-2,1", "2,0-2,1", "2,1-3,1"},
                 5},
        SwapCase{"AJokerCompletesTheRow", {"RRGJ", "BYBG"}, false, {"2,1-3,1"}, 3},
        // The run is one swap away, but a special gem fires when tapped and a marker is no gem.
        SwapCase{"ASpecialGemIsNeverSwapped", {"RRbR", "GYBY"}, false, {}, 0},
        SwapCase{"AMarkerIsNeverSwapped", {"RR.R", "GYBY"}, false, {}, 0},
        SwapCase{"DiagonalSwapsOnlyWhenAllowed", {"GBG", "RRY", "BRG"}, false, {}, 0},
        SwapCase{
            "DiagonalSwapsWhenAllowed", {"GBG", "RRY", "BRG"}, true, {"0,1-1,2", "1,0-2,1"}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BotTest, TapsBothGemsOfTheBestSwapAndTheRunIsCleared) {
  StartGame();
  Layout({"BGYPB", "RRGRR", "GYRPY"});
  Bot bot(Greedy());
  std::vector<std::pair<int, int>> taps = PlayUntilTaps(bot, 2);
  std::sort(taps.begin(), taps.end());
  EXPECT_EQ(taps, (std::vector<std::pair<int, int>>{{2, 0}, {2, 1}}));
  Settle();
  Step();  // the match step judges the swap in the first frame at rest
  EXPECT_EQ(main->_scoreTotal, 50) << "the row of five went";
  EXPECT_EQ(bot.stats().swaps, 1);
}

TEST_F(BotTest, ASecondTapFollowsWhicheverGemIsSelected) {
  StartGame();
  Layout({"BGYPB", "RRGRR", "GYRPY"});
  // Someone else selected the left end of the short run: the bot pairs it, not its own plan.
  Tap(1, 1);
  ASSERT_TRUE(main->_FirstObject == Cell(1, 1));
  Bot bot(Greedy());
  EXPECT_EQ(PlayUntilTaps(bot, 1), (std::vector<std::pair<int, int>>{{2, 1}}));
}

TEST_F(BotTest, FiresASpecialGemWhenNoSwapMakesARun) {
  StartGame();
  Layout({"RRbR", "GYBY"});
  Bot bot(Greedy());
  EXPECT_EQ(PlayUntilTaps(bot, 1), (std::vector<std::pair<int, int>>{{2, 1}}));
  EXPECT_EQ(main->EffectOfLastFrame(), thePlayingEffect::BombermanBomb);
  EXPECT_EQ(bot.stats().specials, 1);
}

TEST_F(BotTest, KeepsTheBirdUpWhileItCrossesTheBoard) {
  StartGame();
  main->CreateAFlappyBird(main->_theFlappyBirdStartingPosition);
  const ObjectRef bird = main->_currentFlappyBirdCharacter;
  Bot bot(Greedy());
  float lowest = bird->Position().y;
  while (bird->Position().x < float(main->_gridWidth)) {
    engine_->Step(bot.Next(*engine_));
    lowest = std::min(lowest, bird->Position().y);
    ASSERT_LT(engine_->frame(), 2000u) << "the bird never crossed";
  }
  EXPECT_GT(bot.stats().flaps, 0);
  // Left alone it falls off the bottom before it is half way across.
  EXPECT_GT(lowest, 0.5f * float(main->_gridHeight) - 1);
}

TEST_F(BotTest, OpensThePauseMenuAndPlaysOn) {
  StartGame();
  BotConfig config = Greedy();
  config.pausePerFrame = 1;
  config.restartShare = 0;
  Bot bot(config);
  bool shown = false;
  for (int i = 0; i < 300 && !(shown && !main->isPaused); ++i) {
    engine_->Step(bot.Next(*engine_));
    shown |= engine_->timeScale == 0;
  }
  EXPECT_TRUE(shown) << "the menu came to stand";
  EXPECT_FALSE(main->isPaused) << "and the play button closed it";
  EXPECT_EQ(engine_->timeScale, 1);
  EXPECT_GE(bot.stats().pauses, 1);
}

TEST_F(BotTest, ClosesAnAdvertThatCoversTheScreen) {
  StartGame();
  auto* house = dynamic_cast<HouseAds*>(engine_->ads);
  ASSERT_NE(house, nullptr);
  ASSERT_TRUE(engine_->store.Set(kLastScore, 0));  // a round finished: adverts may now load
  const AdService::Id advert = house->CreateInterstitial("unit");
  house->LoadInterstitial(advert, {});
  for (int i = 0; i <= HouseAds::kMaxLoadFrames && !house->IsLoaded(advert); ++i) Step();
  house->Show(advert);
  ASSERT_NE(house->Covering(), nullptr);
  Bot bot(Greedy());
  for (int i = 0; i < 100 && house->Covering(); ++i) engine_->Step(bot.Next(*engine_));
  EXPECT_EQ(house->Covering(), nullptr);
  EXPECT_EQ(bot.stats().advertsClosed, 1);
  EXPECT_FALSE(engine_->QuitRequested()) << "the back key went to the advert";
}

// The game from its main menu, with a clock quick enough that rounds end (`timerCoef`), and
// `sets` besides.
struct MenuGame {
  Log log;
  std::unique_ptr<Store> store = Store::InMemory();
  std::unique_ptr<HouseAds> ads;
  std::unique_ptr<Engine> engine;

  explicit MenuGame(const std::vector<std::string>& sets = {},
                    const std::string& timerCoef = "20") {
    log.SetQuiet(true);
    EngineConfig config;
    config.sceneFolder = std::string(GEMTIDE_SOURCE_DIR) + "/scenes";
    config.seed = 5;
    config.overrides.push_back(*ParseFieldOverride("Main._timerCoef=" + timerCoef));
    for (const std::string& set : sets) config.overrides.push_back(*ParseFieldOverride(set));
    ads = std::make_unique<HouseAds>(AdSettings{}, config.seed, *store, log, 540, 960);
    config.ads = ads.get();
    BehaviourRegistry registry;
    RegisterGameBehaviours(registry);
    engine = std::make_unique<Engine>(config, std::move(registry), *store, log);
    EXPECT_TRUE(engine->LoadFirstScene("MainMenu"));
  }
};

// Every press the bot makes from the main menu on, as text.
std::string PlayedPresses(uint64_t botSeed, int frames) {
  MenuGame game;
  Engine& engine = *game.engine;
  BotConfig botConfig;
  botConfig.seed = botSeed;
  Bot bot(botConfig);
  std::ostringstream presses;
  for (int i = 0; i < frames; ++i) {
    const Input input = bot.Next(engine);
    if (input.fire1Down || input.escapeDown)
      presses << i << (input.escapeDown ? " back" : " tap ") << input.pointer.x << ","
              << input.pointer.y << "\n";
    engine.Step(input);
  }
  presses << bot.Summary();
  return presses.str();
}

struct ReuseCase {
  const char* name;
  uint64_t botSeed;
  std::vector<std::string> sets;
};

void PrintTo(const ReuseCase& c, std::ostream* os) {
  *os << c.name;
}

class BotSearchReuseTest : public ::testing::TestWithParam<ReuseCase> {};

// Two games alike, one bot reusing its search of an unchanged board, one searching every
// frame: every frame's input must be the same, or the reuse missed a change of the board.
TEST_P(BotSearchReuseTest, PlaysAsASearchEveryFrameWould) {
  const ReuseCase& c = GetParam();
  // Rounds long enough for many moves, and still a score board.
  MenuGame reusing(c.sets, "5"), searching(c.sets, "5");
  BotConfig config;
  config.seed = c.botSeed;
  config.maxThinkFrames = 2;  // more moves in the frames played
  Bot reuser(config);
  config.reuseSearch = false;
  Bot searcher(config);
  for (int frame = 0; frame < 6000; ++frame) {
    const Input input = reuser.Next(*reusing.engine);
    ASSERT_EQ(input, searcher.Next(*searching.engine)) << "frame " << frame;
    reusing.engine->Step(input);
    searching.engine->Step(input);
  }
  EXPECT_EQ(reuser.Summary(), searcher.Summary());
  EXPECT_GT(reuser.stats().swaps, 10) << reuser.Summary();
  EXPECT_GT(reuser.stats().rounds, 0) << reuser.Summary();
}

INSTANTIATE_TEST_SUITE_P(
    Boards, BotSearchReuseTest,
    ::testing::Values(ReuseCase{"TheGamesBoard", 3, {}},
                      ReuseCase{"DiagonalSwaps", 4, {"Main._canTransitDiagonally=true"}},
                      ReuseCase{"ManySpecialGems",
                                5,
                                {"Main._theRandomizePurcentToAppear=4",
                                 "Main._theBombPurcentToAppear=8"}},
                      ReuseCase{"ManyJokers", 6, {"Main._theJokerGemPurcentToAppear=12"}},
                      ReuseCase{"AWideLowBoard", 7, {"Main._gridWidth=12", "Main._gridHeight=5"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BotPlayTest, TheSameSeedPlaysTheSameGame) {
  const std::string first = PlayedPresses(11, 3000);
  EXPECT_EQ(first, PlayedPresses(11, 3000));
  EXPECT_NE(first, PlayedPresses(12, 3000)) << "the seed decides the play";
  EXPECT_EQ(first.find("rounds 0,"), std::string::npos) << "a round was played through:\n" << first;
}

class BotProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  std::filesystem::path dir_;
};

TEST_F(BotProgramTest, PlaysRoundsFromTheMainMenuAndStopsAtTheLastScoreBoard) {
  const testing::ProgramRun run = RunProgram(
      "--headless --bot --check --rounds 3 --seed 4 --set Main._timerCoef=20 --store "
      "store.sqlite3 --dump dump.json",
      dir_);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("bot: rounds 3,"), std::string::npos) << run.out;
  const size_t scoresAt = run.out.find("bot: scores");
  ASSERT_NE(scoresAt, std::string::npos) << run.out;
  std::istringstream scores(run.out.substr(scoresAt + 11));
  std::vector<int> each;
  for (int score; scores >> score;) each.push_back(score);
  ASSERT_EQ(each.size(), 3u);

  const nlohmann::json dump = nlohmann::json::parse(ReadFile(dir_ / "dump.json"));
  EXPECT_EQ(dump["scene"], "Game");
  EXPECT_TRUE(dump["main"]["isEnded"]) << "stopped at the score board";
  EXPECT_EQ(dump["store"]["Tutorial"], 1) << "it dismissed the tutorial of the first play";
  EXPECT_EQ(dump["store"]["LastScore"], each.back());
  EXPECT_EQ(dump["store"].value("HighScore", 0), *std::max_element(each.begin(), each.end()));
}

struct BadBotRun {
  const char* name;
  std::string args;
  std::string error;
};

void PrintTo(const BadBotRun& c, std::ostream* os) {
  *os << c.name;
}

class BotOptionErrorTest : public BotProgramTest,
                           public ::testing::WithParamInterface<BadBotRun> {};

TEST_P(BotOptionErrorTest, IsAUsageError) {
  std::ofstream(dir_ / "in.txt") << "0 tap 1 1\n";
  const testing::ProgramRun run = RunProgram(GetParam().args, dir_);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.rfind("gemtide: " + GetParam().error + "\n", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("usage: gemtide"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BotOptionErrorTest,
    ::testing::Values(
        BadBotRun{"BotAndInput", "--headless --bot --input in.txt",
                  "--bot and --input cannot go together: both would play"},
        BadBotRun{"RoundsWithoutBot", "--headless --rounds 3", "--rounds goes with --bot"},
        BadBotRun{"NoRounds", "--headless --bot --rounds 0", "--rounds: expected at least 1"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gemtide
