// The pause menu: a panel and three buttons slide down over a frozen round, and back up.
#include "board/Main.h"

namespace gemtide {

namespace {
// Every slide keeps the object's x and moves it to (y, z) in world space.
TweenHandle Slide(Engine& engine, ObjectRef target, float y, float z, float seconds) {
  const Vec3 at = target->Position();
  return engine.tweens.Play(TweenSpec::Position(target, {at.x, y, z}, seconds, Ease::OutQuart));
}
constexpr float kShownPanelY = 4, kShownButtonY = 3.5f, kHiddenY = 16;
}  // namespace

Routine Main::ShowMenu() {
  isPaused = true;
  // The slides below are created after this, so they run while everything else stands.
  engine->tweens.PauseAll();
  if (object->audio) object->audio->Pause();
  Slide(*engine, _PausedBackground, kShownPanelY, -5, 0.2f);
  Slide(*engine, _PlayButton, kShownButtonY, -6, 0.4f);
  Slide(*engine, _ReloadButton, kShownButtonY, -6, 0.5f);
  const TweenHandle last = Slide(*engine, _MenuButton, kShownButtonY, -6, 0.6f);
  co_await WaitTween{last};
  // Only now: game time must run until the menu stands.
  engine->timeScale = 0;
}

Routine Main::HideMenu() {
  engine->timeScale = 1;
  isPaused = false;
  engine->tweens.PlayAll();
  Slide(*engine, _PausedBackground, kHiddenY, -5, 0.6f);
  Slide(*engine, _PlayButton, kHiddenY, -6, 0.4f);
  if (object->audio) object->audio->Play();
  Slide(*engine, _ReloadButton, kHiddenY, -6, 0.5f);
  const TweenHandle last = Slide(*engine, _MenuButton, kHiddenY, -6, 0.2f);
  co_await WaitTween{last};
}

}  // namespace gemtide
