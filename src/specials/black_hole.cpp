// The black hole: a spinning hole swallows the gems around its cell ring by ring, each one
// scoring, then the board refills.
#include <algorithm>
#include <cmath>

#include "board/Main.h"

namespace gemtide {

Routine Main::ShowBlackHole(Vec3 position) {
  const int px = static_cast<int>(std::trunc(position.x));
  const int py = static_cast<int>(std::trunc(position.y));

  const ObjectRef hole =
      engine->Instantiate(_theBlackHoleToAnimate, {position.x, position.y, -1}, Rotation());
  // Raw components, not an angle: the tween normalises them into a half turn about z.
  engine->tweens.Play(TweenSpec::LocalRotation(hole, {0, 0, 80, 0}, 4, Ease::OutQuart));
  FadeOut(hole, 8, Ease::OutQuart);
  engine->tweens.Play(TweenSpec::LocalScale(hole, {0, 0, 0}, 14, Ease::OutQuart));
  engine->Destroy(hole, 2);

  // Each swallowed object flies into the hole and shrinks; its cell gets a fresh marker.
  auto swallow = [&](const ObjectRef& tile) {
    const Vec3 at = tile->Position();
    ClearCell(at, tile);
    engine->tweens.Play(TweenSpec::Position(tile, position, 0.2f, Ease::OutQuart));
    engine->tweens.Play(TweenSpec::LocalScale(tile, {0, 0, 0}, 0.5f, Ease::OutQuart));
    return at;
  };
  auto score = [&](Vec3 at, int levelSteps) {
    _scoreTotal = SaturatingAdd(_scoreTotal, _scoreIncrement);
    engine->events.Post(PointsScored{_scoreIncrement, at});
    for (int k = 0; k < levelSteps; ++k) UpdateLevel(_scoreIncrement);
  };

  // Rings past every edge hold nothing and take no time: the count stops at the board's edge.
  const int lastRing = std::min(_theBlackNumberOfGemsToAspire, ReachToFarthestEdge(px, py));
  for (int r = 0; r <= lastRing; ++r) {
    // The whole ring is read before any of it is swallowed.
    ObjectRef firstTile = CellAt(px - r, py + r);
    ObjectRef secondTile = CellAt(px - r, py);
    ObjectRef thirdTile = CellAt(px - r, py - r);
    ObjectRef fourthTile = CellAt(px, py + r);
    ObjectRef fifthTile = CellAt(px, py - r);
    ObjectRef sixTile = CellAt(px + r, py + r);
    ObjectRef seventhTile = CellAt(px + r, py);
    ObjectRef eightTile = CellAt(px + r, py - r);
    ObjectRef* const ring[] = {&firstTile, &secondTile, &thirdTile,   &fourthTile,
                               &fifthTile, &sixTile,    &seventhTile, &eightTile};

    for (int k = 0; k < 7; ++k) {
      if (!*ring[k]) continue;  // outside the board, or gone while we waited
      const Vec3 at = swallow(*ring[k]);
      co_await WaitSeconds{0.035};
      score(at, 1);
    }
    if (eightTile) {
      score(swallow(eightTile), 3);
    }
    for (ObjectRef* tile : ring) {
      engine->Destroy(*tile, 1);
      *tile = {};
    }
  }
  DoEmptyDown(_arrayOfShapes);
}

}  // namespace gemtide
