/*
 * Pins down two conventions that meet at the pointer: camera screen pixels count up from the
 * bottom left, while Gui rectangles count down from the top left.
 */
#include "platform/camera.h"

#include <gtest/gtest.h>

#include "platform/gui.h"

namespace gemtide {
namespace {

// The view is 16 units high over 960 px, so its half width is 8 * 540 / 960 = 4.5 units.
Camera Portrait() {
  Camera c;
  c.position = {3.5f, 4, -10};
  c.halfHeight = 8;
  c.screen = {540, 960};
  return c;
}

TEST(CameraTest, ScreenToWorldFromTheBottomLeft) {
  const Camera c = Portrait();
  const Vec3 centre = c.ScreenToWorld({270, 480});
  EXPECT_FLOAT_EQ(centre.x, 3.5f);
  EXPECT_FLOAT_EQ(centre.y, 4);
  const Vec3 corner = c.ScreenToWorld({0, 0});
  EXPECT_FLOAT_EQ(corner.x, 3.5f - 4.5f);
  EXPECT_FLOAT_EQ(corner.y, -4);
}

TEST(CameraTest, ViewportRoundTrip) {
  const Camera c = Portrait();
  const Vec3 top = c.WorldToViewport({3.5f, 12, 0});
  EXPECT_FLOAT_EQ(top.y, 1) << "the top edge of the view is viewport y 1";
  const Vec2 px = c.WorldToScreen(c.ScreenToWorld({100, 700}));
  EXPECT_NEAR(px.x, 100, 1e-3);
  EXPECT_NEAR(px.y, 700, 1e-3);
}

TEST(GuiTest, ButtonReportsAPressInsideItsRectangleOnly) {
  Gui gui;
  Input press;
  press.mouse0Down = true;
  // Top-left rectangle coordinates; the pointer's origin is the bottom left of a 960 px view.
  press.pointer = {150, 960 - 230};
  // Pointer y 730 is 230 from the top: inside the first button's 200 to 260, above the second's
  // 300 to 360.
  gui.Begin(press, 960);
  EXPECT_TRUE(gui.DrawButton({100, 200, 200, 60}, "Delete"));
  EXPECT_FALSE(gui.DrawButton({100, 300, 200, 60}, "Other"));
  ASSERT_EQ(gui.Buttons().size(), 2u);
  EXPECT_EQ(gui.Buttons()[0].label, "Delete");

  gui.Begin(Input{}, 960);
  EXPECT_FALSE(gui.DrawButton({100, 200, 200, 60}, "Delete")) << "no press, no click";
  EXPECT_EQ(gui.Buttons().size(), 1u) << "each pass starts empty";
}

}  // namespace
}  // namespace gemtide
