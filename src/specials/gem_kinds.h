// The joker and the nine special gem kinds: one row each, naming the fields of `Main` that
// belong to the kind. Every loop over the kinds walks this table or the activation's list.
#pragma once

#include <array>

#include "board/Main.h"

namespace gemtide {

struct GemKind {
  TemplateRef Main::*gem;
  float Main::*chance;      // the refill's threshold, in per cent
  thePlayingEffect effect;  // what it sets when it fires; None for the joker, which never fires
  Sound Main::*sound;       // played when it fires; null for the joker
  // The match step's row: an entry is of this kind by its instance name, by `matchTag`, or,
  // where `matchesPlayingEffect`, while this kind's effect plays in the frame.
  const char* matchTag;  // null: no tag stands for it
  bool matchesPlayingEffect;
  TemplateRef Main::*matchShown;  // shown where the match step clears one; null: nothing
  float matchShownSeconds;
};

// In the refill's order, which the scene's thresholds rise in: the first kind whose threshold
// lies above the draw is drawn.
inline constexpr std::array<GemKind, 10> kGemKinds = {{
    {.gem = &Main::_theChangeFateGem,
     .chance = &Main::_theChangeFatePurcentToAppear,
     .effect = thePlayingEffect::ChangeFate,
     .sound = &Main::ChangeFateSound,
     .matchTag = "ChangeFateMatch",
     .matchesPlayingEffect = true,
     .matchShown = nullptr,
     .matchShownSeconds = 0},
    {.gem = &Main::_theBlindnessGem,
     .chance = &Main::_theBlindnessPurcentToAppear,
     .effect = thePlayingEffect::Blindness,
     .sound = &Main::BlindnessSound,
     .matchTag = "Blindness",
     .matchesPlayingEffect = true,
     .matchShown = &Main::_theBlindnessGemEffectWhenMatch,
     .matchShownSeconds = 3},
    {.gem = &Main::_theBlackHoleGem,
     .chance = &Main::_theBlackHolePurcentToAppear,
     .effect = thePlayingEffect::BLackHole,
     .sound = &Main::BlackHoleSound,
     .matchTag = "BlackHole",
     .matchesPlayingEffect = true,
     .matchShown = &Main::_theBlackHoleGemEffectWhenMatch,
     .matchShownSeconds = 3},
    {.gem = &Main::_theBombGem,
     .chance = &Main::_theBombPurcentToAppear,
     .effect = thePlayingEffect::BombermanBomb,
     .sound = &Main::BombermanSound,
     .matchTag = "Bomb",
     .matchesPlayingEffect = true,
     .matchShown = &Main::_theBombGemEffectWhenMatch,
     .matchShownSeconds = 3},
    // The character's own effect value does not claim entries: the gems it touches carry
    // their tag instead.
    {.gem = &Main::_theFlappyBirdGem,
     .chance = &Main::_theFlappyBirdPurcentToAppear,
     .effect = thePlayingEffect::FlappyBird,
     .sound = &Main::FlappySound,
     .matchTag = "FlappyBirdCollision",
     .matchesPlayingEffect = false,
     .matchShown = &Main::_flappyBirdGemEffectWhenMatch,
     .matchShownSeconds = 3},
    // Frozen gems carry "Freeze", which the match step skips before it looks for a row.
    {.gem = &Main::_theFreezeGem,
     .chance = &Main::_theFreezePurcentToAppear,
     .effect = thePlayingEffect::Freeze,
     .sound = &Main::FreezeSound,
     .matchTag = nullptr,
     .matchesPlayingEffect = true,
     .matchShown = &Main::_theFreezeGemEffectWhenMatch,
     .matchShownSeconds = 3},
    {.gem = &Main::_theRandomizeGem,
     .chance = &Main::_theRandomizePurcentToAppear,
     .effect = thePlayingEffect::Randomize,
     .sound = &Main::RandomizeSound,
     .matchTag = "RandomizeMatch",
     .matchesPlayingEffect = true,
     .matchShown = &Main::_randomizeGemEffectWhenMatch,
     .matchShownSeconds = 3},
    {.gem = &Main::_theIncreasetimeGem,
     .chance = &Main::_theIncreasetimePurcentToAppear,
     .effect = thePlayingEffect::TimeIncrease,
     .sound = &Main::IncreaseTimeSound,
     .matchTag = "IncreaseTime",
     .matchesPlayingEffect = true,
     .matchShown = &Main::_theIncreasetimeGemEffectWhenMatch,
     .matchShownSeconds = 3},
    {.gem = &Main::_theResetimeGem,
     .chance = &Main::_theResetimePurcentToAppear,
     .effect = thePlayingEffect::TimeReset,
     .sound = &Main::ResetTimeSound,
     .matchTag = "ResetTime",
     .matchesPlayingEffect = true,
     .matchShown = &Main::_theResetimeGemEffectWhenMatch,
     .matchShownSeconds = 3},
    {.gem = &Main::_theJokerGem,
     .chance = &Main::_theJokerGemPurcentToAppear,
     .effect = thePlayingEffect::None,
     .sound = nullptr,
     .matchTag = nullptr,
     .matchesPlayingEffect = false,
     .matchShown = &Main::_particleEffectWhenMatchTheJoker,
     .matchShownSeconds = 3},
}};

// The row whose gem template is `gem`; null when no row has it.
constexpr const GemKind* FindGemKind(TemplateRef Main::*gem) {
  for (const GemKind& kind : kGemKinds)
    if (kind.gem == gem) return &kind;
  return nullptr;
}

inline constexpr const GemKind& kJokerKind = *FindGemKind(&Main::_theJokerGem);

// The nine kinds that fire when tapped, in the order the activation tests them; the match
// step tries its rows in this order too, after the joker's.
inline constexpr std::array<const GemKind*, 9> kActivationOrder = {
    FindGemKind(&Main::_theRandomizeGem),  FindGemKind(&Main::_theChangeFateGem),
    FindGemKind(&Main::_theFlappyBirdGem), FindGemKind(&Main::_theResetimeGem),
    FindGemKind(&Main::_theBlackHoleGem),  FindGemKind(&Main::_theBombGem),
    FindGemKind(&Main::_theFreezeGem),     FindGemKind(&Main::_theIncreasetimeGem),
    FindGemKind(&Main::_theBlindnessGem),
};

}  // namespace gemtide
