// A frame of play by board size: the bot's presses of a minute of play, recorded once, played
// again on a board of each size, so that the figure is the game's own frame without the bot's
// search. The cost of a frame should grow with the cells and no faster.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "app/bot.h"
#include "board/Main.h"
#include "game_engine.h"

namespace gemtide {
namespace {

// Past the countdown and the first cascades, then a minute of play.
constexpr int kWarmUpFrames = 600;
constexpr int kPlayedFrames = 3600;
constexpr uint64_t kSeed = 5;
// Long enough for the first cascades of the largest board to end.
constexpr int kSettleFrames = 1800;

struct SizedGame {
  Log log;
  std::unique_ptr<Store> store = Store::InMemory();
  HouseAds ads{AdSettings{}, kSeed, *store, log, 540, 960};
  std::unique_ptr<Engine> engine;

  SizedGame(int width, int height) {
    log.SetQuiet(true);
    (void)store->Set("Tutorial", 1);
    // A clock slow enough that the round never ends while measuring.
    engine = MakeGameEngine(
        *store, log, ads, kSeed, "0.00001",
        {"Main._gridWidth=" + std::to_string(width), "Main._gridHeight=" + std::to_string(height)});
    (void)engine->LoadFirstScene("Game");
  }
};

void BoardFrame(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  // The bot plays once; its presses play again on a game of the same seed, frame for frame.
  std::vector<Input> inputs;
  {
    SizedGame recording(width, height);
    Bot bot(BotConfig{.seed = kSeed});
    for (int i = 0; i < kWarmUpFrames + kPlayedFrames; ++i) {
      inputs.push_back(bot.Next(*recording.engine));
      recording.engine->Step(inputs.back());
    }
    state.counters["swaps"] = bot.stats().swaps;
  }
  SizedGame game(width, height);
  for (int i = 0; i < kWarmUpFrames; ++i) game.engine->Step(inputs[i]);
  size_t next = kWarmUpFrames;
  for (auto _ : state) game.engine->Step(inputs[next++]);  // as many iterations as frames
  state.counters["cells"] = width * height;
}
// The same boards in play at rest: no press, the board still, the idle effect playing.
void BoardFrameAtRest(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  SizedGame game(width, height);
  for (int i = 0; i < kSettleFrames; ++i) game.engine->Step({});
  for (auto _ : state) game.engine->Step({});
  state.counters["cells"] = width * height;
}
BENCHMARK(BoardFrameAtRest)
    ->Args({8, 9})
    ->Args({16, 18})
    ->Args({32, 36})
    ->Args({64, 72})
    ->Unit(benchmark::kMicrosecond);

// The frame in which the whole board goes at once, as change fate clears it: every gem is
// cleared, shown going and replaced, and the new gems get their bodies and slides.
void BoardClearedAtOnce(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  SizedGame game(width, height);
  game.engine->Step({});  // builds the scene
  Main* main = FindBehaviour<Main>(game.engine->world);
  auto settle = [&] {
    for (int i = 0; i < kSettleFrames && (i < 60 || main->IsBoardBusy()); ++i)
      game.engine->Step({});
  };
  settle();
  for (auto _ : state) {
    main->_thePlayingEffect = thePlayingEffect::ChangeFate;
    game.engine->Step({});
    state.PauseTiming();
    settle();
    state.ResumeTiming();
  }
  state.counters["cells"] = width * height;
}
BENCHMARK(BoardClearedAtOnce)
    ->Args({8, 9})
    ->Args({64, 72})
    ->Iterations(20)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(BoardFrame)
    ->Args({8, 9})
    ->Args({16, 18})
    ->Args({32, 36})
    ->Args({64, 72})
    ->Iterations(kPlayedFrames)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gemtide
