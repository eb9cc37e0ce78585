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
  int lives = 0;
  float scale = 0;
  std::string title;
  std::vector<TemplateRef> pool;
  int free = 0;  // no constraint

  static void Fields(FieldList<Bounded>& f) {
    f.Add("_lives", &Bounded::lives).AtLeast(0);
    f.Add("_scale", &Bounded::scale).AtLeast(0.5f);
    f.Add("_title", &Bounded::title).NonEmpty();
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

class FieldConstraintsTest : public testing::Test {
 protected:
  FieldConstraintsTest() { registry.Add<Bounded>("Bounded"); }

  // kScene with one field replaced, and the given --set options.
  Result<SceneData> Parse(const std::string& field, const std::string& value,
                          const std::vector<std::string>& sets = {}) {
    nlohmann::json scene = nlohmann::json::parse(kScene);
    if (!field.empty())
      scene["objects"][0]["behaviours"][0]["fields"][field] = nlohmann::json::parse(value);
    std::vector<FieldOverride> overrides;
    for (const std::string& set : sets) overrides.push_back(ParseFieldOverride(set).value());
    return ParseScene(scene.dump(), "scenes/Game.json", registry, overrides);
  }

  BehaviourRegistry registry;
};

TEST_F(FieldConstraintsTest, ValuesAtTheBoundLoad) {
  Result<SceneData> scene = Parse("", "", {"Bounded._lives=0", "Bounded._scale=0.5"});
  ASSERT_TRUE(scene.ok()) << scene.error().message;
  const auto& bounded = static_cast<const Bounded&>(*scene->objects[0].behaviours[0].prototype);
  EXPECT_EQ(bounded.lives, 0);
  EXPECT_EQ(bounded.scale, 0.5f);
  EXPECT_EQ(bounded.title, "t");
  EXPECT_EQ(bounded.pool.size(), 1u);
  EXPECT_EQ(bounded.free, -5) << "a field without a constraint takes any value of its kind";
}

TEST_F(FieldConstraintsTest, ABrokenConstraintNamesTheFieldOrTheOption) {
  const struct {
    std::string field;
    std::string value;  // JSON text, in the file and after the '=' of --set
    std::string message;
  } cases[] = {
      {"_lives", "-1", "expected at least 0, got -1"},
      {"_lives", "-2147483648", "expected at least 0, got -2147483648"},
      {"_scale", "0.25", "expected at least 0.5, got 0.25"},
      {"_scale", "-3", "expected at least 0.5, got -3"},
      {"_title", R"("")", R"(expected a non-empty string, got "")"},
      {"_pool", "[]", "expected a non-empty array of template names, got []"},
  };
  for (const auto& c : cases) {
    Result<SceneData> inFile = Parse(c.field, c.value);
    ASSERT_FALSE(inFile.ok()) << c.field << "=" << c.value;
    EXPECT_EQ(inFile.error().message,
              R"(scenes/Game.json: object "Board", behaviour Bounded, field ")" + c.field +
                  R"(": )" + c.message);

    const std::string set = "Bounded." + c.field + "=" + c.value;
    Result<SceneData> bySet = Parse("", "", {set});
    ASSERT_FALSE(bySet.ok()) << set;
    EXPECT_EQ(bySet.error().message, "scenes/Game.json: --set " + set + ": " + c.message);
  }
}

}  // namespace
}  // namespace gemtide
