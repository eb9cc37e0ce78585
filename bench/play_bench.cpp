// Drawing cost in play: the frames of real rounds as the bot plays them (swaps, cascades, match
// effects and their sparks, announcements, special gems), each drawn offscreen as the window
// draws it, with the view's effects. The simulation's step is left out of the figure.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "app/bot.h"
#include "frontend/effects.h"
#include "frontend/view.h"
#include "game_engine.h"

namespace gemtide {
namespace {

void DrawPlayedFrames(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  Log log;
  log.SetQuiet(true);
  std::unique_ptr<Store> store = Store::InMemory();
  // Short rounds, so that the minute holds round ends, score boards and new rounds too.
  HouseAds ads(AdSettings{}, 7, *store, log, 540, 960);
  std::unique_ptr<Engine> game = MakeGameEngine(*store, log, ads, 7, "1.2");
  Engine& engine = *game;
  if (Status loaded = engine.LoadFirstScene("MainMenu"); !loaded)
    return state.SkipWithError(loaded.message().c_str());
  ViewOptions options;
  options.window = false;
  Result<std::unique_ptr<View>> view = View::Open(options, log);
  if (!view) return state.SkipWithError(view.error().message.c_str());
  engine.events.postRemovals = true;  // as the program sets it for its view
  Bot bot(BotConfig{.seed = 11});
  // Past the menu, the tutorial and the countdown, every picture already made once.
  for (int i = 0; i < 600; ++i) {
    engine.Step(bot.Next(engine));
    (*view)->Advance(engine);
    (*view)->Draw(engine, {});
  }
  for (auto _ : state) {
    state.PauseTiming();
    engine.Step(bot.Next(engine));
    state.ResumeTiming();
    (*view)->Advance(engine);  // the view's effects, as the app feeds them
    (*view)->Draw(engine, {});
  }
  state.counters["swaps"] = static_cast<double>(bot.stats().swaps);
}
// A minute of play per repetition.
BENCHMARK(DrawPlayedFrames)
    ->Iterations(3600)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace gemtide
