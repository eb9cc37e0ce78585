/*
 * Scene behaviours that mostly hand work to the engine: their Start methods schedule it by a
 * routine, a timed removal or a repeating call, and the bodies that run later do one small action
 * each. Those that override Fields here register members by name, so scene data can set them.
 */
#include "behaviours/utility.h"

namespace gemtide {

void Spawn::Fields(FieldList<Spawn>& f) {
  f.Add("myPrefab", &Spawn::myPrefab);
}

void Spawn::Start() {
  engine->StartRoutine(*this, spawntime());
}

// Ends with its object: a spawner removed within the two seconds spawns nothing.
Routine Spawn::spawntime() {
  co_await WaitSeconds{2};
  spawnprefab();
}

void Spawn::spawnprefab() {
  engine->Instantiate(myPrefab, {0, 0, 0}, Quat::Identity());
}

void Destroy::DestroyGameObject() {
  engine->Destroy(object);
}

void DestroyByTime::Fields(FieldList<DestroyByTime>& f) {
  f.Add("lifetime", &DestroyByTime::lifetime);
}

void DestroyByTime::Start() {
  engine->Destroy(object, lifetime);
}

void ExampleScript::Fields(FieldList<ExampleScript>& f) {
  f.Add("projectile", &ExampleScript::projectile);
}

void ExampleScript::Start() {
  engine->Repeat(*this, "LaunchProjectile", 30, 90, [this] { LaunchProjectile(); });
}

void ExampleScript::LaunchProjectile() {
  const ObjectRef shot =
      engine->Instantiate(projectile, projectile->root.position, projectile->root.rotation);
  // Direction and speed are both random: a drawn point (0, 0.6, 0) gives velocity (0, 3, 0). A
  // projectile without a 3D body gets no velocity.
  if (shot->body3d) shot->body3d->velocity = engine->random.InsideUnitSphere() * 5;
}

void DPP::OnGui() {
  if (!engine->gui.DrawButton({100, 200, 200, 60}, "Delete")) return;
  if (Status wiped = engine->store.DeleteAll(); !wiped)
    engine->log.Warn("could not delete the stored values: " + wiped.message());
}

}  // namespace gemtide
