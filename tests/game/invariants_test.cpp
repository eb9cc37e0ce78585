/*
 * Breaks a running game on purpose and checks that InvariantChecker reports the right rule, place
 * and frame, or stays silent where the state is allowed. The first group lays out a known board,
 * confirms that it passes, applies one break and checks again. The second starts two rounds and
 * compares their object counts, and the last test runs the whole program. Each test has one
 * checker that remembers what it saw, such as the last score and the first round's count, so the
 * order of the checks matters.
 */
#include "game/invariants.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

#include "support/board_fixture.h"
#include "support/program.h"

namespace gemtide {
namespace {

// Five by five, no runs anywhere.
const std::vector<std::string> kBoard = {"RBGYP", "BGYPR", "GYPRB", "YPRBG", "PRBGY"};

class InvariantsTest : public testing::BoardFixture {
 public:
  // What a case may reach to break the game.
  Main& Board() { return *main; }
  Engine& Game() { return *engine_; }
  ObjectRef At(int x, int y) const { return Cell(x, y); }
  // Places a copy of a template in the world only; the grid does not know it unless the case also
  // puts it into a cell.
  ObjectRef Make(const std::string& name, Vec3 at) {
    return engine_->Instantiate(*engine_->FindTemplate(name), at, Quat::Identity());
  }
  // Checks now, then after each of up to `frames` more frames, up to the first breach.
  std::optional<Breach> CheckFor(int frames) {
    // The first check comes before any step, so CheckFor(0) judges the game exactly as the case
    // left it.
    std::optional<Breach> breach = checker_.AfterFrame(*engine_);
    for (int i = 0; i < frames && !breach; ++i) {
      Step();
      breach = checker_.AfterFrame(*engine_);
    }
    // Stepping ends with the breach, so the engine's frame is still the one the breach happened
    // in.
    return breach;
  }

 protected:
  void SetUp() override {
    // These bests lie far above the scores the cases set, which reach 50.
    ASSERT_TRUE(store_->Set("HighScore", 1000000));
    ASSERT_TRUE(store_->Set("HighLevel", 1000));
  }

  InvariantChecker checker_;
};

// One way to break the game and the breach it must cause. With no value in broken, the case
// expects silence through all its frames, and where is not looked at.
struct BreakCase {
  const char* name;
  std::function<void(InvariantsTest&)> breakIt;
  int frames;  // played on after the break, checking each
  std::optional<Invariant> broken;
  std::string where;
};

// GoogleTest finds this by its name and prints the case's name for the parameter.
void PrintTo(const BreakCase& c, std::ostream* os) {
  *os << c.name;
}

class InvariantBreakTest : public InvariantsTest,
                           public ::testing::WithParamInterface<BreakCase> {};

TEST_P(InvariantBreakTest, IsCaughtInTheFrameItBreaks) {
  const BreakCase& c = GetParam();
  StartGame();
  // The strings are rows from the top down, so the last one is y = 0. Cell [0, 0] is the P of
  // "PRBGY", the Purple(Clone) expected below, and cell [1, 2] is the Y of "GYPRB", the
  // Yellow(Clone).
  Layout(kBoard);
  Step();
  // The board must pass before the break; otherwise a breach found later could not be put down to
  // the case.
  const std::optional<Breach> before = CheckFor(0);
  ASSERT_FALSE(before) << before->Message();

  c.breakIt(*this);
  const std::optional<Breach> breach = CheckFor(c.frames);
  if (!c.broken) {
    EXPECT_FALSE(breach) << breach->Message();
    return;
  }
  ASSERT_TRUE(breach);
  EXPECT_EQ(breach->invariant, *c.broken) << breach->Message();
  EXPECT_EQ(breach->where, c.where);
  EXPECT_EQ(breach->frame, engine_->frame());
  EXPECT_EQ(breach->Message(), "frame " + std::to_string(engine_->frame()) + ": " +
                                   NameOf(*c.broken) + ": " + c.where);
}

using T = InvariantsTest;
// The function at the end makes each case's name part of its test's name, so names must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Breaks, InvariantBreakTest,
    ::testing::Values(
        BreakCase{"ACellHoldingNothing", [](T& t) { t.Board()._arrayOfShapes[2][3] = {}; }, 0,
                  Invariant::OneLiveObjectPerCell, "cell [2, 3] holds no live object"},
        BreakCase{"ACellHoldingARemovedGem", [](T& t) { t.Game().Destroy(t.At(2, 3)); }, 0,
                  Invariant::OneLiveObjectPerCell, "cell [2, 3] holds no live object"},
        BreakCase{"OneGemInTwoCells", [](T& t) { t.Board()._arrayOfShapes[1][0] = t.At(0, 0); }, 0,
                  Invariant::OneLiveObjectPerCell,
                  "cell [1, 0] holds Purple(Clone), as another cell does"},
        BreakCase{"AColumnMissing", [](T& t) { t.Board()._arrayOfShapes.pop_back(); }, 0,
                  Invariant::OneLiveObjectPerCell, "the grid is not 5 columns of 5 cells"},
        BreakCase{"AGemOffItsCellAtRest",
                  [](T& t) {
                    // The gem of cell [1, 2] belongs at (1, 2), so this lifts it half a cell.
                    t.At(1, 2)->SetPosition({1, 2.5f, -1});
                  },
                  0, Invariant::BoardAtRestInPlace,
                  "cell [1, 2] holds Yellow(Clone) standing at (1.00, 2.50)"},
        // Judged once the board has come to rest, not while it moves.
        BreakCase{
            "AGemOffItsCellWhileTheBoardMoves",
            [](T& t) {
              t.At(1, 2)->SetPosition({1, 2.5f, -1});
              // The tween takes gem [3, 3] to the place where it already stands: nothing shifts,
              // yet the board counts as moving while it plays.
              t.Game().tweens.Play(TweenSpec::Position(t.At(3, 3), {3, 3, -1}, 1, Ease::OutQuart));
            },
            0, std::nullopt, ""},
        // Only the board's own objects moving make it busy.
        BreakCase{"AGemOffItsCellWhileAButtonMoves",
                  [](T& t) {
                    t.At(1, 2)->SetPosition({1, 2.5f, -1});
                    const ObjectRef button = t.Board()._PauseButton;
                    // The button also moves to its own position, so the two cases differ in whose
                    // object is tweened, not in where things stand.
                    t.Game().tweens.Play(
                        TweenSpec::Position(button, button->Position(), 1, Ease::OutQuart));
                  },
                  0, Invariant::BoardAtRestInPlace,
                  "cell [1, 2] holds Yellow(Clone) standing at (1.00, 2.50)"},
        BreakCase{"SomethingElseInACell",
                  [](T& t) {
                    // The newcomer is live and stands exactly in its cell, so only its kind can be
                    // at fault.
                    t.Game().Destroy(t.At(1, 2));
                    t.Board()._arrayOfShapes[1][2] = t.Make("Indicator", {1, 2, -1});
                  },
                  0, Invariant::BoardAtRestInPlace,
                  "cell [1, 2] holds Indicator(Clone), neither a gem nor an empty cell marker"},
        BreakCase{"AMarkerOutOfTheGrid",
                  [](T& t) {
                    // Cell [3, 3] goes on holding its gem; the marker stands at the same place
                    // without being in the grid.
                    t.Make("Empty", {3, 3, -1});
                  },
                  0, Invariant::NoStrayMarker,
                  "an empty cell marker at (3.00, 3.00) is not in the grid"},
        // Switched off, it takes no press, and goes when its effect says.
        BreakCase{"AMarkerOutOfTheGridSwitchedOff",
                  [](T& t) {
                    const ObjectRef marker = t.Make("Empty", {3, 3, -1});
                    marker->SetActive(false);
                    // The frames played on run past this half second: 700 frames reach 11 s in the
                    // case below, so 60 take more than 0.9 s. The marker is thus checked both
                    // while switched off and after it has gone.
                    t.Game().Destroy(marker, 0.5);
                  },
                  60, std::nullopt, ""},
        BreakCase{"AnEffectLeftBehind",
                  [](T& t) {
                    // Nothing removes this effect, so the 700 frames must be enough to reach the
                    // 11.0 s named in the message.
                    t.Make("MatchEffect", {2, 2, -2});
                  },
                  700, Invariant::ObjectsReturnToLevel,
                  "MatchEffect(Clone) at (2.00, 2.00) has stood 11.0 s outside the board, longer "
                  "than any effect lasts"},
        BreakCase{"AnEffectThatGoesInTime",
                  [](T& t) {
                    // Removal after 10.5 s comes before the 11.0 s at which the case above is
                    // reported.
                    t.Game().Destroy(t.Make("MatchEffect", {2, 2, -2}), 10.5);
                  },
                  700, std::nullopt, ""},
        BreakCase{"TheScoreFalling",
                  [](T& t) {
                    t.Board()._scoreTotal = 50;
                    // The checker has to see 50 first. Without this check it would have no higher
                    // score to compare the 40 with. It also shows that a rising score is no
                    // breach.
                    const std::optional<Breach> rising = t.CheckFor(0);
                    EXPECT_FALSE(rising) << rising->Message();
                    t.Board()._scoreTotal = 40;
                  },
                  0, Invariant::ScoreNeverFalls, "the score went from 50 to 40"},
        BreakCase{"TwoAnnouncements",
                  [](T& t) {
                    t.Board().ListOfMessages = {"Superb", "Best score"};
                  },
                  0, Invariant::OneMessageAtATime,
                  "ListOfMessages holds \"Superb\", \"Best score\""}),
    [](const auto& info) { return std::string(info.param.name); });

struct RoundStartCase {
  const char* name;
  int extraObjects;  // placed in the second round's scene only
  bool broken;
};

void PrintTo(const RoundStartCase& c, std::ostream* os) {
  *os << c.name;
}

class RoundStartTest : public InvariantsTest,
                       public ::testing::WithParamInterface<RoundStartCase> {};

// The game scene with `extra` more placed objects.
SceneData GameSceneWith(const BehaviourRegistry& registry, int extra) {
  // The real scene is read and changed in memory, so the file stays as it is.
  nlohmann::json scene = nlohmann::json::parse(
      testing::ReadFile(std::filesystem::path(GEMTIDE_SOURCE_DIR) / "scenes" / "Game.json"));
  // An extra has no behaviours, so it adds one object to the count and does nothing in play.
  for (int i = 0; i < extra; ++i)
    scene["objects"].push_back({{"name", "Extra" + std::to_string(i)}, {"position", {0, 0, 0}}});
  Result<SceneData> data = ParseScene(scene.dump(), "Game.json", registry, {});
  EXPECT_TRUE(data) << data.error().message;
  return std::move(*data);
}

TEST_P(RoundStartTest, EveryRoundStartsWithAsManyObjectsAsTheFirst) {
  roundStarted_ = false;
  StartGame();
  // The countdown's "3" is up in the scene's first frame: the first round starts here.
  const size_t first = engine_->world.Count();
  // This first check makes the checker note the first round's count, so it must come before any
  // further step, while the world still holds the objects counted above.
  ASSERT_FALSE(CheckFor(0));
  Step(200);  // into the round

  // Loading the scene again starts the second round; the same checker goes on, so it can compare
  // the two counts.
  engine_->LoadSceneData(GameSceneWith(engine_->registry, GetParam().extraObjects));
  Step();
  const std::optional<Breach> breach = CheckFor(0);
  EXPECT_EQ(checker_.roundsStarted(), 2);
  if (!GetParam().broken) {
    EXPECT_FALSE(breach) << breach->Message();
    return;
  }
  ASSERT_TRUE(breach);
  EXPECT_EQ(breach->invariant, Invariant::ObjectsReturnToLevel);
  // The message gives the real counts: with three extras, a first round of n objects is set
  // against n + 3.
  EXPECT_EQ(breach->where, "round 2 started with " +
                               std::to_string(first + GetParam().extraObjects) +
                               " objects, the first round with " + std::to_string(first));
}

// Two more objects than in the first round still pass and three do not, which pins the tolerance
// at 2.
INSTANTIATE_TEST_SUITE_P(Rounds, RoundStartTest,
                         ::testing::Values(RoundStartCase{"TheSameScene", 0, false},
                                           RoundStartCase{"WithinTheTolerance", 2, false},
                                           RoundStartCase{"BeyondIt", 3, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The program stops at the first broken invariant and says where: points that count down
// make the score fall at the bot's first cleared run.
TEST(InvariantProgramTest, ABrokenInvariantStopsTheRunWithStatusThree) {
  // The fresh folder keeps a store.sqlite3 of an earlier run from having a say in this one.
  const auto dir = testing::FreshFolder("invariant-program");
  const testing::ProgramRun run = testing::RunProgram(
      "--headless --bot --check --frames 3000 --seed 2 --scene Game --store store.sqlite3 "
      "--set Main._scoreIncrement=-10",
      dir);
  EXPECT_EQ(run.status, 3) << run.err;
  // Searching backwards from position 0 can only match at the very start, so nothing may be
  // printed to the error stream before this message.
  EXPECT_EQ(run.err.rfind("gemtide: invariant broken: frame ", 0), 0u) << run.err;
  // The match ends at the minus sign because the size of the drop depends on the run the bot
  // clears first.
  EXPECT_NE(run.err.find(": the score never falls: the score went from 0 to -"), std::string::npos)
      << run.err;
  // Zero rounds shows that the program stopped within the first round instead of playing out its
  // 3000 frames.
  EXPECT_NE(run.out.find("bot: rounds 0,"), std::string::npos) << "the summary still comes";
}

}  // namespace
}  // namespace gemtide
