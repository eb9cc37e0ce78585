// The round start: the tutorial panel on the first play, then "3", "2", "1", "Go!".
#include "board/Main.h"
#include "game/store_keys.h"

namespace gemtide {

Routine Main::Init() {
  isPaused = true;
  if (engine->store.Get(kTutorial) == 1) {
    _Tutorial->SetLocalPosition({100, 0, -10});
  } else {
    bool dismissed = false;
    while (!dismissed) {
      if (engine->input.fire1Down) {
        dismissed = true;
        engine->tweens.Play(TweenSpec::LocalPosition(_Tutorial, {100, 0, -10}, 3, Ease::OutQuart));
        SaveRecord(kTutorial, 1);
      }
      co_await WaitFrame{};
    }
  }
  const std::pair<const char*, double> steps[] = {{"3", 0.7}, {"2", 0.7}, {"1", 0.7}, {"Go!", 0.5}};
  for (const auto& [label, wait] : steps) {
    // Integer halves of the board: 8 wide gives x 3.75, 7 wide 2.75.
    const Vec3 at{static_cast<float>(_gridWidth / 2) - 0.25f,
                  static_cast<float>(_gridHeight / 2) + 0.5f, -5};
    AnimateBigSmall(_CountDown, at, label);
    PlaySound(MatchSound);
    co_await WaitSeconds{wait};
  }
  isPaused = false;
  isCountingDown = false;
}

}  // namespace gemtide
