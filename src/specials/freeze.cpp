// The freeze gem: rings of four cells around it freeze one after another, each for a while,
// so that matches cannot clear them; then the board refills.
#include <cmath>

#include "board/Main.h"

namespace gemtide {

Routine Main::FreezeGems(Vec3 position) {
  const int px = static_cast<int>(std::trunc(position.x));
  const int py = static_cast<int>(std::trunc(position.y));

  for (int r = 1; r <= _theFreezeNumberOfGems; ++r) {
    ObjectRef firstTile = CellAt(px - r, py);
    ObjectRef secondTile = CellAt(px, py + r);
    ObjectRef thirdTile = CellAt(px, py - r);
    ObjectRef fourthTile = CellAt(px + r, py);
    ObjectRef* const ring[] = {&firstTile, &secondTile, &thirdTile, &fourthTile};

    for (ObjectRef* tile : ring) {
      if (!*tile) continue;
      GameObject& t = **tile;
      t.tag = "Freeze";
      // The ice stays where it was put, even if the gem moves while frozen.
      const Vec3 at = t.Position();
      const ObjectRef ice =
          engine->Instantiate(_theFreezeEffect, {at.x, at.y, at.z - 1}, Rotation());
      FadeOut(ice, _theFreezeTimeToStay, Ease::InQuart);
      engine->Destroy(ice, _theFreezeTimeToStay);
    }
    co_await WaitSeconds{_theFreezeTimeToStay};
    for (ObjectRef* tile : ring) {
      if (*tile) (*tile)->tag = "Untagged";
      *tile = {};
    }
  }
  DoEmptyDown(_arrayOfShapes);
}

}  // namespace gemtide
