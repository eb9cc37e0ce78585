// gemtide: runs the game's simulation at a fixed 60 frames per second of game time.
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/options.h"
#include "platform/engine.h"

namespace gemtide {
namespace {

int Run(const Options& options) {
  Log log;
  Result<std::unique_ptr<Store>> store = Store::Open(
      options.store.empty() ? DefaultStorePath() : std::filesystem::path(options.store), log);
  if (!store) {
    std::fprintf(stderr, "gemtide: %s\n", store.error().message.c_str());
    return 1;
  }
  log.OpenFile((*store)->path().parent_path() / "gemtide.log");

  EngineConfig config;
  config.sceneFolder = GEMTIDE_SCENE_DIR;
  config.seed =
      options.seed
          ? *options.seed
          : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  log.Line("seed " + std::to_string(config.seed));
  for (const std::string& set : options.sets) {
    Result<FieldOverride> o = ParseFieldOverride(set);
    if (!o) {
      std::fprintf(stderr, "gemtide: --set %s\n%s", o.error().message.c_str(), Usage().c_str());
      return 2;
    }
    config.overrides.push_back(*o);
  }

  BehaviourRegistry registry;
  Engine engine(std::move(config), std::move(registry), **store, log);
  if (Status s = engine.LoadFirstScene(options.scene); !s) {
    std::fprintf(stderr, "gemtide: %s\n", s.message().c_str());
    return 1;
  }
  for (uint64_t frame = 0; !options.frames || frame < *options.frames; ++frame) {
    engine.Step({});
    if (engine.QuitRequested()) break;
  }
  return 0;
}

}  // namespace
}  // namespace gemtide

int main(int argc, char** argv) {
  try {
    gemtide::Result<gemtide::Options> options =
        gemtide::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
      std::fprintf(stderr, "gemtide: %s\n%s", options.error().message.c_str(),
                   gemtide::Usage().c_str());
      return 2;
    }
    if (options->help) {
      std::fputs(gemtide::Usage().c_str(), stdout);
      return 0;
    }
    if (options->version) {
      std::printf("gemtide %s\n", GEMTIDE_VERSION);
      return 0;
    }
    return gemtide::Run(*options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gemtide: unexpected failure: %s\n", e.what());
    return 1;
  }
}
