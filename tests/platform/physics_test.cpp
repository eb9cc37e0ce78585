// Tests of 2D physics: which collider a point query reports, and how rigid bodies move.
#include "platform/physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace gemtide {
namespace {

// Sixty of these steps make one simulated second.
constexpr float kStep = 1.0f / 60.0f;

// The size is the full width and height, so Box({1, 1}) reaches 0.5 to each side of its offset,
// which is in the object's own space.
Collider2D Box(Vec2 size, Vec2 offset = {}) {
  Collider2D collider;
  collider.shape = Collider2D::Shape::Box;
  collider.size = size;
  collider.offset = offset;
  return collider;
}

Collider2D Circle(float radius, Vec2 offset = {}) {
  Collider2D collider;
  collider.shape = Collider2D::Shape::Circle;
  collider.radius = radius;
  collider.offset = offset;
  return collider;
}

// Gives each test a fresh world and a physics that works on it. Tests build objects with Add or
// AddBody, move time on with Run or Step, and read results through point queries or the objects
// themselves.
class PhysicsTest : public testing::Test {
 protected:
  ObjectRef Add(std::string name, Collider2D collider, Vec3 position = {}) {
    ObjectRef object = world.Create(std::move(name));
    object->collider = collider;
    // Written after the collider, since edits to a component are picked up with a transform write.
    object->SetPosition(position);
    return object;
  }

  ObjectRef AddBody(Vec3 position, RigidBody2D body) {
    ObjectRef object = Add("body", Circle(0.5f), position);
    // Attached after Add has written the position, so it is the next step or query that has to
    // find it.
    object->body = body;
    return object;
  }

  // A miss reads as "", which keeps it apart from a hit as long as test objects have names.
  std::string HitAt(Vec2 point) {
    ObjectRef hit = physics.PointQuery(point);
    return hit ? hit->name : "";
  }

  void Run(int steps) {
    for (int i = 0; i < steps; ++i) physics.Step(kStep);
  }

  // Declared before the physics that refers to it, so it is built first and destroyed last.
  World world;
  Physics physics{world};
};

// The collider is in local space, and the point is in world space, after position, rotation and
// scale have been applied.
struct ShapeCase {
  const char* name;
  Collider2D collider;
  Vec3 position;
  float degrees;
  Vec3 scale;
  Vec2 point;
  bool hit;
};

// GoogleTest finds this through the parameter's namespace and prints the name in failures instead
// of the raw bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.name;
}

// WithParamInterface adds only the parameter; TestWithParam would bring in a second testing::Test
// beside the fixture's own.
class PhysicsShapeTest : public PhysicsTest, public testing::WithParamInterface<ShapeCase> {};

TEST_P(PhysicsShapeTest, PointQueryFollowsTheWorldTransform) {
  const ShapeCase& c = GetParam();
  ObjectRef object = Add("shape", c.collider, c.position);
  object->SetLocalRotation(Quat::AngleAxisZ(c.degrees));
  object->SetLocalScale(c.scale);
  // Compares with the object itself, so an empty result counts as no hit. No step runs between the
  // writes and the query.
  EXPECT_EQ(physics.PointQuery(c.point) == object, c.hit);
}

// The 2 by 0.2 box turned by 45 degrees covers (0.5, 0.5), 0.71 along its length of 1 each way,
// but not (0.9, 0), which lies 0.64 off its axis. The offset scales too: offset 1 at scale 2 puts
// the centre at 2 and the edge at 3, so 2.9 hits. A circle takes the larger scale without its
// sign: 0.5 * 3 = 1.5, so 1.4 hits and 1.6 misses.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PhysicsShapeTest,
    testing::Values(
        ShapeCase{"BoxCentre", Box({1, 1}), {2, 3, 0}, 0, {1, 1, 1}, {2, 3}, true},
        ShapeCase{"BoxNearCorner", Box({1, 1}), {2, 3, 0}, 0, {1, 1, 1}, {2.45f, 3.45f}, true},
        ShapeCase{"BoxOutside", Box({1, 1}), {2, 3, 0}, 0, {1, 1, 1}, {2.55f, 3}, false},
        ShapeCase{"BoxOffset", Box({1, 1}, {1, 0}), {}, 0, {1, 1, 1}, {1.4f, 0}, true},
        ShapeCase{"BoxOffsetLeavesOrigin", Box({1, 1}, {1, 0}), {}, 0, {1, 1, 1}, {0, 0}, false},
        ShapeCase{"CircleInside", Circle(0.5f), {}, 0, {1, 1, 1}, {0.3f, 0.3f}, true},
        ShapeCase{"CircleMissesCorner", Circle(0.5f), {}, 0, {1, 1, 1}, {0.4f, 0.4f}, false},
        ShapeCase{"CircleOffset", Circle(0.5f, {0, -2}), {1, 1, 0}, 0, {1, 1, 1}, {1, -1}, true},
        ShapeCase{
            "RotatedBoxCoversDiagonal", Box({2, 0.2f}), {}, 45, {1, 1, 1}, {0.5f, 0.5f}, true},
        ShapeCase{"RotatedBoxLeavesAxis", Box({2, 0.2f}), {}, 45, {1, 1, 1}, {0.9f, 0}, false},
        ShapeCase{"RotatedOffset", Box({1, 1}, {2, 0}), {}, 90, {1, 1, 1}, {0, 2}, true},
        ShapeCase{
            "RotatedOffsetLeavesOldPlace", Box({1, 1}, {2, 0}), {}, 90, {1, 1, 1}, {2, 0}, false},
        ShapeCase{"ScaledUpCoversMore", Box({1, 1}), {}, 0, {2, 2, 1}, {0.8f, 0}, true},
        ShapeCase{"ScaledDownCoversLess", Box({1, 1}), {}, 0, {0.5f, 0.5f, 1}, {0.4f, 0}, false},
        ShapeCase{"StretchedAlongX", Box({1, 1}), {}, 0, {3, 1, 1}, {1.4f, 0}, true},
        ShapeCase{"StretchedNotAlongY", Box({1, 1}), {}, 0, {3, 1, 1}, {0, 0.6f}, false},
        ShapeCase{"ScaledOffset", Box({1, 1}, {1, 0}), {}, 0, {2, 2, 1}, {2.9f, 0}, true},
        ShapeCase{"MirroredOffset", Box({1, 1}, {1, 0}), {}, 0, {-1, 1, 1}, {-1, 0}, true},
        ShapeCase{
            "MirroredOffsetLeavesOldSide", Box({1, 1}, {1, 0}), {}, 0, {-1, 1, 1}, {1, 0}, false},
        ShapeCase{"CircleTakesLargerScale", Circle(0.5f), {}, 0, {0.5f, -3, 1}, {1.4f, 0}, true},
        ShapeCase{"CircleStaysRound", Circle(0.5f), {}, 0, {0.5f, -3, 1}, {0, 1.6f}, false},
        ShapeCase{"ZeroScaleCoversNothing", Box({1, 1}), {}, 0, {0, 0, 1}, {0, 0}, false}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, ChildColliderFollowsItsParent) {
  ObjectRef parent = world.Create("parent");
  parent->SetLocalRotation(Quat::AngleAxisZ(90));
  parent->SetLocalScale({2, 2, 1});
  ObjectRef child = Add("child", Box({1, 1}));
  child->SetParent(parent);
  // The parent doubles this to (2, 0) and turns it to (0, 2). The child's half size becomes 1, so
  // it covers y from 1 to 3.
  child->SetLocalPosition({1, 0, 0});
  EXPECT_EQ(HitAt({0, 2.9f}), "child");  // at (0, 2), twice as large
  EXPECT_EQ(HitAt({2, 0}), "");

  // Only the parent is written here; the child's collider has to move along without a write of its
  // own.
  parent->SetPosition({10, 0, 0});
  EXPECT_EQ(HitAt({10, 2}), "child");
  EXPECT_EQ(HitAt({0, 2}), "");
}

// The smaller z is in front. The front object is created first, so a rule that took the last
// created would answer "back" at the origin.
TEST_F(PhysicsTest, FrontMostWinsWhateverTheCreationOrder) {
  Add("front", Box({1, 1}), {0, 0, -2});
  Add("back", Box({2, 2}), {0, 0, -1});
  EXPECT_EQ(HitAt({0, 0}), "front");
  // Outside the front box, which ends at 0.5, and inside the back one, which ends at 1.
  EXPECT_EQ(HitAt({0.8f, 0}), "back");
}

TEST_F(PhysicsTest, AtEqualDepthTheLastCreatedWins) {
  Add("first", Box({1, 1}), {0, 0, -1});
  Add("second", Circle(0.5f), {0.2f, 0, -1});
  Add("third", Box({1, 1}), {-0.2f, 0, -1});
  // Along x the first covers -0.5 to 0.5, the second -0.3 to 0.7 and the third -0.7 to 0.3, so all
  // three hold the origin.
  EXPECT_EQ(HitAt({0, 0}), "third");
  // The third ends at 0.3, and the second is newer than the first, whose edge lies exactly here.
  EXPECT_EQ(HitAt({0.5f, 0}), "second");
}

struct HiddenCase {
  const char* name;
  // A plain function pointer is enough because the lambdas below capture nothing.
  void (*hide)(World& world, ObjectRef front, ObjectRef parent);
};

void PrintTo(const HiddenCase& c, std::ostream* os) {
  *os << c.name;
}

class PhysicsHiddenTest : public PhysicsTest, public testing::WithParamInterface<HiddenCase> {};

TEST_P(PhysicsHiddenTest, HiddenObjectIsNotHit) {
  ObjectRef parent = world.Create("parent");
  ObjectRef front = Add("front", Box({1, 1}), {0, 0, -2});
  front->SetParent(parent);
  Add("back", Box({1, 1}), {0, 0, -1});
  // This query makes the physics take up the front object before it is hidden, so the second query
  // also shows that nothing outdated is kept.
  ASSERT_EQ(HitAt({0, 0}), "front");
  GetParam().hide(world, front, parent);
  EXPECT_EQ(HitAt({0, 0}), "back");
}

INSTANTIATE_TEST_SUITE_P(
    Hidden, PhysicsHiddenTest,
    testing::Values(
        HiddenCase{"Inactive", [](World&, ObjectRef front, ObjectRef) { front->SetActive(false); }},
        HiddenCase{"ParentInactive",
                   [](World&, ObjectRef, ObjectRef parent) { parent->SetActive(false); }},
        HiddenCase{"RemovalPending",
                   [](World& world, ObjectRef front, ObjectRef) { world.Remove(front); }},
        HiddenCase{"RemovedWithoutDrop",
                   [](World& world, ObjectRef front, ObjectRef) {
                     world.Remove(front);
                     // Flushed without DropObject, so the physics has to notice by itself that the
                     // object is gone.
                     world.FlushRemovals();
                   }}),
    [](const testing::TestParamInfo<HiddenCase>& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, ReactivatedObjectIsHitAgain) {
  ObjectRef object = Add("box", Box({1, 1}));
  object->SetActive(false);
  EXPECT_EQ(HitAt({0, 0}), "");
  object->SetActive(true);
  EXPECT_EQ(HitAt({0, 0}), "box");
}

// Each write is followed directly by queries, so position, scale and rotation must each take
// effect without a step between.
TEST_F(PhysicsTest, TransformChangesAreSeenWithoutAStep) {
  ObjectRef object = Add("box", Box({1, 1}), {0, 0, 0});
  ASSERT_EQ(HitAt({0, 0}), "box");

  object->SetPosition({5, 5, 0});
  EXPECT_EQ(HitAt({5, 5}), "box");
  EXPECT_EQ(HitAt({0, 0}), "");

  object->SetLocalScale({3, 3, 1});
  // The half size is now 1.5, which puts the right edge at 6.5.
  EXPECT_EQ(HitAt({6.4f, 5}), "box");

  object->SetLocalRotation(Quat::AngleAxisZ(45));
  EXPECT_EQ(HitAt({5, 7}), "box");  // the corner now points up
  // Turned by 45 degrees, the corner reaches 1.5 * 1.41 = 2.12 above the centre, while along this
  // diagonal the box ends at 1.5 and the point lies 1.98 out.
  EXPECT_EQ(HitAt({6.4f, 6.4f}), "");
}

// Steps leave static colliders to the next query: one moved frame after frame, as a sliding
// gem is, is found where it stands at last, and nowhere it stood before.
TEST_F(PhysicsTest, AColliderMovedOverManyStepsIsFoundWhereItStands) {
  ObjectRef gem = Add("gem", Box({1, 1}), {0, 5, 0});
  // Querying first records the gem at its starting place, which the last queries must no longer
  // find.
  ASSERT_EQ(HitAt({0, 5}), "gem");
  for (int frame = 1; frame <= 24; ++frame) {
    gem->SetPosition({0, 5 - frame * 0.25f, 0});
    physics.Step(kStep);
  }
  // 24 moves of 0.25 take it down by 6, from 5 to -1; y = 2 was passed on the way.
  EXPECT_EQ(HitAt({0, -1}), "gem");
  EXPECT_EQ(HitAt({0, 5}), "");
  EXPECT_EQ(HitAt({0, 2}), "");
}

TEST_F(PhysicsTest, ManyPointsAreAnsweredAsOneAtATime) {
  Add("back", Box({10, 10}), {0, 0, 1});
  Add("front", Box({2, 2}), {1, 1, 0});
  AddBody({-2, 0, -1}, RigidBody2D{});
  Add("hidden", Box({1, 1}), {3, 3, -2})->SetActive(false);
  // In order: the front box, the body before the back box, the back box alone, an inactive box
  // that lets the back one through, nothing, and the front box near its corner at (2, 2).
  const std::vector<Vec2> points = {{1, 1}, {-2, 0}, {4, -4}, {3, 3}, {20, 0}, {1.9f, 1.9f}};
  const std::vector<ObjectRef> hits = physics.PointQueries(points);
  ASSERT_EQ(hits.size(), points.size());
  std::vector<std::string> names;
  for (size_t i = 0; i < points.size(); ++i) {
    // Results keep the order of the points, with an empty reference for a miss, so the index links
    // the two lists.
    EXPECT_TRUE(hits[i] == physics.PointQuery(points[i])) << i;
    names.push_back(hits[i] ? hits[i]->name : "");
  }
  EXPECT_EQ(names, (std::vector<std::string>{"front", "body", "back", "back", "", "front"}));
  EXPECT_TRUE(physics.PointQueries({}).empty());
}

TEST_F(PhysicsTest, ColliderGivenToAnOldObjectIsFoundAfterAStep) {
  ObjectRef late = world.Create("late");
  // Lets the physics see the object while it has no collider; the collider added next comes with
  // no transform write.
  ASSERT_EQ(HitAt({0, 0}), "");
  late->collider = Box({1, 1});
  physics.Step(kStep);
  EXPECT_EQ(HitAt({0, 0}), "late");
}

TEST_F(PhysicsTest, ComponentEditsTakeEffectWithTheNextTransformWrite) {
  ObjectRef edited = Add("edited", Box({1, 1}), {5, 0, 0});
  ObjectRef stripped = Add("stripped", Box({1, 1}), {10, 0, 0});
  ObjectRef falling = Add("falling", Box({1, 1}), {15, 0, 0});
  ASSERT_EQ(HitAt({5.4f, 0.4f}), "edited");

  edited->collider = Circle(0.5f);
  stripped->collider.reset();
  falling->body.emplace();
  // The scale keeps its value: the write itself is the signal to read the components again, not a
  // change in the numbers.
  for (ObjectRef object : {edited, stripped, falling})
    object->SetLocalScale(object->localScale());  // as a tween writes it
  physics.Step(kStep);

  // Still inside the old box, but 0.57 from the centre and so outside the new circle of radius
  // 0.5.
  EXPECT_EQ(HitAt({5.4f, 0.4f}), "");
  EXPECT_EQ(HitAt({5, 0.4f}), "edited");
  EXPECT_EQ(HitAt({10, 0}), "");
  EXPECT_LT(falling->Position().y, 0);
  EXPECT_LT(falling->body->velocity.y, 0);

  falling->body.reset();  // noticed by the next step, which no longer moves it
  physics.Step(kStep);
  const Vec3 stopped = falling->Position();
  physics.Step(kStep);
  EXPECT_EQ(falling->Position(), stopped);
  // Losing the body leaves the collider, which stays where the fall ended.
  EXPECT_EQ(HitAt({stopped.x, stopped.y}), "falling");
}

TEST_F(PhysicsTest, DroppedObjectIsNotHit) {
  ObjectRef object = Add("box", Box({1, 1}));
  ASSERT_EQ(HitAt({0, 0}), "box");
  world.Remove(object);
  // Dropped while the removal is still pending, so the object can be written to once more before
  // the flush.
  physics.DropObject(object);
  object->SetPosition({1, 0, 0});  // a last move before the flush must not make it hit
  EXPECT_EQ(HitAt({1, 0}), "");
  physics.Step(kStep);
  world.FlushRemovals();
  EXPECT_EQ(HitAt({1, 0}), "");
  EXPECT_EQ(HitAt({0, 0}), "");
}

TEST_F(PhysicsTest, ReusedSlotGetsItsOwnCollider) {
  ObjectRef old = Add("old", Box({1, 1}), {0, 0, 0});
  ASSERT_EQ(HitAt({0, 0}), "old");
  world.Remove(old);
  world.FlushRemovals();  // no DropObject: the record must notice the new generation
  ObjectRef reused = Add("new", Circle(0.5f), {3, 0, 0});
  // The rest of the test means something only if the world hands out the same slot again.
  ASSERT_EQ(reused.slot(), old.slot());
  EXPECT_EQ(HitAt({3, 0}), "new");
  EXPECT_EQ(HitAt({0, 0}), "");
  physics.DropObject(old);  // a stale handle must not drop the new object
  EXPECT_EQ(HitAt({3, 0}), "new");
}

TEST_F(PhysicsTest, ClearForgetsEverythingAndLiveObjectsComeBack) {
  Add("kept", Box({1, 1}));
  ObjectRef gone = Add("gone", Box({1, 1}), {4, 0, 0});
  ASSERT_EQ(HitAt({0, 0}), "kept");
  // Only the physics' own records go; the world's objects stay, so the next query has to build
  // them anew.
  physics.Clear();
  EXPECT_EQ(HitAt({0, 0}), "kept");  // made again from the scene

  world.Remove(gone);
  world.FlushRemovals();
  // After this clear, only objects still alive in the world may come back.
  physics.Clear();
  EXPECT_EQ(HitAt({4, 0}), "");
  EXPECT_EQ(HitAt({0, 0}), "kept");
}

struct FallCase {
  const char* name;
  Vec2 gravity;
  float gravityScale;
  Vec2 startVelocity;
};

void PrintTo(const FallCase& c, std::ostream* os) {
  *os << c.name;
}

class PhysicsFallTest : public PhysicsTest, public testing::WithParamInterface<FallCase> {};

TEST_P(PhysicsFallTest, VelocityGrowsByGravityTimesTime) {
  const FallCase& c = GetParam();
  physics.gravity = c.gravity;
  RigidBody2D settings;
  settings.gravityScale = c.gravityScale;
  settings.velocity = c.startVelocity;
  ObjectRef body = AddBody({1, 10, -3}, settings);
  // Starting with a turn and a depth shows that a falling body keeps both.
  body->SetRotation(Quat::AngleAxisZ(30));

  constexpr int kSteps = 60;
  Run(kSteps);
  const float t = kSteps * kStep;
  // The scale multiplies the world's gravity: 0.5 of -9.81 gives -4.905 after one second from
  // rest.
  const Vec2 a = c.gravity * c.gravityScale;
  const Vec2 v = body->body->velocity;
  EXPECT_NEAR(v.x, c.startVelocity.x + a.x * t, 1e-3f);
  EXPECT_NEAR(v.y, c.startVelocity.y + a.y * t, 1e-3f);
  // Semi-implicit Euler lands within one step's travel of the exact curve.
  const float tolerance = std::abs(a.y) * t * kStep + 1e-3f;
  const Vec3 p = body->Position();
  // Leaves out sideways acceleration, which holds because each case's gravity has x = 0.
  EXPECT_NEAR(p.x, 1 + c.startVelocity.x * t, 1e-3f);
  // From rest with g = 9.81, sixty steps of that method fall 4.987 against the exact 4.905; the
  // gap of 0.082 is half the 0.1635 allowed.
  EXPECT_NEAR(p.y, 10 + c.startVelocity.y * t + a.y * t * t / 2, tolerance);
  EXPECT_EQ(p.z, -3);
  EXPECT_NEAR(body->Rotation().ZDegrees(), 30, 1e-3f);
  // The collider has to have travelled with the body.
  EXPECT_EQ(physics.PointQuery({p.x, p.y}), body);
}

INSTANTIATE_TEST_SUITE_P(
    Fall, PhysicsFallTest,
    testing::Values(FallCase{"FromRest", {0, -9.81f}, 1, {}},
                    FallCase{"HalfGravity", {0, -9.81f}, 0.5f, {}},
                    FallCase{"ThrownSideways", {0, -9.81f}, 1, {3, 4}},
                    FallCase{"NoGravityKeepsVelocity", {0, -9.81f}, 0, {2, -1}},
                    FallCase{"WorldGravityChanged", {0, -20}, 1, {}}),
    [](const testing::TestParamInfo<FallCase>& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, VelocitySetByTheGameIsUsed) {
  ObjectRef body = AddBody({0, 0, 0}, {});
  Run(30);
  // Half a second of fall gives about -4.9, so the speed written next replaces a real one.
  ASSERT_LT(body->body->velocity.y, -4);
  body->body->velocity = {1, 5};  // a flap
  physics.Step(kStep);
  // One step of gravity acts on the written speed: 5 - 0.1635 = 4.8365.
  EXPECT_NEAR(body->body->velocity.y, 5 - 9.81f * kStep, 1e-4f);
  EXPECT_NEAR(body->body->velocity.x, 1, 1e-5f);
  const float y = body->Position().y;
  physics.Step(kStep);
  EXPECT_GT(body->Position().y, y);
}

TEST_F(PhysicsTest, ObjectMovedByTheGameMovesOnFromThere) {
  RigidBody2D settings;
  settings.gravityScale = 0;
  settings.velocity = {6, 0};
  ObjectRef body = AddBody({0, 0, 0}, settings);
  Run(10);
  // The body has been simulated up to x = 1 by now, and the written place has to win over that.
  // One step at speed 6 then adds 0.1, giving -4.9.
  body->SetPosition({-5, 2, 0});
  physics.Step(kStep);
  EXPECT_NEAR(body->Position().x, -5 + 6 * kStep, 1e-4f);
  EXPECT_NEAR(body->Position().y, 2, 1e-5f);
}

TEST_F(PhysicsTest, DragSlowsTheBody) {
  RigidBody2D settings;
  settings.gravityScale = 0;
  settings.velocity = {4, 0};
  ObjectRef free = AddBody({0, 0, 0}, settings);
  // AddBody takes the settings by value, so the first body keeps its drag-free copy.
  settings.linearDrag = 2;
  ObjectRef dragged = AddBody({0, 5, 0}, settings);
  Run(60);
  EXPECT_NEAR(free->body->velocity.x, 4, 1e-4f);
  // Drag d takes a speed down by about e^(-d t).
  EXPECT_NEAR(dragged->body->velocity.x, 4 * std::exp(-2.0f), 0.05f);
  // The dragged body falls behind but still moves forward: its speed after one second is near 4 *
  // 0.135 = 0.54, not zero or reversed.
  EXPECT_LT(dragged->Position().x, free->Position().x);
  EXPECT_GT(dragged->Position().x, 0);
}

TEST_F(PhysicsTest, StepZeroMovesNothing) {
  RigidBody2D settings;
  settings.velocity = {3, 2};
  ObjectRef body = AddBody({1, 2, -1}, settings);
  // Gravity is on and the body is moving, yet a step of no length may change neither place nor
  // speed; the comparisons are exact.
  for (int i = 0; i < 10; ++i) physics.Step(0);
  EXPECT_EQ(body->Position(), (Vec3{1, 2, -1}));
  EXPECT_EQ(body->body->velocity, (Vec2{3, 2}));
}

TEST_F(PhysicsTest, InactiveBodyWaitsWithItsVelocity) {
  RigidBody2D settings;
  settings.gravityScale = 0;
  settings.velocity = {3, 0};
  ObjectRef body = AddBody({0, 0, 0}, settings);
  Run(10);
  const Vec3 stopped = body->Position();
  body->SetActive(false);
  Run(10);
  EXPECT_EQ(body->Position(), stopped);
  body->SetActive(true);
  physics.Step(kStep);
  // The ten steps spent inactive are not made up for: 0.5 travelled before, then a single step of
  // 0.05.
  EXPECT_NEAR(body->Position().x, stopped.x + 3 * kStep, 1e-5f);
  EXPECT_NEAR(body->body->velocity.x, 3, 1e-5f);
}

// Flies a body over a grid of static gems and compares the query at each gem's centre with a
// distance worked out here, frame by frame.
TEST_F(PhysicsTest, FlyingCharacterIsReportedOnTheGemsItCovers) {
  constexpr int kWidth = 6, kHeight = 3;
  std::vector<ObjectRef> gems;
  for (int x = 0; x < kWidth; ++x)
    for (int y = 0; y < kHeight; ++y)
      gems.push_back(Add("gem", Box({1, 1}), {float(x), float(y), -1}));
  constexpr float kRadius = 0.45f;
  RigidBody2D settings;
  settings.velocity = {6, 0};
  ObjectRef bird = world.Create("bird");
  bird->collider = Circle(kRadius);
  bird->body = settings;
  // Starts left of the grid and in front of it, at z = -5 against -1. At speed 6 for 1.5 seconds
  // it travels 9 units, past the last column at x = 5.
  bird->SetPosition({-1, 1.2f, -5});

  int covered = 0;
  for (int frame = 0; frame < 90; ++frame) {
    physics.Step(kStep);
    if (frame % 20 == 0) bird->body->velocity.y = 3;  // the player taps
    // Writes the transform of a moving body in each frame. A centred circle looks the same at any
    // angle, so the expected hits depend on position alone.
    bird->SetRotation(Quat::AngleAxisZ(bird->body->velocity.y));
    const Vec3 at = bird->Position();
    for (ObjectRef gem : gems) {
      const Vec3 centre = gem->Position();
      const float distance = std::hypot(centre.x - at.x, centre.y - at.y);
      if (std::abs(distance - kRadius) < 1e-3f) continue;  // too close to the rim to judge
      const bool covers = distance < kRadius;
      covered += covers;
      // Where the bird does not cover the centre, the gem itself must answer: neighbouring boxes
      // only touch at their edges, so no other gem holds that point.
      EXPECT_EQ(physics.PointQuery({centre.x, centre.y}), covers ? bird : gem)
          << "frame " << frame << " gem at " << centre.x << "," << centre.y;
    }
  }
  // Makes sure that the flight really crossed gem centres; otherwise the loop could pass without
  // testing a single covered one.
  EXPECT_GT(covered, 10);
}

}  // namespace
}  // namespace gemtide
