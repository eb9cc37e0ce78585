#include "platform/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <vector>

// Choices made here:
// - A record stands for every object with a collider or a rigid body, keyed by the object's
//   slot, and is made lazily. Only transforms are watched: an object's collider and whether it
//   has a rigid body are read when it is first seen and again whenever its transform changed, so
//   an edit in place waits for the next transform write. Step also looks for components on
//   objects without records (for a static collider, the first query after it does) and reads
//   every rigid body's settings; later queries look only at the objects with records, unless
//   the set of objects changed.
// - Dynamic objects have Box2D bodies; static colliders live in a tree of their own beside the
//   Box2D world, so that a gem's move never buffers work for the broad phase's pair search,
//   which only a step would clear. Step syncs the dynamic objects only; static colliders are
//   brought up to date by the next query, so a board that slides for many frames between two
//   presses costs one sync of each gem, not one a frame.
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
  // The collider of the object in one slot; it belongs to the object of `generation` only.
  struct Record {
    bool live = false;
    uint32_t generation = 0;
    b2Body* body = nullptr;           // a dynamic object's, in the Box2D world
    int32 proxy = b2_nullNode;        // a static object's fixture, in the tree of static colliders
    std::optional<Collider2D> shape;  // what the fixture was built from
    Vec2 scale;
    float area = 0;  // of the fixture, for density = mass / area
    float z = 0;     // world z, which orders hits
    // A static object's fixture: its shape, one of the two, at its transform.
    bool circular = false;
    b2PolygonShape box;
    b2CircleShape circle;
    b2Transform transform;
  };

  // The front-most collider at a point, of those offered.
  struct Nearest {
    const Impl& impl;
    b2Vec2 point;
    GameObject* best = nullptr;
    float bestZ = 0;
    void Offer(size_t slot);
  };
  struct DynamicHits : b2QueryCallback {
    Nearest* nearest = nullptr;
    bool ReportFixture(b2Fixture* fixture) override {
      if (fixture->TestPoint(nearest->point))
        nearest->Offer(fixture->GetBody()->GetUserData().pointer);
      return true;
    }
  };
  struct StaticHits {
    Nearest* nearest = nullptr;
    bool QueryCallback(int32 proxy) {
      const auto slot = reinterpret_cast<uintptr_t>(nearest->impl.statics.GetUserData(proxy));
      const Record& r = nearest->impl.records[slot];
      const b2Shape& shape = r.circular ? static_cast<const b2Shape&>(r.circle) : r.box;
      if (shape.TestPoint(r.transform, nearest->point)) nearest->Offer(slot);
      return true;
    }
  };

  explicit Impl(World& w) : world(w) {
    physicsWorld.SetContinuousPhysics(false);  // nothing collides, so nothing can tunnel
    physicsWorld.SetAutoClearForces(false);    // no force is ever applied
  }

  GameObject* Owner(size_t slot) const {
    return world.Resolve(static_cast<uint32_t>(slot), records[slot].generation);
  }
  const Record* Known(const ObjectRef& self) const {
    if (self.slot() >= records.size()) return nullptr;
    const Record& r = records[self.slot()];
    return r.live && r.generation == self.generation() ? &r : nullptr;
  }

  // Brings every record up to date, for a query.
  void SyncAll();
  // Brings the dynamic objects up to date and lists them, for a step.
  void SyncMoving();
  bool Refresh();  // whether the set of objects changed
  void SyncObject(GameObject& object);
  void BuildFixture(Record& record, const GameObject& object, Vec2 scale);
  void PlaceStatic(Record& record, size_t slot);
  bool PrepareMoving(b2Vec2 gravity);
  void WriteBackMoving();
  GameObject* Query(b2Vec2 point) const;
  void Destroy(Record& record);
  void DestroyAll();

  World& world;
  b2World physicsWorld{b2Vec2(0, -9.81f)};
  b2DynamicTree statics;
  std::vector<Record> records;       // by object slot
  std::vector<GameObject*> objects;  // the world's objects as of the last Refresh
  // Those of them with records, as of the last query that looked at every object; one does
  // after each step, or once the set of objects changed.
  std::vector<GameObject*> recorded;
  bool lookEverywhere = true;
  size_t seenCount = 0;  // World::Objects() length and last creation at that time
  uint64_t seenLast = kNoCreation;
  size_t dynamicCount = 0;          // records with Box2D bodies
  bool proxiesMoved = false;        // Box2D owes a step to its broad phase
  std::vector<GameObject*> moving;  // dynamic objects of the current step
};

void Physics::Impl::Nearest::Offer(size_t slot) {
  const Record& record = impl.records[slot];
  GameObject* object = impl.Owner(slot);
  if (!object || object->removed() || !object->ActiveInHierarchy()) return;
  if (!best || record.z < bestZ ||
      (record.z == bestZ && object->creationOrder() > best->creationOrder())) {
    best = object;
    bestZ = record.z;
  }
}

bool Physics::Impl::Refresh() {
  const std::vector<ObjectRef>& refs = world.Objects();
  const uint64_t last = refs.empty() ? kNoCreation : refs.back()->creationOrder();
  if (refs.size() == seenCount && last == seenLast) return false;
  seenCount = refs.size();
  seenLast = last;
  objects.clear();
  for (const ObjectRef& ref : refs) objects.push_back(ref.Get());
  for (size_t slot = 0; slot < records.size(); ++slot)
    if (records[slot].live && !Owner(slot)) Destroy(records[slot]);  // gone without DropObject
  return true;
}

void Physics::Impl::SyncAll() {
  if (!Refresh() && !lookEverywhere) {
    for (GameObject* object : recorded)
      if (object->transformChanged) SyncObject(*object);
    return;
  }
  lookEverywhere = false;
  recorded.clear();
  for (GameObject* object : objects) {
    if (Known(object->Self()) ? object->transformChanged : object->collider || object->body)
      SyncObject(*object);
    if (Known(object->Self())) recorded.push_back(object);
  }
}

void Physics::Impl::SyncMoving() {
  Refresh();
  lookEverywhere = true;
  moving.clear();
  for (GameObject* object : objects) {
    // A static one waits for the next query; only dynamic records need a look-up.
    if (!object->body && dynamicCount == 0) continue;
    const Record* record = Known(object->Self());
    if (!(record && record->body) && !object->body) continue;
    if (!record || object->transformChanged) SyncObject(*object);
    if ((record = Known(object->Self())) && record->body) moving.push_back(object);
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
  assert((!record.live || record.generation == self.generation()) && "Refresh sweeps stale ones");
  record.live = true;
  record.generation = self.generation();

  // Between dynamic and static the fixture moves between the Box2D world and the tree.
  const bool dynamic = object.body.has_value();
  if (dynamic != (record.body != nullptr)) {
    if (record.proxy != b2_nullNode) statics.DestroyProxy(record.proxy);
    record.proxy = b2_nullNode;
    if (record.body) {
      physicsWorld.DestroyBody(record.body);
      --dynamicCount;
    }
    record.body = nullptr;
    record.shape.reset();
    record.area = 0;
    if (dynamic) {
      b2BodyDef def;
      def.fixedRotation = true;
      def.allowSleep = false;  // the game may change gravity or velocity at any time
      def.userData.pointer = self.slot();
      record.body = physicsWorld.CreateBody(&def);
      record.body->SetType(b2_dynamicBody);
      ++dynamicCount;
    }
  }

  const Vec3 position = object.Position();
  const Vec3 lossy = object.LossyScale();
  const Vec2 scale{lossy.x, lossy.y};
  const b2Vec2 at{position.x, position.y};
  const float angle = object.Rotation().ZDegrees() * kDegToRad;
  record.z = position.z;
  if (record.body) {
    proxiesMoved = true;
    record.body->SetTransform(at, angle);
  } else {
    record.transform.Set(at, angle);
  }
  const bool rebuild =
      !SameShape(record.shape, object.collider) || (object.collider && scale != record.scale);
  if (rebuild) BuildFixture(record, object, scale);
  if (!record.body) PlaceStatic(record, self.slot());
  object.transformChanged = false;
}

void Physics::Impl::BuildFixture(Record& record, const GameObject& object, Vec2 scale) {
  if (record.body)
    if (b2Fixture* old = record.body->GetFixtureList()) record.body->DestroyFixture(old);
  record.shape = object.collider;
  record.scale = scale;
  record.area = 0;
  if (!object.collider) return;

  const Collider2D& collider = *object.collider;
  const b2Vec2 centre{collider.offset.x * scale.x, collider.offset.y * scale.y};
  b2PolygonShape& box = record.box;
  b2CircleShape& circle = record.circle;
  b2FixtureDef def;
  if (collider.shape == Collider2D::Shape::Box) {
    const float halfX = std::abs(collider.size.x * scale.x) / 2;
    const float halfY = std::abs(collider.size.y * scale.y) / 2;
    if (halfX < kMinExtent || halfY < kMinExtent) return;
    box.SetAsBox(halfX, halfY, centre, 0);
    record.area = 4 * halfX * halfY;
    record.circular = false;
    def.shape = &box;
  } else {
    const float radius = std::abs(collider.radius) * std::max(std::abs(scale.x), std::abs(scale.y));
    if (radius < kMinExtent) return;
    circle.m_p = centre;
    circle.m_radius = radius;
    record.area = std::numbers::pi_v<float> * radius * radius;
    record.circular = true;
    def.shape = &circle;
  }
  if (!record.body) return;  // a static one is placed in the tree
  def.isSensor = true;
  def.filter.maskBits = 0;
  def.density = DensityFor(object, record.area);
  record.body->CreateFixture(&def);
}

// Puts a static record's fixture where its transform says in the tree, or takes it out when
// it covers nothing.
void Physics::Impl::PlaceStatic(Record& record, size_t slot) {
  if (record.area <= 0) {
    if (record.proxy != b2_nullNode) statics.DestroyProxy(record.proxy);
    record.proxy = b2_nullNode;
    return;
  }
  b2AABB box;
  if (record.circular)
    record.circle.ComputeAABB(&box, record.transform, 0);
  else
    record.box.ComputeAABB(&box, record.transform, 0);
  if (record.proxy == b2_nullNode)
    record.proxy = statics.CreateProxy(box, reinterpret_cast<void*>(uintptr_t{slot}));
  else
    statics.MoveProxy(record.proxy, box, b2Vec2_zero);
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

GameObject* Physics::Impl::Query(b2Vec2 point) const {
  Nearest nearest{*this, point};
  b2AABB box;
  box.lowerBound = {point.x - kQueryMargin, point.y - kQueryMargin};
  box.upperBound = {point.x + kQueryMargin, point.y + kQueryMargin};
  StaticHits staticHits;
  staticHits.nearest = &nearest;
  statics.Query(&staticHits, box);
  DynamicHits dynamicHits;
  dynamicHits.nearest = &nearest;
  physicsWorld.QueryAABB(&dynamicHits, box);
  return nearest.best;
}

void Physics::Impl::Destroy(Record& record) {
  if (record.body) {
    physicsWorld.DestroyBody(record.body);
    --dynamicCount;
  }
  if (record.proxy != b2_nullNode) statics.DestroyProxy(record.proxy);
  // Field by field: the shapes keep their storage, which Box2D leaves unset until it is built.
  record.live = false;
  record.generation = 0;
  record.body = nullptr;
  record.proxy = b2_nullNode;
  record.shape.reset();
  record.area = 0;
}

void Physics::Impl::DestroyAll() {
  for (Record& record : records) Destroy(record);
  records.clear();
  objects.clear();
  recorded.clear();
  lookEverywhere = true;
  moving.clear();
  seenCount = 0;
  seenLast = kNoCreation;
}

Physics::Physics(World& world) : impl_(std::make_unique<Impl>(world)) {}

Physics::~Physics() = default;

void Physics::Step(float dt) {
  Impl& m = *impl_;
  m.SyncMoving();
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
  impl_->SyncAll();
  GameObject* hit = impl_->Query({point.x, point.y});
  return hit ? hit->Self() : ObjectRef{};
}

std::vector<ObjectRef> Physics::PointQueries(const std::vector<Vec2>& points) {
  impl_->SyncAll();
  std::vector<ObjectRef> hits;
  hits.reserve(points.size());
  for (const Vec2 point : points) {
    GameObject* hit = impl_->Query({point.x, point.y});
    hits.push_back(hit ? hit->Self() : ObjectRef{});
  }
  return hits;
}

void Physics::DropObject(ObjectRef object) {
  Impl& m = *impl_;
  if (object.slot() >= m.records.size()) return;
  Impl::Record& record = m.records[object.slot()];
  if (record.live && record.generation == object.generation()) m.Destroy(record);
}

void Physics::Clear() {
  impl_->DestroyAll();
}

}  // namespace gemtide
