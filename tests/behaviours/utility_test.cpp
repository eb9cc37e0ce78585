/*
 * Loads small scenes written as JSON, or the real main menu, steps the engine a fixed number of
 * frames and counts the objects that appear or vanish. Sixty steps make one second, so each delay
 * is checked by stepping to just before it and then just past it. Presses go through the engine's
 * input, as a player's would. The developer's tests open the engine themselves, because the store
 * must be filled first.
 */
#include "behaviours/utility.h"

#include <gtest/gtest.h>

#include "presentation/MainMenu.h"
#include "support/scene_fixture.h"

namespace gemtide {
namespace {

class UtilityTest : public testing::SceneFixture {
 protected:
  void SetUp() override { Open(); }
  std::vector<ObjectRef> Named(const std::string& name) const {
    std::vector<ObjectRef> found;
    // Objects already removed but still listed are passed over. The result keeps the world's
    // order, which the launch test relies on when it takes the last one as the newest.
    for (const ObjectRef& r : engine_->world.Objects())
      if (r && !r->removed() && r->name == name) found.push_back(r);
    return found;
  }
};

// The template sits at (4, 4, 4) so that a copy at the origin cannot have taken its place from the
// template.
constexpr const char* kSpawner = R"({"name": "S",
  "templates": [{"name": "Thing", "position": [4, 4, 4]}],
  "objects": [{"name": "Spawner", "behaviours": [{"type": "Spawn", "fields": {"myPrefab": "Thing"}}]}]})";

TEST_F(UtilityTest, SpawnCreatesOneObjectAtTheOriginTwoSecondsAfterItStarts) {
  LoadText(kSpawner);
  // Two seconds are 120 steps. After 118 nothing may be there, and the next two steps reach the
  // moment.
  Step(118);
  EXPECT_EQ(CountNamed("Thing(Clone)"), 0);
  Step(2);
  ASSERT_EQ(CountNamed("Thing(Clone)"), 1);
  EXPECT_EQ(Named("Thing(Clone)")[0]->Position(), (Vec3{0, 0, 0}));
  // Ten more seconds show that the spawner does not repeat.
  Step(600);
  EXPECT_EQ(CountNamed("Thing(Clone)"), 1);
}

TEST_F(UtilityTest, ASpawnerRemovedWithinTwoSecondsSpawnsNothing) {
  LoadText(kSpawner);
  Step(60);
  engine_->Destroy(engine_->world.Find("Spawner"));
  // The spawner went after one second, and this runs to the third, well past the time it would
  // have spawned.
  Step(120);
  EXPECT_EQ(CountNamed("Thing(Clone)"), 0);
}

TEST_F(UtilityTest, DestroyByTimeInstancesVanishEachAfterTheirOwnLifetime) {
  LoadText(R"({"name": "S", "templates": [{"name": "Puff",
    "behaviours": [{"type": "DestroyByTime", "fields": {"lifetime": 1.5}}]}]})");
  // A lifetime of 1.5 seconds is 90 steps. The first copy appears at step 0 and the second at 30,
  // so both live at step 90, only the second at 92 and neither at 122.
  const TemplateRef& puff = *engine_->FindTemplate("Puff");
  const ObjectRef first = engine_->Instantiate(puff, {}, Quat::Identity());
  Step(30);
  const ObjectRef second = engine_->Instantiate(puff, {}, Quat::Identity());
  Step(60);
  EXPECT_TRUE(first && second);
  Step(2);
  // A reference turns false once its object is gone, so the test can hold on to it past the
  // removal.
  EXPECT_FALSE(first) << "1.5 s after it appeared";
  EXPECT_TRUE(second);
  Step(30);
  EXPECT_FALSE(second);
}

TEST_F(UtilityTest, ExampleScriptLaunchesAt30And120And210SecondsAtUpTo5UnitsPerSecond) {
  LoadText(R"({"name": "S",
    "templates": [{"name": "Shot", "position": [1, 2, 3], "rigidbody3d": {}}],
    "objects": [{"name": "Gun", "behaviours": [{"type": "ExampleScript", "fields": {"projectile": "Shot"}}]}]})");
  const std::pair<int, int> launches[] = {{30 * 60, 1}, {120 * 60, 2}, {210 * 60, 3}};
  // One more than the steps made so far. For the launch at 1800 this gives Step(1798) and then
  // Step(2), so the counts are read after 1798 and 1800 steps; the next round starts from 1801 and
  // steps 5398.
  int frame = 1;
  for (const auto& [at, count] : launches) {
    Step(at - frame - 1);
    EXPECT_EQ(CountNamed("Shot(Clone)"), count - 1) << "just before " << at / 60 << " s";
    Step(2);
    frame = at + 1;
    EXPECT_EQ(CountNamed("Shot(Clone)"), count) << "at " << at / 60 << " s";
  }
  for (const ObjectRef& shot : Named("Shot(Clone)")) {
    const Vec3 v = shot->body3d->velocity;
    EXPECT_LE(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 5.0f);
    EXPECT_GT(std::abs(v.x) + std::abs(v.y) + std::abs(v.z), 0.0f);
  }
  // The newest left from the template's own place and moves by its velocity.
  const ObjectRef newest = Named("Shot(Clone)").back();
  const Vec3 before = newest->Position();
  // Sixty steps are one second, so the distance moved must equal the velocity in number.
  Step(60);
  const Vec3 v = newest->body3d->velocity;
  const Vec3 moved = newest->Position() - before;
  EXPECT_NEAR(moved.x, v.x, 1e-3);
  EXPECT_NEAR(moved.z, v.z, 1e-3);
}

TEST_F(UtilityTest, DestroyGameObjectBoundToAPressRemovesItsObject) {
  LoadText(R"({"name": "S", "objects": [{"name": "Balloon", "position": [0, 0, 0],
    "collider": {"shape": "circle", "radius": 1},
    "onPress": {"behaviour": "Destroy", "operation": "DestroyGameObject"},
    "behaviours": [{"type": "Destroy"}]}]})");
  // The circle has radius 1 about the origin: (3, 3) lies about 4.2 away from its centre, and
  // (0.5, 0) lies inside it.
  Tap(3, 3);
  EXPECT_EQ(CountNamed("Balloon"), 1) << "a press beside it";
  Tap(0.5f, 0);
  EXPECT_EQ(CountNamed("Balloon"), 0);
}

TEST_F(UtilityTest, TheDeleteButtonIsOnlyForDevelopers) {
  Load("MainMenu");
  EXPECT_EQ(CountNamed("DeveloperTools"), 0);
  EXPECT_TRUE(engine_->gui.Buttons().empty());
}

// Unlike UtilityTest this opens nothing in SetUp, so that the test can write records first and
// then open the engine with the developer's tools on.
class DeveloperToolsTest : public testing::SceneFixture {};

TEST_F(DeveloperToolsTest, DeleteWipesEveryRecordSoTheTutorialAndZeroRecordsComeBack) {
  for (const char* key : {"HighScore", "HighLevel", "LastScore", "Tutorial"})
    ASSERT_TRUE(store_->Set(key, 42));
  Open(nullptr, true);
  Load("MainMenu");
  ASSERT_EQ(engine_->gui.Buttons().size(), 1u);
  EXPECT_EQ(engine_->gui.Buttons()[0].label, "Delete");
  Input press;
  press.fire1Down = press.mouse0Down = true;
  // The button is placed from the top of the screen and the pointer is measured from the bottom,
  // so 230 down becomes the height less 230, the middle of the button.
  press.pointer = {150,
                   engine_->camera.screen.y - 230};  // inside x 100..300, y 200..260 from the top
  engine_->Step(press);
  EXPECT_TRUE(store_->Values().empty());

  EXPECT_EQ(Find<MainMenu>("Menu")->_BestScore->text->text, "42") << "read at its start only";
  // The menu's texts are set when it starts, so the scene has to be loaded again to show the
  // emptied store.
  engine_->LoadScene("MainMenu");
  Step();
  EXPECT_EQ(Find<MainMenu>("Menu")->_BestScore->text->text, "0");
  EXPECT_EQ(Find<MainMenu>("Menu")->_BestLevel->text->text, "0");
  engine_->LoadScene("Game");
  Step(60);
  EXPECT_LT(engine_->world.Find("Tutorial")->Position().x, 50) << "the tutorial shows again";
}

}  // namespace
}  // namespace gemtide
