// The game scene's labels as a player sees them, on offscreen frames of the real scene and art:
// each label's pixels are those that change when its text is taken away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "frontend/view.h"
#include "support/board_fixture.h"

namespace gemtide {
namespace {

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool empty() const { return right < left; }
  float middleX() const { return (left + right) / 2.0f; }
  float middleY() const { return (top + bottom) / 2.0f; }
};

class GameLabelsTest : public testing::BoardFixture {
 protected:
  static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }

  void OpenView() {
    ViewOptions options;
    options.window = false;
    options.artThreads = 0;
    Result<std::unique_ptr<View>> view = View::Open(options, log_);
    ASSERT_TRUE(view.ok()) << view.error().message;
    view_ = std::move(*view);
  }

  FrameImage Frame() {
    // No game time passes between the two frames compared, so particles stand still.
    view_->Draw(engine_->world, engine_->camera, engine_->gui, 0);
    Result<FrameImage> image = view_->Capture();
    EXPECT_TRUE(image.ok()) << image.error().message;
    return image.ok() ? std::move(*image) : FrameImage{};
  }

  // The pixels `label`'s text lights, and how many of them are near `colour`.
  Box LabelPixels(const ObjectRef& label, Color colour, int* nearColour) {
    const FrameImage with = Frame();
    const std::string text = label->text->text;
    label->text->text.clear();
    const FrameImage without = Frame();
    label->text->text = text;
    Box box;
    *nearColour = 0;
    for (int y = 0; y < with.height; ++y)
      for (int x = 0; x < with.width; ++x) {
        const uint8_t *a = with.At(x, y), *b = without.At(x, y);
        if (std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])}) < 24)
          continue;
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
               std::max(box.bottom, y)};
        const int expected[3] = {static_cast<int>(colour.r * 255), static_cast<int>(colour.g * 255),
                                 static_cast<int>(colour.b * 255)};
        if (std::abs(a[0] - expected[0]) < 40 && std::abs(a[1] - expected[1]) < 40 &&
            std::abs(a[2] - expected[2]) < 40)
          ++*nearColour;
      }
    return box;
  }

  // Output pixels of a world point on the 540 x 960 frame, rows from the top.
  Vec2 Pixel(Vec3 world) const {
    const Vec2 screen = engine_->camera.WorldToScreen(world);
    return {screen.x, engine_->camera.screen.y - screen.y};
  }
  Vec3 PanelCentre() const { return engine_->world.Find("BoardPanel")->Position(); }

  std::unique_ptr<View> view_;
};

// Runs of two at most, across and down: nothing clears while the labels are looked at.
const std::vector<std::string> kQuietBoard{"RBGYRBGY", "GYRBGYRB", "RBGYRBGY",
                                           "GYRBGYRB", "RBGYRBGY", "GYRBGYRB",
                                           "RBGYRBGY", "GYRBGYRB", "RBGYRBGY"};

TEST_F(GameLabelsTest, AnnouncementsSitOnTheBoardsMiddleAboveTheBirdsRowWithARim) {
  StartGame();
  Layout(kQuietBoard);
  OpenView();
  const Vec2 panel = Pixel(PanelCentre());
  const float birdRow = main->_theFlappyBirdStartingPosition.y;
  const float rowTop = Pixel({0, birdRow + 0.5f, 0}).y, rowBottom = Pixel({0, birdRow - 0.5f, 0}).y;
  const float panelLeft = Pixel(PanelCentre() - Vec3{4, 0, 0}).x;
  const float panelRight = Pixel(PanelCentre() + Vec3{4, 0, 0}).x;
  for (const char* request : {"Superb", "Marvelous", "Level UP", "Best score", "Tap Tap Tap..."}) {
    engine_->StartRoutine(*main, main->ShowMessage(main->_Message, request));
    Step(30);  // faded in
    const ObjectRef message = engine_->world.Find("Message(Clone)");
    ASSERT_TRUE(message) << request;
    int rimPixels = 0;
    const Box box = LabelPixels(message, message->text->outlineColor, &rimPixels);
    ASSERT_FALSE(box.empty()) << request;
    EXPECT_NEAR(box.middleX(), panel.x, 3) << request << ": centred on the board";
    EXPECT_TRUE(box.bottom < rowTop || box.top > rowBottom)
        << request << ": rows " << box.top << " to " << box.bottom << " cross the bird's row, "
        << rowTop << " to " << rowBottom;
    EXPECT_GE(box.left, panelLeft) << request << ": within the board";
    EXPECT_LE(box.right, panelRight) << request << ": within the board";
    EXPECT_GT(rimPixels, 300) << request << ": a rim of its outline colour";
    Step(150);  // the channel is free again, and this one faded out
    engine_->Destroy(message);
    Step();
  }
}

TEST_F(GameLabelsTest, TheCountdownSitsOnTheBoardsMiddle) {
  roundStarted_ = false;
  StartGame();
  OpenView();
  const ObjectRef label = engine_->world.Find("CountDown(Clone)");
  ASSERT_TRUE(label) << "the countdown's first label shows in the scene's first frame";
  int rimPixels = 0;
  const Box box = LabelPixels(label, label->text->outlineColor, &rimPixels);
  ASSERT_FALSE(box.empty());
  const Vec2 panel = Pixel(PanelCentre());
  EXPECT_NEAR(box.middleX(), panel.x, 3);
  EXPECT_NEAR(box.middleY(), panel.y, 3);
  EXPECT_GT(rimPixels, 100);
}

// The copy grows to 150 points over 2 s; a level of two figures is the widest a round reaches.
TEST_F(GameLabelsTest, TheLevelUpCopyGrowsWithinTheScreen) {
  StartGame();
  Layout(kQuietBoard);
  OpenView();
  main->UpdateLevel(1 << 20);
  Step(120);
  const ObjectRef copy = engine_->world.Find("LevelText(Clone)");
  ASSERT_TRUE(copy);
  ASSERT_FLOAT_EQ(copy->text->fontSize, 150);
  copy->text->text = "88";
  copy->text->color.a = 1;  // its fade is not what is measured
  int rimPixels = 0;
  const Box box = LabelPixels(copy, copy->text->outlineColor, &rimPixels);
  ASSERT_FALSE(box.empty());
  EXPECT_GT(box.left, 0);
  EXPECT_GT(box.top, 0);
  EXPECT_LT(box.right, 539) << "cut off by the screen's right edge";
  EXPECT_LT(box.bottom, 959);
  EXPECT_GT(box.right - box.left, 150) << "two figures 3 units high";
}

}  // namespace
}  // namespace gemtide
