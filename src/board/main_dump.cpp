// The board controller's part of the end-of-run dump.
#include <nlohmann/json.hpp>

#include "board/Main.h"

namespace gemtide {

namespace {
nlohmann::json NameOrNull(const ObjectRef& ref) {
  const GameObject* o = ref.Get();
  if (!o) return nullptr;
  std::string name = o->name;
  // Searches from the end and cuts from the last suffix onward, so a name carrying the suffix
  // twice keeps the first one. A name without it is returned whole.
  if (const size_t clone = name.rfind(kInstanceSuffix); clone != std::string::npos)
    name.erase(clone);
  return name;
}
const char* EffectName(thePlayingEffect effect) {
  using E = thePlayingEffect;
  switch (effect) {
    case E::None:
      return "None";
    case E::ChangeFate:
      return "ChangeFate";
    case E::Randomize:
      return "Randomize";
    case E::FlappyBird:
      return "FlappyBird";
    case E::GemKiller:
      return "GemKiller";
    case E::TimeReset:
      return "TimeReset";
    case E::BLackHole:
      return "BLackHole";
    case E::BombermanBomb:
      return "BombermanBomb";
    case E::Freeze:
      return "Freeze";
    case E::TimeIncrease:
      return "TimeIncrease";
    case E::Blindness:
      return "Blindness";
  }
  // Reached only by a value outside the enumerators, since the switch has no default.
  return "?";
}
// Opening or open: only the pause menu pauses a round that is neither starting nor over.
bool PauseMenuShown(const Main& main) {
  return main.isPaused && !main.isCountingDown && !main.isEnded;
}
}  // namespace

void DumpMain(const Engine& engine, nlohmann::json& dump) {
  const Main* main = nullptr;
  // The condition assigns `main` as it tests it: the first object not yet removed that carries a
  // Main ends the loop, and if none does the pointer stays null and the dump gets no "main" entry.
  for (const ObjectRef& r : engine.world.Objects())
    if (const GameObject* o = r.Get(); o && !o->removed() && (main = o->GetBehaviour<Main>()))
      break;
  if (!main) return;
  nlohmann::json grid = nlohmann::json::array(), tags = nlohmann::json::array();
  int frozen = 0;
  // Names and tags are built in step, column by column from the bottom row up, so grid[x][y] and
  // tags[x][y] describe the same cell. An empty cell pushes null into both, which keeps later rows
  // at their own index.
  for (const auto& column : main->_arrayOfShapes) {
    nlohmann::json names = nlohmann::json::array(), columnTags = nlohmann::json::array();
    for (const ObjectRef& cell : column) {
      names.push_back(NameOrNull(cell));
      columnTags.push_back(cell ? nlohmann::json(cell->tag) : nlohmann::json(nullptr));
      if (cell && cell->tag == "Freeze") ++frozen;
    }
    grid.push_back(std::move(names));
    tags.push_back(std::move(columnTags));
  }
  // Stays null unless the reference still yields an object, so a reader can tell no bird from a
  // bird at 0, 0.
  nlohmann::json bird = nullptr;
  if (const GameObject* b = main->_currentFlappyBirdCharacter.Get()) {
    const Vec3 p = b->Position();
    bird = {{"x", p.x}, {"y", p.y}};
  }
  // The effect comes from EffectOfLastFrame because Update has already put `_thePlayingEffect`
  // back to None by the end of a full step. A frame cut short by a press or by the pause reports
  // "None".
  dump["main"] = {{"grid", std::move(grid)},
                  {"tags", std::move(tags)},
                  {"score", main->_scoreTotal},
                  {"level", main->level},
                  {"timing", main->timing},
                  {"progress", main->progress},
                  {"isPaused", main->isPaused},
                  {"isEnded", main->isEnded},
                  {"isCountingDown", main->isCountingDown},
                  {"first", NameOrNull(main->_FirstObject)},
                  {"second", NameOrNull(main->_SecondObject)},
                  {"messages", main->ListOfMessages},
                  {"playingEffect", EffectName(main->EffectOfLastFrame())},
                  {"bird", std::move(bird)},
                  {"frozen", frozen},
                  {"timeScale", engine.timeScale},
                  {"pauseMenuShown", PauseMenuShown(*main)}};
}

}  // namespace gemtide
