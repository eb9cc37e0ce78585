// The timer step, last stage of the frame step: the round clock, the end of the round, the
// score text, the record announcements and the cleared points for the level bar.
#include "board/Main.h"
#include "game/store_keys.h"

namespace gemtide {

void Main::TimerStep(const FrameStep& step) {
  if (!isPaused) {
    timing += 0.001f;
    progress = timing * _timerCoef;
    _Time->SetLocalScale({Clamp01(progress), _Time->localScale().y, 0});
  }
  if (Clamp01(progress) >= 1) {
    isPaused = true;
    isEnded = true;
    engine->tweens.Play(TweenSpec::Position(_TimeIsUp, {_TimeIsUp->Position().x, -0.85f, -6}, 0.5f,
                                            Ease::OutQuart));
    engine->StartRoutine(*this, ShowBoardScore());
  }
  object->text->text = std::to_string(_scoreTotal);
  if (engine->store.Get(kHighScore) < _scoreTotal && !_BestScoreReached) {
    engine->StartRoutine(*this, ShowMessage(_Message, "Best score"));
    _BestScoreReached = true;
  }
  if (engine->store.Get(kHighLevel) < level && !_BestLevelReached) {
    engine->StartRoutine(*this, ShowMessage(_Message, "Best Level"));
    _BestLevelReached = true;
  }
  UpdateLevel(SaturatingMultiply(static_cast<int>(step.clearList.size()), _scoreIncrement));
}

}  // namespace gemtide
