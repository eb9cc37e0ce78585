/*
 * Checks which window size FitWindow picks from the room a display leaves, the logical size and,
 * optionally, a remembered size. Both tests are tables: a row is one call, and a mismatch prints
 * the row's text. The expected sizes pin two rules: fit inside the room at the right aspect, and
 * fall back to kMinWindow even when there is no room at all.
 */
#include "frontend/window_fit.h"

#include <gtest/gtest.h>

#include "support/window_size_printer.h"

namespace gemtide {
namespace {

constexpr Vec2 kLogical{540, 960};

TEST(FitWindowTest, TheLargestPortraitWindowTheDisplayLeavesRoomFor) {
  struct Case {
    const char* display;
    WindowSize room;
    WindowSize expected;
  };
  // At 540:960 a room 712 high allows a width of 712 * 540 / 960 = 400.5, and 400 is expected: the
  // half is not rounded up.
  const Case cases[] = {
      {"the test server's own screen: exactly the logical size", {540, 960}, {540, 960}},
      {"1366x768 laptop, a panel and a title bar taken", {1366, 712}, {400, 712}},
      {"1920x1080 desktop, a taskbar and a title bar taken", {1920, 1010}, {568, 1010}},
      {"4K desktop: larger than the logical size", {3840, 2100}, {1181, 2100}},
      {"a portrait monitor: the height decides", {1080, 1890}, {1063, 1890}},
      {"a narrow portrait tablet: the width decides", {800, 1600}, {800, 1422}},
      {"a tiny screen still gets a playable window", {200, 200}, kMinWindow},
      {"no room known (a failed query) gets the smallest", {0, 0}, kMinWindow},
  };
  for (const Case& c : cases) EXPECT_EQ(FitWindow(c.room, kLogical), c.expected) << c.display;
}

TEST(FitWindowTest, ARememberedSizeIsKeptWhenItFitsAndShrunkAtItsAspectWhenNot) {
  struct Case {
    const char* what;
    WindowSize room, remembered, expected;
  };
  // A remembered size shrinks by its own aspect, not the logical one: 1600x900 in a room 800 wide
  // becomes 800 * 900 / 1600 = 450 high.
  const Case cases[] = {
      {"fits: kept, even at another aspect", {1920, 1010}, {900, 700}, {900, 700}},
      {"fits exactly: kept", {1366, 712}, {1366, 712}, {1366, 712}},
      {"from a larger display: shrunk at its own aspect", {1366, 712}, {720, 1280}, {400, 712}},
      {"too wide: the width decides", {800, 1000}, {1600, 900}, {800, 450}},
      {"too small to play: raised to the least", {1920, 1010}, {40, 60}, kMinWindow},
      {"empty: as if none", {1920, 1010}, {0, 0}, {568, 1010}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitWindow(c.room, kLogical, c.remembered), c.expected) << c.what;
}

}  // namespace
}  // namespace gemtide
