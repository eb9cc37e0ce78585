// Special gems fire the moment they are tapped: each kind takes its gem off the board in its
// own order of steps and hands over to its effect.
#include <algorithm>
#include <cmath>

#include "board/Main.h"

namespace gemtide {

bool Main::ActivateSpecialGem(ObjectRef tapped, Vec2 cell, std::vector<ObjectRef>& clearList) {
  using E = thePlayingEffect;
  const std::pair<const TemplateRef*, E> kinds[] = {
      {&_theRandomizeGem, E::Randomize},   {&_theChangeFateGem, E::ChangeFate},
      {&_theFlappyBirdGem, E::FlappyBird}, {&_theResetimeGem, E::TimeReset},
      {&_theBlackHoleGem, E::BLackHole},   {&_theBombGem, E::BombermanBomb},
      {&_theFreezeGem, E::Freeze},         {&_theIncreasetimeGem, E::TimeIncrease},
      {&_theBlindnessGem, E::Blindness},
  };
  const auto kind = std::find_if(std::begin(kinds), std::end(kinds), [&](const auto& k) {
    return IsInstanceOf(tapped, *k.first) ||
           (_SecondObject && IsInstanceOf(_SecondObject, *k.first));
  });
  if (kind == std::end(kinds)) return false;

  const int i = static_cast<int>(std::trunc(cell.x));
  const int j = static_cast<int>(std::trunc(cell.y));
  const ObjectRef gem = _arrayOfShapes[i][j];
  const Vec3 position = gem->Position();  // read before any step below can move it
  auto clearGemCell = [&] { ClearCell(position); };
  auto show = [&](const TemplateRef& t, float seconds) {
    engine->Destroy(engine->Instantiate(t, {position.x, position.y, -2}, Rotation()), seconds);
  };
  auto putOnClearList = [&] {
    if (std::find(clearList.begin(), clearList.end(), gem) == clearList.end())
      clearList.push_back(gem);
  };
  auto removeIndicator = [&] { engine->Destroy(_currentIndicator); };

  _thePlayingEffect = kind->second;
  switch (kind->second) {
    case E::Randomize:
      clearGemCell();
      engine->Destroy(gem);
      show(_randomizeGemEffectWhenMatch, 3);
      engine->StartRoutine(*this, Randomize());
      removeIndicator();
      PlaySound(RandomizeSound);
      break;
    case E::ChangeFate:
      clearGemCell();
      engine->Destroy(gem);
      show(_changeFateGemEffectWhenMatch, 10);
      putOnClearList();
      removeIndicator();
      PlaySound(ChangeFateSound);
      break;
    case E::FlappyBird:
      clearGemCell();
      putOnClearList();
      CreateAFlappyBird(_theFlappyBirdStartingPosition);
      engine->StartRoutine(*this, ShowMessage(_Message, "Tap Tap Tap..."));
      removeIndicator();
      PlaySound(FlappySound);
      break;
    case E::TimeReset:
      // This kind clears the cell by the tapped cell's indices, not by the gem's position.
      ClearCell({float(i), float(j), 0});
      FreezeTime(gem);
      engine->Destroy(gem);
      putOnClearList();
      removeIndicator();
      PlaySound(ResetTimeSound);
      break;
    case E::BLackHole:
      show(_theBlackHoleGemEffectWhenMatch, 1);
      clearGemCell();
      engine->Destroy(gem);
      removeIndicator();
      engine->StartRoutine(*this, ShowBlackHole(position));
      PlaySound(BlackHoleSound);
      break;
    case E::BombermanBomb:
      show(_theBombGemEffectWhenMatch, 3);
      clearGemCell();
      engine->Destroy(gem);
      removeIndicator();
      engine->StartRoutine(*this, ShowBombermanBomb(position));
      PlaySound(BombermanSound);
      break;
    case E::Freeze:
      clearGemCell();
      engine->Destroy(gem);
      putOnClearList();
      show(_theFreezeGemEffectWhenMatch, 1);
      removeIndicator();
      engine->StartRoutine(*this, FreezeGems(position));
      PlaySound(FreezeSound);
      break;
    case E::TimeIncrease:
      clearGemCell();
      putOnClearList();
      IncreaseTime(gem);
      engine->Destroy(gem);
      removeIndicator();
      PlaySound(IncreaseTimeSound);
      break;
    case E::Blindness:
      clearGemCell();
      engine->Destroy(gem);
      putOnClearList();
      removeIndicator();
      engine->StartRoutine(*this, ShowBlindness(position));
      PlaySound(BlindnessSound);
      break;
    case E::None:
    case E::GemKiller:
      break;
  }
  return true;
}

}  // namespace gemtide
