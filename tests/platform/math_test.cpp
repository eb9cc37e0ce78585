/*
 * Checks quaternion rotations, color alpha, clamping and saturating integer arithmetic against
 * results worked out by hand. Results that go through trigonometry are compared within a
 * tolerance, while values that must come out exact use EXPECT_EQ. Two tables of cases drive
 * parameterized tests: one test body unpacks a row and compares the functions' results with the
 * row's expected fields, so a new edge case is a new row.
 */
#include "platform/math.h"

#include <gtest/gtest.h>

#include <limits>

namespace gemtide {
namespace {

TEST(QuatTest, EulerAboutZTurnsVectors) {
  const Vec3 v = Quat::Euler(0, 0, 90).Rotate({1, 0, 0});
  EXPECT_NEAR(v.x, 0, 1e-6);
  EXPECT_NEAR(v.y, 1, 1e-6);
  // The angle is read back with its sign: -30 has to come out as -30, not as 330.
  EXPECT_NEAR(Quat::Euler(0, 0, -30).ZDegrees(), -30, 1e-4);
}

TEST(QuatTest, EulerAppliesZThenXThenY) {
  // z first: (1,0,0) -> (0,1,0); then x by 90: (0,1,0) -> (0,0,1); y by 90: (0,0,1) -> (1,0,0).
  const Vec3 v = Quat::Euler(90, 90, 90).Rotate({1, 0, 0});
  // The reverse order, y then x then z, would end at (-1,0,0), so the sign of x tells the two
  // orders apart.
  EXPECT_NEAR(v.x, 1, 1e-5);
  EXPECT_NEAR(v.y, 0, 1e-5);
  EXPECT_NEAR(v.z, 0, 1e-5);
}

struct TowardsCase {
  const char* name;
  float target, maxDegrees, expected;
};

class RotateTowardsTest : public ::testing::TestWithParam<TowardsCase> {};

TEST_P(RotateTowardsTest, TurnsByAtMostTheLimit) {
  const auto [name, target, maxDegrees, expected] = GetParam();
  // Starting from the identity makes the result's z angle the amount turned: target 90 with limit
  // 30 gives 30.
  const Quat q = Quat::RotateTowards(Quat::Identity(), Quat::AngleAxisZ(target), maxDegrees);
  EXPECT_NEAR(q.ZDegrees(), expected, 1e-3);
}

// The flapping character's tilts: towards +-90 by at most a speed in degrees.
INSTANTIATE_TEST_SUITE_P(Tilts, RotateTowardsTest,
                         ::testing::Values(TowardsCase{"ByTheLimit", 90, 30, 30},
                                           TowardsCase{"LimitReachesTheTarget", 90, 90, 90},
                                           TowardsCase{"NeverPastTheTarget", 90, 400, 90},
                                           TowardsCase{"NoseDown", -90, 22.5f, -22.5f},
                                           TowardsCase{"ZeroLimitStays", -90, 0, 0},
                                           TowardsCase{"AtTheTargetStays", 0, 10, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QuatTest, NormalizedKeepsDirectionAndFixesLength) {
  // The half angle is atan(1000 / 100), about 84.3 degrees, so the whole turn is about 168.6.
  const Quat q = Quat{0, 0, 1000, 100}.Normalized();
  EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1, 1e-6);
  EXPECT_NEAR(q.ZDegrees(), 2 * std::atan(10.0) * 180 / 3.14159265358979, 1e-3);
  // A zero quaternion has no direction to keep; the identity takes its place instead of a division
  // by zero length.
  EXPECT_EQ(Quat({0, 0, 0, 0}).Normalized(), Quat::Identity());
}

TEST(ColorTest, WithAlphaKeepsTheHue) {
  // The outer parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ((Color{0.2f, 0.4f, 0.6f, 1}.WithAlpha(0)), (Color{0.2f, 0.4f, 0.6f, 0}));
}

TEST(MathTest, Clamp01) {
  EXPECT_EQ(Clamp01(-0.5f), 0);
  EXPECT_EQ(Clamp01(0.25f), 0.25f);
  EXPECT_EQ(Clamp01(1.7f), 1);
}

struct SaturatingCase {
  int a, b, sum, product;
};

class SaturatingTest : public ::testing::TestWithParam<SaturatingCase> {};

TEST_P(SaturatingTest, StopsAtTheLimitsOnEitherSide) {
  const auto [a, b, sum, product] = GetParam();
  EXPECT_EQ(SaturatingAdd(a, b), sum);
  EXPECT_EQ(SaturatingAdd(b, a), sum);
  EXPECT_EQ(SaturatingMultiply(a, b), product);
  EXPECT_EQ(SaturatingMultiply(b, a), product);
}

constexpr int kMost = std::numeric_limits<int>::max();
constexpr int kLeast = std::numeric_limits<int>::min();
// The least int times -1 is one more than the greatest int, so it stops at kMost; -3 * 1000000000
// lies below the least and stops at kLeast.
INSTANTIATE_TEST_SUITE_P(Edges, SaturatingTest,
                         ::testing::Values(SaturatingCase{3, 10, 13, 30},
                                           SaturatingCase{kMost, 0, kMost, 0},
                                           SaturatingCase{kMost, 1, kMost, kMost},
                                           SaturatingCase{kMost, kMost, kMost, kMost},
                                           SaturatingCase{kMost - 1, 1, kMost, kMost - 1},
                                           SaturatingCase{kLeast, -1, kLeast, kMost},
                                           SaturatingCase{kLeast, kMost, -1, kLeast},
                                           SaturatingCase{kLeast, 2, kLeast + 2, kLeast},
                                           SaturatingCase{-3, 1000000000, 999999997, kLeast}));

}  // namespace
}  // namespace gemtide
