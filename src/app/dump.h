// The end-of-run dump: a JSON picture of the scene and the store, for tests and automation.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/game.h"
#include "platform/engine.h"
#include "platform/result.h"

namespace gemtide {

nlohmann::json Dump(const Engine& engine, const std::vector<DumpSection>& sections);
Status WriteDump(const std::filesystem::path& path, const nlohmann::json& dump);
nlohmann::json ToJson(Vec3 v);

}  // namespace gemtide
