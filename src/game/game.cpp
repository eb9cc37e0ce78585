#include "game/game.h"

#include "board/Main.h"

namespace gemtide {

void DumpMain(const Engine& engine, nlohmann::json& dump);  // board/main_dump.cpp

void RegisterGameBehaviours(BehaviourRegistry& registry) {
  registry.Add<Main>("Main");
}

std::vector<DumpSection> GameDumpSections() {
  return {DumpMain};
}

}  // namespace gemtide
