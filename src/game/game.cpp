#include "game/game.h"

#include "board/Main.h"
#include "specials/Bird.h"

namespace gemtide {

void DumpMain(const Engine& engine, nlohmann::json& dump);  // board/main_dump.cpp

void RegisterGameBehaviours(BehaviourRegistry& registry) {
  registry.Add<Main>("Main");
  registry.Add<Bird>("Bird");
}

std::vector<DumpSection> GameDumpSections() {
  return {DumpMain};
}

}  // namespace gemtide
