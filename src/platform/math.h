// Small value types of the scene: vectors, rotations, colours; and the arithmetic of scores.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace gemtide {

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Vec2&) const = default;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 Scaled(Vec3 o) const { return {x * o.x, y * o.y, z * o.z}; }
  constexpr bool operator==(const Vec3&) const = default;
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
};

// A unit quaternion. Angles in degrees, as scene data gives them.
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  static constexpr Quat Identity() { return {0, 0, 0, 1}; }
  // Applied in the order z, then x, then y (the usual engine convention).
  static Quat Euler(float xDegrees, float yDegrees, float zDegrees);
  static Quat AngleAxisZ(float degrees) { return Euler(0, 0, degrees); }
  // Turns `from` towards `to` by at most `maxDegrees`; negative values turn away.
  static Quat RotateTowards(Quat from, Quat to, float maxDegrees);
  static float Angle(Quat a, Quat b);  // degrees between two rotations
  static Quat Slerp(Quat a, Quat b, float t);

  Quat Normalized() const;
  Quat Inverse() const { return {-x, -y, -z, w}; }
  Quat operator*(Quat o) const;
  Vec3 Rotate(Vec3 v) const;
  float ZDegrees() const;  // the turn about z, for drawing 2D objects
  constexpr bool operator==(const Quat&) const = default;
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
  constexpr bool operator==(const Color&) const = default;
};

constexpr float Clamp01(float v) {
  return v < 0 ? 0 : (v > 1 ? 1 : v);
}
constexpr float Lerp(float a, float b, float t) {
  return a + (b - a) * t;
}

// Scores are 32-bit, as the store keeps them: sums and products stop at the limits instead of
// overflowing.
constexpr int Saturated(int64_t value) {
  return static_cast<int>(
      std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
constexpr int SaturatingAdd(int a, int b) {
  return Saturated(int64_t{a} + b);
}
constexpr int SaturatingMultiply(int a, int b) {
  return Saturated(int64_t{a} * b);
}

}  // namespace gemtide
