/*
 * Holds the table of gem kinds, the activation order and the lookup by gem against a second,
 * hand-written list. The fields of Main are compared as member pointers, so no game is started and
 * no board is needed. Positions count as much as contents: a row moved within the table or the
 * activation order fails even if its fields are right. A new or changed kind therefore has to be
 * entered here as well.
 */
#include "specials/gem_kinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace gemtide {
namespace {

using E = thePlayingEffect;

// One expected row; name serves only the failure messages. Null stands for a kind without that
// sound, match tag or shown template: freeze has no matchTag, and change fate has no matchShown
// and 0 seconds.
struct ExpectedKind {
  const char* name;
  TemplateRef Main::*gem;
  float Main::*chance;
  E effect;
  Sound Main::*sound;
  const char* matchTag;
  bool matchesPlayingEffect;
  TemplateRef Main::*matchShown;
  float matchShownSeconds;
};

// The refill's order, each kind with its field group and its row of the match step.
const ExpectedKind kRefillOrder[] = {
    {"change fate", &Main::_theChangeFateGem, &Main::_theChangeFatePurcentToAppear, E::ChangeFate,
     &Main::ChangeFateSound, "ChangeFateMatch", true, nullptr, 0},
    {"blindness", &Main::_theBlindnessGem, &Main::_theBlindnessPurcentToAppear, E::Blindness,
     &Main::BlindnessSound, "Blindness", true, &Main::_theBlindnessGemEffectWhenMatch, 3},
    {"black hole", &Main::_theBlackHoleGem, &Main::_theBlackHolePurcentToAppear, E::BLackHole,
     &Main::BlackHoleSound, "BlackHole", true, &Main::_theBlackHoleGemEffectWhenMatch, 3},
    {"bomb", &Main::_theBombGem, &Main::_theBombPurcentToAppear, E::BombermanBomb,
     &Main::BombermanSound, "Bomb", true, &Main::_theBombGemEffectWhenMatch, 3},
    {"flappy bird", &Main::_theFlappyBirdGem, &Main::_theFlappyBirdPurcentToAppear, E::FlappyBird,
     &Main::FlappySound, "FlappyBirdCollision", false, &Main::_flappyBirdGemEffectWhenMatch, 3},
    {"freeze", &Main::_theFreezeGem, &Main::_theFreezePurcentToAppear, E::Freeze,
     &Main::FreezeSound, nullptr, true, &Main::_theFreezeGemEffectWhenMatch, 3},
    {"randomize", &Main::_theRandomizeGem, &Main::_theRandomizePurcentToAppear, E::Randomize,
     &Main::RandomizeSound, "RandomizeMatch", true, &Main::_randomizeGemEffectWhenMatch, 3},
    {"increase time", &Main::_theIncreasetimeGem, &Main::_theIncreasetimePurcentToAppear,
     E::TimeIncrease, &Main::IncreaseTimeSound, "IncreaseTime", true,
     &Main::_theIncreasetimeGemEffectWhenMatch, 3},
    {"reset time", &Main::_theResetimeGem, &Main::_theResetimePurcentToAppear, E::TimeReset,
     &Main::ResetTimeSound, "ResetTime", true, &Main::_theResetimeGemEffectWhenMatch, 3},
    {"joker", &Main::_theJokerGem, &Main::_theJokerGemPurcentToAppear, E::None, nullptr, nullptr,
     false, &Main::_particleEffectWhenMatchTheJoker, 3},
};

// Turns a tag into a std::string so that EXPECT_EQ compares the text and not two addresses; a null
// pointer must not reach the std::string constructor, so it becomes "(none)".
std::string TagOrNone(const char* tag) {
  return tag ? tag : "(none)";
}

TEST(GemKindsTest, TheTableHoldsEachKindsFieldsInTheRefillsOrder) {
  // Fatal on purpose of the loop below, which indexes both lists with the same k and would read
  // past the shorter one.
  ASSERT_EQ(kGemKinds.size(), std::size(kRefillOrder));
  for (size_t k = 0; k < kGemKinds.size(); ++k) {
    const GemKind& row = kGemKinds[k];
    const ExpectedKind& want = kRefillOrder[k];
    SCOPED_TRACE(std::string("row ") + std::to_string(k) + ", " + want.name);
    // Equal only if both name the same field of Main; two fields that merely hold equal values do
    // not match.
    EXPECT_TRUE(row.gem == want.gem);
    EXPECT_TRUE(row.chance == want.chance);
    EXPECT_EQ(row.effect, want.effect);
    EXPECT_TRUE(row.sound == want.sound);
    EXPECT_EQ(TagOrNone(row.matchTag), TagOrNone(want.matchTag));
    EXPECT_EQ(row.matchesPlayingEffect, want.matchesPlayingEffect);
    EXPECT_TRUE(row.matchShown == want.matchShown);
    EXPECT_EQ(row.matchShownSeconds, want.matchShownSeconds);
  }
}

// This order differs from the table's: randomize comes first here but is row 6 there, and the
// joker is absent.
TEST(GemKindsTest, TheActivationTestsTheNineKindsInItsOwnOrder) {
  TemplateRef Main::*const expected[] = {
      &Main::_theRandomizeGem, &Main::_theChangeFateGem,   &Main::_theFlappyBirdGem,
      &Main::_theResetimeGem,  &Main::_theBlackHoleGem,    &Main::_theBombGem,
      &Main::_theFreezeGem,    &Main::_theIncreasetimeGem, &Main::_theBlindnessGem};
  ASSERT_EQ(kActivationOrder.size(), std::size(expected));
  for (size_t k = 0; k < kActivationOrder.size(); ++k) {
    // Stops the test before the next line would dereference a null entry.
    ASSERT_NE(kActivationOrder[k], nullptr) << k;
    EXPECT_TRUE(kActivationOrder[k]->gem == expected[k]) << "place " << k;
  }
}

TEST(GemKindsTest, EveryKindHasOneRowAndTheActivationListsEachThatFiresOnce) {
  for (const GemKind& kind : kGemKinds) {
    const auto sameGem = [&](const GemKind& other) { return other.gem == kind.gem; };
    EXPECT_EQ(std::ranges::count_if(kGemKinds, sameGem), 1) << "a gem template in two rows";
    const bool fires = kind.effect != E::None;
    // Counts by address, so an entry must point into kGemKinds itself; a copy with the same fields
    // would count 0. Bomb has an effect and is expected once, the joker has E::None and is
    // expected 0 times.
    EXPECT_EQ(std::ranges::count(kActivationOrder, &kind), fires ? 1 : 0)
        << "the activation lists rows of the table, each kind that fires once";
    EXPECT_EQ(kind.sound != nullptr, fires) << "a kind that fires has its sound";
  }
  // The loop accepts a silent kind of whatever gem; these two lines tie kJokerKind to the joker's
  // template and to having no effect.
  EXPECT_EQ(kJokerKind.effect, E::None);
  EXPECT_TRUE(kJokerKind.gem == &Main::_theJokerGem);
}

TEST(GemKindsTest, FindGemKindFindsRowsByTheirGemAndNothingElse) {
  // The result is the address of the table's own row: change fate, blindness and black hole are
  // rows 0 to 2, so bomb is row 3. Reordering the table changes this index too.
  EXPECT_EQ(FindGemKind(&Main::_theBombGem), &kGemKinds[3]);
  // A template field of Main that belongs to no row gives null, so callers have to allow for it.
  EXPECT_EQ(FindGemKind(&Main::_indicator), nullptr);
}

}  // namespace
}  // namespace gemtide
