// Engine frame costs: a busy game-scene frame, and the life of one instance.
#include <benchmark/benchmark.h>

#include "ads/house_ads.h"
#include "platform/engine.h"

namespace gemtide {
namespace {

class Ticker : public Behaviour {
 public:
  static void Fields(FieldList<Ticker>&) {}
  int ticks = 0;
  void Update() override { ++ticks; }
  Routine Loop() {
    for (;;) co_await WaitFrame{};
  }
};

BehaviourRegistry Registry() {
  BehaviourRegistry r;
  r.Add<Ticker>("Ticker");
  return r;
}

EngineConfig Config(AdService& ads) {
  EngineConfig config;
  config.ads = &ads;
  return config;
}

struct Bench {
  Log log;
  std::unique_ptr<Store> store = Store::InMemory();
  HouseAds ads{AdSettings{}, 1, *store, log, 540, 960};
  Engine engine{Config(ads), Registry(), *store, log};

  Bench() {
    log.SetQuiet(true);
    SceneData data;
    data.name = "Bench";
    ObjectDesc board;
    board.name = "Board";
    board.behaviours.push_back({engine.registry.Find("Ticker"), std::make_shared<Ticker>(), {}});
    data.objects.push_back(board);
    engine.LoadSceneData(std::move(data));
    engine.Step({});
  }
  Behaviour& board() { return *engine.world.Find("Board")->behaviours[0]; }
};

// 150 live objects, 72 of them board cells with colliders, 100 running tweens, 10 routines
// and 3 repeating calls: the load of a game-scene frame in play.
void BM_EngineFrame(benchmark::State& state) {
  Bench b;
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 9; ++y) {
      ObjectRef gem = b.engine.world.Create("Red(Clone)");
      gem->SetLocalPosition({float(x), float(y), -1});
      gem->collider = Collider2D{};
      gem->sprite = SpriteRenderer{};
    }
  }
  std::vector<ObjectRef> others;
  while (b.engine.world.Count() < 150) others.push_back(b.engine.world.Create("Effect(Clone)"));
  for (int i = 0; i < 100; ++i) {
    b.engine.tweens.Play(
        TweenSpec::LocalScale(others[i % others.size()], {2, 2, 1}, 1e6f, Ease::OutQuart));
  }
  auto& ticker = static_cast<Ticker&>(b.board());
  for (int i = 0; i < 10; ++i) b.engine.StartRoutine(ticker, ticker.Loop());
  for (int i = 0; i < 3; ++i) b.engine.Repeat(ticker, "Tick", 0, 0.21, [] {});
  b.engine.Step({});
  for (auto _ : state) b.engine.Step({});
  state.counters["objects"] = static_cast<double>(b.engine.world.Count());
  state.counters["tweens"] = static_cast<double>(b.engine.tweens.Count());
}
BENCHMARK(BM_EngineFrame);

// Instantiating a gem template and removing it again (collider, sprite, one behaviour),
// with the otherwise empty frame that makes the removal take effect.
void BM_InstantiateAndRemove(benchmark::State& state) {
  Bench b;
  Template gem;
  gem.name = gem.root.name = "Red";
  gem.root.sprite.emplace().sprite = "gem-red";
  gem.root.collider = Collider2D{};
  gem.root.behaviours.push_back({b.engine.registry.Find("Ticker"), std::make_shared<Ticker>(), {}});
  for (auto _ : state) {
    ObjectRef r = b.engine.Instantiate(gem, {1, 2, -1}, Quat::Identity());
    b.engine.Destroy(r);
    b.engine.Step({});  // the removal takes effect at the end of a frame
  }
}
BENCHMARK(BM_InstantiateAndRemove);

}  // namespace
}  // namespace gemtide
