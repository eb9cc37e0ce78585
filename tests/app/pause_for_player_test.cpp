// The pause pressed for a player away from the round (the window lost focus, or the settings
// panel covers it): a press on the pause button, made only when the game's own gate lets it
// pause, so the round pauses exactly as the player's own press would pause it.
#include "app/pause_for_player.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/input_source.h"
#include "board/Main.h"
#include "game/store_keys.h"
#include "support/scene_fixture.h"

namespace gemtide {
namespace {

class PauseForPlayerTest : public testing::SceneFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(store_->Set(std::string(kTutorial), 1));  // straight to the countdown
    Open();
    Load("Game");
  }
  Main& Round() {
    Main* main = FindBehaviour<Main>(engine_->world);
    EXPECT_NE(main, nullptr);
    return *main;
  }
  // Frames run by `source`, the way the window's loop runs them.
  void StepWith(InputSource& source, int frames = 1) {
    for (int i = 0; i < frames; ++i) engine_->Step(source.Next(*engine_));
  }
  void StepUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 1200 && !done(); ++i) Step();
    ASSERT_TRUE(done());
  }
  void StepUntilInPlay() {
    StepUntil([&] { return !Round().isCountingDown && Round().InPlay(); });
  }
  Vec2 PauseButton() { return engine_->camera.WorldToScreen(Round()._PauseButton->Position()); }
};

TEST_F(PauseForPlayerTest, OnlyARoundInPlayThatThePausesPressWouldPauseGetsOne) {
  EXPECT_TRUE(Round().isCountingDown);
  EXPECT_EQ(PausePressAt(*engine_), std::nullopt) << "counting down";
  StepUntilInPlay();
  ASSERT_EQ(PausePressAt(*engine_), PauseButton()) << "in play";

  Tap(Round()._PauseButton->Position().x, Round()._PauseButton->Position().y);
  EXPECT_TRUE(Round().isPaused);
  EXPECT_EQ(PausePressAt(*engine_), std::nullopt) << "paused: a press would resume";
  StepUntil([&] { return engine_->timeScale == 0; });
  EXPECT_EQ(PausePressAt(*engine_), std::nullopt) << "the menu standing";
  Tap(Round()._PlayButton->Position().x, Round()._PlayButton->Position().y);
  EXPECT_FALSE(Round().isPaused);
  EXPECT_EQ(PausePressAt(*engine_), std::nullopt) << "the menu still sliding away";
  StepUntil([&] { return Round().InPlay(); });
  EXPECT_EQ(PausePressAt(*engine_), PauseButton()) << "in play again";

  Round().isEnded = true;
  EXPECT_EQ(PausePressAt(*engine_), std::nullopt) << "the round over";
  Round().isEnded = false;

  engine_->LoadScene("MainMenu");
  Step();
  EXPECT_EQ(PausePressAt(*engine_), std::nullopt) << "no round";
}

TEST_F(PauseForPlayerTest, NotWhileAnAdvertCoversTheScreenWhoseCloseButtonSharesTheCorner) {
  StepUntilInPlay();
  const AdService::Id advert = house_->CreateInterstitial("unit");
  house_->LoadInterstitial(advert, AdRequest{});
  engine_->events.Post(StoreWritten{std::string(kLastScore), 10});  // a round was finished
  Input nothing;
  for (int i = 0; i < HouseAds::kMaxLoadFrames; ++i) house_->Frame(nothing);
  house_->Show(advert);
  ASSERT_NE(house_->Covering(), nullptr);
  EXPECT_EQ(PausePressAt(*engine_), std::nullopt);
}

TEST_F(PauseForPlayerTest, TheWindowPressesPauseOnceForAPlayerAwayWhenTheGateAllowsIt) {
  WindowSource window;
  window.PlayerAway(true);  // gone during the countdown: nothing to pause yet
  StepWith(window);
  EXPECT_TRUE(Round().isCountingDown);
  StepUntilInPlay();
  EXPECT_FALSE(Round().isPaused);

  StepWith(window);
  EXPECT_TRUE(Round().isPaused) << "paused as the pause button's press pauses";
  StepUntil([&] { return engine_->timeScale == 0; });
  StepWith(window, 30);
  EXPECT_TRUE(Round().isPaused) << "pressed once: a second press would have resumed";

  window.PlayerAway(false);
  window.PlayerAway(true);
  StepWith(window, 5);
  EXPECT_TRUE(Round().isPaused) << "away again while paused: left paused";
}

TEST_F(PauseForPlayerTest, APlayersOwnPressGoesFirstAndThePauseFollows) {
  StepUntilInPlay();
  WindowSource window;
  Input own;
  own.Press({270, 30});  // the strip under the board: nothing there takes it
  window.FromWindow(own);
  window.PlayerAway(true);
  const Input first = window.Next(*engine_);
  EXPECT_EQ(first.pointer, own.pointer);
  engine_->Step(first);
  EXPECT_FALSE(Round().isPaused);
  const Input second = window.Next(*engine_);
  EXPECT_TRUE(second.Pressed());
  EXPECT_EQ(second.pointer, PauseButton());
  engine_->Step(second);
  EXPECT_TRUE(Round().isPaused);
}

TEST_F(PauseForPlayerTest, ABackFromAwayBeforeTheGateOpensPressesNothing) {
  WindowSource window;
  window.PlayerAway(true);
  StepWith(window);
  window.PlayerAway(false);
  StepUntilInPlay();
  StepWith(window, 10);
  EXPECT_FALSE(Round().isPaused);
}

}  // namespace
}  // namespace gemtide
