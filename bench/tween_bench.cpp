// Tween costs: the tween pass of a busy frame, and the board's per-cell busy test.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/tween.h"

namespace gemtide {
namespace {

constexpr float kFrame = static_cast<float>(1.0 / 60.0);
constexpr int kBoardCells = 72;  // an 8 x 9 board

std::vector<ObjectRef> MakeObjects(World& world, int count) {
  std::vector<ObjectRef> objects;
  for (int i = 0; i < count; ++i) objects.push_back(world.Create("Gem(Clone)"));
  return objects;
}

// 100 running tweens on 100 objects, long enough never to finish while measured.
void BM_AdvanceHundredTweens(benchmark::State& state) {
  World world;
  Tweens tweens{world};
  for (ObjectRef o : MakeObjects(world, 100))
    tweens.Play(TweenSpec::Position(o, {3, 4, -1}, 1e6f, Ease::OutQuart));
  for (auto _ : state) tweens.Advance(kFrame);
  state.counters["tweens"] = static_cast<double>(tweens.Count());
}
BENCHMARK(BM_AdvanceHundredTweens);

// The board-at-rest scan: one IsTweening per cell, with half of the board falling and 100
// other tweens (buttons, effects) alive.
void BM_IsTweeningBoard(benchmark::State& state) {
  World world;
  Tweens tweens{world};
  const std::vector<ObjectRef> cells = MakeObjects(world, kBoardCells);
  for (ObjectRef o : MakeObjects(world, 100))
    tweens.Play(TweenSpec::LocalScale(o, {2, 2, 1}, 1e6f, Ease::OutQuart));
  for (int i = 0; i < kBoardCells; i += 2)
    tweens.Play(TweenSpec::Position(cells[i], {0, -1, -1}, 1e6f, Ease::OutQuart));
  for (auto _ : state) {
    int busy = 0;
    for (ObjectRef cell : cells) busy += tweens.IsTweening(cell) ? 1 : 0;
    benchmark::DoNotOptimize(busy);
  }
  state.counters["cells"] = kBoardCells;
}
BENCHMARK(BM_IsTweeningBoard);

}  // namespace
}  // namespace gemtide
