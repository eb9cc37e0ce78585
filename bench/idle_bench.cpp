// Drawing cost at rest: a round left alone after its tutorial, the board still and the idle
// effect's twinkles coming and going over it, each frame drawn offscreen as the window draws
// it, with the view's effects. The simulation's step is left out of the figure.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "frontend/view.h"
#include "game_engine.h"

namespace gemtide {
namespace {

void DrawIdleFrames(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  Log log;
  log.SetQuiet(true);
  std::unique_ptr<Store> store = Store::InMemory();
  HouseAds ads(AdSettings{}, 1, *store, log, 540, 960);
  std::unique_ptr<Engine> game = MakeGameEngine(*store, log, ads, 1, "1");
  Engine& engine = *game;
  if (Status loaded = engine.LoadFirstScene("Game"); !loaded)
    return state.SkipWithError(loaded.message().c_str());
  ViewOptions options;
  options.window = false;
  Result<std::unique_ptr<View>> view = View::Open(options, log);
  if (!view) return state.SkipWithError(view.error().message.c_str());
  engine.events.postRemovals = true;  // as the program sets it for its view
  const auto frame = [&](const Input& input) {
    engine.Step(input);
    (*view)->Advance(engine);
  };
  // The tutorial's "Tap to start", then the countdown and a few seconds of the idle effect.
  Input tap;
  tap.Press({270, 960 - 740});
  for (int i = 0; i < 30; ++i) frame({});
  frame(tap);
  for (int i = 0; i < 600; ++i) {
    frame({});
    (*view)->Draw(engine, {});
  }
  for (auto _ : state) {
    state.PauseTiming();
    frame({});
    state.ResumeTiming();
    (*view)->Draw(engine, {});
  }
}
// Twenty seconds at rest per repetition.
BENCHMARK(DrawIdleFrames)
    ->Iterations(1200)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace gemtide
