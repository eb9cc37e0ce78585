// The frame step, and its press handling: buttons, refill taps, selection, special gems and
// the swap.
#include <cmath>
#include <utility>

#include "board/Main.h"

namespace gemtide {

// Escape, a fresh record, the press, the pause gate, the match step and the timer step.
// `_thePlayingEffect` lives within one frame step: a special gem fired by this frame's press
// sets it (ActivateSpecialGem, before the gem's effect starts), the match finder and the match
// step read it, and here, at the end, it goes back to None.
void Main::Update() {
  effectOfLastFrame_ = thePlayingEffect::None;
  if (engine->input.escapeDown) engine->Quit();
  FrameStep step;
  if (engine->input.fire1Down && HandlePress(step) == PressOutcome::EndFrameStep) return;
  if (isPaused) return;
  MatchStep(step);
  TimerStep(step);
  effectOfLastFrame_ = std::exchange(_thePlayingEffect, thePlayingEffect::None);
}

bool Main::InPlay() const {
  // Neither opens nor closes while the other's slides still move these two buttons.
  const bool menuMoving =
      engine->tweens.IsTweening(_PlayButton) || engine->tweens.IsTweening(_MenuButton);
  return !isCountingDown && !isEnded && !menuMoving;
}

Main::PressOutcome Main::HandlePress(FrameStep& step) {
  engine->Destroy(_currentIndicator);
  const Vec3 world = engine->camera.ScreenToWorld(engine->input.pointer);
  const ObjectRef tapped = engine->physics.PointQuery({world.x, world.y});
  if (!tapped) return PressOutcome::GoOn;

  const std::string& name = tapped->name;
  // Before every gate: a tap on an empty cell refills, even while paused or after the end.
  if (name == emptyName_) {
    DoEmptyDown(_arrayOfShapes);
    return PressOutcome::EndFrameStep;
  }
  if (_MenuButton && name == _MenuButton->name) {
    PlaySound(MenuSound);
    tapped->SetLocalScale({1.1f, 1.1f, 0});
    engine->LoadScene("MainMenu");
  }
  if (_ReloadButton && name == _ReloadButton->name) {
    PlaySound(MenuSound);
    engine->timeScale = 1;
    isPaused = false;
    engine->tweens.PlayAll();
    tapped->SetLocalScale({1.1f, 1.1f, 0});
    engine->LoadScene(engine->SceneName());
  }
  const bool inPlay = InPlay();
  if (_PauseButton && name == _PauseButton->name && !isPaused && inPlay) {
    PlaySound(MenuSound);
    engine->StartRoutine(*this, ShowMenu());
    tapped->SetLocalScale({1.1f, 1.1f, 0});
  } else if (((_PauseButton && name == _PauseButton->name) ||
              (_PlayButton && name == _PlayButton->name)) &&
             isPaused && inPlay) {
    PlaySound(MenuSound);
    engine->StartRoutine(*this, HideMenu());
    tapped->SetLocalScale({1, 1, 0});
  }

  // A button, anything else off the board, or a gem while the board moves or the pause holds.
  const std::optional<std::pair<int, int>> cell = CellOf(tapped);
  if (!cell || isPaused || IsBoardBusy()) return PressOutcome::EndFrameStep;

  const bool firstTap = !_FirstObject;
  (firstTap ? _FirstObject : _SecondObject) = tapped;
  const Vec3 at = tapped->Position();
  _currentIndicator = engine->Instantiate(_indicator, {at.x, at.y, -1}, Rotation());
  if (ActivateSpecialGem(tapped, *cell, step)) return PressOutcome::GoOn;
  if (firstTap) return PressOutcome::GoOn;

  // The neighbour rule. A first gem that an effect took off the board since it was selected
  // (its removal still to come) has no cell left to swap: that cancels the pair too.
  const Vec3 d = _FirstObject->Position() - _SecondObject->Position();
  if (std::abs(d.x) > 1 || std::abs(d.y) > 1 || !CellOf(_FirstObject)) {
    _FirstObject = _SecondObject = {};
    engine->Destroy(_currentIndicator);
    return PressOutcome::GoOn;
  }
  if (d.y == 0 || d.x == 0 || _canTransitDiagonally) {
    DoSwapMotion(_FirstObject, _SecondObject);
    DoSwapTile(_FirstObject, _SecondObject, _arrayOfShapes);
    engine->Destroy(_currentIndicator);
    return PressOutcome::GoOn;
  }
  // A diagonal neighbour while diagonal swaps are off.
  engine->Destroy(_currentIndicator);
  _FirstObject = _SecondObject = {};
  return PressOutcome::EndFrameStep;
}

}  // namespace gemtide
