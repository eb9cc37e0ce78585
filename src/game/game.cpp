/*
 * Ties the game's behaviour classes to the engine and answers questions about scenes and templates
 * from their data, without running them. CheckReachableScenes follows the names that
 * ScenesReachedFrom reads out of each loaded scene until no new one turns up. InstanceName and
 * SpecialGemTemplates let other code recognise board pieces by object name.
 */
#include "game/game.h"

#include <algorithm>
#include <set>
#include <typeinfo>
#include <utility>

#include "ads/adverts.h"
#include "behaviours/utility.h"
#include "board/Main.h"
#include "presentation/MainMenu.h"
#include "presentation/NewBestRibbon.h"
#include "specials/Bird.h"
#include "specials/gem_kinds.h"

namespace gemtide {

void DumpMain(const Engine& engine, nlohmann::json& dump);      // board/main_dump.cpp
void DumpMainMenu(const Engine& engine, nlohmann::json& dump);  // presentation/MainMenu.cpp

void RegisterGameBehaviours(BehaviourRegistry& registry) {
  registry.Add<Main>("Main");
  registry.Add<Bird>("Bird");
  registry.Add<MainMenu>("MainMenu");
  registry.Add<NewBestRibbon>("NewBestRibbon");
  registry.Add<AdButton>("AdButton");
  registry.Add<Fullad>("Fullad");
  registry.Add<Googlead>("Googlead");
  registry.Add<TopAd>("TopAd");
  registry.Add<Spawn>("Spawn");
  registry.Add<Destroy>("Destroy");
  registry.Add<DestroyByTime>("DestroyByTime");
  registry.Add<ExampleScript>("ExampleScript");
  registry.Add<DPP>("DPP");
}

std::vector<DumpSection> GameDumpSections() {
  return {DumpMain, DumpMainMenu};
}

namespace {

void ForEachBehaviour(const ObjectDesc& object,
                      const std::function<void(const BehaviourDesc&)>& visit) {
  for (const BehaviourDesc& behaviour : object.behaviours) visit(behaviour);
  for (const ObjectDesc& child : object.children) ForEachBehaviour(child, visit);
}

}  // namespace

// Names come out in the order first met, placed objects before templates; the linear search drops
// repeats without disturbing that order.
std::vector<std::string> ScenesReachedFrom(const SceneData& scene) {
  std::vector<std::string> reached;
  auto add = [&reached](const std::string& name) {
    if (std::ranges::find(reached, name) == reached.end()) reached.push_back(name);
  };
  auto visit = [&](const BehaviourDesc& behaviour) {
    // The exact type match is what makes the static_cast below valid; a class derived from
    // MainMenu would not match. The field is read from the prototype, so no object needs to exist.
    if (behaviour.entry->type == typeid(MainMenu))
      add(static_cast<const MainMenu&>(*behaviour.prototype)._NextScene);
    if (behaviour.entry->type == typeid(Main)) {
      add("MainMenu");  // the pause menu's house button, board/frame_step.cpp
      add(scene.name);  // reload loads the scene by the name it gives itself
    }
  };
  for (const ObjectDesc& object : scene.objects) ForEachBehaviour(object, visit);
  for (const auto& [name, original] : scene.templates) ForEachBehaviour(original->root, visit);
  return reached;
}

Status CheckReachableScenes(const SceneData& first, const std::filesystem::path& folder,
                            const BehaviourRegistry& registry,
                            const std::vector<FieldOverride>& overrides) {
  // Seeded with the file's stem, so a first scene whose own name equals it is not loaded again
  // when its reload is followed.
  std::set<std::string> seen{first.file.stem().string()};
  std::vector<std::pair<std::string, std::string>> due;  // a scene, the file switching to it
  auto reach = [&](const SceneData& from) {
    // A name is marked seen as it is queued, so each is loaded at most once and a loop such as
    // menu, board, menu comes to an end.
    for (std::string& name : ScenesReachedFrom(from))
      if (seen.insert(name).second) due.emplace_back(std::move(name), from.file.filename());
  };
  reach(first);
  while (!due.empty()) {
    // Moved out before the pop, since the entry is destroyed there and reach may grow the vector
    // later in this pass.
    const auto [name, from] = std::move(due.back());
    due.pop_back();
    Result<SceneData> scene = LoadScene(folder, name, registry, overrides);
    if (!scene) return Error{scene.error().message + " (a scene that " + from + " switches to)"};
    reach(*scene);
  }
  return Status::Ok();
}

// A null template gives an empty string, which callers can test for.
std::string InstanceName(const TemplateRef& t) {
  return t ? t->name + std::string(kInstanceSuffix) : std::string();
}

// The pointers lead to members of `main`, so they must not outlive it.
std::vector<const TemplateRef*> SpecialGemTemplates(const Main& main) {
  std::vector<const TemplateRef*> templates;
  for (const GemKind* kind : kActivationOrder) templates.push_back(&(main.*kind->gem));
  return templates;
}

}  // namespace gemtide
