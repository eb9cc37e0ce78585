/*
 * Checks the two halves of repainting only part of a screen: a set of pixel rectangles to paint
 * again, and the matching of one frame's commands with the next's. The rectangle tests fill a
 * fresh set and ask through its own queries what it covers. The matching tests let single letters
 * stand for commands and compare one flag per command.
 */
#include "frontend/damage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gemtide {
namespace {

// Probes with 1 x 1 rectangles, since one Intersects call on the whole would be satisfied by a
// touch at a corner. Several rectangles may share the cover, and an empty rectangle counts as
// covered.
bool Covered(const Damage& damage, const PixelRect& rect) {
  for (int y = rect.y0; y < rect.y1; ++y)
    for (int x = rect.x0; x < rect.x1; ++x)
      if (!damage.Intersects({x, y, x + 1, y + 1})) return false;
  return true;
}

TEST(DamageTest, NeighboursJoinAndDistantRectanglesStayApart) {
  Damage damage;
  damage.Add({0, 0, 54, 54});
  damage.Add({60, 0, 114, 54});  // a gem beside: joining adds a sliver
  ASSERT_EQ(damage.Rects().size(), 1u);
  // The joined box is 114 x 54 = 6156 pixels against 2 x 2916 = 5832 apart, only 324 more.
  EXPECT_EQ(damage.Rects()[0], (PixelRect{0, 0, 114, 54}));
  damage.Add({400, 800, 420, 820});  // far off: joining would paint most of the screen
  damage.Add({0, 400, 10, 410});
  EXPECT_EQ(damage.Rects().size(), 3u);
  damage.Add({10, 10, 20, 20});  // inside the first
  EXPECT_EQ(damage.Rects().size(), 3u);
  damage.Add({5, 5, 5, 50});  // empty
  EXPECT_EQ(damage.Rects().size(), 3u);
  EXPECT_EQ(damage.Area(), 114 * 54 + 400 + 100);
  for (const PixelRect& r : {PixelRect{0, 0, 114, 54}, PixelRect{400, 800, 420, 820}})
    EXPECT_TRUE(Covered(damage, r));
  EXPECT_FALSE(damage.Intersects({200, 200, 300, 300}));
}

TEST(DamageTest, PastItsLimitANewRectangleJoinsTheOneItGrowsLeast) {
  Damage damage;
  std::vector<PixelRect> added;
  // Six squares more than the limit, so some must be joined. A set that dropped the overflow would
  // pass the size check but fail the cover check.
  for (size_t i = 0; i < Damage::kMaxRects + 6; ++i) {
    const int x = static_cast<int>(i % 6) * 90, y = static_cast<int>(i / 6) * 150;
    added.push_back({x, y, x + 10, y + 10});
    damage.Add(added.back());
  }
  EXPECT_LE(damage.Rects().size(), Damage::kMaxRects);
  for (const PixelRect& r : added) EXPECT_TRUE(Covered(damage, r));
}

TEST(DamageTest, AbsorbingMakesOneRectangleHoldAllOfAPicture) {
  Damage damage;
  damage.Add({0, 0, 20, 20});
  damage.Add({100, 0, 120, 20});
  damage.Add({300, 300, 310, 310});
  const PixelRect picture{10, 10, 110, 60};  // reaches the first two
  EXPECT_FALSE(damage.HoldsAlone(picture));
  damage.Absorb(picture);
  EXPECT_TRUE(damage.HoldsAlone(picture));
  EXPECT_TRUE(damage.HoldsAlone({300, 300, 305, 305}));
  EXPECT_FALSE(damage.HoldsAlone({300, 300, 320, 305})) << "reached but not held";
  EXPECT_FALSE(damage.HoldsAlone({200, 200, 210, 210})) << "not reached at all";
  for (const PixelRect& r : {PixelRect{0, 0, 20, 20}, PixelRect{100, 0, 120, 20}, picture})
    EXPECT_TRUE(Covered(damage, r));
}

struct MatchCase {
  const char* what;
  std::string before, after;  // one command a letter
  // One digit a command, 1 for kept. Each kept command pairs one before with one after, so both
  // strings have equally many ones: in the swap a, c and d pair, and b is left out of both.
  std::string keptBefore, keptAfter;
};

class MatchInOrderTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchInOrderTest, KeepsWhatBothFramesShareInOrder) {
  const MatchCase& c = GetParam();
  const std::vector<char> before(c.before.begin(), c.before.end());
  const std::vector<char> after(c.after.begin(), c.after.end());
  std::vector<uint8_t> keptBefore, keptAfter;
  // The 4 bounds how far ahead a match is sought: from abcdefgh to ah, the h lies six past the b
  // that was next, so it counts as new.
  MatchInOrder(before, after, 4, keptBefore, keptAfter);
  auto show = [](const std::vector<uint8_t>& kept) {
    std::string s;
    for (uint8_t k : kept) s += k ? '1' : '0';
    return s;
  };
  EXPECT_EQ(show(keptBefore), c.keptBefore) << c.what;
  EXPECT_EQ(show(keptAfter), c.keptAfter) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Frames, MatchInOrderTest,
    ::testing::Values(MatchCase{"nothing changed", "abcd", "abcd", "1111", "1111"},
                      MatchCase{"one changed", "abcd", "abXd", "1101", "1101"},
                      MatchCase{"one appeared", "abcd", "abXcd", "1111", "11011"},
                      MatchCase{"one went", "abcd", "acd", "1011", "111"},
                      MatchCase{"two swapped places", "abcd", "acbd", "1011", "1101"},
                      MatchCase{"beyond the window it counts as new", "abcdefgh", "ah", "10000000",
                                "10"},
                      MatchCase{"everything new", "abc", "xyz", "000", "000"},
                      MatchCase{"from nothing", "", "ab", "", "00"}));

}  // namespace
}  // namespace gemtide
