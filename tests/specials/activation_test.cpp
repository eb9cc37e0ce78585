#include <gtest/gtest.h>

#include <algorithm>

#include "support/board_fixture.h"

namespace gemtide {
namespace {

// No runs anywhere, and no swap of two neighbours makes one.
const std::vector<std::string> kQuiet = {"RBG", "GRB", "BGR"};

class ActivationTest : public testing::BoardFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(store_->Set("HighScore", 1000000));
    ASSERT_TRUE(store_->Set("HighLevel", 1000));
  }
  // The quiet board with `letter` at the centre.
  void LayoutWithCentre(char letter) {
    std::vector<std::string> rows = kQuiet;
    rows[1][1] = letter;
    Layout(rows);
    TakeSounds();
  }
  int Count(const std::vector<std::string>& list, const std::string& item) {
    return static_cast<int>(std::count(list.begin(), list.end(), item));
  }
  int CountAt(const std::string& name, float z) const {
    int n = 0;
    for (const ObjectRef& r : engine_->world.Objects())
      if (r && !r->removed() && r->name == name && r->Position().z == z) ++n;
    return n;
  }
};

struct KindCase {
  const char* name;
  char letter;
  thePlayingEffect effect;
  const char* sound;
  int scoreInItsFrame;  // the gem itself, when it goes on the clear list
  const char* shown;    // the effect shown where the gem stood, or null
  int shownSeconds;
  int shownByTheMatchStep;  // the same effect, shown again by the clearing of the gem
};

class KindTest : public ActivationTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(KindTest, FiresOnTheTapWithItsEffectSoundAndScore) {
  const KindCase& c = GetParam();
  // Effects held small so that they leave the rest of the board alone.
  // (A freeze of no ring would refill at once, and a busy board scores nothing.)
  StartGame({"Main._theBombNumberOfGemsToExplode=-1", "Main._theBlackNumberOfGemsToAspire=-1",
             "Main._theRandomizeNumberOfGems=-1"});
  LayoutWithCentre(c.letter);
  const ObjectRef gem = Cell(1, 1);

  Tap(1, 1);
  EXPECT_EQ(main->EffectOfLastFrame(), c.effect);
  EXPECT_EQ(main->_thePlayingEffect, thePlayingEffect::None) << "for one frame only";
  EXPECT_EQ(main->_scoreTotal, c.scoreInItsFrame);
  const std::vector<std::string> sounds = TakeSounds();
  EXPECT_EQ(Count(sounds, c.sound), 1);
  EXPECT_EQ(CountNamed("Indicator(Clone)"), 0);
  EXPECT_FALSE(gem) << "off the board by the end of the frame";
  EXPECT_FALSE(main->_FirstObject);
  if (c.shown) {
    const std::string shown = std::string(c.shown) + "(Clone)";
    EXPECT_EQ(CountAt(shown, -2), 1 + c.shownByTheMatchStep);
    Step(c.shownSeconds * 60 - 1);
    EXPECT_EQ(CountAt(shown, -2), 1 + c.shownByTheMatchStep);
    Step();
    EXPECT_EQ(CountAt(shown, -2), c.shownSeconds < 3 ? c.shownByTheMatchStep : 0);
  }
}

using E = thePlayingEffect;
INSTANTIATE_TEST_SUITE_P(
    Kinds, KindTest,
    ::testing::Values(
        KindCase{"Randomize", 'r', E::Randomize, "RandomizeSound", 0, "RandomizeEffect", 3, 0},
        // Change fate clears the whole board: the gem and the eight others.
        KindCase{"ChangeFate", 'c', E::ChangeFate, "ChangeFateSound", 90, "ChangeFateEffect", 10,
                 0},
        KindCase{"FlappyBird", 'f', E::FlappyBird, "FlappySound", 10, nullptr, 0, 0},
        KindCase{"ResetTime", 't', E::TimeReset, "ResetTimeSound", 10, nullptr, 0, 0},
        KindCase{"BlackHole", 'h', E::BLackHole, "BlackHoleSound", 0, "BlackHoleEffect", 1, 0},
        KindCase{"Bomb", 'b', E::BombermanBomb, "BombermanSound", 0, "BombEffect", 3, 0},
        KindCase{"Freeze", 'z', E::Freeze, "FreezeSound", 10, "FreezeEffect", 1, 1},
        KindCase{"IncreaseTime", 'i', E::TimeIncrease, "IncreaseTimeSound", 10, nullptr, 0, 0},
        KindCase{"Blindness", 'l', E::Blindness, "BlindnessSound", 10, nullptr, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActivationTest, AJokerIsSelectedLikeAPlainGem) {
  StartGame();
  LayoutWithCentre('J');
  Tap(1, 1);
  EXPECT_TRUE(main->_FirstObject == Cell(1, 1));
  EXPECT_EQ(CountNamed("Indicator(Clone)"), 1);
  EXPECT_EQ(main->EffectOfLastFrame(), thePlayingEffect::None);
}

TEST_F(ActivationTest, AFiredFirstSelectionLeavesTheSlotFreeForTheNextTap) {
  StartGame({"Main._theBombNumberOfGemsToExplode=-1"});
  LayoutWithCentre('b');
  Tap(1, 1);
  Settle();
  const ObjectRef next = Cell(0, 0);
  Tap(0, 0);
  EXPECT_TRUE(main->_FirstObject == next) << "a new first selection";
  EXPECT_FALSE(main->_SecondObject);
}

TEST_F(ActivationTest, ASecondSelectionFiresWithoutASwapAndTheFirstWaitsForAPartner) {
  StartGame({"Main._theBombNumberOfGemsToExplode=-1"});
  LayoutWithCentre('b');
  const ObjectRef first = Cell(0, 1);
  Tap(0, 1);
  Tap(1, 1);  // the bomb, a neighbour: it fires instead of swapping
  EXPECT_EQ(main->EffectOfLastFrame(), thePlayingEffect::BombermanBomb);
  EXPECT_EQ(first->Position(), (Vec3{0, 1, -1})) << "not swapped";
  EXPECT_TRUE(main->_FirstObject == first);
  EXPECT_EQ(CountNamed("Indicator(Clone)"), 0);
  Settle();
  EXPECT_FALSE(main->_SecondObject) << "the fired gem is gone";
  // The next tap pairs with the waiting first gem.
  const ObjectRef partner = Cell(0, 0);
  Tap(0, 0);
  EXPECT_TRUE(main->_SecondObject == partner);
  EXPECT_TRUE(engine_->tweens.IsTweening(first)) << "the pair swaps";
}

TEST_F(ActivationTest, ASecondSelectionOnTheClearListEmptiesBothSlots) {
  StartGame();
  LayoutWithCentre('z');
  Tap(0, 1);
  Tap(1, 1);
  EXPECT_EQ(main->EffectOfLastFrame(), thePlayingEffect::Freeze);
  EXPECT_FALSE(main->_FirstObject || main->_SecondObject);
}

TEST_F(ActivationTest, ASpecialGemStillHeldAsSecondSelectionMakesTheTappedGemFireAsItsKind) {
  StartGame({"Main._theBombNumberOfGemsToExplode=-1"});
  Layout({"RBG", "GRB", "BbR"});
  main->_SecondObject = Cell(1, 0);  // the bomb
  const ObjectRef tapped = Cell(2, 2);
  Tap(2, 2);
  EXPECT_EQ(main->EffectOfLastFrame(), thePlayingEffect::BombermanBomb);
  EXPECT_FALSE(tapped) << "the tapped gem went as the bomb would";
  EXPECT_EQ(LetterOf(Cell(1, 0)->name), 'b') << "the held bomb stays";
}

TEST_F(ActivationTest, ChangeFateClearsAndScoresTheWholeBoardInOneFrame) {
  StartGame();
  Layout({"RBGY", "GcBR", "BGRB", "YRGY"});
  Tap(1, 2);
  EXPECT_EQ(main->_scoreTotal, 160);
  const std::vector<std::string> sounds = TakeSounds();
  EXPECT_EQ(Count(sounds, "JokerMatchSound"), 16);
  EXPECT_EQ(Count(sounds, "MatchSound"), 0);
  EXPECT_EQ(notes_, std::vector<std::string>{"Marvelous!!"});
}

TEST_F(ActivationTest, UnderChangeFateAFrozenGemInARunFoundFirstKeepsItsTag) {
  StartGame();
  // Column 0 from the bottom: R R R. The run from (0,0) takes (0,1) before change fate
  // reaches it, so its "Freeze" tag stays and the match step leaves it.
  Layout({"RcB", "RGB", "RBG"});
  const ObjectRef frozen = Cell(0, 1);
  frozen->tag = "Freeze";
  const ObjectRef other = Cell(2, 1);
  other->tag = "Freeze";
  Tap(1, 2);
  EXPECT_EQ(main->_scoreTotal, 90) << "every gem scores, the frozen one too";
  EXPECT_TRUE(frozen);
  EXPECT_EQ(frozen->tag, "Freeze");
  EXPECT_FALSE(other) << "retagged by change fate, so no longer frozen";
}

}  // namespace
}  // namespace gemtide
