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

void Particles::Update(const World& world, float deltaTime) {
  Advance(deltaTime);
  for (const ObjectRef& ref : world.Objects()) {
    const GameObject* object = ref.Get();
    if (!object || !object->particles || object->removed() || !object->ActiveInHierarchy())
      continue;
    auto [owed, first] = emitters_.try_emplace(HandleKey(ref), 0.0f);
    int count = object->particles->burst;
    if (!first) {
      owed->second += object->particles->rate * deltaTime;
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
    p.age += deltaTime;
    p.velocity.y -= p.gravity * deltaTime;
    p.position = p.position + p.velocity * deltaTime;
    p.rotation += p.spin * deltaTime;
  }
  std::erase_if(live_, [](const Particle& p) { return p.age >= p.lifetime; });
}

void Particles::Emit(const GameObject& emitter, int count) {
  const ParticleEmitter& e = *emitter.particles;
  if (!(e.lifetime > 0)) return;
  const Vec3 at = emitter.Position();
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
    live_.push_back(std::move(p));
  }
}

}  // namespace gemtide
