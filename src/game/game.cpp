#include "game/game.h"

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

std::string InstanceName(const TemplateRef& t) {
  return t ? t->name + std::string(kInstanceSuffix) : std::string();
}

std::vector<const TemplateRef*> SpecialGemTemplates(const Main& main) {
  std::vector<const TemplateRef*> templates;
  for (const GemKind* kind : kActivationOrder) templates.push_back(&(main.*kind->gem));
  return templates;
}

}  // namespace gemtide
