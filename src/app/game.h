// What the program knows of the game: its behaviours and what it adds to the dump.
#pragma once

#include <vector>

#include "app/dump.h"
#include "platform/behaviour.h"

namespace gemtide {

void RegisterGameBehaviours(BehaviourRegistry& registry);
std::vector<DumpSection> GameDumpSections();

}  // namespace gemtide
