/*
 * Does the rotation arithmetic, with degrees at the interface and radians inside. Euler builds a
 * rotation as a product of three, and RotateTowards measures the gap with Angle and covers part of
 * it with Slerp. Rotate counts on unit length, which Slerp restores after blending.
 */
#include "platform/math.h"

#include <algorithm>
#include <numbers>

namespace gemtide {

namespace {
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;
}  // namespace

Quat Quat::Euler(float xDegrees, float yDegrees, float zDegrees) {
  const float hx = xDegrees * kDegToRad * 0.5f, hy = yDegrees * kDegToRad * 0.5f,
              hz = zDegrees * kDegToRad * 0.5f;
  const Quat qx{std::sin(hx), 0, 0, std::cos(hx)};
  const Quat qy{0, std::sin(hy), 0, std::cos(hy)};
  const Quat qz{0, 0, std::sin(hz), std::cos(hz)};
  return qy * qx * qz;
}

Quat Quat::Normalized() const {
  const float n = std::sqrt(x * x + y * y + z * z + w * w);
  // A length this near zero leaves no direction to keep, and dividing by it would blow up.
  if (n < 1e-12f) return Identity();
  return {x / n, y / n, z / n, w / n};
}

Quat Quat::operator*(Quat o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
          w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vec3 Quat::Rotate(Vec3 v) const {
  const Quat p{v.x, v.y, v.z, 0};
  const Quat r = (*this) * p * Inverse();
  return {r.x, r.y, r.z};
}

float Quat::Angle(Quat a, Quat b) {
  // A quaternion and its negative are the same rotation, hence the absolute value. The cap keeps a
  // rounding error from passing acos more than 1, which gives NaN.
  const float dot = std::min(std::abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w), 1.0f);
  return dot > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(dot) * kRadToDeg;
}

Quat Quat::Slerp(Quat a, Quat b, float t) {
  float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  if (dot < 0) {  // take the short way round
    b = {-b.x, -b.y, -b.z, -b.w};
    dot = -dot;
  }
  // For nearly equal rotations sin(theta) nears zero, so a straight blend replaces the divisions
  // below.
  if (dot > 0.9995f) {
    return Quat{Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t), Lerp(a.w, b.w, t)}
        .Normalized();
  }
  const float theta = std::acos(dot);
  const float sa = std::sin((1 - t) * theta) / std::sin(theta);
  const float sb = std::sin(t * theta) / std::sin(theta);
  return Quat{a.x * sa + b.x * sb, a.y * sa + b.y * sb, a.z * sa + b.z * sb, a.w * sa + b.w * sb}
      .Normalized();
}

Quat Quat::RotateTowards(Quat from, Quat to, float maxDegrees) {
  const float angle = Angle(from, to);
  // Also keeps the division below from meeting a zero angle.
  if (angle == 0.0f) return to;
  // A 90 degree gap with a limit of 30 gives t = 1/3; a limit of 120 is capped at 1 and lands on
  // the target.
  return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

float Quat::ZDegrees() const {
  // Exact for rotations about z alone, which is all a 2D scene uses.
  const float siny = 2.0f * (w * z + x * y);
  const float cosy = 1.0f - 2.0f * (y * y + z * z);
  return std::atan2(siny, cosy) * kRadToDeg;
}

}  // namespace gemtide
