// Announcements, one at a time ("Superb!!"), and the free-standing countdown pop-ups.
#include "board/Main.h"

namespace gemtide {

namespace {
// The instance and every active object below it, each through its own renderer.
template <class F>
void ForEachShown(const ObjectRef& root, F&& f) {
  GameObject* o = root.Get();
  if (!o) return;
  if (o->sprite) f(*o);
  // An inactive child hides its whole subtree; the root's own active state is not checked.
  for (const ObjectRef& child : o->Children())
    if (child && child->activeSelf()) ForEachShown(child, f);
}
}  // namespace

// The entry in ListOfMessages holds the channel for 2.5 seconds: 1.5 covering the 0.5 fade-in,
// then 1 covering the 0.8 fade-out. Arguments are taken by value because the routine outlives the
// call that starts it.
Routine Main::ShowMessage(TemplateRef go, std::string s) {
  if (!ListOfMessages.empty()) co_return;  // the channel is busy: the request is dropped
  ListOfMessages.push_back(s);
  // Integer division picks a whole column: widths 6 and 7 both give 3.
  const float x = static_cast<float>(_gridWidth / 2);
  const Vec3 at{x, go->root.position.y, go->root.position.z};
  const ObjectRef message = engine->Instantiate(go, at, Rotation());
  message->text->text = s + "!!";
  engine->events.Post(Announcement{message->text->text});
  // Alpha drops to 0 before the tweens are made, so the text fades in from nothing.
  ForEachShown(message, [](GameObject& o) { o.sprite->color = o.sprite->color.WithAlpha(0); });
  ForEachShown(message, [&](GameObject& o) {
    engine->tweens.Play(
        TweenSpec::SpriteColor(o.Self(), o.sprite->color.WithAlpha(1), 0.5f, Ease::InQuart));
  });
  const ObjectRef effect = engine->Instantiate(_MessageEffectWhenShown, at, Rotation());

  co_await WaitSeconds{1.5};
  ForEachShown(message, [&](GameObject& o) {
    engine->tweens.Play(
        TweenSpec::SpriteColor(o.Self(), o.sprite->color.WithAlpha(0), 0.8f, Ease::OutQuart));
  });
  engine->Destroy(message, 5);
  engine->Destroy(effect, 6);
  co_await WaitSeconds{1};
  // Frees the channel; the faded message object itself lingers until its delayed destroy.
  std::erase(ListOfMessages, s);
}

void Main::AnimateBigSmall(TemplateRef go, Vec3 position, std::string s) {
  const ObjectRef label = engine->Instantiate(go, position, Rotation());
  label->text->text = s;
  // The fade's target takes its colour from the sprite, so the label needs both a sprite and a
  // text.
  const Color color = label->sprite->color;
  engine->tweens.Play(TweenSpec::TextColor(label, color.WithAlpha(0), 4, Ease::OutQuart));
  engine->tweens.Play(TweenSpec::FontSize(label, 200, 3, Ease::OutQuart));
  engine->Destroy(label, 4);
}

}  // namespace gemtide
