// The idle effect: while the board is played, three sparkles at a time flicker on random cells.
#include "board/Main.h"

namespace gemtide {

void Main::DoShapeEffect() {
  if (isPaused) return;
  for (ObjectRef& effect : _currentParticleEffets) engine->Destroy(effect);
  _currentParticleEffets.clear();
  const int columns = static_cast<int>(_arrayOfShapes.size());
  const int rows = columns > 0 ? static_cast<int>(_arrayOfShapes[0].size()) : 0;
  for (int k = 0; k < 3; ++k) {
    const int x = engine->random.Range(0, columns);
    const int y = engine->random.Range(0, rows);
    const float r = engine->random.Range(0.0f, 1000.0f);
    // Raw components: a turn about z by 2 atan(r / 100).
    const Quat turn = Quat{0, 0, r, 100}.Normalized();
    _currentParticleEffets.push_back(
        engine->Instantiate(_particleEffect, {float(x), float(y), -1}, turn));
  }
}

}  // namespace gemtide
