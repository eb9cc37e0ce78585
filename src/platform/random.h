// The one seeded random source of the simulation. Its sequence depends only on the seed,
// on every platform, so replays and headless runs repeat exactly.
#pragma once

#include <cstdint>

#include "platform/math.h"

namespace gemtide {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);

  uint64_t Next();                    // 64 random bits
  int Range(int min, int max);        // whole number in [min, max); min when the range is empty
  float Range(float min, float max);  // real number in [min, max]
  Vec3 InsideUnitSphere();

 private:
  uint64_t state_[4];
};

}  // namespace gemtide
