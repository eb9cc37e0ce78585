#include "game/game.h"

#include "board/Main.h"
#include "presentation/MainMenu.h"
#include "specials/Bird.h"

namespace gemtide {

void DumpMain(const Engine& engine, nlohmann::json& dump);      // board/main_dump.cpp
void DumpMainMenu(const Engine& engine, nlohmann::json& dump);  // presentation/MainMenu.cpp

void RegisterGameBehaviours(BehaviourRegistry& registry) {
  registry.Add<Main>("Main");
  registry.Add<Bird>("Bird");
  registry.Add<MainMenu>("MainMenu");
}

std::vector<DumpSection> GameDumpSections() {
  return {DumpMain, DumpMainMenu};
}

}  // namespace gemtide
