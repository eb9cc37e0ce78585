// Small behaviours that scenes and templates may carry: a delayed spawn, removal on demand or
// after a lifetime, an occasional projectile, and a developer's button that wipes the store.
#pragma once

#include "platform/engine.h"

namespace gemtide {

// Creates one object from a template two seconds after it starts.
class Spawn : public Behaviour {
 public:
  static void Fields(FieldList<Spawn>& f);
  void Start() override;
  Routine spawntime();
  void spawnprefab();

  TemplateRef myPrefab;
};

// Removes its own object when something bound to it says so.
class Destroy : public Behaviour {
 public:
  static void Fields(FieldList<Destroy>& f) {
    f.Operation("DestroyGameObject", &Destroy::DestroyGameObject);
  }
  void DestroyGameObject();
};

// Removes its own object `lifetime` seconds of game time after it starts.
class DestroyByTime : public Behaviour {
 public:
  static void Fields(FieldList<DestroyByTime>& f);
  void Start() override;

  float lifetime = 0;
};

// Launches a projectile 30 s after it starts and every 90 s after that.
class ExampleScript : public Behaviour {
 public:
  static void Fields(FieldList<ExampleScript>& f);
  void Start() override;
  void LaunchProjectile();

  TemplateRef projectile;
};

// A "Delete" button that wipes every stored value: records and the tutorial flag alike.
class DPP : public Behaviour {
 public:
  static void Fields(FieldList<DPP>&) {}
  void OnGui() override;
};

}  // namespace gemtide
