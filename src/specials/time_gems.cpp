// The time gems move the round's clock: reset time gives time back, increase time takes it
// away. Either sends a copy of itself flying to the time bar.
#include "board/Main.h"

namespace gemtide {

void Main::SendToTimeBar(const TemplateRef& gem, Vec3 from) {
  const ObjectRef copy = engine->Instantiate(gem, from, Rotation());
  // The copy leaves the board on purpose: it flies over the HUD, not behind the board's edge.
  if (copy->sprite) copy->sprite->clip.clear();
  engine->tweens.Play(TweenSpec::Position(copy, _Time->Position(), 1.5f, Ease::OutQuart));
  FadeOut(copy, 2, Ease::OutQuart);
  engine->Destroy(copy, 2);
}

// `timing` may go below zero here; the match step of the same frame raises it to zero.
void Main::FreezeTime(ObjectRef go) {
  timing -= _theResetimeAmount;
  SendToTimeBar(_theResetimeGem, go->Position());
}

// No upper clamp: a full time bar ends the round at this frame's timer step.
void Main::IncreaseTime(ObjectRef go) {
  timing += _theIncreasetimeAmount;
  SendToTimeBar(_theIncreasetimeGem, go->Position());
}

}  // namespace gemtide
