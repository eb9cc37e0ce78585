// The flappy bird character: a tap gives it a fixed upward speed; it tilts nose-up when it
// flaps and nose-down as it falls.
#pragma once

#include "platform/engine.h"

namespace gemtide {

class Bird : public Behaviour {
 public:
  static void Fields(FieldList<Bird>& f);

  void Update() override;
  void Die() { isDead = true; }

  float tapForce = 0;  // the vertical speed a tap sets, world units per second

 private:
  bool isDead = false;
};

}  // namespace gemtide
