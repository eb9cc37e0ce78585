// The board controller's hot paths on the real game scene: the finder, a full refill and the
// frame after it, and a frame step at rest.
#include <benchmark/benchmark.h>

#include "board/Main.h"
#include "game_engine.h"

namespace gemtide {
namespace {

struct Game {
  Log log;
  std::unique_ptr<Store> store = Store::InMemory();
  HouseAds ads{AdSettings{}, 99, *store, log, 540, 960};
  std::unique_ptr<Engine> engine;
  Main* main = nullptr;

  Game() {
    log.SetQuiet(true);
    // A clock slow enough that the round never ends while measuring.
    engine = MakeGameEngine(*store, log, ads, 99, "0.00001");
    (void)store->Set("Tutorial", 1);
    (void)engine->LoadFirstScene("Game");
    // Countdown, fall and every cascade: long enough for the board to settle.
    for (int i = 0; i < 1200; ++i) engine->Step({});
    main = engine->world.Find("Board")->GetBehaviour<Main>();
  }

  // Puts an empty cell marker in every cell; a frame makes the old gems go.
  void EmptyEveryCell() {
    for (auto& column : main->_arrayOfShapes) {
      for (ObjectRef& cell : column) {
        engine->Destroy(cell);
        cell = engine->Instantiate(main->_emptyGameobject, cell->Position(), Quat::Identity());
      }
    }
    engine->Step({});
  }
};

void BM_FindMatch(benchmark::State& state) {
  Game game;
  for (auto _ : state) benchmark::DoNotOptimize(game.main->FindMatch(game.main->_arrayOfShapes));
}
BENCHMARK(BM_FindMatch);

// Refilling a board of nothing but empty cell markers: 72 draws, 72 gems, 72 tweens.
void BM_DoEmptyDownEmptyBoard(benchmark::State& state) {
  Game game;
  for (auto _ : state) {
    state.PauseTiming();
    game.EmptyEveryCell();
    state.ResumeTiming();
    game.main->DoEmptyDown(game.main->_arrayOfShapes);
  }
}
BENCHMARK(BM_DoEmptyDownEmptyBoard);

// The frame after that refill, where the work it leaves lands: the markers' removal takes
// effect, the new gems get their physics bodies and their tweens take a first step.
void BM_FrameAfterFullRefill(benchmark::State& state) {
  Game game;
  for (auto _ : state) {
    state.PauseTiming();
    game.EmptyEveryCell();
    game.main->DoEmptyDown(game.main->_arrayOfShapes);
    state.ResumeTiming();
    game.engine->Step({});
  }
}
BENCHMARK(BM_FrameAfterFullRefill);

// A frame step with nothing pressed, nothing moving and nothing to clear.
void BM_FrameStepAtRest(benchmark::State& state) {
  Game game;
  for (auto _ : state) game.main->Update();
  state.counters["score"] = game.main->_scoreTotal;
}
BENCHMARK(BM_FrameStepAtRest);

}  // namespace
}  // namespace gemtide
