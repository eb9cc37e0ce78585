// What the program knows of the game: its behaviour classes, and what the game adds to the
// end-of-run dump.
#pragma once

#include <functional>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/behaviour.h"
#include "platform/engine.h"

namespace gemtide {

// Adds what a part of the game knows (the board, say) to the dump.
using DumpSection = std::function<void(const Engine&, nlohmann::json&)>;

void RegisterGameBehaviours(BehaviourRegistry& registry);
std::vector<DumpSection> GameDumpSections();

}  // namespace gemtide
