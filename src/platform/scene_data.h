// Scene data: scenes and templates as JSON files under scenes/, read into descriptions that
// the engine builds. Every fault names the file, the object and the field.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/behaviour.h"
#include "platform/camera.h"
#include "platform/prefab.h"
#include "platform/result.h"

namespace gemtide {

struct SceneData {
  std::string name;
  std::filesystem::path file;
  Camera camera;
  std::map<std::string, std::string> sounds;  // clip name -> its synthesis recipe, as JSON
  std::map<std::string, TemplateRef, std::less<>> templates;
  std::vector<ObjectDesc> objects;  // placed at the top level, in file order

  SceneData() = default;
  SceneData(SceneData&&) = default;
  SceneData& operator=(SceneData&&) = default;
  // Templates may name each other (or themselves) in their fields; the scene lets go of
  // those links so the shared templates are freed.
  ~SceneData();
};

// One override of a behaviour's public field, as the command line gives it:
// "Behaviour.field=VALUE".
struct FieldOverride {
  std::string behaviour;
  std::string field;
  std::string value;  // JSON text, or a bare word read as a string
};
Result<FieldOverride> ParseFieldOverride(std::string_view text);

// Reads `<folder>/<name>.json`, with the overrides applied to every behaviour of the named
// class in the scene's objects and templates.
Result<SceneData> LoadScene(const std::filesystem::path& folder, std::string_view name,
                            const BehaviourRegistry& registry,
                            const std::vector<FieldOverride>& overrides = {});
// The same from JSON text (`file` only names it in errors).
Result<SceneData> ParseScene(std::string_view json, const std::filesystem::path& file,
                             const BehaviourRegistry& registry,
                             const std::vector<FieldOverride>& overrides = {});

}  // namespace gemtide
