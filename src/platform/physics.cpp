#include "platform/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

// Choices made here:
// - A body stands for every object with a collider or a rigid body, keyed by the object's slot,
//   and is made lazily. Only transforms are watched: an object's collider and whether it has a
//   rigid body are read when it is first seen and again whenever its transform changed, so an
//   edit in place waits for the next transform write. Step also looks for components on objects
//   without bodies and reads every rigid body's settings; PointQuery looks only at the objects
//   with bodies, unless the set of objects changed.
// - Both walk pointers to the world's objects, re-read only when the set of objects changed:
//   objects are freed only when they leave World::Objects(); a creation raises the list's last
//   creation order, and removals without a creation shorten it.
// - Bodies have a fixed rotation: the game sets the character's rotation absolutely every frame,
//   so the game's rotation is kept as it is and only position and velocity are written back.
// - Fixtures are sensors that accept no contact at all (mask 0), so the broad phase never makes
//   contact pairs. Box2D is stepped only when a dynamic body can move or a proxy moved (its
//   broad phase keeps a buffer of moved proxies until a step).
// - Box2D clamps a body's travel to 2 units per step (120 units/s at 60 Hz).
// - An inactive dynamic object does not move; its body sleeps, and its velocity is kept.

namespace gemtide {

namespace {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
// Below this half extent a collider covers nothing; Box2D cannot give it a mass either.
constexpr float kMinExtent = 1e-3f;
// Half size of the box handed to the broad phase around a queried point.
constexpr float kQueryMargin = 1e-4f;
constexpr uint64_t kNoCreation = ~uint64_t{0};

bool SameShape(const std::optional<Collider2D>& a, const std::optional<Collider2D>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return a->shape == b->shape && a->size == b->size && a->radius == b->radius &&
         a->offset == b->offset;
}

float DensityFor(const GameObject& object, float area) {
  return object.body && object.body->mass > 0 && area > 0 ? object.body->mass / area : 0;
}

}  // namespace

struct Physics::Impl {
  // The body of the object in one slot; it belongs to the object of `generation` only.
  struct Record {
    b2Body* body = nullptr;
    uint32_t generation = 0;
    bool dynamic = false;
    std::optional<Collider2D> shape;  // what the fixture was built from
    Vec2 scale;
    float area = 0;  // of the fixture, for density = mass / area
    float z = 0;     // world z, which orders hits
  };

  explicit Impl(World& w) : world(w) {
    physicsWorld.SetContinuousPhysics(false);  // nothing collides, so nothing can tunnel
    physicsWorld.SetAutoClearForces(false);    // no force is ever applied
  }

  GameObject* Owner(size_t slot) const {
    return world.Resolve(static_cast<uint32_t>(slot), records[slot].generation);
  }

  // A full sync looks at every object's components; a quick one only at the transforms of the
  // objects that have bodies, unless the set of objects changed.
  void Sync(bool full);
  bool Refresh();  // whether the set of objects changed
  void SyncObject(GameObject& object);
  void BuildFixture(Record& record, const GameObject& object, Vec2 scale);
  bool PrepareMoving(b2Vec2 gravity);
  void WriteBackMoving();
  void Destroy(Record& record);
  void DestroyAll();

  World& world;
  b2World physicsWorld{b2Vec2(0, -9.81f)};
  std::vector<Record> records;       // by object slot
  std::vector<GameObject*> objects;  // the world's objects as of the last Refresh
  std::vector<GameObject*> bodied;   // those of them with bodies, as of the last full sync
  size_t seenCount = 0;              // World::Objects() length and last creation at that time
  uint64_t seenLast = kNoCreation;
  bool proxiesMoved = false;        // Box2D owes a step to its broad phase
  std::vector<GameObject*> moving;  // dynamic objects of the current sync
};

bool Physics::Impl::Refresh() {
  const std::vector<ObjectRef>& refs = world.Objects();
  const uint64_t last = refs.empty() ? kNoCreation : refs.back()->creationOrder();
  if (refs.size() == seenCount && last == seenLast) return false;
  seenCount = refs.size();
  seenLast = last;
  objects.clear();
  for (const ObjectRef& ref : refs) objects.push_back(ref.Get());
  for (size_t slot = 0; slot < records.size(); ++slot)
    if (records[slot].body && !Owner(slot)) Destroy(records[slot]);  // gone without DropObject
  return true;
}

void Physics::Impl::Sync(bool full) {
  if (!Refresh() && !full) {
    for (GameObject* object : bodied)
      if (object->transformChanged) SyncObject(*object);
    return;
  }
  bodied.clear();
  moving.clear();
  for (GameObject* object : objects) {
    const ObjectRef self = object->Self();
    const Record* record = self.slot() < records.size() ? &records[self.slot()] : nullptr;
    const bool known = record && record->body && record->generation == self.generation();
    if (known ? object->transformChanged : object->collider || object->body) SyncObject(*object);
    if (self.slot() >= records.size() || !records[self.slot()].body) continue;
    bodied.push_back(object);
    if (records[self.slot()].dynamic) moving.push_back(object);
  }
}

void Physics::Impl::SyncObject(GameObject& object) {
  const ObjectRef self = object.Self();
  const bool wanted = object.collider || object.body;
  if (self.slot() >= records.size()) records.resize(self.slot() + 1);
  Record& record = records[self.slot()];
  if (!wanted) {
    Destroy(record);
    return;
  }
  assert((!record.body || record.generation == self.generation()) && "Refresh sweeps stale bodies");

  if (!record.body) {
    b2BodyDef def;
    def.fixedRotation = true;
    def.allowSleep = false;  // the game may change gravity or velocity at any time
    def.userData.pointer = self.slot();
    record.body = physicsWorld.CreateBody(&def);
    record.generation = self.generation();
  }
  proxiesMoved = true;
  if (record.dynamic != object.body.has_value()) {
    record.dynamic = object.body.has_value();
    record.body->SetType(record.dynamic ? b2_dynamicBody : b2_staticBody);
  }

  const Vec3 position = object.Position();
  const Vec3 lossy = object.LossyScale();
  const Vec2 scale{lossy.x, lossy.y};
  record.z = position.z;
  record.body->SetTransform({position.x, position.y}, object.Rotation().ZDegrees() * kDegToRad);
  if (!SameShape(record.shape, object.collider) || (object.collider && scale != record.scale))
    BuildFixture(record, object, scale);
  object.transformChanged = false;
}

void Physics::Impl::BuildFixture(Record& record, const GameObject& object, Vec2 scale) {
  if (b2Fixture* old = record.body->GetFixtureList()) record.body->DestroyFixture(old);
  record.shape = object.collider;
  record.scale = scale;
  record.area = 0;
  if (!object.collider) return;

  const Collider2D& collider = *object.collider;
  const b2Vec2 centre{collider.offset.x * scale.x, collider.offset.y * scale.y};
  b2PolygonShape box;
  b2CircleShape circle;
  b2FixtureDef def;
  if (collider.shape == Collider2D::Shape::Box) {
    const float halfX = std::abs(collider.size.x * scale.x) / 2;
    const float halfY = std::abs(collider.size.y * scale.y) / 2;
    if (halfX < kMinExtent || halfY < kMinExtent) return;
    box.SetAsBox(halfX, halfY, centre, 0);
    record.area = 4 * halfX * halfY;
    def.shape = &box;
  } else {
    const float radius = std::abs(collider.radius) * std::max(std::abs(scale.x), std::abs(scale.y));
    if (radius < kMinExtent) return;
    circle.m_p = centre;
    circle.m_radius = radius;
    record.area = std::numbers::pi_v<float> * radius * radius;
    def.shape = &circle;
  }
  def.isSensor = true;
  def.filter.maskBits = 0;
  def.density = DensityFor(object, record.area);
  record.body->CreateFixture(&def);
}

// Hands the game's settings to the bodies; returns whether any of them can move.
bool Physics::Impl::PrepareMoving(b2Vec2 gravity) {
  bool anyMoves = false;
  std::erase_if(moving, [this](GameObject* object) {
    if (!object->body) {
      SyncObject(*object);  // the game took its rigid body away
      return true;
    }
    if (object->ActiveInHierarchy()) return false;
    records[object->Self().slot()].body->SetAwake(false);
    return true;
  });
  for (GameObject* object : moving) {
    const Record& record = records[object->Self().slot()];
    const RigidBody2D& settings = *object->body;
    b2Body* body = record.body;
    body->SetAwake(true);
    body->SetGravityScale(settings.gravityScale);
    body->SetLinearDamping(settings.linearDrag);
    body->SetLinearVelocity({settings.velocity.x, settings.velocity.y});
    b2Fixture* fixture = body->GetFixtureList();
    const float density = DensityFor(*object, record.area);
    if (fixture && fixture->GetDensity() != density) {
      fixture->SetDensity(density);
      body->ResetMassData();
    }
    anyMoves = anyMoves || settings.velocity != Vec2{} ||
               (settings.gravityScale != 0 && gravity != b2Vec2_zero);
  }
  return anyMoves;
}

void Physics::Impl::WriteBackMoving() {
  for (GameObject* object : moving) {
    const b2Body* body = records[object->Self().slot()].body;
    const b2Vec2 position = body->GetPosition();
    const b2Vec2 velocity = body->GetLinearVelocity();
    object->SetPosition({position.x, position.y, object->Position().z});
    object->body->velocity = {velocity.x, velocity.y};
    // The body is where the object now is; its children still need syncing.
    object->transformChanged = false;
  }
}

void Physics::Impl::Destroy(Record& record) {
  if (record.body) physicsWorld.DestroyBody(record.body);
  record = Record{};
}

void Physics::Impl::DestroyAll() {
  for (Record& record : records) Destroy(record);
  records.clear();
  objects.clear();
  bodied.clear();
  moving.clear();
  seenCount = 0;
  seenLast = kNoCreation;
}

Physics::Physics(World& world) : impl_(std::make_unique<Impl>(world)) {}

Physics::~Physics() = default;

void Physics::Step(float dt) {
  Impl& m = *impl_;
  m.Sync(true);
  const b2Vec2 g{gravity.x, gravity.y};
  const bool simulate = m.PrepareMoving(g) && dt > 0;
  if (simulate || m.proxiesMoved) {
    m.physicsWorld.SetGravity(g);
    m.physicsWorld.Step(simulate ? dt : 0, kVelocityIterations, kPositionIterations);
    m.proxiesMoved = false;
  }
  if (simulate) m.WriteBackMoving();
  m.moving.clear();
}

ObjectRef Physics::PointQuery(Vec2 point) {
  Impl& m = *impl_;
  m.Sync(false);

  struct Nearest : b2QueryCallback {
    Impl* impl;
    b2Vec2 point;
    GameObject* best = nullptr;
    float bestZ = 0;

    bool ReportFixture(b2Fixture* fixture) override {
      if (!fixture->TestPoint(point)) return true;
      const size_t slot = fixture->GetBody()->GetUserData().pointer;
      const Impl::Record& record = impl->records[slot];
      GameObject* object = impl->Owner(slot);
      if (!object || object->removed() || !object->ActiveInHierarchy()) return true;
      if (!best || record.z < bestZ ||
          (record.z == bestZ && object->creationOrder() > best->creationOrder())) {
        best = object;
        bestZ = record.z;
      }
      return true;
    }
  } nearest;
  nearest.impl = &m;
  nearest.point = {point.x, point.y};
  b2AABB box;
  box.lowerBound = {point.x - kQueryMargin, point.y - kQueryMargin};
  box.upperBound = {point.x + kQueryMargin, point.y + kQueryMargin};
  m.physicsWorld.QueryAABB(&nearest, box);
  return nearest.best ? nearest.best->Self() : ObjectRef{};
}

void Physics::DropObject(ObjectRef object) {
  Impl& m = *impl_;
  if (object.slot() >= m.records.size()) return;
  Impl::Record& record = m.records[object.slot()];
  if (record.body && record.generation == object.generation()) m.Destroy(record);
}

void Physics::Clear() {
  impl_->DestroyAll();
}

}  // namespace gemtide
