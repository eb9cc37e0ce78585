/*
 * Fills two record labels once, starts the logo's tweens, then polls input each frame for quitting
 * or for a tap on the play button, which loads the scene named by _NextScene. DumpMainMenu reads
 * the label texts back from the world, so the dump holds what the labels say rather than what the
 * store holds.
 */
#include "presentation/MainMenu.h"

#include <nlohmann/json.hpp>

#include "game/store_keys.h"

namespace gemtide {

void MainMenu::Fields(FieldList<MainMenu>& f) {
  f.Add("_Logo", &MainMenu::_Logo);
  f.Add("_PlayButton", &MainMenu::_PlayButton);
  // Start writes through both labels' text without a check, hence the required component.
  f.Add("_BestScore", &MainMenu::_BestScore).Needs(Component::Text);
  f.Add("_BestLevel", &MainMenu::_BestLevel).Needs(Component::Text);
  f.Add("_NextScene", &MainMenu::_NextScene);
  f.Add("MenuSound", &MainMenu::MenuSound);
}

// A game left through its pause menu stopped game time; the menu runs at normal speed.
void MainMenu::SetUp() {
  engine->timeScale = 1;
}

void MainMenu::Start() {
  AnimateLogo();
  _BestScore->text->text = std::to_string(engine->store.Get(kHighScore));
  _BestLevel->text->text = std::to_string(engine->store.Get(kHighLevel));
}

void MainMenu::AnimateLogo() {
  engine->tweens.PlaySequence({TweenSpec::LocalScale(_Logo, {1.1f, 1.1f, -2}, 6, Ease::OutElastic),
                               TweenSpec::LocalScale(_Logo, {0.9f, 0.9f, -2}, 5, Ease::OutElastic)},
                              -1);
}

void MainMenu::Update() {
  if (engine->input.escapeDown) engine->Quit();
  if (!engine->input.fire1Down) return;
  const Vec3 world = engine->camera.ScreenToWorld(engine->input.pointer);
  const ObjectRef tapped = engine->physics.PointQuery({world.x, world.y});
  // The hit is matched by name, not identity, so an object sharing the button's name also counts.
  // A tap on empty space ends here.
  if (!tapped || !_PlayButton || tapped->name != _PlayButton->name) return;
  if (object->audio) object->audio->PlayOneShot(MenuSound);
  tapped->SetLocalScale({0.7f, 0.7f, 0});
  engine->LoadScene(_NextScene);
  engine->timeScale = 1;
}

// The records as the menu shows them, for the end-of-run dump.
void DumpMainMenu(const Engine& engine, nlohmann::json& dump) {
  // Only the first live menu is dumped; with none, the key stays absent.
  for (const ObjectRef& r : engine.world.Objects()) {
    const GameObject* o = r.Get();
    const MainMenu* menu = o && !o->removed() ? o->GetBehaviour<MainMenu>() : nullptr;
    if (!menu) continue;
    auto textOf = [](const ObjectRef& label) {
      return label && label->text ? nlohmann::json(label->text->text) : nlohmann::json(nullptr);
    };
    dump["mainMenu"] = {{"bestScore", textOf(menu->_BestScore)},
                        {"bestLevel", textOf(menu->_BestLevel)}};
    return;
  }
}

}  // namespace gemtide
