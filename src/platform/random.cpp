/*
 * Produces a repeatable stream of 64-bit numbers and shapes it into ranges and points. Seed fills
 * the four state words, Next advances them, and the other methods draw through Next, so an added
 * or dropped call shifts all later results.
 */
#include "platform/random.h"

namespace gemtide {

namespace {
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}
uint64_t Rotl(uint64_t x, int k) {
  return (x << k) | (x >> (64 - k));
}
}  // namespace

void Random::Seed(uint64_t seed) {
  // SplitMix advances `seed` through its reference, so the four words differ, even for seed 0.
  for (auto& s : state_) s = SplitMix(seed);
}

// xoshiro256**: small, fast and fully specified.
uint64_t Random::Next() {
  const uint64_t result = Rotl(state_[1] * 5, 7) * 9;
  const uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = Rotl(state_[3], 45);
  return result;
}

int Random::Range(int min, int max) {
  if (max <= min) return min;
  // Widening comes first because the difference can overflow an int, as from -2000000000 to
  // 2000000000.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  // Rejection keeps every value equally likely.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t r;
  do r = Next();
  while (r >= limit);
  return static_cast<int>(min + static_cast<int64_t>(r % span));
}

float Random::Range(float min, float max) {
  // 24 bits fill a float's mantissa; dividing by 2^24 - 1 reaches max itself.
  const float t = static_cast<float>(Next() >> 40) / 16777215.0f;
  return min + (max - min) * t;
}

// Points of the cube outside the sphere are redrawn, so a call uses three draws or a larger
// multiple of three.
Vec3 Random::InsideUnitSphere() {
  for (;;) {
    const Vec3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f) return p;
  }
}

}  // namespace gemtide
