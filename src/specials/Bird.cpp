#include "specials/Bird.h"

#include <algorithm>

namespace gemtide {

void Bird::Fields(FieldList<Bird>& f) {
  f.Add("tapForce", &Bird::tapForce);
}

void Bird::Update() {
  GameObject& self = *object;
  if (!self.body) return;
  Vec2& velocity = self.body->velocity;
  // Taps cannot drive it further up once it has risen out of view.
  const bool inView = engine->camera.WorldToViewport(self.Position()).y <= 1;
  if (engine->input.mouse0Down && !isDead && inView) {
    velocity = {velocity.x, tapForce};
    self.SetRotation(Quat::RotateTowards(Quat::Identity(), Quat::AngleAxisZ(90), velocity.y));
    return;
  }
  // Compared in double: a speed of -0.05f lies just below -0.05 and counts as falling.
  if (static_cast<double>(velocity.y) < -0.05) {
    self.SetRotation(Quat::AngleAxisZ(-std::min(-4 * velocity.y, 90.0f)));
  }
}

}  // namespace gemtide
