#include "app/game.h"

namespace gemtide {

// The game's behaviour classes register here by the names scene data uses.
void RegisterGameBehaviours(BehaviourRegistry&) {}

std::vector<DumpSection> GameDumpSections() {
  return {};
}

}  // namespace gemtide
