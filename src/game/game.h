// What the program knows of the game: its behaviour classes, how to find them in a scene, and
// what the game adds to the end-of-run dump.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/behaviour.h"
#include "platform/engine.h"

namespace gemtide {

class Main;

// Adds what a part of the game knows (the board, say) to the dump.
using DumpSection = std::function<void(const Engine&, nlohmann::json&)>;

void RegisterGameBehaviours(BehaviourRegistry& registry);
std::vector<DumpSection> GameDumpSections();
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
