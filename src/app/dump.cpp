/*
 * Builds one JSON object from the engine's state, lets the given sections add to it, and turns it
 * into indented text for a file.
 */
#include "app/dump.h"

#include "platform/files.h"

namespace gemtide {

nlohmann::json ToJson(Vec3 v) {
  return nlohmann::json::array({v.x, v.y, v.z});
}

nlohmann::json Dump(const Engine& engine, const std::vector<DumpSection>& sections) {
  nlohmann::json dump;
  dump["frame"] = engine.frame();
  dump["scene"] = engine.SceneName();
  nlohmann::json store = nlohmann::json::object();
  for (const auto& [key, value] : engine.store.Values()) store[key] = value;
  dump["store"] = std::move(store);
  dump["objects"] = engine.world.Count();
  nlohmann::json placed = nlohmann::json::array();
  for (const ObjectRef& ref : engine.PlacedObjects()) {
    const GameObject* object = ref.Get();
    // References that give no object are left out.
    if (!object) continue;
    placed.push_back({{"name", object->name},
                      {"position", ToJson(object->Position())},
                      {"scale", ToJson(object->localScale())}});
  }
  dump["placed"] = std::move(placed);
  // Sections run last and get the dump itself, so one can read or overwrite the keys set above.
  for (const DumpSection& section : sections) section(engine, dump);
  return dump;
}

Status WriteDump(const std::filesystem::path& path, const nlohmann::json& dump) {
  // With `replace`, bytes that are not UTF-8 become U+FFFD; the default handler would throw.
  return WriteWholeFile(
      path, dump.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n", "the dump");
}

}  // namespace gemtide
