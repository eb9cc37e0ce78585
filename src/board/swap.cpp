// Exchanging two gems: on screen (DoSwapMotion) and in the board grid (DoSwapTile).
#include <cmath>

#include "board/Main.h"

namespace gemtide {

void Main::DoSwapMotion(ObjectRef a, ObjectRef b) {
  const Vec3 pa = a->localPosition();
  const Vec3 pb = b->localPosition();
  engine->tweens.Play(TweenSpec::LocalPosition(a, pb, 0.2f, Ease::OutQuart));
  engine->tweens.Play(TweenSpec::LocalPosition(b, pa, 0.2f, Ease::OutQuart));
}

// Works on the cells where the two stand, which hold them while the board is consistent.
void Main::DoSwapTile(ObjectRef a, ObjectRef b, Grid& cells) {
  const Vec3 pa = a->Position();
  const Vec3 pb = b->Position();
  std::swap(cells[static_cast<int>(std::trunc(pa.x))][static_cast<int>(std::trunc(pa.y))],
            cells[static_cast<int>(std::trunc(pb.x))][static_cast<int>(std::trunc(pb.y))]);
}

}  // namespace gemtide
