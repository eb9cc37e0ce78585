// Where presses go in the frame: an advert covering the screen takes them first; a press
// binding is called after physics and before the updates.
#include <gtest/gtest.h>

#include "support/engine_fixture.h"
#include "support/stub_ads.h"

namespace gemtide {
namespace {

// Buttons reach the journal through this pointer because the scene, not the test, creates them;
// SetUp points it at the current test's journal before any frame runs.
testing::Journal* journal = nullptr;

class Button : public Behaviour {
 public:
  static void Fields(FieldList<Button>& f) { f.Operation("Click", &Button::Click); }
  void Click() { journal->Add("click"); }
  void Update() override { journal->Add(engine->input.fire1Down ? "update, pressed" : "update"); }
};

class PressBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    journal = &journal_;
    log_.SetQuiet(true);
    BehaviourRegistry registry;
    registry.Add<Button>("Button");
    EngineConfig config;
    config.ads = &ads_;
    engine_ = std::make_unique<Engine>(config, std::move(registry), *store_, log_);
    // Parsing uses the engine's registry, since the local one was moved into the engine just
    // above.
    Result<SceneData> data = ParseScene(R"({"name": "S", "objects": [{"name": "B",
      "collider": {"shape": "circle", "radius": 1},
      "onPress": {"behaviour": "Button", "operation": "Click"},
      "behaviours": [{"type": "Button"}]}]})",
                                        "s.json", engine_->registry, {});
    ASSERT_TRUE(data) << data.error().message;
    engine_->LoadSceneData(std::move(*data));
    // One frame without a press runs first and its entries are cleared, so each test reads the
    // entries of its own press alone.
    engine_->Step({});
    journal_.Clear();
  }
  void Press(Vec3 at) {
    Input input;
    input.fire1Down = input.mouse0Down = true;
    input.pointer = engine_->camera.WorldToScreen(at);
    engine_->Step(input);
  }
  // Members are destroyed in reverse order, so the engine goes before the adverts, store, log and
  // journal it uses.
  testing::Journal journal_;
  Log log_;
  std::unique_ptr<Store> store_ = Store::InMemory();
  testing::StubAds ads_;
  std::unique_ptr<Engine> engine_;
};

TEST_F(PressBindingTest, ABoundPressIsCalledBeforeTheUpdates) {
  Press({0.5f, 0, 0});
  EXPECT_EQ(journal_.lines, (std::vector<std::string>{"click", "update, pressed"}));
}

// (3, 3) is about 4.24 from the origin, well outside a radius of 1; the update still sees the
// press.
TEST_F(PressBindingTest, APressBesideTheColliderCallsNothing) {
  Press({3, 3, 0});
  EXPECT_EQ(journal_.lines, (std::vector<std::string>{"update, pressed"}));
}

// The plain "update" shows that the press is also missing from the input the behaviours read.
TEST_F(PressBindingTest, ACoveringAdvertTakesThePressBeforeAnythingSeesIt) {
  ads_.covering = true;
  Press({0.5f, 0, 0});
  EXPECT_EQ(journal_.lines, (std::vector<std::string>{"update"}));
}

}  // namespace
}  // namespace gemtide
