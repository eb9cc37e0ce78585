// The board is a window onto the gems: in a played minute of the real scene (the bot playing,
// special gems raised, change fate among them), nothing of the board's layer is drawn outside
// the board panel. Each sampled frame is drawn twice, once as the game draws it and once by a
// second view with the board's layer hidden; outside the panel the two must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/bot.h"
#include "board/Main.h"
#include "frontend/view.h"
#include "game/game.h"
#include "platform/engine.h"
#include "platform/paths.h"
#include "support/frontend_fixture.h"
#include "support/stub_ads.h"

namespace gemtide {
namespace {

// What belongs to the board, by template: the gems, the selection and the effects shown on
// cells. Named here rather than read from the scene's clips, which are what is under test.
const std::set<std::string> kBoardTemplates{"Red",
                                            "Blue",
                                            "Green",
                                            "Yellow",
                                            "Purple",
                                            "Orange",
                                            "Joker",
                                            "Randomize",
                                            "ChangeFate",
                                            "FlappyBird",
                                            "ResetTime",
                                            "BlackHole",
                                            "Bomb",
                                            "Freeze",
                                            "IncreaseTime",
                                            "Blindness",
                                            "Indicator",
                                            "BlackHoleAnim",
                                            "Explosion",
                                            "Ice",
                                            "BlindnessCloud",
                                            "MatchEffect",
                                            "JokerEffect",
                                            "Twinkle",
                                            "RandomizeEffect",
                                            "ChangeFateEffect",
                                            "FlappyEffect",
                                            "ResetTimeEffect",
                                            "BlackHoleEffect",
                                            "BombEffect",
                                            "FreezeEffect",
                                            "IncreaseTimeEffect",
                                            "BlindnessEffect"};

// Cumulative thresholds in the refill's order (change fate first), about four times the
// scene's, so that a minute brings every kind of special gem.
const std::vector<std::string> kRaisedSpecials{"Main._theChangeFatePurcentToAppear=1.2",
                                               "Main._theBlindnessPurcentToAppear=3",
                                               "Main._theBlackHolePurcentToAppear=5",
                                               "Main._theBombPurcentToAppear=7.5",
                                               "Main._theFlappyBirdPurcentToAppear=9.5",
                                               "Main._theFreezePurcentToAppear=11.5",
                                               "Main._theRandomizePurcentToAppear=13.5",
                                               "Main._theIncreasetimePurcentToAppear=15.5",
                                               "Main._theResetimePurcentToAppear=18",
                                               "Main._theJokerGemPurcentToAppear=20",
                                               "Main._timerCoef=1.2"};

bool OfBoard(const GameObject& object) {
  const std::string& name = object.name;
  constexpr std::string_view kClone = "(Clone)";
  return name.ends_with(kClone) &&
         kBoardTemplates.contains(name.substr(0, name.size() - kClone.size()));
}

bool OnGrid(const Main& main, const ObjectRef& object) {
  for (const std::vector<ObjectRef>& column : main._arrayOfShapes)
    if (std::ranges::find(column, object) != column.end()) return true;
  return false;
}

// The output pixels of a placed object's sprite, on the 540 x 960 view.
struct PixelBox {
  int left, top, right, bottom;  // right and bottom excluded
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

PixelBox BoxOf(const GameObject& object, const Camera& camera) {
  const float pixelsPerUnit = 960 / (2 * camera.halfHeight);
  const Vec3 at = object.Position();
  const Vec2 size = object.sprite->size * pixelsPerUnit;
  const float x = 270 + (at.x - camera.position.x) * pixelsPerUnit;
  const float y = 480 - (at.y - camera.position.y) * pixelsPerUnit;
  const Vec2 pivot = object.sprite->pivot;
  return {static_cast<int>(x - pivot.x * size.x), static_cast<int>(y - (1 - pivot.y) * size.y),
          static_cast<int>(x + (1 - pivot.x) * size.x) + 1,
          static_cast<int>(y + pivot.y * size.y) + 1};
}

class BoardClipTest : public testing::FrontendTest {
 protected:
  void SetUp() override {
    log_.SetQuiet(true);
    EngineConfig config = testing::ConfigWith(ads_);
    config.sceneFolder = SceneFolder();
    config.seed = 5;
    for (const std::string& set : kRaisedSpecials)
      config.overrides.push_back(*ParseFieldOverride(set));
    BehaviourRegistry registry;
    RegisterGameBehaviours(registry);
    engine_ = std::make_unique<Engine>(config, std::move(registry), *store_, log_);
    ASSERT_TRUE(engine_->LoadFirstScene("Game").ok());
    for (std::unique_ptr<View>* view : {&shown_, &hidden_}) {
      ViewOptions options;
      options.window = false;
      Result<std::unique_ptr<View>> opened = View::Open(options, log_);
      ASSERT_TRUE(opened.ok()) << opened.error().message;
      *view = std::move(*opened);
    }
  }

  // The view with the board's layer hidden: its objects drawn invisible and its emitters
  // unseen, so that this view never makes their particles. The flying copy of a time gem is
  // no longer on the board and stays.
  Result<FrameImage> DrawHidden(const Main& main) {
    std::vector<std::pair<GameObject*, bool>> sprites;
    std::vector<std::pair<GameObject*, std::optional<ParticleEmitter>>> emitters;
    for (const ObjectRef& ref : engine_->world.Objects()) {
      GameObject* object = ref.Get();
      if (!object || !OfBoard(*object)) continue;
      const bool flying =
          (object->name == "ResetTime(Clone)" || object->name == "IncreaseTime(Clone)") &&
          !OnGrid(main, ref);
      if (flying) {
        ++flyingCopies_;
        continue;
      }
      ++hiddenObjects_;
      if (object->sprite) {
        sprites.emplace_back(object, object->sprite->visible);
        object->sprite->visible = false;
      }
      if (object->particles) emitters.emplace_back(object, std::exchange(object->particles, {}));
    }
    hidden_->Draw(*engine_);
    for (auto& [object, visible] : sprites) object->sprite->visible = visible;
    for (auto& [object, emitter] : emitters) object->particles = std::move(emitter);
    return hidden_->Capture();
  }

  // Whether a gem of the board is drawn, at least in part, outside the panel this frame.
  bool BoardArtOutside(const PixelBox& panel) const {
    for (const ObjectRef& ref : engine_->world.Objects()) {
      const GameObject* object = ref.Get();
      if (!object || !OfBoard(*object) || !object->sprite) continue;
      const PixelBox box = BoxOf(*object, engine_->camera);
      if (box.left < panel.left || box.top < panel.top || box.right > panel.right ||
          box.bottom > panel.bottom)
        return true;
    }
    return false;
  }

  Log log_;
  testing::StubAds ads_;
  std::unique_ptr<Store> store_ = Store::InMemory();
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<View> shown_, hidden_;
  int hiddenObjects_ = 0, flyingCopies_ = 0;
};

TEST_F(BoardClipTest, NothingOfTheBoardsLayerIsDrawnOutsideTheBoardPanelInAPlayedMinute) {
  Bot bot(BotConfig{.seed = 3, .specialShare = 0.5f, .menuTripShare = 0});
  constexpr int kFrames = 3600, kEvery = 4;
  int framesWithArtOutside = 0, sampled = 0, cloudsSeen = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    engine_->Step(bot.Next(*engine_));
    // The announcement's sparks draw from each view's own random source in the order of all
    // emissions, which differs once one view leaves the board's out: they go.
    for (const ObjectRef& ref : engine_->world.Objects())
      if (GameObject* object = ref.Get(); object && object->name == "MessageEffect(Clone)")
        object->particles.reset();
    if (frame % kEvery != 0) continue;
    const GameObject* board = engine_->world.Find("Board").Get();
    const GameObject* panelObject = engine_->world.Find("BoardPanel").Get();
    if (!board || !panelObject) continue;  // the main menu, between rounds
    const Main& main = *board->GetBehaviour<Main>();
    const PixelBox panel = BoxOf(*panelObject, engine_->camera);
    framesWithArtOutside += BoardArtOutside(panel) ? 1 : 0;
    cloudsSeen += engine_->world.Find("BlindnessCloud(Clone)") ? 1 : 0;

    shown_->Draw(*engine_);
    Result<FrameImage> shown = shown_->Capture();
    Result<FrameImage> hidden = DrawHidden(main);
    ASSERT_TRUE(shown.ok() && hidden.ok());
    ++sampled;
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < shown->height; ++y) {
      for (int x = 0; x < shown->width; ++x) {
        if (panel.Contains(x, y) ||
            std::equal(shown->At(x, y), shown->At(x, y) + 4, hidden->At(x, y)))
          continue;
        if (differing++ == 0) std::tie(firstX, firstY) = std::pair{x, y};
      }
    }
    ASSERT_EQ(differing, 0) << "frame " << frame << ": pixels outside the board panel differ, "
                            << "the first at (" << firstX << ", " << firstY << ")";
  }
  // The minute showed what the clip is for: gems entering above the board or a full refill,
  // a blindness cloud, and a time gem's copy flying off the board.
  EXPECT_GT(sampled, kFrames / kEvery / 2);
  EXPECT_GT(framesWithArtOutside, 20);
  EXPECT_GT(cloudsSeen, 0);
  EXPECT_GT(flyingCopies_, 0);
  EXPECT_GT(hiddenObjects_, 0);
  EXPECT_GT(bot.stats().specials, 5);
}

}  // namespace
}  // namespace gemtide
