// One --set option, applied to the game's real scenes when it has the right form.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/scene_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gemtide;
  static const std::string game = fuzz::SourceFile("scenes/Game.json");
  static const std::string menu = fuzz::SourceFile("scenes/MainMenu.json");
  const BehaviourRegistry& registry = fuzz::GameRegistry();
  // Without the real scenes every option would be tried against nothing.
  static const bool found =
      ParseScene(game, "Game", registry).ok() && ParseScene(menu, "MainMenu", registry).ok();
  fuzz::Require(found, "the real scenes load");
  const Result<FieldOverride> set =
      ParseFieldOverride(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!set) return 0;
  (void)ParseScene(game, "scenes/Game.json", registry, {set.value()});
  (void)ParseScene(menu, "scenes/MainMenu.json", registry, {set.value()});
  return 0;
}
