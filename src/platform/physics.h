// 2D physics on Box2D: the colliders and rigid bodies of scene objects.
//
// - Colliders follow their objects' world transforms (position, rotation about z, scale).
// - Objects with a RigidBody2D are dynamic: Step moves them by gravity, drag and their
//   velocity, and writes position and velocity back. Their rotation is the game's own:
//   bodies never turn. Velocities set by the game are taken before each step.
// - Every collider is a sensor: nothing pushes anything; the game only asks what is where.
// - PointQuery reports the collider at a point: the front-most object (smallest world z),
//   and of equal z the one created last. Inactive objects and objects whose removal is
//   pending are not hit.
#pragma once

#include <memory>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace gemtide {

class Physics {
 public:
  explicit Physics(World& world);
  ~Physics();

  void Step(float dt);  // dt 0 (time scale 0) moves nothing
  ObjectRef PointQuery(Vec2 point);
  // The same at many points of a scene that does not change meanwhile: the colliders are
  // brought up to date once, not once a point.
  std::vector<ObjectRef> PointQueries(const std::vector<Vec2>& points);
  void DropObject(ObjectRef object);  // its removal is taking effect
  void Clear();

  Vec2 gravity{0, -9.81f};

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace gemtide
