// The match step: once the board is at rest, clear and score every run, refill, or swap an
// unmatched pair back.
#include <cmath>

#include "board/Main.h"

namespace gemtide {

namespace {
// "Name of X" in the effect table: the entry is an instance of template X.
struct EffectRow {
  const TemplateRef* gem;
  const char* tag;  // or null
  thePlayingEffect effect;
  const Sound* sound;
  const TemplateRef* shown;  // or null
  float removedAfter;
};
}  // namespace

void Main::MatchStep(std::vector<ObjectRef>& clearList) {
  if (engine->tweens.Any() && IsBoardBusy()) return;

  const std::vector<ObjectRef> found = FindMatch(_arrayOfShapes);
  clearList.insert(clearList.end(), found.begin(), found.end());
  const int n = static_cast<int>(clearList.size());

  if (n == 0) {
    if (_FirstObject && _SecondObject) {
      // A gem that an effect took off the board since the swap (its removal still to come)
      // has no cell to go back to: the other one stays where the swap put it.
      if (CellOf(_FirstObject) && CellOf(_SecondObject)) {
        DoSwapMotion(_FirstObject, _SecondObject);
        DoSwapTile(_FirstObject, _SecondObject, _arrayOfShapes);
      }
      _FirstObject = _SecondObject = {};
    }
    return;
  }

  if (timing < 0) timing = 0;
  if (n == 4) engine->StartRoutine(*this, ShowMessage(_Message, "Superb"));
  if (n == 5) engine->StartRoutine(*this, ShowMessage(_Message, "Outstanding"));
  if (n >= 6) engine->StartRoutine(*this, ShowMessage(_Message, "Marvelous"));
  _scoreTotal += n * _scoreIncrement;
  engine->events.Post(PointsScored{n * _scoreIncrement, CentreOf(clearList)});

  using E = thePlayingEffect;
  const EffectRow rows[] = {
      {&_theJokerGem, nullptr, E::None, &JokerMatchSound, &_particleEffectWhenMatchTheJoker, 3},
      {&_theRandomizeGem, "RandomizeMatch", E::Randomize, &JokerMatchSound,
       &_randomizeGemEffectWhenMatch, 3},
      {&_theChangeFateGem, "ChangeFateMatch", E::ChangeFate, &JokerMatchSound, nullptr, 0},
      {&_theFlappyBirdGem, "FlappyBirdCollision", E::None, &JokerMatchSound,
       &_flappyBirdGemEffectWhenMatch, 3},
      {&_theResetimeGem, "ResetTime", E::TimeReset, &JokerMatchSound,
       &_theResetimeGemEffectWhenMatch, 3},
      {&_theBlackHoleGem, "BlackHole", E::BLackHole, &JokerMatchSound,
       &_theBlackHoleGemEffectWhenMatch, 3},
      {&_theBombGem, "Bomb", E::BombermanBomb, &JokerMatchSound, &_theBombGemEffectWhenMatch, 3},
      {&_theFreezeGem, nullptr, E::Freeze, &JokerMatchSound, &_theFreezeGemEffectWhenMatch, 3},
      {&_theIncreasetimeGem, "IncreaseTime", E::TimeIncrease, &JokerMatchSound,
       &_theIncreasetimeGemEffectWhenMatch, 3},
      {&_theBlindnessGem, "Blindness", E::Blindness, &JokerMatchSound,
       &_theBlindnessGemEffectWhenMatch, 3},
  };
  const EffectRow plain{nullptr, nullptr, E::None, &MatchSound, &_particleEffectWhenMatch, 1};

  for (const ObjectRef& entry : clearList) {
    engine->log.Line(entry->tag);
    // A frozen gem stays on its cell. One the activation already took off the board (a fired
    // flappy bird gem, which leaves only through this step) has no cell to stay on.
    if (entry->tag == "Freeze" && CellOf(entry)) continue;

    const EffectRow* row = &plain;
    for (const EffectRow& r : rows) {
      if (IsInstanceOf(entry, *r.gem) || (r.tag && entry->tag == r.tag) ||
          (r.effect != E::None && _thePlayingEffect == r.effect)) {
        row = &r;
        break;
      }
    }
    PlaySound(*row->sound);
    const Vec3 at = entry->Position();
    if (row->shown) {
      engine->Destroy(engine->Instantiate(*row->shown, {at.x, at.y, -2}, Rotation()),
                      row->removedAfter);
    }
    ClearCell(at, entry);
    for (const TweenHandle& t : engine->tweens.TweensOf(entry, true)) engine->tweens.Kill(t);
    engine->Destroy(entry);
  }
  _FirstObject = _SecondObject = {};
  DoEmptyDown(_arrayOfShapes);
}

}  // namespace gemtide
