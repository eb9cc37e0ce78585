// The end-of-round score board and the stored records.
#include <charconv>

#include "board/Main.h"
#include "game/store_keys.h"

namespace gemtide {

Routine Main::ShowBoardScore() {
  if (object->audio) object->audio->Stop();
  PlaySound(TimeUpSound);
  co_await WaitSeconds{0.5};

  PlaySound(EndSound);
  // The best values shown are the records as they stood before this round.
  _BestScore->text->text = std::to_string(engine->store.Get(kHighScore));
  _BestLevel->text->text = std::to_string(engine->store.Get(kHighLevel));
  _CurrentScore->text->text = std::to_string(_scoreTotal);
  _CurrentLevel->text->text = _LevelTextValue->text->text;
  SetScore(_scoreTotal);
  co_await WaitSeconds{1};

  const Vec3 board = _ScoreBoard->Position();
  engine->tweens.Play(
      TweenSpec::Position(_ScoreBoard, {board.x, 5, board.z}, 0.5f, Ease::OutQuart));
  engine->tweens.Play(TweenSpec::Position(_MenuButton, {_MenuButton->Position().x, 1.7f, -8}, 0.7f,
                                          Ease::OutQuart));
  engine->tweens.Play(TweenSpec::Position(_ReloadButton, {_ReloadButton->Position().x, 1.7f, -8},
                                          0.9f, Ease::OutQuart));
}

void Main::SetScore(int score) {
  // The round's records reach the file together: a kill between two of them must not leave
  // a last score saved without the best it set.
  Store::Batch batch(engine->store);
  SaveRecord(kLastScore, score);
  if (engine->store.Get(kHighScore) < score) {
    SaveRecord(kHighScore, score);
    PlaySound(BestScoreSound);
  }
  // The level label always holds the decimal level written by the level logic.
  const std::string& text = _LevelTextValue->text->text;
  int roundLevel = 0;
  std::from_chars(text.data(), text.data() + text.size(), roundLevel);
  if (engine->store.Get(kHighLevel) < roundLevel) SaveRecord(kHighLevel, roundLevel);
  if (Status saved = batch.Commit(); !saved) engine->log.Warn(saved.message());
}

void Main::SaveRecord(std::string_view key, int value) {
  if (Status saved = engine->store.Set(key, value); !saved) engine->log.Warn(saved.message());
}

}  // namespace gemtide
