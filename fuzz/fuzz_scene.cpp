// Scene text against the game's behaviours: the whole input as a scene, and, split at its
// first line break, a --set option followed by the scene it applies to. Every fault must
// name the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "platform/scene_data.h"

namespace {

void Parse(std::string_view text, const std::vector<gemtide::FieldOverride>& overrides) {
  const gemtide::Result<gemtide::SceneData> scene =
      gemtide::ParseScene(text, "fuzz.json", gemtide::fuzz::GameRegistry(), overrides);
  gemtide::fuzz::Require(scene.ok() || scene.error().message.starts_with("fuzz.json"),
                         "a fault names the file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Parse(text, {});
  const size_t lineEnd = text.find('\n');
  if (lineEnd == std::string_view::npos) return 0;
  const gemtide::Result<gemtide::FieldOverride> set =
      gemtide::ParseFieldOverride(text.substr(0, lineEnd));
  if (set) Parse(text.substr(lineEnd + 1), {set.value()});
  return 0;
}
