/*
 * Checks which scenes a scene can switch to, and that following those switches finds a missing or
 * faulty scene file. The tests take the game's real scenes as JSON, change a field or a name in
 * memory, and parse the result with a registry that holds the game's behaviours. ScenesReachedFrom
 * is tested on one parsed scene; CheckReachableScenes needs files, so CheckFrom first writes the
 * changed scenes to a folder and starts from the first of them.
 */
#include "game/game.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/program.h"

namespace gemtide {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const fs::path kScenes = fs::path(GEMTIDE_SOURCE_DIR) / "scenes";

Json SceneJson(const std::string& name) {
  return Json::parse(testing::ReadFile(kScenes / (name + ".json")));
}

// The behaviours of the scene's placed objects of class `type`, to change.
std::vector<Json*> BehavioursOf(Json& scene, const std::string& type) {
  // The pointers lead into the scene passed in, so a change through them changes that scene. They
  // hold only as long as its objects and their behaviours are not added to or removed.
  std::vector<Json*> found;
  for (Json& object : scene["objects"]) {
    if (!object.contains("behaviours")) continue;
    for (Json& behaviour : object["behaviours"])
      if (behaviour["type"] == type) found.push_back(&behaviour);
  }
  return found;
}

class ReachableScenesTest : public ::testing::Test {
 protected:
  // ParseScene looks behaviours up in this registry, so it has to be filled before a test parses
  // anything.
  void SetUp() override { RegisterGameBehaviours(registry_); }
  SceneData Parse(const Json& scene, const std::string& file) {
    Result<SceneData> data = ParseScene(scene.dump(), file, registry_, {});
    EXPECT_TRUE(data) << data.error().message;
    // A scene that fails to parse is reported above, and the test goes on with an empty one.
    return data ? std::move(*data) : SceneData{};
  }
  // Writes the scenes to a folder of the test's own and checks from the first.
  Status CheckFrom(const std::vector<std::pair<std::string, Json>>& scenes) {
    // The folder carries the running test's name, so tests of this fixture do not find each
    // other's scene files.
    const fs::path folder =
        testing::FreshFolder(std::string("reachable-") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before the check reads them.
    for (const auto& [file, scene] : scenes) std::ofstream(folder / file) << scene.dump();
    const SceneData first = Parse(scenes.front().second, (folder / scenes.front().first).string());
    return CheckReachableScenes(first, folder, registry_, {});
  }
  BehaviourRegistry registry_;
};

TEST_F(ReachableScenesTest, TheMenuReachesItsNextSceneAndTheBoardTheMenuAndItself) {
  EXPECT_EQ(ScenesReachedFrom(Parse(SceneJson("MainMenu"), "MainMenu.json")),
            (std::vector<std::string>{"Game"}));
  EXPECT_EQ(ScenesReachedFrom(Parse(SceneJson("Game"), "Game.json")),
            (std::vector<std::string>{"MainMenu", "Game"}));
}

// A menu made later from a template switches as a placed one does.
TEST_F(ReachableScenesTest, AMenuInATemplateCounts) {
  Json menu = SceneJson("MainMenu");
  for (Json* behaviour : BehavioursOf(menu, "MainMenu")) {
    // This copies the behaviour, so the placed menu keeps "Game" as its next scene while the
    // template's menu gets "Bonus".
    Json original = {{"name", "SecondMenu"}, {"behaviours", Json::array({*behaviour})}};
    original["behaviours"][0]["fields"]["_NextScene"] = "Bonus";
    // Growing the templates does not move the objects, so the pointers being looped over stay
    // valid.
    menu["templates"].push_back(original);
  }
  EXPECT_EQ(ScenesReachedFrom(Parse(menu, "MainMenu.json")),
            (std::vector<std::string>{"Game", "Bonus"}));
}

TEST_F(ReachableScenesTest, EachSceneIsLoadedOnceThroughTheLoop) {
  EXPECT_TRUE(
      CheckFrom({{"MainMenu.json", SceneJson("MainMenu")}, {"Game.json", SceneJson("Game")}}))
      << "the menu and the board reach each other, and the board itself";
}

// Reload loads the scene by the name it gives itself, which may not be its file's.
TEST_F(ReachableScenesTest, ReloadGoesByTheScenesOwnName) {
  Json game = SceneJson("Game");
  game["name"] = "Renamed";
  // The board still lies in Game.json, but its reload now asks for Renamed.json, which is not
  // written. The menu is there, so the reload is the only switch that fails.
  const Status checked = CheckFrom({{"Game.json", game}, {"MainMenu.json", SceneJson("MainMenu")}});
  ASSERT_FALSE(checked);
  EXPECT_NE(checked.message().find("Renamed.json: no such scene file (a scene that Game.json "
                                   "switches to)"),
            std::string::npos)
      << checked.message();
}

// A fault two switches away names the scene that switches to it.
TEST_F(ReachableScenesTest, AFaultTwoSwitchesAwayNamesTheSceneBeforeIt) {
  Json menu = SceneJson("MainMenu");
  for (Json* behaviour : BehavioursOf(menu, "MainMenu"))
    (*behaviour)["fields"]["_NextScene"] = "Middle";
  // The middle scene is a second copy of the menu that still leads to Game, which makes the chain
  // MainMenu, Middle, Game.
  Json middle = SceneJson("MainMenu");
  middle["name"] = "Middle";
  Json game = SceneJson("Game");
  // The fault sits in the last scene only. The message must name Middle.json, the scene one switch
  // before it, and not MainMenu.json, where the check began.
  for (Json* behaviour : BehavioursOf(game, "Main")) (*behaviour)["fields"]["_gridWidth"] = -3;
  const Status checked =
      CheckFrom({{"MainMenu.json", menu}, {"Middle.json", middle}, {"Game.json", game}});
  ASSERT_FALSE(checked);
  EXPECT_NE(checked.message().find("Game.json: object \"Board\", behaviour Main, field "
                                   "\"_gridWidth\": expected at least 0, got -3 (a scene that "
                                   "Middle.json switches to)"),
            std::string::npos)
      << checked.message();
}

}  // namespace
}  // namespace gemtide
