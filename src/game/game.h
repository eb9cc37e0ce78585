// What the program knows of the game: its behaviour classes, how to find them in a scene, the
// scenes they switch to, and what the game adds to the end-of-run dump.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/behaviour.h"
#include "platform/engine.h"
#include "platform/result.h"
#include "platform/scene_data.h"

namespace gemtide {

class Main;

// Adds what a part of the game knows (the board, say) to the dump.
using DumpSection = std::function<void(const Engine&, nlohmann::json&)>;

void RegisterGameBehaviours(BehaviourRegistry& registry);
std::vector<DumpSection> GameDumpSections();
// The scenes the game's behaviours in `scene` (placed or in its templates) may switch to, each
// once: the menu's next scene; from the board, the main menu (the house button) and the
// scene itself (reload).
std::vector<std::string> ScenesReachedFrom(const SceneData& scene);
// Loads, with the overrides, every scene that switches can reach from `first`, one after
// another, and lets them go: the first fault, naming the file, the object and the field, and
// the scene that switches to it. A fault found only at the switch would leave a dead button.
Status CheckReachableScenes(const SceneData& first, const std::filesystem::path& folder,
                            const BehaviourRegistry& registry,
                            const std::vector<FieldOverride>& overrides);
// The name that instances of the template carry, the way the game tells kinds apart.
std::string InstanceName(const TemplateRef& t);
// The templates of the nine special gems, which fire when tapped, in the order they are tried.
std::vector<const TemplateRef*> SpecialGemTemplates(const Main& main);
// The first live behaviour of class T in the scene (the board controller, the menu's), or
// null when the scene has none.
template <class T>
T* FindBehaviour(const World& world) {
  for (const ObjectRef& r : world.Objects())
    if (const GameObject* o = r.Get(); o && !o->removed())
      if (T* found = o->GetBehaviour<T>()) return found;
  return nullptr;
}

}  // namespace gemtide
