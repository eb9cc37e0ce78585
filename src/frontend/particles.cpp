/*
 * Keeps a clock of game seconds, moves and expires the live particles, then lets active emitters
 * add new ones. Advancing comes before emitting, so a particle is first moved in an update after
 * the one that made it. Emitters and particles with steps compare the same clock through LastTick,
 * which keeps them changing together.
 */
#include "frontend/particles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/scene.h"

namespace gemtide {

namespace {
uint64_t HandleKey(const ObjectRef& ref) {
  return static_cast<uint64_t>(ref.slot()) << 32 | ref.generation();
}
}  // namespace

// `steps` must be above 0, as it divides: time 0.6 with steps 0.25 gives floor(2.4) * 0.25 = 0.5.
double Particles::LastTick(double time, float steps) {
  // A little over the tick: a sum of frame times may fall just short of one.
  return std::floor(time / steps + 1e-6) * steps;
}

void Particles::Update(const World& world, float deltaTime) {
  const double before = clock_;
  clock_ += deltaTime;
  Advance(deltaTime);
  for (const ObjectRef& ref : world.Objects()) {
    const GameObject* object = ref.Get();
    // An inactive emitter accrues nothing but keeps its entry while its handle resolves, so it
    // does not burst again on returning.
    if (!object || !object->particles || object->removed() || !object->ActiveInHierarchy())
      continue;
    const ParticleEmitter& e = *object->particles;
    const bool due = !(e.steps > 0) || LastTick(clock_, e.steps) > LastTick(before, e.steps);
    const uint64_t key = HandleKey(ref);
    auto owed = emitters_.find(key);
    int count = e.burst;
    if (owed == emitters_.end()) {
      if (!due) continue;  // first seen at a tick, which is when it bursts
      emitters_.emplace(key, 0.0f);
    } else {
      // Accrues between ticks too, so the next due update releases it all: 2.5 owed emits 2 and
      // leaves 0.5.
      owed->second += e.rate * deltaTime;
      if (!due) continue;
      count = static_cast<int>(owed->second);
      owed->second -= static_cast<float>(count);
    }
    if (count > 0) Emit(*object, count);
  }
  // A slot's new object has a new generation, so it bursts afresh.
  std::erase_if(emitters_, [&](const auto& item) {
    return !world.Resolve(static_cast<uint32_t>(item.first >> 32),
                          static_cast<uint32_t>(item.first));
  });
}

void Particles::Advance(float deltaTime) {
  for (Particle& p : live_) {
    float moved = deltaTime;
    if (p.steps > 0) {
      const double to = LastTick(clock_, p.steps);
      if (!(to > p.movedTo)) continue;
      // Covers every tick passed since the last move, so a long frame loses no time.
      moved = static_cast<float>(to - p.movedTo);
      p.movedTo = to;
    }
    p.age += moved;
    p.velocity.y -= p.gravity * moved;
    p.position = p.position + p.velocity * moved;
    p.rotation += p.spin * moved;
  }
  // Survivors have age below lifetime, which keeps the share of life used for size and fade under
  // 1.
  std::erase_if(live_, [](const Particle& p) { return p.age >= p.lifetime; });
}

void Particles::Emit(const GameObject& emitter, int count) {
  const ParticleEmitter& e = *emitter.particles;
  if (!(e.lifetime > 0)) return;
  const Vec3 at = emitter.Position();
  // The inner min stops the unsigned subtraction from wrapping. With 4090 live, a request for 20
  // makes 6; the other 14 are dropped, not owed.
  count = std::min(count, static_cast<int>(kMaxLive - std::min(kMaxLive, live_.size())));
  for (int i = 0; i < count; ++i) {
    Particle p;
    p.sprite = e.sprite;
    p.position = {at.x, at.y};
    p.z = at.z;
    p.order = emitter.creationOrder();
    const float angle = random_.Range(0.0f, 2 * std::numbers::pi_v<float>);
    const float speed = random_.Range(e.speedMin, e.speedMax);
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    p.lifetime = e.lifetime;
    p.sizeStart = e.sizeStart;
    p.sizeEnd = e.sizeEnd;
    // Upright pictures draw much faster in software: only spinning ones start turned.
    p.rotation = e.spin != 0 ? random_.Range(0.0f, 360.0f) : 0;
    p.spin = e.spin;
    p.gravity = e.gravity;
    p.color =
        e.colors.empty()
            ? Color{}
            : e.colors[static_cast<size_t>(random_.Range(0, static_cast<int>(e.colors.size())))];
    p.fade = e.fade;
    p.clip = e.clip;
    p.steps = e.steps > 0 ? e.steps : 0;
    p.movedTo = p.steps > 0 ? LastTick(clock_, p.steps) : clock_;
    live_.push_back(std::move(p));
  }
}

}  // namespace gemtide
