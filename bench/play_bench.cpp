// Drawing cost in play: the frames of real rounds as the bot plays them (swaps, cascades, match
// effects and their sparks, announcements, special gems), each drawn offscreen as the window
// draws it, with the view's effects; and at rest: a round left alone after its tutorial, the
// board still and the idle effect's twinkles coming and going. The simulation's step is left
// out of the figures.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/bot.h"
#include "frontend/effects.h"
#include "frontend/view.h"
#include "game_engine.h"

namespace gemtide {
namespace {

// The game's engine on its first scene and an offscreen view of it.
struct DrawnGame {
  Log log;
  std::unique_ptr<Store> store = Store::InMemory();
  std::unique_ptr<HouseAds> ads;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<View> view;

  // Empty when the game or its view could not be made (the benchmark is skipped).
  std::string Open(uint64_t seed, const std::string& timerCoef, const std::string& scene) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    log.SetQuiet(true);
    ads = std::make_unique<HouseAds>(AdSettings{}, seed, *store, log, 540, 960);
    engine = MakeGameEngine(*store, log, *ads, seed, timerCoef);
    if (Status loaded = engine->LoadFirstScene(scene); !loaded) return loaded.message();
    ViewOptions options;
    options.window = false;
    Result<std::unique_ptr<View>> opened = View::Open(options, log);
    if (!opened) return opened.error().message;
    view = std::move(*opened);
    engine->events.postRemovals = true;  // as the program sets it for its view
    return {};
  }
  void Step(const Input& input) {
    engine->Step(input);
    view->Advance(*engine);  // the view's effects, as the app feeds them
  }
};

void DrawPlayedFrames(benchmark::State& state) {
  DrawnGame game;
  // Short rounds, so that the minute holds round ends, score boards and new rounds too.
  if (std::string failed = game.Open(7, "1.2", "MainMenu"); !failed.empty())
    return state.SkipWithError(failed.c_str());
  Bot bot(BotConfig{.seed = 11});
  // Past the menu, the tutorial and the countdown, every picture already made once.
  for (int i = 0; i < 600; ++i) {
    game.Step(bot.Next(*game.engine));
    game.view->Draw(*game.engine, {});
  }
  for (auto _ : state) {
    state.PauseTiming();
    game.engine->Step(bot.Next(*game.engine));
    state.ResumeTiming();
    game.view->Advance(*game.engine);
    game.view->Draw(*game.engine, {});
  }
  state.counters["swaps"] = static_cast<double>(bot.stats().swaps);
}
// A minute of play per repetition.
BENCHMARK(DrawPlayedFrames)
    ->Iterations(3600)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void DrawIdleFrames(benchmark::State& state) {
  DrawnGame game;
  if (std::string failed = game.Open(1, "1", "Game"); !failed.empty())
    return state.SkipWithError(failed.c_str());
  // The tutorial's "Tap to start", then the countdown and a few seconds of the idle effect.
  Input tap;
  tap.Press({270, 960 - 740});
  for (int i = 0; i < 30; ++i) game.Step({});
  game.Step(tap);
  for (int i = 0; i < 600; ++i) {
    game.Step({});
    game.view->Draw(*game.engine, {});
  }
  for (auto _ : state) {
    state.PauseTiming();
    game.engine->Step({});
    state.ResumeTiming();
    game.view->Advance(*game.engine);
    game.view->Draw(*game.engine, {});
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
