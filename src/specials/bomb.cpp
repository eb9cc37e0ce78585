// The bomb: a cross centred on its cell blows up in one frame, every object in it scoring,
// and the board refills at once.
#include <algorithm>
#include <cmath>

#include "board/Main.h"

namespace gemtide {

Routine Main::ShowBombermanBomb(Vec3 position) {
  const int px = static_cast<int>(std::trunc(position.x));
  const int py = static_cast<int>(std::trunc(position.y));
  constexpr int kAbove = 1;

  // Arms past every edge blow up nothing, so a reach beyond the board stops at its edge.
  const int reach = std::min(_theBombNumberOfGemsToExplode, ReachToFarthestEdge(px, py));
  for (int d = 0; d <= reach; ++d) {
    // Left, above, below, right; all four read before any is handled.
    const ObjectRef cross[] = {CellAt(px - d, py), CellAt(px, py + d), CellAt(px, py - d),
                               CellAt(px + d, py)};
    for (int k = 0; k < 4; ++k) {
      const ObjectRef& tile = cross[k];
      if (!tile) continue;
      const Vec3 at = tile->Position();
      ClearCell(at, tile);
      engine->Destroy(engine->Instantiate(_theBombExplosion, at, Rotation()), 2);
      _scoreTotal = SaturatingAdd(_scoreTotal, _scoreIncrement);
      engine->events.Post(PointsScored{_scoreIncrement, at});
      if (k != kAbove) UpdateLevel(_scoreIncrement);  // the cell above books no level step
    }
    for (const ObjectRef& tile : cross) engine->Destroy(tile, 0.5f);
  }
  DoEmptyDown(_arrayOfShapes);
  co_await WaitSeconds{0};
}

}  // namespace gemtide
