// The randomize gem's shuffle: random pairs of gems at rest swap places, one pair every
// 0.035 s, then the board settles and refills.
#include "board/Main.h"

namespace gemtide {

Routine Main::Randomize() {
  const int columns = static_cast<int>(_arrayOfShapes.size());
  const int rows = columns > 0 ? static_cast<int>(_arrayOfShapes[0].size()) : 0;
  for (int r = 0; r <= _theRandomizeNumberOfGems && rows > 0; ++r) {
    const int ax = engine->random.Range(0, columns);
    const int ay = engine->random.Range(0, rows);
    const int bx = engine->random.Range(0, columns);
    const int by = engine->random.Range(0, rows);
    const ObjectRef a = _arrayOfShapes[ax][ay];
    const ObjectRef b = _arrayOfShapes[bx][by];
    // Only gems at rest stand on whole cells, which the swap reads its cells from.
    if (engine->tweens.IsTweening(b) || engine->tweens.IsTweening(a)) continue;
    if (IsInstanceOf(a, _theRandomizeGem) || IsInstanceOf(b, _theRandomizeGem)) continue;
    if (IsEmptyMarker(a) || IsEmptyMarker(b)) continue;
    DoSwapTile(a, b, _arrayOfShapes);
    DoSwapMotion(a, b);
    co_await WaitSeconds{0.035};
  }
  DoEmptyDown(_arrayOfShapes);
}

}  // namespace gemtide
