// A view that paints again only what changed must show, frame after frame, exactly what a view
// painting every frame whole shows: over real play, with its sparks, effects, labels, special
// gems and panels coming and going.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/bot.h"
#include "frontend/view.h"
#include "game/game.h"
#include "platform/engine.h"
#include "support/frontend_fixture.h"

namespace gemtide {
namespace {

class RetainedDrawingTest : public testing::FrontendTest {
 protected:
  std::unique_ptr<View> OpenView(bool retain) {
    ViewOptions options;
    options.window = false;
    options.retain = retain;
    Result<std::unique_ptr<View>> view = View::Open(options, log_);
    EXPECT_TRUE(view.ok()) << view.error().message;
    return view.ok() ? std::move(*view) : nullptr;
  }

  Log log_;
};

TEST_F(RetainedDrawingTest, EveryFrameOfPlayMatchesOnePaintedWhole) {
  log_.SetQuiet(true);
  std::unique_ptr<Store> store = Store::InMemory();
  EngineConfig config;
  config.sceneFolder = GEMTIDE_SCENE_DIR;
  config.seed = 5;
  BehaviourRegistry registry;
  RegisterGameBehaviours(registry);
  Engine engine(config, std::move(registry), *store, log_);
  (void)store->Set("Tutorial", 1);
  ASSERT_TRUE(engine.LoadFirstScene("Game"));
  std::unique_ptr<View> kept = OpenView(true), whole = OpenView(false);
  ASSERT_TRUE(kept && whole);
  Bot bot(BotConfig{.seed = 3});
  // A panel over the board for a while, as the store notice and adverts draw them.
  const Panel panel{{120, 500, 300, 60},
                    "Records can't be saved",
                    {0.1f, 0.1f, 0.2f, 0.8f},
                    {1, 1, 1, 1},
                    {1, 1, 1, 1}};
  constexpr int kFrames = 600;
  int specials = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    engine.Step(bot.Next(engine));
    std::vector<Panel> panels;
    if (frame % 240 > 120) panels.push_back(panel);
    kept->Draw(engine, panels);
    whole->Draw(engine, panels);
    Result<FrameImage> a = kept->Capture(), b = whole->Capture();
    ASSERT_TRUE(a.ok() && b.ok());
    ASSERT_TRUE(a->rgba == b->rgba) << "frame " << frame;
    specials = bot.stats().specials;
  }
  EXPECT_GT(bot.stats().swaps, 2) << "the frames compared must hold play";
  EXPECT_GT(specials, 0);
}

}  // namespace
}  // namespace gemtide
