// The blindness gem: an overlay in front of the board at the gem's cell, fading away.
#include <cmath>

#include "board/Main.h"

namespace gemtide {

Routine Main::ShowBlindness(Vec3 position) {
  const ObjectRef cell =
      CellAt(static_cast<int>(std::trunc(position.x)), static_cast<int>(std::trunc(position.y)));
  if (cell) {
    const Vec3 at = cell->Position();
    const ObjectRef overlay =
        engine->Instantiate(_theBlindnessToAnimate, {at.x, at.y, at.z - 1}, Rotation());
    // Nearly opaque most of the time, clearing towards the end.
    FadeOut(overlay, _theBlindnessTimeToStay, Ease::InQuart);
    engine->Destroy(overlay, _theBlindnessTimeToStay);
  }
  co_await WaitSeconds{0};
}

}  // namespace gemtide
