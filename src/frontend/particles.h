// The view's particles: bursts from objects carrying a ParticleEmitter. They are decoration
// only, with their own random source, so drawing never changes the simulation.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/math.h"
#include "platform/random.h"

namespace gemtide {

class GameObject;
class World;

struct Particle {
  std::string sprite;
  Vec2 position, velocity;  // world units, per second
  float z = 0;
  uint64_t order = 0;  // the emitter's creation order, so it draws just above its emitter
  float age = 0, lifetime = 1;
  float sizeStart = 0, sizeEnd = 0;
  float rotation = 0, spin = 0;  // degrees, per second
  float gravity = 0;
  Color color;
  bool fade = true;
  std::string clip;    // the emitter's
  float steps = 0;     // the emitter's: seconds between its moves on; 0: every update
  double movedTo = 0;  // the time of the particles' clock it has moved on to

  float Size() const { return Lerp(sizeStart, sizeEnd, age / lifetime); }
  Color CurrentColor() const {
    return fade ? color.WithAlpha(color.a * (1 - age / lifetime)) : color;
  }
};

class Particles {
 public:
  static constexpr uint64_t kSeed = 0x9a27c1e5;
  static constexpr size_t kMaxLive = 4096;  // a runaway rate stops emitting here

  Particles() : random_(kSeed) {}

  // Ages and moves the live particles by `deltaTime`, then releases the bursts of emitters
  // seen active for the first time and the rate of those already seen. An emitter with
  // steps, and its particles, wait for the clock of its steps to tick over: every emitter of
  // one step moves on in the same updates, so the picture changes only then.
  void Update(const World& world, float deltaTime);
  const std::vector<Particle>& Live() const { return live_; }

 private:
  void Advance(float deltaTime);
  void Emit(const GameObject& emitter, int count);
  // The last tick of the clock of `steps` at or before `time`.
  static double LastTick(double time, float steps);

  Random random_;
  double clock_ = 0;  // game seconds of updates so far
  std::vector<Particle> live_;
  // By object handle (slot and generation): the part of a particle the rate still owes.
  std::unordered_map<uint64_t, float> emitters_;
};

}  // namespace gemtide
