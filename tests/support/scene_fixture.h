// An engine with every game behaviour registered, for scenes read from the scene folder or
// from a few lines of scene data.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ads/house_ads.h"
#include "game/game.h"
#include "platform/engine.h"

namespace gemtide::testing {

class SceneFixture : public ::testing::Test {
 protected:
  // Builds the engine; `ads` (else the game's house adverts) and `developer` go into its
  // configuration.
  void Open(AdService* ads = nullptr, bool developer = false) {
    log_.SetQuiet(true);
    log_.AddListener([this](std::string_view line) { logLines_.emplace_back(line); });
    EngineConfig config;
    config.sceneFolder = std::string(GEMTIDE_SOURCE_DIR) + "/scenes";
    engine_.reset();  // before the adverts it was handed
    if (!ads) {
      const Vec2 screen = Camera{}.screen;
      house_ =
          std::make_unique<HouseAds>(AdSettings{}, config.seed, *store_, log_, screen.x, screen.y);
    }
    config.ads = ads ? ads : house_.get();
    config.developer = developer;
    BehaviourRegistry registry;
    RegisterGameBehaviours(registry);
    engine_ = std::make_unique<Engine>(config, std::move(registry), *store_, log_);
    if (!ads) house_->Listen(engine_->events);
  }
  void Load(const std::string& scene) {
    Status loaded = engine_->LoadFirstScene(scene);
    ASSERT_TRUE(loaded) << loaded.message();
    engine_->Step({});
  }
  void LoadText(std::string_view json) {
    Result<SceneData> data = ParseScene(json, "test.json", engine_->registry, {});
    ASSERT_TRUE(data) << data.error().message;
    engine_->LoadSceneData(std::move(*data));
    engine_->Step({});
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine_->Step({});
  }
  // A press at world (x, y).
  void Tap(float x, float y) {
    Input input;
    input.fire1Down = input.mouse0Down = true;
    input.pointer = engine_->camera.WorldToScreen({x, y, 0});
    engine_->Step(input);
  }
  int CountNamed(const std::string& name) const {
    int n = 0;
    for (const ObjectRef& r : engine_->world.Objects())
      if (r && !r->removed() && r->name == name) ++n;
    return n;
  }
  template <class T>
  T* Find(const std::string& object) const {
    const ObjectRef found = engine_->world.Find(object);
    return found ? found->GetBehaviour<T>() : nullptr;
  }

  Log log_;
  std::unique_ptr<Store> store_ = Store::InMemory();
  std::unique_ptr<HouseAds> house_;
  std::unique_ptr<Engine> engine_;
  std::vector<std::string> logLines_;
};

}  // namespace gemtide::testing
