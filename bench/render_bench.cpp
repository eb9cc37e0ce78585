// Drawing cost: a full board frame (72 gems, effects, particles and labels) with the software
// renderer offscreen, at the logical size and at twice it; and the first frame of a new view,
// its art loaded as it is drawn or ahead on worker threads.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "frontend/particles.h"
#include "frontend/view.h"
#include "frontend/worker_pool.h"
#include "platform/camera.h"
#include "platform/gui.h"
#include "platform/scene.h"

namespace gemtide {
namespace {

namespace fs = std::filesystem;

struct Art {
  std::string name;
  Vec2 size;  // world units, as the scene shows it
};
const std::vector<std::string> kGems{"gem-red",    "gem-blue",   "gem-green",
                                     "gem-yellow", "gem-purple", "gem-orange"};
const std::vector<Art> kOthers{{"background", {9, 16}},      {"board-panel", {8.4f, 9.4f}},
                               {"indicator", {1, 1}},        {"spark", {0.5f, 0.5f}},
                               {"explosion", {1, 1}},        {"bar-frame", {6, 0.5f}},
                               {"bar-fill-time", {6, 0.4f}}, {"message-burst", {6, 1.6f}}};

// A stand-in for the game's art when it is not there, drawn like it at 60 pixels a unit: a
// shaded rounded shape with a rim, solid or see-through; the background fills its rectangle.
std::string StandInSvg(Vec2 size, int hue, float opacity, bool filled = false) {
  const std::string w = std::to_string(static_cast<int>(size.x * 60));
  const std::string h = std::to_string(static_cast<int>(size.y * 60));
  const std::string colour = "hsl(" + std::to_string(hue) + ",80%,55%)";
  return "<svg xmlns='http://www.w3.org/2000/svg' width='" + w + "' height='" + h +
         "' viewBox='0 0 " + w + " " + h +
         "'><defs><radialGradient id='g' cx='40%' cy='35%' r='70%'>"
         "<stop offset='0%' stop-color='#ffffff'/><stop offset='100%' stop-color='" +
         colour + "'/></radialGradient></defs>" +
         (filled
              ? "<rect width='" + w + "' height='" + h + "' fill='url(#g)'/>"
              : "<rect x='2' y='2' width='" + std::to_string(std::stoi(w) - 4) + "' height='" +
                    std::to_string(std::stoi(h) - 4) + "' rx='12' fill='url(#g)' fill-opacity='" +
                    std::to_string(opacity) + "' stroke='#202040' stroke-width='3'/>") +
         "</svg>";
}

fs::path ArtFolder() {
  const fs::path assets = AssetFolder();
  std::error_code error;
  if (fs::exists(assets / "gem-red.svg", error)) return assets;
  const fs::path folder =
      fs::temp_directory_path() / ("gemtide-bench-art-" + std::to_string(getpid()));
  fs::create_directories(folder);
  int hue = 0;
  for (const std::string& gem : kGems)
    std::ofstream(folder / (gem + ".svg")) << StandInSvg({0.9f, 0.9f}, hue += 50, 1);
  for (const Art& art : kOthers)
    std::ofstream(folder / (art.name + ".svg")) << StandInSvg(
        art.size, hue += 50, art.name == "board-panel" ? 0.5f : 1, art.name == "background");
  return folder;
}

ObjectRef AddSprite(World& world, const std::string& art, Vec3 position, Vec2 size,
                    Vec2 pivot = {0.5f, 0.5f}) {
  ObjectRef o = world.Create(art);
  o->sprite = SpriteRenderer{art, Color{}, true, size, pivot};
  o->SetLocalPosition(position);
  return o;
}

// Returns the gems.
std::vector<ObjectRef> BuildRound(World& world) {
  std::vector<ObjectRef> gems;
  AddSprite(world, "background", {3.5f, 6, 20}, {9, 16});
  AddSprite(world, "board-panel", {3.5f, 4, 10}, {8.4f, 9.4f});
  for (int row = 0; row < 9; ++row)
    for (int column = 0; column < 8; ++column) {
      ObjectRef gem =
          AddSprite(world, kGems[(row * 8 + column * 5) % kGems.size()],
                    {static_cast<float>(column), static_cast<float>(row), 0}, {0.9f, 0.9f});
      if ((row + column) % 7 == 0) gem->SetLocalScale({0.8f, 0.8f, 1});  // mid-tween
      gems.push_back(gem);
    }
  AddSprite(world, "indicator", {3, 4, -1}, {1, 1});
  AddSprite(world, "explosion", {5, 2, -1}, {1, 1});
  AddSprite(world, "bar-frame", {3.5f, 10.5f, -1}, {6, 0.5f});
  AddSprite(world, "bar-fill-time", {0.5f, 10.5f, -1.1f}, {6, 0.4f}, {0, 0.5f})
      ->SetLocalScale({0.6f, 1, 1});
  ObjectRef message = AddSprite(world, "message-burst", {3.5f, 4, -2}, {6, 1.6f});
  message->sprite->color.a = 0.7f;
  message->text.emplace();
  message->text->text = "Level UP";
  message->text->fontSize = 60;
  message->text->color = Color{1, 0.9f, 0.4f, 1};
  message->text->bold = true;
  message->text->outline = 0.08f;
  for (int i = 0; i < 3; ++i) {
    ObjectRef sparks = world.Create("Sparks");
    sparks->SetLocalPosition({1.0f + 2.5f * i, 3, -1.5f});
    sparks->particles = ParticleEmitter{};
    sparks->particles->sprite = "spark";
    sparks->particles->rate = 20;
  }
  const char* texts[] = {"Score", "12450",      "Best", "98120", "Level",
                         "7",     "Best Level", "12",   "0:42",  "x3"};
  for (int i = 0; i < 10; ++i) {
    ObjectRef label = world.Create("Label");
    label->text.emplace();
    label->text->text = texts[i];
    label->text->fontSize = i % 2 ? 44.0f : 30.0f;
    label->text->alignment = TextAlign::Left;
    label->text->bold = i % 2 == 1;
    label->SetLocalPosition({-0.4f + 4.5f * (i % 2), 13.5f - 0.8f * (i / 2), -3});
  }
  return gems;
}

// Arguments: output pixels per logical pixel; whether every gem moves in every frame (a board
// falling into place) or the board is at rest.
void DrawFullBoard(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  Log log;
  log.SetQuiet(true);
  ViewOptions options;
  options.window = false;
  options.width = static_cast<int>(540 * state.range(0));
  options.height = static_cast<int>(960 * state.range(0));
  options.assetFolder = ArtFolder();
  // Art loaded as it is drawn: no rasterising ahead goes on beside the frames timed.
  options.artThreads = 0;
  Result<std::unique_ptr<View>> view = View::Open(options, log);
  if (!view) {
    state.SkipWithError(view.error().message.c_str());
    return;
  }
  World world;
  const std::vector<ObjectRef> gems = BuildRound(world);
  const bool moving = state.range(1) != 0;
  Camera camera;
  camera.position = {3.5f, 6, -10};
  camera.halfHeight = 8;
  Gui gui;
  // Warm the caches and let the particles reach their steady number.
  for (int i = 0; i < 60; ++i) (*view)->Draw(world, camera, gui, 1.0f / 60);
  int frame = 0;
  for (auto _ : state) {
    if (moving) {
      const Vec3 step{0, ++frame % 2 ? -0.05f : 0.05f, 0};
      for (ObjectRef gem : gems) gem->SetLocalPosition(gem->localPosition() + step);
    }
    (*view)->Draw(world, camera, gui, 1.0f / 60);
  }
  state.counters["objects"] = static_cast<double>(world.Count());
  state.counters["particles"] = static_cast<double>((*view)->particles().Live().size());
  if (options.assetFolder != AssetFolder()) fs::remove_all(options.assetFolder);
}
BENCHMARK(DrawFullBoard)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Argument: the threads that load the art ahead (0: each drawing when first drawn).
void FirstFrame(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  Log log;
  log.SetQuiet(true);
  const fs::path art = ArtFolder();
  World world;
  BuildRound(world);
  Camera camera;
  camera.position = {3.5f, 6, -10};
  camera.halfHeight = 8;
  Gui gui;
  for (auto _ : state) {
    ViewOptions options;
    options.window = false;
    options.assetFolder = art;
    options.artThreads = static_cast<unsigned>(state.range(0));
    Result<std::unique_ptr<View>> view = View::Open(options, log);
    if (!view) {
      state.SkipWithError(view.error().message.c_str());
      return;
    }
    (*view)->Draw(world, camera, gui, 1.0f / 60);
    state.PauseTiming();  // the art loaded ahead but not drawn is let go unmeasured
    view->reset();
    state.ResumeTiming();
  }
  if (art != AssetFolder()) fs::remove_all(art);
}
BENCHMARK(FirstFrame)
    ->Arg(0)
    ->Arg(WorkerPool::SpareCores(4))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace gemtide
