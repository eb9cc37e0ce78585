// Constraints a behaviour declares on its fields: the loader checks them on the file's values
// and on --set values alike, and names the place of a value that breaks one.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/scene_data.h"

namespace gemtide {
namespace {

// One constraint of every form.
class Bounded : public Behaviour {
 public:
  // Zero is both the default and the lower bound here, so a loaded 0 says little about this field.
  // The defaults of scale and title, 0 and the empty string, would break their own constraints, so
  // finding 0.5 and "t" after a load shows that those values were really written.
  int lives = 0;
  float scale = 0;
  std::string title;
  std::vector<TemplateRef> pool;
  int free = 0;  // no constraint

  // The quoted names are the keys in kScene's "fields" and after the dot in a --set option.
  // Renaming one means changing the scenes, the options and the expected messages with it.
  static void Fields(FieldList<Bounded>& f) {
    // Both bounds are inclusive: 0 and 99 load, -1 and 100 do not. Each bound has its own wording
    // in the error.
    f.Add("_lives", &Bounded::lives).AtLeast(0).AtMost(99);
    // The quarter steps used in the tests (0.25, 0.5, 2.25) are exact in binary, so they compare
    // exactly and print back as they were written.
    f.Add("_scale", &Bounded::scale).AtLeast(0.5f).AtMost(2);
    f.Add("_title", &Bounded::title).NonEmpty();
    // The same constraint as on the title, but the message for a list asks for an array of
    // template names.
    f.Add("_pool", &Bounded::pool).NonEmpty();
    f.Add("_free", &Bounded::free);
  }
};

// Every constrained field at its bound.
constexpr std::string_view kScene = R"({
  "name": "Game",
  "templates": [{"name": "Red"}],
  "objects": [{"name": "Board", "behaviours": [{"type": "Bounded", "fields":
    {"_lives": 0, "_scale": 0.5, "_title": "t", "_pool": ["Red"], "_free": -5}}]}]
})";

// Gives each test a fresh registry that knows Bounded, and turns one changed field plus --set
// texts into the result of a full ParseScene.
class FieldConstraintsTest : public testing::Test {
 protected:
  FieldConstraintsTest() { registry.Add<Bounded>("Bounded"); }

  // kScene with one field replaced, and the given --set options.
  Result<SceneData> Parse(const std::string& field, const std::string& value,
                          const std::vector<std::string>& sets = {}) {
    nlohmann::json scene = nlohmann::json::parse(kScene);
    // An empty field name leaves kScene as it is and value unread. Otherwise value must be JSON
    // text, so a string needs its own quotes.
    if (!field.empty())
      scene["objects"][0]["behaviours"][0]["fields"][field] = nlohmann::json::parse(value);
    // The overrides travel beside the scene and are not merged into it here, so the loader can
    // still tell an option's value from the file's when it words an error.
    std::vector<FieldOverride> overrides;
    for (const std::string& set : sets) overrides.push_back(ParseFieldOverride(set).value());
    // The edited scene is turned back into text because ParseScene takes text. The path given with
    // it is the prefix of each message the tests expect.
    return ParseScene(scene.dump(), "scenes/Game.json", registry, overrides);
  }

  BehaviourRegistry registry;
};

TEST_F(FieldConstraintsTest, ValuesAtTheBoundLoad) {
  // These options repeat the values already in the file, so both the file's check and the option's
  // check meet the lower bounds.
  Result<SceneData> scene = Parse("", "", {"Bounded._lives=0", "Bounded._scale=0.5"});
  ASSERT_TRUE(scene.ok()) << scene.error().message;
  // The cast is unchecked. It holds because the one behaviour in kScene has the type "Bounded",
  // which the fixture registers for this class.
  const auto& bounded = static_cast<const Bounded&>(*scene->objects[0].behaviours[0].prototype);
  EXPECT_EQ(bounded.lives, 0);
  EXPECT_EQ(bounded.scale, 0.5f);
  EXPECT_EQ(bounded.title, "t");
  EXPECT_EQ(bounded.pool.size(), 1u);
  EXPECT_EQ(bounded.free, -5) << "a field without a constraint takes any value of its kind";

  // The upper bounds are reached through options alone; the file underneath still holds 0 and 0.5.
  Result<SceneData> top = Parse("", "", {"Bounded._lives=99", "Bounded._scale=2"});
  ASSERT_TRUE(top.ok()) << top.error().message;
  const auto& atTop = static_cast<const Bounded&>(*top->objects[0].behaviours[0].prototype);
  EXPECT_EQ(atTop.lives, 99);
  EXPECT_EQ(atTop.scale, 2);
}

// Runs each bad value twice, once in the file and once as an option. The end of the message must
// be the same and only the place in front of it differs.
TEST_F(FieldConstraintsTest, ABrokenConstraintNamesTheFieldOrTheOption) {
  // The rows step just outside a bound, as -1 and 100 do for 0 to 99, and also go to the ends of a
  // 32-bit int, which must be compared and printed without wrapping round.
  const struct {
    std::string field;
    std::string value;  // JSON text, in the file and after the '=' of --set
    std::string message;
  } cases[] = {
      {"_lives", "-1", "expected at least 0, got -1"},
      {"_lives", "-2147483648", "expected at least 0, got -2147483648"},
      {"_scale", "0.25", "expected at least 0.5, got 0.25"},
      {"_scale", "-3", "expected at least 0.5, got -3"},
      {"_lives", "100", "expected at most 99, got 100"},
      {"_lives", "2147483647", "expected at most 99, got 2147483647"},
      {"_scale", "2.25", "expected at most 2, got 2.25"},
      {"_title", R"("")", R"(expected a non-empty string, got "")"},
      {"_pool", "[]", "expected a non-empty array of template names, got []"},
  };
  for (const auto& c : cases) {
    Result<SceneData> inFile = Parse(c.field, c.value);
    // An ASSERT, because error() is read next and a scene that loaded has none to compare.
    ASSERT_FALSE(inFile.ok()) << c.field << "=" << c.value;
    // The first row gives: scenes/Game.json: object "Board", behaviour Bounded, field "_lives":
    // expected at least 0, got -1.
    EXPECT_EQ(inFile.error().message,
              R"(scenes/Game.json: object "Board", behaviour Bounded, field ")" + c.field +
                  R"(": )" + c.message);

    // The JSON text goes in unchanged, so the title row becomes Bounded._title="" with its quotes,
    // and the message must repeat the option exactly like that.
    const std::string set = "Bounded." + c.field + "=" + c.value;
    Result<SceneData> bySet = Parse("", "", {set});
    ASSERT_FALSE(bySet.ok()) << set;
    // For an option the place is the option itself; the object it was applied to is not mentioned.
    EXPECT_EQ(bySet.error().message, "scenes/Game.json: --set " + set + ": " + c.message);
  }
}

// Fields wired to an object and a template that the behaviour reads components from, and a
// component its own object must carry.
class Wired : public Behaviour {
 public:
  ObjectRef label;
  TemplateRef pop;

  static void Fields(FieldList<Wired>& f) {
    // Checked on the placed object that the field names, not on the object carrying the behaviour.
    f.Add("_label", &Wired::label).Needs(Component::Text);
    // Both components are required and are checked in the order declared: "Bare" has neither and
    // is reported for its missing text.
    f.Add("_pop", &Wired::pop).Needs(Component::Text).Needs(Component::Sprite);
    // Set on the list and not on a field, since it concerns the object that carries the behaviour.
    // Its error therefore names no field.
    f.ObjectNeeds(Component::Text);
  }
};

// Wired well; "Label" is placed after the object that names it.
constexpr std::string_view kWiredScene = R"({
  "name": "Game",
  "templates": [{"name": "Pop", "sprite": {}, "text": {}}, {"name": "Bare"},
                {"name": "Shown", "sprite": {}}, {"name": "Said", "text": {}}],
  "objects": [{"name": "Board", "text": {}, "behaviours": [{"type": "Wired", "fields":
                {"_label": "Label", "_pop": "Pop"}}]},
              {"name": "Picture", "sprite": {}},
              {"name": "Label", "text": {}}]
})";

// Like the fixture above, but Parse takes a whole scene, so a test can change objects and
// templates as well as fields.
class WiringTest : public testing::Test {
 protected:
  WiringTest() { registry.Add<Wired>("Wired"); }

  Result<SceneData> Parse(const nlohmann::json& scene, const std::vector<std::string>& sets = {}) {
    std::vector<FieldOverride> overrides;
    for (const std::string& set : sets) overrides.push_back(ParseFieldOverride(set).value());
    return ParseScene(scene.dump(), "scenes/Game.json", registry, overrides);
  }
  static nlohmann::json Scene() { return nlohmann::json::parse(kWiredScene); }
  // Returns a reference into the caller's scene, so assigning through it edits that scene. The
  // indexes rely on "Board" being the first object and Wired its first behaviour.
  static nlohmann::json& FieldsOf(nlohmann::json& scene) {
    return scene["objects"][0]["behaviours"][0]["fields"];
  }

  BehaviourRegistry registry;
};

// The tests below edit this scene, so it has to load unedited for their errors to come from the
// edits.
TEST_F(WiringTest, WiringThatHasWhatItNeedsLoads) {
  Result<SceneData> scene = Parse(Scene());
  ASSERT_TRUE(scene.ok()) << scene.error().message;
}

// "Picture" and "Shown" have a sprite but no text, and "Said" has text but no sprite, so it passes
// the first need of "_pop" and fails the second.
TEST_F(WiringTest, WiringThatLacksAComponentNamesTheFieldAndTheComponent) {
  const struct {
    std::string field;
    std::string value;
    std::string message;
  } cases[] = {
      {"_label", "Picture", R"(the placed object "Picture" has no text label)"},
      {"_pop", "Bare", R"(the template "Bare" has no text label)"},
      {"_pop", "Shown", R"(the template "Shown" has no text label)"},
      {"_pop", "Said", R"(the template "Said" has no sprite)"},
  };
  for (const auto& c : cases) {
    nlohmann::json inFile = Scene();
    // The value is a plain name here and is stored as a JSON string, with no parsing as in the
    // Bounded tests.
    FieldsOf(inFile)[c.field] = c.value;
    Result<SceneData> fromFile = Parse(inFile);
    ASSERT_FALSE(fromFile.ok()) << c.field << "=" << c.value;
    EXPECT_EQ(fromFile.error().message,
              R"(scenes/Game.json: object "Board", behaviour Wired, field ")" + c.field + R"(": )" +
                  c.message);

    // A single name stands after the '=' without JSON quotes, as in Wired._pop=Bare.
    const std::string set = "Wired." + c.field + "=" + c.value;
    // The option is laid over an unedited scene, so it is the one thing that can be wrong.
    Result<SceneData> bySet = Parse(Scene(), {set});
    ASSERT_FALSE(bySet.ok()) << set;
    EXPECT_EQ(bySet.error().message, "scenes/Game.json: --set " + set + ": " + c.message);
  }
}

// Both names in the file would be refused on their own. The scene loads because needs are checked
// on the values left after the options, not on those they replaced.
TEST_F(WiringTest, AnOverrideReplacesTheFilesWiring) {
  nlohmann::json scene = Scene();
  FieldsOf(scene)["_pop"] = "Bare";
  FieldsOf(scene)["_label"] = "Picture";
  Result<SceneData> fixed = Parse(scene, {"Wired._pop=Pop", "Wired._label=Label"});
  EXPECT_TRUE(fixed.ok()) << fixed.error().message;
}

TEST_F(WiringTest, TheObjectCarryingTheBehaviourNeedsItsComponentsToo) {
  nlohmann::json scene = Scene();
  // The fields of "Board" stay well wired, so the error can come only from ObjectNeeds.
  scene["objects"][0].erase("text");
  Result<SceneData> loaded = Parse(scene);
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(
      loaded.error().message,
      R"(scenes/Game.json: object "Board", behaviour Wired: the object "Board" has no text label)");
}

// The engine wires the first object placed of a name, so that is the one checked.
TEST_F(WiringTest, TheFirstObjectPlacedOfANameIsTheOneChecked) {
  // The added objects reverse the components of the earlier ones: the second "Picture" has text
  // and the second "Label" has none. Checking the last object of a name, or accepting a match on
  // any of them, would fail one of the two expectations.
  nlohmann::json scene = Scene();
  scene["objects"].push_back({{"name", "Picture"}, {"text", nlohmann::json::object()}});
  scene["objects"].push_back({{"name", "Label"}});
  EXPECT_TRUE(Parse(scene).ok()) << "a later Label without text is not the one wired";
  FieldsOf(scene)["_label"] = "Picture";
  EXPECT_FALSE(Parse(scene).ok()) << "a later Picture with text is not the one wired";
}

// A field whose instances are told apart by name, fields that place what they name by tweens,
// and a second class naming templates from inside a template.
class Marked : public Behaviour {
 public:
  TemplateRef marker;
  TemplateRef effect;
  std::vector<TemplateRef> pieces;

  static void Fields(FieldList<Marked>& f) {
    // Exclusive means that no other field may name the template and no placed object may share its
    // name. Refuses covers "rigidbody" and "rigidbody3d" alike.
    f.Add("_marker", &Marked::marker).Exclusive().Refuses(Component::RigidBody);
    // Left free on purpose of the tests: it serves as the second naming of a template, and as the
    // field that may take one with a body.
    f.Add("_effect", &Marked::effect);
    // Checked item by item, so the error gives the position in the list.
    f.Add("_pieces", &Marked::pieces).Refuses(Component::RigidBody);
  }
};

// Used inside the template "Gun" and on no placed object, so its naming of "Shot" is found only if
// the loader looks through the behaviours of templates too.
class Spawner : public Behaviour {
 public:
  TemplateRef spawn;

  static void Fields(FieldList<Spawner>& f) { f.Add("_spawn", &Spawner::spawn); }
};

// Each template named once; "Falling" and "Drifting" carry a body, as a bird would.
constexpr std::string_view kMarkedScene = R"({
  "name": "Game",
  "templates": [{"name": "Mark"}, {"name": "Spark"}, {"name": "Gem"}, {"name": "Shot"},
                {"name": "Falling", "rigidbody": {}},
                {"name": "Drifting", "rigidbody3d": {"velocity": [1, 0, 0]}},
                {"name": "Gun", "behaviours": [{"type": "Spawner", "fields": {"_spawn": "Shot"}}]}],
  "objects": [{"name": "Board", "behaviours": [{"type": "Marked", "fields":
                {"_marker": "Mark", "_effect": "Spark", "_pieces": ["Gem"]}}]},
              {"name": "Panel", "children": [{"name": "Title"}]}]
})";

// Registers both classes, as kMarkedScene uses both. Parse has no default for the options, so a
// test without any passes an empty list.
class ExclusiveWiringTest : public testing::Test {
 protected:
  ExclusiveWiringTest() {
    registry.Add<Marked>("Marked");
    registry.Add<Spawner>("Spawner");
  }
  Result<SceneData> Parse(const nlohmann::json& scene, const std::vector<std::string>& sets) {
    std::vector<FieldOverride> overrides;
    for (const std::string& set : sets) overrides.push_back(ParseFieldOverride(set).value());
    return ParseScene(scene.dump(), "scenes/Game.json", registry, overrides);
  }
  static nlohmann::json Scene() { return nlohmann::json::parse(kMarkedScene); }

  BehaviourRegistry registry;
};

TEST_F(ExclusiveWiringTest, ATemplateNamedOnceAndFreeOfBodiesLoads) {
  Result<SceneData> scene = Parse(Scene(), {});
  ASSERT_TRUE(scene.ok()) << scene.error().message;
}

// The error is placed at the exclusive field, or at the option that set it, and the other naming
// is given inside the message. This holds whichever of the two came from an option.
TEST_F(ExclusiveWiringTest, AnyOtherNamingOfTheTemplateIsRefusedNamingBoth) {
  constexpr std::string_view kAtMarker = R"(object "Board", behaviour Marked, field "_marker")";
  const struct {
    // List items are counted from 0: in ["Gem","Mark"] the clash is at item 1.
    std::vector<std::string> sets;
    std::string message;  // after the file's name
  } cases[] = {
      {{"Marked._effect=Mark"},
       std::string(kAtMarker) +
           R"(: the template "Mark" is also named by --set Marked._effect=Mark, and this field )"
           "needs a template of its own"},
      {{R"(Marked._pieces=["Gem","Mark"])"},
       std::string(kAtMarker) + R"(: the template "Mark" is also named by --set )"
                                R"(Marked._pieces=["Gem","Mark"], item 1, and this field needs a )"
                                "template of its own"},
      {{"Marked._marker=Spark"},
       R"(--set Marked._marker=Spark: the template "Spark" is also named by object "Board", )"
       R"(behaviour Marked, field "_effect", and this field needs a template of its own)"},
      // Another class, inside a template: its copies are made all the same.
      {{"Marked._marker=Shot"},
       R"(--set Marked._marker=Shot: the template "Shot" is also named by template "Gun", )"
       R"(behaviour Spawner, field "_spawn", and this field needs a template of its own)"},
  };
  for (const auto& c : cases) {
    Result<SceneData> scene = Parse(Scene(), c.sets);
    ASSERT_FALSE(scene.ok()) << c.sets[0];
    EXPECT_EQ(scene.error().message, "scenes/Game.json: " + c.message);
  }
}

// The file names "Mark" in two fields and is refused alone. With the option only "_marker" still
// names it, so the names are compared after overrides are applied.
TEST_F(ExclusiveWiringTest, AnOverrideTakesBackTheFilesOtherNaming) {
  nlohmann::json scene = Scene();
  scene["objects"][0]["behaviours"][0]["fields"]["_effect"] = "Mark";
  EXPECT_FALSE(Parse(scene, {}).ok());
  Result<SceneData> fixed = Parse(scene, {"Marked._effect=Spark"});
  EXPECT_TRUE(fixed.ok()) << fixed.error().message;
}

// A placed object of the template's name, even deep in the tree, has copies of that name.
TEST_F(ExclusiveWiringTest, APlacedObjectOfTheTemplatesNameIsRefused) {
  // These are JSON Pointers, in which a final "-" means the place after an array's last element.
  // The second one puts the object among the children of "Panel", below the top level.
  for (const std::string pointer : {"/objects/-", "/objects/1/children/-"}) {
    const nlohmann::json add = {{"op", "add"}, {"path", pointer}, {"value", {{"name", "Mark"}}}};
    // A JSON Patch is an array of operations, hence the wrapping. patch returns a changed copy, so
    // each round starts from the unedited scene.
    Result<SceneData> scene = Parse(Scene().patch(nlohmann::json::array({add})), {});
    ASSERT_FALSE(scene.ok()) << pointer;
    EXPECT_EQ(scene.error().message,
              R"(scenes/Game.json: object "Board", behaviour Marked, field "_marker": a placed )"
              R"(object is also named "Mark", and copies of it would pass for the template's )"
              "instances")
        << pointer;
  }
}

// "Falling" has a "rigidbody" and "Drifting" a "rigidbody3d", and both must give the same wording.
// The list row also carries its item number, again counted from 0.
TEST_F(ExclusiveWiringTest, ATemplateWithAnyRigidBodyIsRefusedWhereTweensPlace) {
  const struct {
    std::string set;
    std::string message;  // after the option
  } cases[] = {
      {"Marked._marker=Falling", R"(: the template "Falling" has a rigid body)"},
      {"Marked._marker=Drifting", R"(: the template "Drifting" has a rigid body)"},
      {R"(Marked._pieces=["Gem","Falling"])",
       R"(, item 1: the template "Falling" has a rigid body)"},
  };
  for (const auto& c : cases) {
    Result<SceneData> scene = Parse(Scene(), {c.set});
    ASSERT_FALSE(scene.ok()) << c.set;
    EXPECT_EQ(scene.error().message,
              "scenes/Game.json: --set " + c.set + c.message + ", which this field cannot take");
  }
  // A field without the constraint takes one.
  Result<SceneData> scene = Parse(Scene(), {"Marked._effect=Falling"});
  EXPECT_TRUE(scene.ok()) << scene.error().message;
}

}  // namespace
}  // namespace gemtide
