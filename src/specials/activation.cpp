// Special gems fire the moment they are tapped: each kind takes its gem off the board in its
// own order of steps and hands over to its effect.
#include <algorithm>

#include "board/Main.h"
#include "specials/gem_kinds.h"

namespace gemtide {

bool Main::ActivateSpecialGem(ObjectRef tapped, std::pair<int, int> cell, FrameStep& step) {
  // A special gem still held as the second selection makes the tapped gem fire as its kind.
  const auto found = std::ranges::find_if(kActivationOrder, [&](const GemKind* kind) {
    const TemplateRef& t = this->*kind->gem;
    return IsInstanceOf(tapped, t) || (_SecondObject && IsInstanceOf(_SecondObject, t));
  });
  if (found == kActivationOrder.end()) return false;
  const GemKind& kind = **found;

  const auto [i, j] = cell;
  const ObjectRef gem = _arrayOfShapes[i][j];
  const Vec3 position = gem->Position();  // read before any step below can move it
  auto clearGemCell = [&] { ClearCell(position); };
  auto show = [&](const TemplateRef& t, float seconds) {
    engine->Destroy(engine->Instantiate(t, {position.x, position.y, -2}, Rotation()), seconds);
  };
  auto putOnClearList = [&] {
    std::vector<ObjectRef>& clearList = step.clearList;
    if (std::ranges::find(clearList, gem) == clearList.end()) clearList.push_back(gem);
  };
  auto removeIndicator = [&] { engine->Destroy(_currentIndicator); };

  // Set first: the kind's effect starts with it in place, and it lasts to the end of this
  // frame step.
  _thePlayingEffect = kind.effect;
  using E = thePlayingEffect;
  switch (kind.effect) {
    case E::Randomize:
      clearGemCell();
      engine->Destroy(gem);
      show(_randomizeGemEffectWhenMatch, 3);
      engine->StartRoutine(*this, Randomize());
      removeIndicator();
      break;
    case E::ChangeFate:
      clearGemCell();
      engine->Destroy(gem);
      show(_changeFateGemEffectWhenMatch, 10);
      putOnClearList();
      removeIndicator();
      break;
    case E::FlappyBird:
      clearGemCell();
      putOnClearList();
      CreateAFlappyBird(_theFlappyBirdStartingPosition);
      engine->StartRoutine(*this, ShowMessage(_Message, "Tap Tap Tap..."));
      removeIndicator();
      break;
    case E::TimeReset:
      // This kind clears the cell by the tapped cell's indices, not by the gem's position.
      ClearCell({float(i), float(j), 0});
      FreezeTime(gem);
      engine->Destroy(gem);
      putOnClearList();
      removeIndicator();
      break;
    case E::BLackHole:
      show(_theBlackHoleGemEffectWhenMatch, 1);
      clearGemCell();
      engine->Destroy(gem);
      removeIndicator();
      engine->StartRoutine(*this, ShowBlackHole(position));
      break;
    case E::BombermanBomb:
      show(_theBombGemEffectWhenMatch, 3);
      clearGemCell();
      engine->Destroy(gem);
      removeIndicator();
      engine->StartRoutine(*this, ShowBombermanBomb(position));
      break;
    case E::Freeze:
      clearGemCell();
      engine->Destroy(gem);
      putOnClearList();
      show(_theFreezeGemEffectWhenMatch, 1);
      removeIndicator();
      engine->StartRoutine(*this, FreezeGems(position));
      break;
    case E::TimeIncrease:
      clearGemCell();
      putOnClearList();
      IncreaseTime(gem);
      engine->Destroy(gem);
      removeIndicator();
      break;
    case E::Blindness:
      clearGemCell();
      engine->Destroy(gem);
      putOnClearList();
      removeIndicator();
      engine->StartRoutine(*this, ShowBlindness(position));
      break;
    case E::None:
    case E::GemKiller:
      break;  // no kind that fires has these
  }
  PlaySound(this->*kind.sound);
  return true;
}

}  // namespace gemtide
