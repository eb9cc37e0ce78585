// The game's own scene file with one bad value in the board controller's fields at a time,
// from the file and from --set: every kind of fault gives its exact message.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "board/Main.h"
#include "game/game.h"
#include "platform/scene_data.h"

namespace gemtide {
namespace {

// Opens the message for a fault found in the file's own fields. A fault in an override is reported
// after the --set option instead, without the object and behaviour.
constexpr std::string_view kAtMain = R"(scenes/Game.json: object "Board", behaviour Main)";

// Holds a freshly parsed copy of the scene for each test, and the path to the fields that the
// tests spoil. The tests never edit that copy: they patch a copy of it or pass overrides beside
// it.
class GameSceneDataTest : public testing::Test {
 protected:
  // Finds the Board and its Main by name, so the tests survive objects being reordered in the
  // file. A scene file that cannot be read or parsed throws here.
  GameSceneDataTest() {
    RegisterGameBehaviours(registry);
    std::ifstream in(std::string(GEMTIDE_SOURCE_DIR) + "/scenes/Game.json");
    game = nlohmann::json::parse(in);
    const nlohmann::json& objects = game.at("objects");
    for (size_t i = 0; i < objects.size(); ++i) {
      if (objects[i].at("name") != "Board") continue;
      const nlohmann::json& behaviours = objects[i].at("behaviours");
      // With the Board as object 3 and Main as its first behaviour, this gives
      // /objects/3/behaviours/0/fields/, to which a test appends a field name.
      for (size_t j = 0; j < behaviours.size(); ++j)
        if (behaviours[j].at("type") == "Main")
          mainFields =
              "/objects/" + std::to_string(i) + "/behaviours/" + std::to_string(j) + "/fields/";
    }
  }
  // Checked here because ASSERT macros return from the function and cannot be used in a
  // constructor. With an empty path the patches below would have no valid place to point at.
  void SetUp() override { ASSERT_FALSE(mainFields.empty()) << "no Main on the Board"; }

  // Turns the scene back into text so that it passes through the same parser as a file. The
  // overrides must be well formed, since value() is taken at once; faults in what they name or
  // hold come back in the Result.
  Result<SceneData> Parse(const nlohmann::json& scene, const std::vector<std::string>& sets) {
    std::vector<FieldOverride> overrides;
    for (const std::string& set : sets) overrides.push_back(ParseFieldOverride(set).value());
    return ParseScene(scene.dump(), "scenes/Game.json", registry, overrides);
  }

  BehaviourRegistry registry;
  nlohmann::json game;
  std::string mainFields;  // JSON pointer to the Board's Main fields, ending in '/'
};

// The limit is 256 on each side and is itself allowed; 257 is refused among the bad options below.
// The one-cell-wide boards show that the sides are checked separately.
TEST_F(GameSceneDataTest, BoardsUpToTheLimitLoad) {
  for (const auto& [width, height] : {std::pair{256, 256}, std::pair{1, 256}, std::pair{256, 1}}) {
    Result<SceneData> scene = Parse(game, {"Main._gridWidth=" + std::to_string(width),
                                           "Main._gridHeight=" + std::to_string(height)});
    // The error is read only if the expectation fails, as gtest evaluates the streamed message
    // only then.
    EXPECT_TRUE(scene.ok()) << width << " x " << height << ": " << scene.error().message;
  }
}

// The smallest values that load: a side may be 0, but the gem list needs at least one name.
TEST_F(GameSceneDataTest, AnEmptyBoardAndASingleGemLoad) {
  Result<SceneData> scene =
      Parse(game, {"Main._gridWidth=0", "Main._gridHeight=0", R"(Main._listOfGems=["Red"])"});
  ASSERT_TRUE(scene.ok()) << scene.error().message;
  for (const ObjectDesc& object : scene->objects) {
    if (object.name != "Board") continue;
    const BehaviourDesc& behaviour = object.behaviours.at(0);
    // Must come before the cast below, which is unchecked: a behaviour of another type read as
    // Main would be undefined behaviour.
    ASSERT_EQ(behaviour.entry->name, "Main");
    const auto& main = static_cast<const Main&>(*behaviour.prototype);
    EXPECT_EQ(main._gridWidth, 0);
    EXPECT_EQ(main._gridHeight, 0);
    // The name in the option has been resolved to the scene's own Red template, not kept as text.
    EXPECT_EQ(main._listOfGems, std::vector<TemplateRef>{scene->templates.at("Red")});
  }
}

// Each case changes one field by a JSON Patch operation and expects the whole message. Replacing
// _gridWidth by -1, for example, must give kAtMain followed by the field, the bound and the value.
// Items are counted from 0, so Cyan, second in its list, is item 1, and values are printed as
// compact JSON, so [1, 2] comes back as [1,2].
TEST_F(GameSceneDataTest, EveryBadFieldOfTheFileNamesItsPlace) {
  const struct {
    std::string op;
    std::string field;
    std::string value;    // JSON text; unused by "remove"
    std::string message;  // after kAtMain
  } cases[] = {
      {"replace", "_gridWidth", "-1", R"(, field "_gridWidth": expected at least 0, got -1)"},
      {"replace", "_gridHeight", "-9", R"(, field "_gridHeight": expected at least 0, got -9)"},
      {"replace", "_listOfGems", "[]",
       R"(, field "_listOfGems": expected a non-empty array of template names, got [])"},
      {"replace", "_listOfGems", R"("Red")",
       R"(, field "_listOfGems": expected an array of template names, got "Red")"},
      {"replace", "_listOfGems", R"(["Red", "Cyan"])",
       R"(, field "_listOfGems", item 1: no template named "Cyan")"},
      {"replace", "_gridWidth", "8.5", R"(, field "_gridWidth": expected an integer, got 8.5)"},
      {"replace", "_timerCoef", R"("fast")",
       R"(, field "_timerCoef": expected a number, got "fast")"},
      {"replace", "_canTransitDiagonally", "1",
       R"(, field "_canTransitDiagonally": expected true or false, got 1)"},
      {"replace", "_theFlappyBirdStartingPosition", "[1, 2]",
       R"(, field "_theFlappyBirdStartingPosition": expected [x, y, z], got [1,2])"},
      {"replace", "_theJokerGem", R"("Jester")",
       R"(, field "_theJokerGem": no template named "Jester")"},
      {"replace", "_Time", R"("Clock")", R"(, field "_Time": no placed object named "Clock")"},
      {"replace", "MatchSound", R"("Boing")", R"(, field "MatchSound": no sound named "Boing")"},
      {"add", "_gridDepth", "3", R"(: unknown field "_gridDepth")"},
      {"remove", "_gridHeight", "", R"(: missing field "_gridHeight")"},
  };
  for (const auto& c : cases) {
    // Replace and remove need an existing target and throw without one, so a case cannot pass by
    // pointing at a field that the file no longer has.
    nlohmann::json operation = {{"op", c.op}, {"path", mainFields + c.field}};
    // A remove operation carries no value, so there is no text to parse for it.
    if (c.op != "remove") operation["value"] = nlohmann::json::parse(c.value);
    // Patch takes a list of operations and returns a changed copy, leaving game as it was for the
    // next case.
    Result<SceneData> scene = Parse(game.patch(nlohmann::json::array({operation})), {});
    ASSERT_FALSE(scene.ok()) << operation;
    EXPECT_EQ(scene.error().message, std::string(kAtMain) + c.message);
  }
}

// The same checks reached through --set, where the message repeats the option as typed and then
// gives the fault. A bare word such as Red is read as a string, which is why it appears in quotes
// in the message. An unknown field is worded differently here than in the file.
TEST_F(GameSceneDataTest, EveryBadSetOptionIsNamed) {
  const struct {
    std::string set;
    std::string message;  // after the option
  } cases[] = {
      {"Main._gridWidth=-1", ": expected at least 0, got -1"},
      {"Main._gridHeight=-2147483648", ": expected at least 0, got -2147483648"},
      // Past what memory holds: every cell is a scene object.
      {"Main._gridWidth=2000000000", ": expected at most 256, got 2000000000"},
      {"Main._gridHeight=257", ": expected at most 256, got 257"},
      {"Main._listOfGems=[]", ": expected a non-empty array of template names, got []"},
      {"Main._listOfGems=Red", R"(: expected an array of template names, got "Red")"},
      {R"(Main._listOfGems=["Red","Cyan"])", R"(, item 1: no template named "Cyan")"},
      {"Main._gridWidth=8.5", ": expected an integer, got 8.5"},
      {"Main.MatchSound=Boing", R"(: no sound named "Boing")"},
      {"Main._Time=Clock", R"(: no placed object named "Clock")"},
      {"Main._gridDepth=3", R"(: behaviour Main has no field "_gridDepth")"},
      // What the board controller writes its texts to, and fades its countdown by.
      {"Main._CountDown=Empty", R"(: the template "Empty" has no text label)"},
      {"Main._CountDown=Indicator", R"(: the template "Indicator" has no text label)"},
      {"Main._Message=Red", R"(: the template "Red" has no text label)"},
      {"Main._LevelTextValue=TimeBar", R"(: the placed object "TimeBar" has no text label)"},
      {"Main._CurrentScore=ScoreBoard", R"(: the placed object "ScoreBoard" has no text label)"},
      {"Main._BestScore=Tutorial", R"(: the placed object "Tutorial" has no text label)"},
      {"Main._CurrentLevel=LevelBar", R"(: the placed object "LevelBar" has no text label)"},
      {"Main._BestLevel=TimeIsUp", R"(: the placed object "TimeIsUp" has no text label)"},
      // Counts whose every step draws or waits, so that none can be cut: past every board.
      {"Main._theRandomizeNumberOfGems=65537", ": expected at most 65536, got 65537"},
      {"Main._theRandomizeNumberOfGems=2147483647", ": expected at most 65536, got 2147483647"},
      {"Main._theFreezeNumberOfGems=257", ": expected at most 256, got 257"},
      {"Main._theFreezeNumberOfGems=2147483647", ": expected at most 256, got 2147483647"},
      // A marker's template is named by nothing else.
      {"Main._emptyGameobject=ResetTimeEffect",
       R"(: the template "ResetTimeEffect" is also named by object "Board", behaviour Main, )"
       R"(field "_theResetimeGemEffectWhenMatch", and this field needs a template of its own)"},
      {"Main._emptyGameobject=CountDown",
       R"(: the template "CountDown" is also named by object "Board", behaviour Main, )"
       R"(field "_CountDown", and this field needs a template of its own)"},
      {"Main._emptyGameobject=Red",
       R"(: the template "Red" is also named by object "Board", behaviour Main, )"
       R"(field "_listOfGems", item 0, and this field needs a template of its own)"},
      {R"(Main._listOfGems=["Red","Bird"])",
       R"(, item 1: the template "Bird" has a rigid body, which this field cannot take)"},
  };
  // The scene itself is unchanged and loads without overrides, so the option is the only fault
  // there is to report.
  for (const auto& c : cases) {
    Result<SceneData> scene = Parse(game, {c.set});
    ASSERT_FALSE(scene.ok()) << c.set;
    EXPECT_EQ(scene.error().message, "scenes/Game.json: --set " + c.set + c.message);
  }
}

// 65536 is 256 x 256, the cells of the largest board, and 256 is its side. Together with 65537 and
// 257 above, this fixes both limits exactly. They do not follow the size of the scene's own board,
// which is far smaller.
TEST_F(GameSceneDataTest, CountsUpToThoseOfTheLargestBoardLoad) {
  Result<SceneData> scene =
      Parse(game, {"Main._theRandomizeNumberOfGems=65536", "Main._theFreezeNumberOfGems=256"});
  EXPECT_TRUE(scene.ok()) << scene.error().message;
}

// An effect wired to the marker's template: its copies would pass for markers off the board.
TEST_F(GameSceneDataTest, AnotherFieldNamingTheMarkersTemplateIsRefusedAtTheMarkersField) {
  // The option itself is valid, and the clash arises only with the file's own marker field, which
  // names Empty. The message therefore starts at that field and names the option as the other
  // user. When the option sets the marker field, as with _emptyGameobject=Red above, the roles are
  // reversed.
  Result<SceneData> scene = Parse(game, {"Main._particleEffectWhenMatch=Empty"});
  ASSERT_FALSE(scene.ok());
  EXPECT_EQ(scene.error().message,
            std::string(kAtMain) +
                R"(, field "_emptyGameobject": the template "Empty" is also named by --set )"
                "Main._particleEffectWhenMatch=Empty, and this field needs a template of its own");
}

// The board places gems and markers by tweens; the physics would pull a body out of its cell.
TEST_F(GameSceneDataTest, EveryFieldOfWhatStandsInACellRefusesARigidBody) {
  // One field is set at a time, so a field that lost its check would show up by its own name. The
  // gem list has the same rule, tested above with Bird as item 1, where the message also gives the
  // item.
  for (const char* field :
       {"_emptyGameobject", "_theJokerGem", "_theRandomizeGem", "_theChangeFateGem",
        "_theFlappyBirdGem", "_theResetimeGem", "_theBlackHoleGem", "_theBombGem", "_theFreezeGem",
        "_theIncreasetimeGem", "_theBlindnessGem"}) {
    const std::string set = "Main." + std::string(field) + "=Bird";
    Result<SceneData> scene = Parse(game, {set});
    // Stops the test if a scene loads, because the next line reads an error that would not be
    // there.
    ASSERT_FALSE(scene.ok()) << set;
    EXPECT_EQ(scene.error().message, "scenes/Game.json: --set " + set +
                                         R"(: the template "Bird" has a rigid body, which this )"
                                         "field cannot take");
  }
}

}  // namespace
}  // namespace gemtide
