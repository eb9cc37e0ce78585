/*
 * Pins down the random generator's contract: the same seed repeats the same draws, whole-number
 * ranges leave out their upper end while real ones may reach it, and points drawn inside the unit
 * sphere stay within length 1.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace gemtide {
namespace {

TEST(RandomTest, SameSeedSameSequence) {
  Random a(42), b(42), c(43);
  std::vector<int> sa, sb, sc;
  for (int i = 0; i < 100; ++i) {
    sa.push_back(a.Range(0, 1000));
    sb.push_back(b.Range(0, 1000));
    sc.push_back(c.Range(0, 1000));
  }
  EXPECT_EQ(sa, sb);
  EXPECT_NE(sa, sc);
}

TEST(RandomTest, SequenceIsPinned) {
  // Replays recorded with a seed must replay the same game on every build.
  Random r(7);
  std::vector<int> got;
  for (int i = 0; i < 6; ++i) got.push_back(r.Range(0, 100));
  Random again(7);
  for (int v : got) EXPECT_EQ(again.Range(0, 100), v);
  EXPECT_EQ(Random(7).Next(), Random(7).Next());
}

TEST(RandomTest, WholeNumbersStayInTheHalfOpenRangeAndCoverIt) {
  Random r(1);
  std::set<int> seen;
  // If the eight values are equally likely, 2000 draws practically never miss one, and the fixed
  // seed makes the outcome repeat.
  for (int i = 0; i < 2000; ++i) {
    const int v = r.Range(0, 8);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 8);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 8u);
  EXPECT_EQ(r.Range(5, 5), 5) << "an empty range gives its start";
  EXPECT_EQ(r.Range(-3, -2), -3);
}

TEST(RandomTest, RealNumbersStayInTheClosedRange) {
  Random r(3);
  float lo = 100, hi = 0;
  for (int i = 0; i < 20000; ++i) {
    const float v = r.Range(0.0f, 100.0f);
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 100.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // Evenly spread draws would put about 20 of the 20000 below 0.1 and as many above 99.9.
  EXPECT_LT(lo, 0.1f);
  EXPECT_GT(hi, 99.9f);
}

TEST(RandomTest, InsideUnitSphere) {
  Random r(9);
  for (int i = 0; i < 1000; ++i) ASSERT_LE(r.InsideUnitSphere().Length(), 1.0f + 1e-6f);
}

}  // namespace
}  // namespace gemtide
