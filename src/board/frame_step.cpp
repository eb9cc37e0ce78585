// The press handling of the frame step: buttons, refill taps, selection, special gems and
// the swap.
#include <cmath>

#include "board/Main.h"

namespace gemtide {

bool Main::HandlePress(std::vector<ObjectRef>& clearList) {
  engine->Destroy(_currentIndicator);
  const Vec3 world = engine->camera.ScreenToWorld(engine->input.pointer);
  const ObjectRef tapped = engine->physics.PointQuery({world.x, world.y});
  if (!tapped) return true;

  const std::string& name = tapped->name;
  // Before every gate: a tap on an empty cell refills, even while paused or after the end.
  if (name == emptyName_) {
    DoEmptyDown(_arrayOfShapes);
    return false;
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
  // Neither opens nor closes while the other's slides still move these two buttons.
  const bool menuMoving =
      engine->tweens.IsTweening(_PlayButton) || engine->tweens.IsTweening(_MenuButton);
  const bool inPlay = !isCountingDown && !isEnded && !menuMoving;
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

  // Grid lookup: the scan always visits every cell.
  Vec2 tappedCell{-1, -1};
  bool found = false;
  bool busy = false;
  for (int x = 0; x < static_cast<int>(_arrayOfShapes.size()); ++x) {
    for (int y = 0; y < static_cast<int>(_arrayOfShapes[x].size()); ++y) {
      const ObjectRef& cell = _arrayOfShapes[x][y];
      if (cell == tapped) {
        tappedCell = {float(x), float(y)};
        found = true;
      }
      if (engine->tweens.IsTweening(cell)) busy = true;
    }
  }
  if (!found || isPaused || busy) return false;

  const bool firstTap = !_FirstObject;
  (firstTap ? _FirstObject : _SecondObject) = tapped;
  const Vec3 at = tapped->Position();
  _currentIndicator = engine->Instantiate(_indicator, {at.x, at.y, -1}, Rotation());
  if (ActivateSpecialGem(tapped, tappedCell, clearList)) return true;
  if (firstTap) return true;

  // The neighbour rule. A first gem that an effect took off the board since it was selected
  // (its removal still to come) has no cell left to swap: that cancels the pair too.
  const Vec3 d = _FirstObject->Position() - _SecondObject->Position();
  if (std::abs(d.x) > 1 || std::abs(d.y) > 1 || !CellOf(_FirstObject)) {
    _FirstObject = _SecondObject = {};
    engine->Destroy(_currentIndicator);
    return true;
  }
  if (d.y == 0 || d.x == 0 || _canTransitDiagonally) {
    DoSwapMotion(_FirstObject, _SecondObject);
    DoSwapTile(_FirstObject, _SecondObject, _arrayOfShapes);
    engine->Destroy(_currentIndicator);
    return true;
  }
  engine->Destroy(_currentIndicator);
  _FirstObject = _SecondObject = {};
  return false;
}

}  // namespace gemtide
