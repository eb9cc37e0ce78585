// Score and level progression: points fill the level bar; a full bar raises the level,
// restarts the clock and scales the special gems' chances.
#include "board/Main.h"

namespace gemtide {

void Main::UpdateLevel(int score) {
  ScoreByLevel += static_cast<float>(score);
  maxProgress = static_cast<float>(250 * (level + 1));
  const Vec3 bar = _Level->localScale();
  _Level->SetLocalScale({ScoreByLevel / maxProgress, bar.y, 0});
  // Reads back the scale just set: a level-up exactly when ScoreByLevel reaches maxProgress.
  if (Clamp01(_Level->localScale().x) < 1) {
    _LevelTextValue->text->text = std::to_string(level);
    return;
  }
  ScoreByLevel = 0;  // points beyond the bar are not carried over
  ++level;
  timing = 0;
  UpdatePowers(_Amount);
  engine->StartRoutine(*this, ShowMessage(_Message, "Level UP"));
  engine->tweens.Play(
      TweenSpec::LocalScale(_Level, {0, _Level->localScale().y, -6}, 0.5f, Ease::OutQuart));
  engine->tweens.Play(
      TweenSpec::LocalScale(_Time, {0, _Time->localScale().y, -6}, 0.5f, Ease::OutQuart));
  _LevelTextValue->text->text = std::to_string(level);
  const Vec3 at = _LevelTextValue->Position();
  const ObjectRef copy = engine->Instantiate(_LevelTextValue, {at.x, at.y, at.z - 1}, Rotation());
  const Color material = copy->sprite ? copy->sprite->color : Color{};
  engine->tweens.Play(TweenSpec::TextColor(copy, material.WithAlpha(0), 4, Ease::OutQuart));
  engine->tweens.Play(TweenSpec::FontSize(copy, 150, 2, Ease::OutQuart));
  engine->Destroy(copy, 5);
}

void Main::UpdatePowers(float amount) {
  // The three hindering gems grow faster than the helpful ones.
  _theRandomizePurcentToAppear *= amount;
  _theJokerGemPurcentToAppear *= amount;
  _theChangeFatePurcentToAppear *= amount;
  _theBlackHolePurcentToAppear *= amount;
  _theFlappyBirdPurcentToAppear *= amount;
  _theResetimePurcentToAppear *= amount;
  _theBombPurcentToAppear *= amount;
  _theFreezePurcentToAppear *= amount + 0.1f;
  _theIncreasetimePurcentToAppear *= amount + 0.1f;
  _theBlindnessPurcentToAppear *= amount + 0.1f;
}

}  // namespace gemtide
