// What a window makes ahead: read from scene data as the world will place it, kept on disk or
// made into labels before a frame asks, and never a wait for the frame's thread.
#include "frontend/look_ahead.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frontend/art_disk_cache.h"
#include "frontend/sprite_cache.h"
#include "frontend/svg_art.h"
#include "frontend/text_cache.h"
#include "platform/behaviour.h"
#include "platform/paths.h"
#include "platform/scene.h"
#include "platform/scene_data.h"
#include "support/frontend_fixture.h"

namespace gemtide {
namespace {

namespace fs = std::filesystem;
using Clock = LookAhead::Clock;

SceneData Parse(const std::string& json) {
  const BehaviourRegistry registry;
  Result<SceneData> data = ParseScene(json, "look-ahead.json", registry);
  EXPECT_TRUE(data.ok()) << data.error().message;
  return data.ok() ? std::move(*data) : SceneData{};
}

// The camera sees 9 x 16 units about (3.5, 5): x from -1 to 8, y from -3 to 13.
const std::string kMenu =
    R"({"name": "Menu", "camera": {"position": [3.5, 5, -10], "halfHeight": 8},
  "objects": [
    {"name": "Panel", "position": [3.5, 5, 0], "scale": [2, 2, 1],
     "sprite": {"sprite": "panel-tutorial", "size": [3, 2]},
     "children": [
       {"name": "Title", "position": [0, 1, 0], "scale": [1.5, 1, 1],
        "text": {"text": "HELLO", "fontSize": 40, "bold": true, "outline": 0.1}},
       {"name": "Hidden", "active": false, "sprite": {"sprite": "ribbon-best", "size": [1, 1]},
        "text": {"text": "NOT YET", "fontSize": 30}}]},
    {"name": "Above", "position": [3.5, 22, 0], "text": {"text": "LATER", "fontSize": 30}},
    {"name": "Clear", "position": [3.5, 5, 0], "text": {"text": "UNSEEN", "color": [1, 1, 1, 0]}},
    {"name": "Tools", "developer": true, "position": [3.5, 5, 0],
     "sprite": {"sprite": "button-tips", "size": [1, 1]}, "text": {"text": "DELETE"}}],
  "templates": [
    {"name": "Gem", "scale": [0.5, 0.5, 1], "sprite": {"sprite": "gem-red", "size": [2, 2]},
     "text": {"text": "GEM"}}]})";

TEST(ScenePicturesTest, ArtOfEveryObjectAndTemplateAndTheLabelsTheFirstFrameShows) {
  const ScenePictures pictures = PicturesOf(Parse(kMenu));
  EXPECT_EQ(pictures.halfHeight, 8);
  ASSERT_EQ(pictures.sprites.size(), 3u) << "a developer's tools are not built for a player";
  EXPECT_EQ(pictures.sprites[0].name, "panel-tutorial");
  EXPECT_EQ(pictures.sprites[0].size, (Vec2{6, 4})) << "its own scale in";
  EXPECT_EQ(pictures.sprites[1].name, "ribbon-best");
  EXPECT_EQ(pictures.sprites[1].size, (Vec2{2, 2})) << "inactive art is kept for when it shows";
  EXPECT_EQ(pictures.sprites[2].name, "gem-red");
  EXPECT_EQ(pictures.sprites[2].size, (Vec2{1, 1}));
  // Inactive, out of view, see-through, a template's (placed nowhere yet): not shown first.
  ASSERT_EQ(pictures.labels.size(), 1u);
  const ScenePictures::Label& title = pictures.labels[0];
  EXPECT_EQ(title.text, "HELLO");
  EXPECT_TRUE(title.bold);
  EXPECT_FLOAT_EQ(title.line, 40 * TextLabel{}.characterSize);
  EXPECT_FLOAT_EQ(title.scale, 3) << "the larger of its scales, its parent's in";
  EXPECT_FLOAT_EQ(title.outline, 0.1f);
}

class LookAheadTest : public testing::FrontendTest {
 protected:
  void SetUp() override {
    log_.SetQuiet(true);
    ASSERT_NE(offscreen_.sdl, nullptr);
    folder_ = TestFolder("look-ahead");
    disk_ = std::make_unique<ArtDiskCache>(folder_ / "art", "test", log_);
    sprites_ = std::make_unique<SpriteCache>(offscreen_.sdl, AssetFolder(), log_, nullptr, false,
                                             disk_.get());
    Result<std::unique_ptr<TextCache>> texts =
        TextCache::Open(offscreen_.sdl, ChooseFonts(DisplayFontFolder(), FontFolder()));
    ASSERT_TRUE(texts.ok()) << texts.error().message;
    texts_ = std::move(*texts);
  }
  void TearDown() override {
    sprites_.reset();
    fs::remove_all(folder_);
  }

  // One gap between frames, `left` long.
  void Use(LookAhead& ahead, uint64_t frame, Clock::duration left = std::chrono::seconds(1)) {
    ahead.Use(world_, camera_, kViewHeight, frame, *sprites_, *texts_, Clock::now() + left);
  }
  // Gaps until the scenes to come have been read, as frames would go by.
  void UseUntilNextSeen(LookAhead& ahead) {
    for (int i = 0; i < 5000 && !ahead.NextSeen(); ++i) {
      Use(ahead, 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(ahead.NextSeen());
    Use(ahead, 1);
  }
  size_t FilesKept() const {
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder_ / "art"))
      files += entry.path().extension() == ".argb" ? 1 : 0;
    return files;
  }

  static ino_t FileNumber(const fs::path& path) {
    struct stat about {};
    EXPECT_EQ(::stat(path.c_str(), &about), 0) << path;
    return about.st_ino;
  }

  static constexpr float kViewHeight = 960;  // 60 pixels a unit for a camera 8 units half high
  Log log_;
  testing::OffscreenRenderer offscreen_;
  fs::path folder_;
  std::unique_ptr<ArtDiskCache> disk_;
  std::unique_ptr<SpriteCache> sprites_;
  std::unique_ptr<TextCache> texts_;
  World world_;
  Camera camera_{{3.5f, 5, -10}, 8, {540, 960}};
};

// The scene to come is read on a worker while frames go by; its art is then on disk and its
// first frame's labels made, so that frame rasterises nothing.
TEST_F(LookAheadTest, TheNextScenesArtIsOnDiskAndItsLabelsMadeBeforeItsFirstFrame) {
  const SceneData menu = Parse(R"({"name": "Start", "objects": []})");
  std::latch read(1);
  LookAhead ahead;
  ahead.SceneStarted(menu, [&read] {
    read.wait();
    std::vector<SceneData> next;
    next.push_back(Parse(kMenu));
    return next;
  });
  // The worker is held: the gap ends at once, with nothing to wait for.
  const Clock::time_point before = Clock::now();
  Use(ahead, 1);
  EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(500));
  EXPECT_FALSE(ahead.NextSeen());
  read.count_down();
  UseUntilNextSeen(ahead);
  EXPECT_EQ(ahead.LabelsWaiting(), 0u);

  const size_t labels = texts_->Count();
  EXPECT_EQ(labels, 2u) << "the title and its rim";
  // The panel is 6 x 4 units at 60 pixels a unit: a size step below its own 450 pixels.
  Result<SvgArt> panel = LoadSvgArt(AssetFolder() / "panel-tutorial.svg");
  ASSERT_TRUE(panel.ok());
  ASSERT_EQ(panel->natural.surface->w, 450);
  // Each of the three pictures is kept at its own size when it is loaded, and at the size it
  // is shown by the look-ahead's one worker, in the order asked: the panel's is only the first
  // of those, and the other two land while the panel is read, so all are waited for.
  constexpr size_t kKept = 6;
  for (const Clock::time_point end = Clock::now() + std::chrono::seconds(20);
       FilesKept() < kKept && Clock::now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(FilesKept(), kKept);
  EXPECT_TRUE(disk_->Peek(panel->svg, 360)) << "at the width its first draw asks for";
  // Kept again, a file is a new one renamed over the old.
  const ino_t panelFile = FileNumber(disk_->FileFor(panel->svg, 360));
  EXPECT_TRUE(sprites_->Get("panel-tutorial", 360, 240).texture);
  EXPECT_EQ(FileNumber(disk_->FileFor(panel->svg, 360)), panelFile)
      << "read from disk, not drawn and kept again";
  EXPECT_EQ(FilesKept(), kKept) << "nor drawn at another width";
  const float pixels = 40 * TextLabel{}.characterSize * 60 * 3;
  EXPECT_NE(texts_->Get("HELLO", true, TextAlign::Center, pixels), nullptr);
  EXPECT_NE(texts_->Get("HELLO", true, TextAlign::Center, pixels, 0.1f), nullptr);
  EXPECT_EQ(texts_->Count(), labels) << "the first frame's labels were made already";
}

// The scene shown until the next starts fills the text cache past its budget every frame: the
// next scene's first labels, made ahead, still stay for that scene's first frame, and one let go
// all the same (a frame with no gap) is made again.
TEST_F(LookAheadTest, TheNextScenesLabelsOutlastTheBudgetUntilItStarts) {
  Result<std::unique_ptr<TextCache>> small = TextCache::Open(
      offscreen_.sdl, ChooseFonts(DisplayFontFolder(), FontFolder()), /*budgetBytes=*/1);
  ASSERT_TRUE(small.ok()) << small.error().message;
  texts_ = std::move(*small);
  LookAhead ahead;
  ahead.SceneStarted(Parse(R"({"name": "Start", "objects": []})"), [] {
    std::vector<SceneData> next;
    next.push_back(Parse(kMenu));
    return next;
  });
  UseUntilNextSeen(ahead);
  EXPECT_EQ(ahead.LabelsKept(), 1u);
  const float pixels = 40 * TextLabel{}.characterSize * 60 * 3;
  const auto drawnFrame = [&] {
    ASSERT_NE(texts_->Get("SHOWN NOW", true, TextAlign::Center, 100), nullptr);
    texts_->EndFrame();
  };
  for (int frame = 0; frame < 3; ++frame) {
    drawnFrame();
    Use(ahead, 2 + frame);
    EXPECT_TRUE(texts_->Refresh("HELLO", true, TextAlign::Center, pixels)) << frame;
    EXPECT_TRUE(texts_->Refresh("HELLO", true, TextAlign::Center, pixels, 0.1f)) << frame;
  }
  drawnFrame();
  drawnFrame();  // no gap between these two: the labels kept go
  EXPECT_FALSE(texts_->Refresh("HELLO", true, TextAlign::Center, pixels));
  Use(ahead, 10);
  EXPECT_TRUE(texts_->Refresh("HELLO", true, TextAlign::Center, pixels)) << "made again";
  EXPECT_TRUE(texts_->Refresh("HELLO", true, TextAlign::Center, pixels, 0.1f));
  // Once the next scene has started, its first frame asks for them itself: nothing is kept.
  ahead.SceneStarted(Parse(kMenu), nullptr);
  EXPECT_EQ(ahead.LabelsKept(), 0u);
}

// Labels are made only within the gap: a gap already over makes none, and they wait.
TEST_F(LookAheadTest, NoLabelIsMadeOnceTheGapIsOver) {
  LookAhead ahead;
  ahead.SceneStarted(Parse(R"({"name": "Start", "objects": []})"), [] {
    std::vector<SceneData> next;
    next.push_back(Parse(kMenu));
    return next;
  });
  for (int i = 0; i < 5000 && !ahead.NextSeen(); ++i) {
    Use(ahead, 1, -std::chrono::seconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(ahead.NextSeen());
  EXPECT_EQ(ahead.LabelsWaiting(), 1u);
  EXPECT_EQ(texts_->Count(), 0u);
  Use(ahead, 2);
  EXPECT_EQ(ahead.LabelsWaiting(), 0u);
  EXPECT_EQ(texts_->Count(), 2u);
}

// A score board waiting above the view gets its figures before it slides in: a label whose
// text changed is made at the next look over the scene, one unchanged is not asked for again.
TEST_F(LookAheadTest, ALabelOutOfViewIsMadeWhenItsTextChanges) {
  ObjectRef board = world_.Create("Board");
  board->SetLocalPosition({3.5f, 22, 0});
  board->text.emplace();
  board->text->text = "0";
  LookAhead ahead;
  ahead.SceneStarted(Parse(R"({"name": "Game", "objects": []})"), nullptr);
  Use(ahead, 1);
  EXPECT_EQ(texts_->Count(), 1u);
  board->text->text = "2290";
  Use(ahead, 2);
  EXPECT_EQ(texts_->Count(), 1u) << "looked over every " << LookAhead::kWalkFrames << " frames";
  Use(ahead, 1 + LookAhead::kWalkFrames);
  EXPECT_EQ(texts_->Count(), 2u);
  EXPECT_NE(texts_->Get("2290", false, TextAlign::Center, 40 * TextLabel{}.characterSize * 60),
            nullptr);
  EXPECT_EQ(texts_->Count(), 2u) << "made at the size the renderer asks for";
  Use(ahead, 1 + 2 * LookAhead::kWalkFrames);
  EXPECT_EQ(ahead.LabelsWaiting(), 0u);
  board->SetActive(false);
  board->text->text = "3000";
  Use(ahead, 1 + 3 * LookAhead::kWalkFrames);
  EXPECT_EQ(texts_->Count(), 2u) << "an inactive label shows nothing";
}

}  // namespace
}  // namespace gemtide
