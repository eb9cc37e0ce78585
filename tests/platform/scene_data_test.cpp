// Reading scene files: a full scene read back, every kind of fault with its exact message, and
// the --set overrides.
#include "platform/scene_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace gemtide {
namespace {

// One public field of every kind scene data can set.
class Probe : public Behaviour {
 public:
  // The plain members start at zero, false or empty, and kScene gives Board's Probe other values,
  // so a field the reader passes over shows up as a wrong value.
  int count = 0;
  float speed = 0;
  bool flag = false;
  std::string label;
  Vec3 start;
  TemplateRef prefab;
  // Parsing leaves this empty even when the file names an object: it checks the name and records
  // it in the description's objectFields, beside the field's index.
  ObjectRef target;
  // Holds the sound by name; parsing refuses a name that the scene's own "sounds" does not list.
  Sound hit;
  std::vector<TemplateRef> prefabs;

  // The order of these calls gives each field its index, counted from 0, and objectFields refers
  // to fields by it. _target is the seventh call and so has index 6; adding or moving a field
  // above it means changing kTargetField too. A field listed here but left out of the file's
  // "fields" is a fault, as the MissingField case shows with _speed.
  static void Fields(FieldList<Probe>& f) {
    f.Add("_count", &Probe::count);
    f.Add("_speed", &Probe::speed);
    f.Add("_flag", &Probe::flag);
    f.Add("_label", &Probe::label);
    f.Add("_start", &Probe::start);
    f.Add("_prefab", &Probe::prefab);
    f.Add("_target", &Probe::target);
    f.Add("_hit", &Probe::hit);
    f.Add("_prefabs", &Probe::prefabs);
  }
};
constexpr size_t kTargetField = 6;  // index of "_target" in Probe's fields

// Declares no fields, so its "fields" may be left out; offers one operation for presses.
class Marker : public Behaviour {
 public:
  // The operation is what an onPress entry names; the faults below ask for Poke on Probe, which
  // Bar does not carry, and for Prod, which Marker does not offer.
  static void Fields(FieldList<Marker>& f) { f.Operation("Poke", &Marker::Poke); }
  void Poke() {}
};

// Registered, but no scene object carries it.
class Unused : public Behaviour {
 public:
  int value = 0;
  static void Fields(FieldList<Unused>& f) { f.Add("value", &Unused::value); }
};

// Red names Blue, which comes later; Red also names Bar, a placed child.
constexpr std::string_view kScene = R"({
  "name": "Game",
  "camera": {"position": [3.5, 4, -10], "halfHeight": 8},
  "sounds": {"Pop": {"wave": "square", "seconds": 0.1}, "Music": {"notes": [60, 64]}},
  "templates": [
    {"name": "Red", "tag": "Gem", "sprite": {"sprite": "gem-red", "color": [1, 0, 0, 0.5]},
     "collider": {"shape": "circle", "radius": 0.4},
     "behaviours": [{"type": "Probe", "fields": {
       "_count": 1, "_speed": 0, "_flag": false, "_label": "", "_start": [0, 0, 0],
       "_prefab": "Blue", "_target": "Bar", "_hit": "Pop", "_prefabs": []}}]},
    {"name": "Blue", "children": [{"name": "Glow", "scale": [2, 2, 1],
      "particles": {"sprite": "star", "burst": 5, "rate": 2.5, "colors": [[1, 1, 0], [0, 0, 1, 0.5]],
                    "speedMin": 0.5, "speedMax": 4, "lifetime": 1, "sizeStart": 0.2,
                    "sizeEnd": 0.1, "gravity": 9.8, "spin": 90, "fade": false,
                    "steps": 0.05}}]}
  ],
  "objects": [
    {"name": "Board", "tag": "Board", "position": [1, 2, 3], "rotation": [0, 0, 90],
     "text": {"text": "0", "fontSize": 32, "color": [0, 0, 0], "alignment": "left", "bold": true,
              "offset": [-0.5, 0.25], "outline": 0.1, "outlineColor": [1, 0, 0, 0.5]},
     "audio": {"clip": "Music", "loop": true, "playOnStart": true, "volume": 0.4},
     "behaviours": [{"type": "Probe", "fields": {
       "_count": 8, "_speed": 2.5, "_flag": true, "_label": "hi", "_start": [-1, 4, -3],
       "_prefab": "Red", "_target": "Bar", "_hit": "Pop", "_prefabs": ["Red", "Blue", "Red"]}}],
     "children": [
       {"name": "Bar", "active": false,
        "rigidbody": {"velocity": [1, 0], "gravityScale": 0, "linearDrag": 0.5, "mass": 2},
        "collider": {"size": [2, 1], "offset": [0, 0.5]},
        "behaviours": [{"type": "Marker", "enabled": false}]}]}
  ]
})";

// Gives the Probe in an object's first behaviour. The cast is unchecked, so the first behaviour
// must really be a Probe; an object with no behaviours makes at() throw. The result refers into
// the description's prototype, so the scene must outlive it.
const Probe& ProbeOf(const ObjectDesc& object) {
  return static_cast<const Probe&>(*object.behaviours.at(0).prototype);
}

// Gives each test a registry with the three classes the scene texts may name. Unused is registered
// although kScene does not use it, which lets a test tell a known class without objects from an
// unknown one.
class SceneDataTest : public testing::Test {
 protected:
  SceneDataTest() {
    registry.Add<Probe>("Probe");
    registry.Add<Marker>("Marker");
    registry.Add<Unused>("Unused");
  }

  // Parses scene text as if it came from scenes/Game.json; no file is read, and the path serves as
  // a label in messages and in the scene's file member. Each string in sets has the form given to
  // --set and goes through ParseFieldOverride first, in order, because a later override of the
  // same field wins. One that does not parse fails the test and is left out, so the scene is still
  // parsed with the rest.
  Result<SceneData> Parse(std::string_view json, const std::vector<std::string>& sets = {}) {
    std::vector<FieldOverride> overrides;
    for (const std::string& set : sets) {
      Result<FieldOverride> parsed = ParseFieldOverride(set);
      EXPECT_TRUE(parsed.ok()) << parsed.error().message;
      if (parsed) overrides.push_back(parsed.value());
    }
    return ParseScene(json, "scenes/Game.json", registry, overrides);
  }

  BehaviourRegistry registry;
};

// Compares the parsed scene with kScene value by value. Optional components are asserted before
// they are read, since an absent one must not be dereferenced; plain values use EXPECT so that one
// run reports all the wrong ones.
TEST_F(SceneDataTest, ReadsEveryPartOfAScene) {
  Result<SceneData> scene = Parse(kScene);
  ASSERT_TRUE(scene.ok()) << scene.error().message;
  EXPECT_EQ(scene->name, "Game");
  EXPECT_EQ(scene->file, "scenes/Game.json");
  EXPECT_EQ(scene->camera.position, (Vec3{3.5f, 4, -10}));
  EXPECT_EQ(scene->camera.halfHeight, 8);
  ASSERT_EQ(scene->sounds.size(), 2u);
  // A recipe is stored as JSON text. Parsing both sides compares the content, so spacing and the
  // order of keys in the stored text do not matter.
  EXPECT_EQ(nlohmann::json::parse(scene->sounds.at("Pop")),
            nlohmann::json::parse(R"({"wave": "square", "seconds": 0.1})"));

  ASSERT_EQ(scene->templates.size(), 2u);
  const TemplateRef red = scene->templates.at("Red");
  const TemplateRef blue = scene->templates.at("Blue");
  EXPECT_EQ(red->name, "Red");
  EXPECT_EQ(red->root.name, "Red");
  EXPECT_EQ(red->root.tag, "Gem");
  ASSERT_TRUE(red->root.sprite);
  EXPECT_EQ(red->root.sprite->sprite, "gem-red");
  EXPECT_EQ(red->root.sprite->color, (Color{1, 0, 0, 0.5f}));
  ASSERT_TRUE(red->root.collider);
  EXPECT_EQ(red->root.collider->shape, Collider2D::Shape::Circle);
  EXPECT_FLOAT_EQ(red->root.collider->radius, 0.4f);
  EXPECT_EQ(ProbeOf(red->root).prefab, blue);  // named before Blue is defined
  ASSERT_EQ(blue->root.children.size(), 1u);
  EXPECT_EQ(blue->root.children[0].name, "Glow");
  EXPECT_EQ(blue->root.children[0].scale, (Vec3{2, 2, 1}));
  ASSERT_TRUE(blue->root.children[0].particles);
  const ParticleEmitter& particles = *blue->root.children[0].particles;
  EXPECT_EQ(particles.sprite, "star");
  EXPECT_EQ(particles.burst, 5);
  EXPECT_EQ(particles.rate, 2.5f);
  // A colour of three numbers is opaque: [1, 1, 0] gets alpha 1, while the second colour keeps its
  // own 0.5.
  EXPECT_EQ(particles.colors, (std::vector<Color>{{1, 1, 0, 1}, {0, 0, 1, 0.5f}}));
  EXPECT_EQ(particles.speedMin, 0.5f);
  EXPECT_EQ(particles.speedMax, 4);
  EXPECT_EQ(particles.lifetime, 1);
  EXPECT_EQ(particles.sizeStart, 0.2f);
  EXPECT_EQ(particles.sizeEnd, 0.1f);
  EXPECT_EQ(particles.gravity, 9.8f);
  EXPECT_EQ(particles.spin, 90);
  EXPECT_FALSE(particles.fade);
  EXPECT_EQ(particles.steps, 0.05f);

  ASSERT_EQ(scene->objects.size(), 1u);
  const ObjectDesc& board = scene->objects[0];
  EXPECT_EQ(board.name, "Board");
  EXPECT_EQ(board.tag, "Board");
  EXPECT_EQ(board.position, (Vec3{1, 2, 3}));
  EXPECT_EQ(board.rotation, Quat::Euler(0, 0, 90));
  EXPECT_EQ(board.scale, (Vec3{1, 1, 1}));
  EXPECT_FALSE(board.sprite);
  ASSERT_TRUE(board.text);
  EXPECT_EQ(board.text->text, "0");
  EXPECT_EQ(board.text->fontSize, 32);
  EXPECT_EQ(board.text->color, (Color{0, 0, 0, 1}));
  EXPECT_EQ(board.text->alignment, TextAlign::Left);
  EXPECT_TRUE(board.text->bold);
  EXPECT_EQ(board.text->offset, (Vec2{-0.5f, 0.25f}));
  EXPECT_FLOAT_EQ(board.text->outline, 0.1f);
  EXPECT_EQ(board.text->outlineColor, (Color{1, 0, 0, 0.5f}));
  ASSERT_TRUE(board.audio);
  EXPECT_EQ(board.audio->clip, "Music");
  EXPECT_TRUE(board.audio->loop);
  EXPECT_TRUE(board.audio->playOnStart);
  EXPECT_FLOAT_EQ(board.audio->volume, 0.4f);

  ASSERT_EQ(board.behaviours.size(), 1u);
  EXPECT_EQ(board.behaviours[0].entry, registry.Find("Probe"));
  const Probe& probe = ProbeOf(board);
  EXPECT_EQ(probe.count, 8);
  EXPECT_EQ(probe.speed, 2.5f);
  EXPECT_TRUE(probe.flag);
  EXPECT_EQ(probe.label, "hi");
  EXPECT_EQ(probe.start, (Vec3{-1, 4, -3}));
  EXPECT_EQ(probe.prefab, red);
  EXPECT_EQ(probe.hit, Sound{"Pop"});
  // The list keeps its order and its repeats: Red may stand in it twice.
  EXPECT_EQ(probe.prefabs, (std::vector<TemplateRef>{red, blue, red}));
  // Scene-object fields wait for the build; the prototype's own reference stays empty.
  using ObjectFields = std::vector<std::pair<size_t, std::string>>;
  EXPECT_EQ(board.behaviours[0].objectFields, (ObjectFields{{kTargetField, "Bar"}}));
  // A template may also name a placed object: Red's own _target waits under the same index and
  // name as Board's.
  EXPECT_EQ(red->root.behaviours[0].objectFields, (ObjectFields{{kTargetField, "Bar"}}));
  EXPECT_FALSE(probe.target);

  ASSERT_EQ(board.children.size(), 1u);
  const ObjectDesc& bar = board.children[0];
  EXPECT_FALSE(bar.active);
  ASSERT_TRUE(bar.body);
  EXPECT_EQ(bar.body->velocity, (Vec2{1, 0}));
  EXPECT_EQ(bar.body->gravityScale, 0);
  EXPECT_EQ(bar.body->linearDrag, 0.5f);
  EXPECT_EQ(bar.body->mass, 2);
  ASSERT_TRUE(bar.collider);
  // Bar's collider gives a size and no shape, which makes it a box.
  EXPECT_EQ(bar.collider->shape, Collider2D::Shape::Box);
  EXPECT_EQ(bar.collider->size, (Vec2{2, 1}));
  EXPECT_EQ(bar.collider->offset, (Vec2{0, 0.5f}));
  ASSERT_EQ(bar.behaviours.size(), 1u);
  EXPECT_EQ(bar.behaviours[0].entry, registry.Find("Marker"));
  EXPECT_FALSE(bar.behaviours[0].prototype->enabled);
}

// An empty object such as "sprite": {} still creates the component. Most values are compared with
// a default-constructed component instead of written-out numbers, so the test follows when such a
// default changes. The exceptions are the values checked as literals, such as the tag "Untagged",
// an outline of 0 and a volume of 1: a change to those must be made here as well.
TEST_F(SceneDataTest, AbsentKeysKeepTheComponentDefaults) {
  Result<SceneData> scene = Parse(R"({"name": "Empty", "objects": [{"name": "A",
      "sprite": {}, "text": {}, "collider": {}, "rigidbody": {}, "audio": {}, "particles": {}}]})");
  ASSERT_TRUE(scene.ok()) << scene.error().message;
  EXPECT_TRUE(scene->templates.empty());
  EXPECT_EQ(scene->camera.position, Camera{}.position);
  EXPECT_EQ(scene->camera.halfHeight, Camera{}.halfHeight);
  const ObjectDesc& a = scene->objects.at(0);
  EXPECT_EQ(a.tag, "Untagged");
  EXPECT_TRUE(a.active);
  EXPECT_EQ(a.rotation, Quat::Identity());
  const SpriteRenderer sprite;
  EXPECT_EQ(a.sprite->sprite, sprite.sprite);
  EXPECT_EQ(a.sprite->color, sprite.color);
  EXPECT_EQ(a.sprite->visible, sprite.visible);
  EXPECT_EQ(a.sprite->size, sprite.size);
  EXPECT_EQ(a.sprite->pivot, sprite.pivot);
  const TextLabel text;
  EXPECT_EQ(a.text->fontSize, text.fontSize);
  EXPECT_EQ(a.text->alignment, text.alignment);
  EXPECT_EQ(a.text->characterSize, text.characterSize);
  EXPECT_EQ(a.text->bold, text.bold);
  EXPECT_EQ(a.text->offset, text.offset);
  EXPECT_EQ(a.text->outline, 0) << "no outline unless asked for";
  EXPECT_EQ(a.text->outlineColor, text.outlineColor);
  const Collider2D collider;
  EXPECT_EQ(a.collider->shape, collider.shape);
  EXPECT_EQ(a.collider->size, collider.size);
  EXPECT_EQ(a.collider->radius, collider.radius);
  const RigidBody2D body;
  EXPECT_EQ(a.body->gravityScale, body.gravityScale);
  EXPECT_EQ(a.body->mass, body.mass);
  EXPECT_EQ(a.audio->clip, "");
  EXPECT_FALSE(a.audio->loop);
  EXPECT_EQ(a.audio->volume, 1);
  const ParticleEmitter particles;
  EXPECT_EQ(a.particles->sprite, particles.sprite);
  EXPECT_EQ(a.particles->burst, particles.burst);
  EXPECT_EQ(a.particles->colors, particles.colors);
  EXPECT_EQ(a.particles->lifetime, particles.lifetime);
  EXPECT_EQ(a.particles->fade, particles.fade);
}

// Panel is a child of Hud and comes after the template that names it, so a clip name cannot be
// checked at the point where it is read; the placed objects must be known first.
TEST_F(SceneDataTest, AClipNamesAPlacedObjectWithASpriteAnywhereInTheFile) {
  Result<SceneData> scene = Parse(R"({"name": "Game",
      "templates": [{"name": "Gem", "sprite": {"sprite": "gem", "clip": "Panel"},
                     "particles": {"clip": "Panel"}}],
      "objects": [{"name": "Hud", "children": [{"name": "Panel", "sprite": {"sprite": "panel"}}]},
                  {"name": "Loose", "sprite": {"sprite": "gem", "clip": "Panel"}}]})");
  ASSERT_TRUE(scene.ok()) << scene.error().message;
  const ObjectDesc& gem = scene->templates.at("Gem")->root;
  EXPECT_EQ(gem.sprite->clip, "Panel") << "named before the object is placed, as a child";
  EXPECT_EQ(gem.particles->clip, "Panel");
  EXPECT_EQ(scene->objects.at(1).sprite->clip, "Panel");
  EXPECT_EQ(scene->objects.at(0).children.at(0).sprite->clip, "") << "no clip: drawn whole";
}

// One change to kScene, as a JSON Patch operation, and the message it must give.
struct Fault {
  // Becomes part of the test's name in gtest, so it must be unique and made of letters, digits and
  // underscores.
  std::string name;
  std::string op;
  // A JSON Pointer into kScene: numbers index arrays from 0, a final "-" means the place after an
  // array's last item, and the empty path is the whole document.
  std::string path;
  std::string value;  // JSON text; unused by "remove"
  // The complete message, compared character for character, so rewording a message in the reader
  // means changing it here.
  std::string message;
};

// Leads to the fields of Board's Probe by position, as the first behaviour of the first object.
// Moving either within kScene would send these cases to another place.
const std::string kBoardFields = "/objects/0/behaviours/0/fields/";
// Both strings are defined before kFaults because its entries are built from them, and globals of
// one file are initialised in the order they are written.
const std::string kAtBoardProbe = R"(scenes/Game.json: object "Board", behaviour Probe)";

// Each entry makes one change, so the message can have one cause. Some values sit at an edge:
// -2147483649 is one below the smallest 32-bit integer, and a rate of 4096.5 is just past the
// limit of 4096. Counting starts at 0, so a template appended to the two in kScene is
// templates[2]. Children are named by their path, as in "Board/Bar". The offending value is shown
// as compact JSON, which is why [1, 2] in an entry appears as [1,2] in its message, and a text
// value keeps its quotes.
const Fault kFaults[] = {
    {"IntFromText", "replace", kBoardFields + "_count", R"("eight")",
     kAtBoardProbe + R"(, field "_count": expected an integer, got "eight")"},
    {"IntFromFraction", "replace", kBoardFields + "_count", "2.5",
     kAtBoardProbe + R"(, field "_count": expected an integer, got 2.5)"},
    {"IntAboveRange", "replace", kBoardFields + "_count", "3000000000",
     kAtBoardProbe + R"(, field "_count": expected a 32-bit integer, got 3000000000)"},
    {"IntBelowRange", "replace", kBoardFields + "_count", "-2147483649",
     kAtBoardProbe + R"(, field "_count": expected a 32-bit integer, got -2147483649)"},
    {"FloatFromText", "replace", kBoardFields + "_speed", R"("fast")",
     kAtBoardProbe + R"(, field "_speed": expected a number, got "fast")"},
    {"BoolFromNumber", "replace", kBoardFields + "_flag", "1",
     kAtBoardProbe + R"(, field "_flag": expected true or false, got 1)"},
    {"StringFromNumber", "replace", kBoardFields + "_label", "3",
     kAtBoardProbe + R"(, field "_label": expected a string, got 3)"},
    {"PositionOfTwo", "replace", kBoardFields + "_start", "[1, 2]",
     kAtBoardProbe + R"(, field "_start": expected [x, y, z], got [1,2])"},
    {"TemplateFromNumber", "replace", kBoardFields + "_prefab", "3",
     kAtBoardProbe + R"(, field "_prefab": expected the name of a template, got 3)"},
    {"UnknownTemplate", "replace", kBoardFields + "_prefab", R"("Green")",
     kAtBoardProbe + R"(, field "_prefab": no template named "Green")"},
    {"ObjectFromBool", "replace", kBoardFields + "_target", "true",
     kAtBoardProbe + R"(, field "_target": expected the name of a placed object, got true)"},
    {"UnknownObject", "replace", kBoardFields + "_target", R"("Nowhere")",
     kAtBoardProbe + R"(, field "_target": no placed object named "Nowhere")"},
    {"TemplateIsNoPlacedObject", "replace", kBoardFields + "_target", R"("Red")",
     kAtBoardProbe + R"(, field "_target": no placed object named "Red")"},
    {"UnknownSound", "replace", kBoardFields + "_hit", R"("Boom")",
     kAtBoardProbe + R"(, field "_hit": no sound named "Boom")"},
    {"TemplateListFromName", "replace", kBoardFields + "_prefabs", R"("Red")",
     kAtBoardProbe + R"(, field "_prefabs": expected an array of template names, got "Red")"},
    {"UnknownTemplateInList", "replace", kBoardFields + "_prefabs", R"(["Red", "Green"])",
     kAtBoardProbe + R"(, field "_prefabs", item 1: no template named "Green")"},
    {"PressOnAMissingBehaviour", "add", "/objects/0/children/0/onPress",
     R"({"behaviour": "Probe", "operation": "Poke"})",
     R"(scenes/Game.json: object "Board/Bar", onPress: the object has no behaviour "Probe")"},
    {"PressOnAMissingOperation", "add", "/objects/0/children/0/onPress",
     R"({"behaviour": "Marker", "operation": "Prod"})",
     R"(scenes/Game.json: object "Board/Bar", onPress: Marker has no operation "Prod")"},
    {"PressWithAnUnknownKey", "add", "/objects/0/children/0/onPress",
     R"({"behaviour": "Marker", "operation": "Poke", "when": 1})",
     R"(scenes/Game.json: object "Board/Bar", onPress: unknown key "when")"},
    {"ClipFromNumber", "add", "/templates/0/sprite/clip", "3",
     R"(scenes/Game.json: template "Red", sprite, clip: expected the name of a placed object, got 3)"},
    {"EmptyClip", "add", "/templates/0/sprite/clip", R"("")",
     R"(scenes/Game.json: template "Red", sprite, clip: expected the name of a placed object, got "")"},
    {"ClipToNothing", "add", "/templates/0/sprite/clip", R"("Nowhere")",
     R"(scenes/Game.json: template "Red", sprite, clip: no placed object named "Nowhere")"},
    {"ClipToATemplate", "add", "/templates/0/sprite/clip", R"("Blue")",
     R"(scenes/Game.json: template "Red", sprite, clip: no placed object named "Blue")"},
    {"ClipToAnObjectWithoutSprite", "add", "/templates/0/sprite/clip", R"("Bar")",
     R"(scenes/Game.json: template "Red", sprite, clip: the placed object "Bar" has no sprite to clip to)"},
    {"ParticleClipToNothing", "add", "/templates/1/children/0/particles/clip", R"("Nowhere")",
     R"(scenes/Game.json: template "Blue/Glow", particles, clip: no placed object named "Nowhere")"},
    {"DeveloperFromText", "add", "/objects/0/developer", R"("yes")",
     R"(scenes/Game.json: object "Board", developer: expected true or false, got "yes")"},
    {"Velocity3dOfTwo", "add", "/objects/0/rigidbody3d", R"({"velocity": [1, 2]})",
     R"(scenes/Game.json: object "Board", rigidbody3d, velocity: expected [x, y, z], got [1,2])"},
    {"UnknownField", "add", kBoardFields + "_cuont", "1",
     kAtBoardProbe + R"(: unknown field "_cuont")"},
    {"MissingField", "remove", kBoardFields + "_speed", "",
     kAtBoardProbe + R"(: missing field "_speed")"},
    {"FieldsNotAnObject", "replace", "/objects/0/behaviours/0/fields", "[]",
     kAtBoardProbe + ", fields: expected an object, got []"},
    {"UnknownBehaviourType", "replace", "/objects/0/behaviours/0/type", R"("Mian")",
     R"(scenes/Game.json: object "Board": unknown behaviour type "Mian")"},
    {"UnknownBehaviourTypeInTemplate", "replace", "/templates/0/behaviours/0/type", R"("Mian")",
     R"(scenes/Game.json: template "Red": unknown behaviour type "Mian")"},
    {"BehaviourWithoutType", "remove", "/objects/0/behaviours/0/type", "",
     R"(scenes/Game.json: object "Board", behaviours[0]: missing key "type")"},
    {"UnknownObjectKey", "add", "/objects/0/positon", "[0, 0, 0]",
     R"(scenes/Game.json: object "Board": unknown key "positon")"},
    {"UnknownComponentKey", "add", "/objects/0/audio/clips", R"("Pop")",
     R"(scenes/Game.json: object "Board", audio: unknown key "clips")"},
    {"UnknownKeyInChild", "add", "/objects/0/children/0/colour", "[1, 1, 1]",
     R"(scenes/Game.json: object "Board/Bar": unknown key "colour")"},
    {"FieldInTemplate", "replace", "/templates/0/behaviours/0/fields/_count", R"("x")",
     R"(scenes/Game.json: template "Red", behaviour Probe, field "_count": expected an integer, got "x")"},
    {"ComponentInTemplateChild", "add", "/templates/1/children/0/sprite", R"({"size": 1})",
     R"(scenes/Game.json: template "Blue/Glow", sprite, size: expected [x, y], got 1)"},
    {"DuplicateTemplate", "add", "/templates/-", R"({"name": "Red"})",
     R"(scenes/Game.json: templates[2]: duplicate template name "Red")"},
    {"EmptyTemplateName", "replace", "/templates/1/name", R"("")",
     R"(scenes/Game.json: templates[1], name: expected a non-empty string, got "")"},
    {"UnknownAudioClip", "replace", "/objects/0/audio/clip", R"("Nope")",
     R"(scenes/Game.json: object "Board", audio, clip: no sound named "Nope")"},
    {"ColourOutOfRange", "replace", "/templates/0/sprite/color", "[2, 0, 0]",
     R"(scenes/Game.json: template "Red", sprite, color: expected a colour [r, g, b] or [r, g, b, a], each in 0..1, got [2,0,0])"},
    {"NoParticleColours", "replace", "/templates/1/children/0/particles/colors", "[]",
     R"(scenes/Game.json: template "Blue/Glow", particles, colors: expected a non-empty array of colours, got [])"},
    {"BadParticleColour", "replace", "/templates/1/children/0/particles/colors/1", R"("blue")",
     R"(scenes/Game.json: template "Blue/Glow", particles, colors, item 1: expected a colour [r, g, b] or [r, g, b, a], each in 0..1, got "blue")"},
    // Numbers that size what the view makes stop at a limit the file is told of.
    {"ParticleBurstPastTheLimit", "replace", "/templates/1/children/0/particles/burst",
     "2000000000",
     R"(scenes/Game.json: template "Blue/Glow", particles, burst: expected at most 4096, got 2000000000)"},
    {"ParticleRatePastTheLimit", "replace", "/templates/1/children/0/particles/rate", "4096.5",
     R"(scenes/Game.json: template "Blue/Glow", particles, rate: expected at most 4096, got 4096.5)"},
    {"ParticleRateFromText", "replace", "/templates/1/children/0/particles/rate", R"("many")",
     R"(scenes/Game.json: template "Blue/Glow", particles, rate: expected a number, got "many")"},
    {"UnknownAlignment", "replace", "/objects/0/text/alignment", R"("middle")",
     R"(scenes/Game.json: object "Board", text, alignment: expected "left", "center" or "right", got "middle")"},
    {"OutlineTooThick", "replace", "/objects/0/text/outline", "0.5",
     R"(scenes/Game.json: object "Board", text, outline: expected a share of the font size in 0..0.25, got 0.5)"},
    {"NegativeOutline", "replace", "/objects/0/text/outline", "-0.01",
     R"(scenes/Game.json: object "Board", text, outline: expected a share of the font size in 0..0.25, got -0.01)"},
    {"OutlineNotANumber", "replace", "/objects/0/text/outline", R"("thick")",
     R"(scenes/Game.json: object "Board", text, outline: expected a share of the font size in 0..0.25, got "thick")"},
    {"OutlineColourOutOfRange", "replace", "/objects/0/text/outlineColor", "[0, 0, 2]",
     R"(scenes/Game.json: object "Board", text, outlineColor: expected a colour [r, g, b] or [r, g, b, a], each in 0..1, got [0,0,2])"},
    {"OffsetNotAPair", "replace", "/objects/0/text/offset", "[1]",
     R"(scenes/Game.json: object "Board", text, offset: expected [x, y], got [1])"},
    {"ObjectWithoutName", "add", "/objects/-", R"({"tag": "x"})",
     R"(scenes/Game.json: objects[1]: missing key "name")"},
    {"ChildNotAnObject", "add", "/objects/0/children/-", "3",
     R"(scenes/Game.json: object "Board", children[1]: expected an object, got 3)"},
    {"SoundNotARecipe", "replace", "/sounds/Pop", "3",
     R"(scenes/Game.json: sounds, "Pop": expected a recipe object, got 3)"},
    {"UnknownTopKey", "add", "/objetcs", "[]", R"(scenes/Game.json: unknown key "objetcs")"},
    {"SceneWithoutName", "remove", "/name", "", R"(scenes/Game.json: missing key "name")"},
    {"TopNotAnObject", "replace", "", "[]",
     "scenes/Game.json: expected an object at the top, got []"},
};

// Names the case in test listings instead of its bytes.
void PrintTo(const Fault& fault, std::ostream* out) {
  *out << fault.name;
}

class SceneDataFaultTest : public SceneDataTest, public testing::WithParamInterface<Fault> {};

// Parses kScene afresh, applies the fault's one operation to it and hands the changed scene to the
// reader as text. kScene loads without error in ReadsEveryPartOfAScene, so the refusal here comes
// from the change. If the path of a "replace" or "remove" is absent from kScene, patch throws and
// the test fails.
TEST_P(SceneDataFaultTest, NamesFileObjectAndField) {
  const Fault& fault = GetParam();
  nlohmann::json operation = {{"op", fault.op}, {"path", fault.path}};
  // A "remove" has no value, and its empty text would not parse as JSON.
  if (fault.op != "remove") operation["value"] = nlohmann::json::parse(fault.value);
  // patch expects an array of operations, so the single one is wrapped, and it returns a changed
  // copy.
  const nlohmann::json scene =
      nlohmann::json::parse(kScene).patch(nlohmann::json::array({operation}));
  Result<SceneData> result = Parse(scene.dump());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, fault.message);
}

// Each case is listed under its Fault's name, so one can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Faults, SceneDataFaultTest, testing::ValuesIn(kFaults),
                         [](const auto& info) { return info.param.name; });

// The position counts lines and columns from 1 and points at the character that could not be read.
// In the first text the third line holds two spaces, "objects" in its quotes, a colon, a space and
// the opening bracket, 14 characters, so the stray brace is at 3:15. An empty text fails at 1:1.
// The last is well formed, but 1e400 is beyond the range of a double, whose largest value is about
// 1.8e308; that message carries no position.
TEST_F(SceneDataTest, MalformedJsonGivesLineAndColumn) {
  const struct {
    std::string_view json;
    std::string message;
  } cases[] = {
      {"{\n  \"name\": \"Game\",\n  \"objects\": [}\n}",
       "scenes/Game.json:3:15: malformed JSON: syntax error while parsing value - unexpected "
       "'}'; expected '[', '{', or a literal"},
      {"",
       "scenes/Game.json:1:1: malformed JSON: syntax error while parsing value - unexpected "
       "end of input; expected '[', '{', or a literal"},
      {R"({"name": "Game", "camera": {"halfHeight": 1e400}})",
       "scenes/Game.json: malformed JSON: number overflow parsing '1e400'"},
  };
  for (const auto& c : cases) {
    Result<SceneData> result = Parse(c.json);
    ASSERT_FALSE(result.ok()) << c.json;
    EXPECT_EQ(result.error().message, c.message);
  }
}

// Nesting is counted in brackets outside strings; the limit is 100 levels.
TEST_F(SceneDataTest, RefusesNestingDeeperThanTheLimit) {
  // Gives that many opening brackets and then as many closing ones: nested(3) is "[[[]]]".
  const auto nested = [](int levels) {
    return std::string(levels, '[') + std::string(levels, ']');
  };
  // A sound recipe is kept as text, so any depth within the limit loads.
  const std::string recipe = R"({"name": "Game", "sounds": {"Deep": {"notes": )";
  const struct {
    std::string json;
    std::string message;  // empty: it loads
  } cases[] = {
      {recipe + nested(97) + "}}}", ""},
      {recipe + nested(98) + "}}}", "scenes/Game.json:1:" + std::to_string(recipe.size() + 98) +
                                        ": malformed JSON: nested deeper than 100 levels"},
      {R"({"name": ")" + std::string(200, '[') + R"("})", ""},
      {R"({"name": "\")" + std::string(200, '{') + R"("})", ""},
      {"{\n  \"name\": \"Game\",\n  \"sounds\": " + nested(200) + "}",
       "scenes/Game.json:3:112: malformed JSON: nested deeper than 100 levels"},
  };
  for (const auto& c : cases) {
    Result<SceneData> result = Parse(c.json);
    if (c.message.empty()) {
      EXPECT_TRUE(result.ok()) << c.json << ": " << result.error().message;
    } else {
      ASSERT_FALSE(result.ok()) << c.json;
      EXPECT_EQ(result.error().message, c.message);
    }
  }
}

// Reads a whole file from the source tree, with path relative to GEMTIDE_SOURCE_DIR, a macro the
// build must define. Binary mode keeps the bytes as they are on disk, without line-end
// translation. If the file cannot be opened, the check fails the test but an empty string is still
// returned, so the caller's own comparison fails as well.
std::string Source(const std::string& path) {
  std::ifstream in(std::string(GEMTIDE_SOURCE_DIR) + "/" + path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Inputs that crashed the reader before it gave its message: one that fuzz_scene found, and
// nesting deeper than its inputs reach, enough to overflow the stack.
TEST_F(SceneDataTest, FuzzFindingsGiveTheirMessage) {
  const std::string object = R"({"name": "a", "children": [)";
  std::string children = R"({"name": "S", "objects": [)";
  // The text before the first copy opens two levels, and each copy opens two more, its brace and
  // its "children" bracket. After 49 copies 2 + 49 * 2 = 100 are open, so the brace of the next
  // copy is level 101; the 1 is added because columns count from 1.
  const size_t deepAt = children.size() + 49 * object.size() + 1;  // level 101 opens here
  // A hundred thousand copies open 200000 further levels; all are closed again below, so depth is
  // the text's only fault.
  for (int i = 0; i < 100000; ++i) children += object;
  children += R"({"name": "b"})";
  for (int i = 0; i < 100000; ++i) children += "]}";
  children += "]}";
  const std::string arrays =
      R"({"name": )" + std::string(500000, '[') + std::string(500000, ']') + "}";
  // In the arrays text, 9 characters stand before the first bracket and open level 1. The 100th
  // bracket is therefore level 101 and stands at column 9 + 100 = 109.
  const struct {
    std::string json;
    std::string message;
  } cases[] = {
      // The failed behaviour stayed in its template and was walked when the scene was let go.
      {Source("fuzz/corpus/scene/unknown-type-in-template.json"),
       R"(scenes/Game.json: template "Dot": unknown behaviour type "JestroyByTime")"},
      {children, "scenes/Game.json:1:" + std::to_string(deepAt) +
                     ": malformed JSON: nested deeper than 100 levels"},
      {arrays, "scenes/Game.json:1:109: malformed JSON: nested deeper than 100 levels"},
  };
  for (const auto& c : cases) {
    Result<SceneData> result = Parse(c.json);
    // Shows just the start of the text, since two of the inputs run to a million characters or
    // more.
    ASSERT_FALSE(result.ok()) << c.json.substr(0, 80);
    EXPECT_EQ(result.error().message, c.message);
  }
  // The same through --set, where only showing the value recursed.
  const std::string set = "Probe._label=" + std::string(500000, '[') + std::string(500000, ']');
  // kScene is valid, so the refusal must come from the option. The depth limit holds even though
  // _label is a string field, which would take a bare word as it stands.
  Result<SceneData> result = Parse(kScene, {set});
  ASSERT_FALSE(result.ok());
  // Compared whole but shown cut short: the option is a megabyte long.
  EXPECT_TRUE(result.error().message ==
              "scenes/Game.json: --set " + set + ": nested deeper than 100 levels")
      << result.error().message.substr(0, 200);
}

class SceneDataFileTest : public SceneDataTest {
 protected:
  // The folder is named after the running test, so tests that use this fixture do not share files.
  // create_directories makes missing parents and accepts a folder left from an earlier run.
  void SetUp() override {
    folder = std::filesystem::path(testing::TempDir()) /
             testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(folder);
  }
  // gtest calls this even when an assertion ended the test early, so the folder does not linger.
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::filesystem::path folder;
};

TEST_F(SceneDataFileTest, LoadsTheNamedFile) {
  // The stream is a temporary, destroyed at the end of this statement; that flushes and closes the
  // file before LoadScene opens it.
  std::ofstream(folder / "Game.json") << kScene;
  Result<SceneData> scene = LoadScene(folder, "Game", registry);
  ASSERT_TRUE(scene.ok()) << scene.error().message;
  EXPECT_EQ(scene->name, "Game");
  EXPECT_EQ(scene->file, folder / "Game.json");
  EXPECT_EQ(scene->objects.size(), 1u);
}

TEST_F(SceneDataFileTest, MissingFileIsAnError) {
  // The folder exists and is empty, so the missing file is the only cause; the message starts with
  // the full path that was tried, ".json" included.
  Result<SceneData> scene = LoadScene(folder, "Absent", registry);
  ASSERT_FALSE(scene.ok());
  EXPECT_EQ(scene.error().message, (folder / "Absent.json").string() + ": no such scene file");
}

// The first "=" ends the field's name, so the value may hold more of them as well as dots:
// "Main._label=a=b.c" gives the value "a=b.c". The first dot ends the behaviour's name, so in
// "Main.a.b=1" the field is "a.b". Values stay plain text at this stage; what they mean depends on
// the field they are later set on.
TEST(SceneDataOverrideTest, SplitsAtTheFirstDotAndEquals) {
  const struct {
    std::string_view text;
    FieldOverride expected;
  } cases[] = {
      {"Main._timerCoef=0.5", {"Main", "_timerCoef", "0.5"}},
      {"MainMenu._NextScene=Game", {"MainMenu", "_NextScene", "Game"}},
      {"Main._label=a=b.c", {"Main", "_label", "a=b.c"}},
      {"Main._start=[1,2,3]", {"Main", "_start", "[1,2,3]"}},
      {"Main.a.b=1", {"Main", "a.b", "1"}},
  };
  for (const auto& c : cases) {
    Result<FieldOverride> parsed = ParseFieldOverride(c.text);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    EXPECT_EQ(parsed->behaviour, c.expected.behaviour) << c.text;
    EXPECT_EQ(parsed->field, c.expected.field) << c.text;
    EXPECT_EQ(parsed->value, c.expected.value) << c.text;
  }
}

// A dot counts only before the "=": "Main_timerCoef=0.5" has one in its value and is still told
// that none was found. Each of the three parts must also be non-empty, and the message repeats the
// option as given, so that one of several can be told apart.
TEST(SceneDataOverrideTest, RejectsTextNotOfTheForm) {
  const struct {
    std::string_view text;
    std::string message;
  } cases[] = {
      {"Main._timerCoef", "found no '='"}, {"Main_timerCoef=0.5", "found no '.' before the '='"},
      {".x=1", "the behaviour is empty"},  {"Main.=1", "the field is empty"},
      {"Main.x=", "the value is empty"},
  };
  for (const auto& c : cases) {
    Result<FieldOverride> parsed = ParseFieldOverride(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed.error().message,
              "--set " + std::string(c.text) + ": expected Behaviour.field=VALUE, " + c.message);
  }
}

// Board and the template Red both carry a Probe, and the overrides must reach both, because an
// override names a class and not an object. _target shows a replacement and not an addition:
// objectFields holds one entry, with "Board" in place of the file's "Bar". Text may be written
// bare, as Game is, or in JSON quotes, as "Pop" is.
TEST_F(SceneDataTest, OverridesReachEveryBehaviourOfTheClass) {
  Result<SceneData> scene =
      Parse(kScene, {"Probe._count=5", "Probe._count=7", "Probe._label=Game", "Probe._flag=false",
                     "Probe._prefab=Blue", "Probe._target=Board", "Probe._start=[0,0,1]",
                     R"(Probe._prefabs=["Blue"])", R"(Probe._hit="Pop")"});
  ASSERT_TRUE(scene.ok()) << scene.error().message;
  const TemplateRef blue = scene->templates.at("Blue");
  const ObjectDesc& board = scene->objects.at(0);
  for (const ObjectDesc* object : {&board, &scene->templates.at("Red")->root}) {
    const Probe& probe = ProbeOf(*object);
    EXPECT_EQ(probe.count, 7) << "the last override wins";
    EXPECT_EQ(probe.label, "Game") << "a bare word is a string";
    EXPECT_FALSE(probe.flag);
    EXPECT_EQ(probe.prefab, blue);
    EXPECT_EQ(probe.start, (Vec3{0, 0, 1}));
    EXPECT_EQ(probe.prefabs, std::vector<TemplateRef>{blue});
    EXPECT_EQ(object->behaviours[0].objectFields,
              (std::vector<std::pair<size_t, std::string>>{{kTargetField, "Board"}}));
  }
  EXPECT_EQ(ProbeOf(board).speed, 2.5f) << "fields not overridden keep the file's value";
}

// Loading is all that is checked, as no object here could show the value. The class must still be
// registered: "Nope._x=1" below is refused.
TEST_F(SceneDataTest, OverrideOfAClassThisSceneDoesNotUseIsLeftForOtherScenes) {
  // One --set serves every scene of a run; the menu scene has no board controller.
  Result<SceneData> scene = Parse(kScene, {"Unused.value=1"});
  ASSERT_TRUE(scene.ok()) << scene.error().message;
}

// A value that is not valid JSON is taken as text, which is why "x" and "[1,2" are shown in
// quotes, while 1.5 is read as a number and shown bare. The message gives the option as typed
// where a fault in the file would name an object, since an override belongs to no single object.
TEST_F(SceneDataTest, OverrideFaultsNameTheOption) {
  const struct {
    std::string set;
    std::string message;
  } cases[] = {
      {"Probe._count=x", R"(expected an integer, got "x")"},
      {"Probe._count=1.5", "expected an integer, got 1.5"},
      {"Probe._start=[1,2", R"(expected [x, y, z], got "[1,2")"},
      {"Probe._prefab=Green", R"(no template named "Green")"},
      {"Probe._target=Nowhere", R"(no placed object named "Nowhere")"},
      {"Probe._nope=1", R"(behaviour Probe has no field "_nope")"},
      {"Nope._x=1", R"(unknown behaviour type "Nope")"},
  };
  for (const auto& c : cases) {
    Result<SceneData> scene = Parse(kScene, {c.set});
    ASSERT_FALSE(scene.ok()) << c.set;
    EXPECT_EQ(scene.error().message, "scenes/Game.json: --set " + c.set + ": " + c.message);
  }
}

}  // namespace
}  // namespace gemtide
