// An engine with every game behaviour on the game's own scenes, for the benchmarks that play.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ads/house_ads.h"
#include "game/game.h"
#include "platform/engine.h"
#include "platform/paths.h"

namespace gemtide {

// `timerCoef` sets how fast the round's clock runs: how soon rounds end while measuring;
// `sets` are more field overrides ("Main._gridWidth=64").
inline std::unique_ptr<Engine> MakeGameEngine(Store& store, Log& log, AdService& ads, uint64_t seed,
                                              const std::string& timerCoef,
                                              const std::vector<std::string>& sets = {}) {
  EngineConfig config;
  config.sceneFolder = SceneFolder();
  config.seed = seed;
  config.ads = &ads;
  config.overrides.push_back(*ParseFieldOverride("Main._timerCoef=" + timerCoef));
  for (const std::string& set : sets) config.overrides.push_back(*ParseFieldOverride(set));
  BehaviourRegistry registry;
  RegisterGameBehaviours(registry);
  return std::make_unique<Engine>(config, std::move(registry), store, log);
}

}  // namespace gemtide
