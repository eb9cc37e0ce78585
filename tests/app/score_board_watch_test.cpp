/*
 * Plays a board to its end and checks the watch button offered on the score board: when it shows,
 * which presses it takes, how a scene load withdraws it and how the keyboard's cursor reaches it.
 * Frames run in the session's order, an engine step and then the button's AfterFrame. An offer
 * counts once the round has ended, and the button shows some frames later, when the board stands
 * still.
 */
#include "app/score_board_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/input_source.h"
#include "support/board_fixture.h"

namespace gemtide {
namespace {

class ScoreBoardWatchTest : public testing::BoardFixture {
 protected:
  void SetUp() override {
    StartGame({"Main._timerCoef=10"});
    Layout({"RBG", "GRB", "BGR"});
    round_.score = 120;
  }

  // Frames as the session runs them: the button's after each.
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      Step();
      watch_.AfterFrame(*engine_);
    }
  }
  void EndTheRound() {
    for (int i = 0; i < 200 && !main->isEnded; ++i) Frames(1);
    ASSERT_TRUE(main->isEnded);
  }
  // Until the score board and its buttons stand still.
  void UntilShown() {
    // Running out of frames is no failure here, so callers check shown() themselves; one test
    // relies on the button staying away for all 300.
    for (int i = 0; i < 300 && !watch_.shown(); ++i) Frames(1);
  }

  static Vec2 PressPoint(const GuiRect& r) {
    // A GuiRect measures y down from the top, a press up from the bottom. On a screen 960 high, a
    // rect at y 100 with height 40 has its middle at 120, pressed at 840.
    return {r.x + r.width / 2, Camera{}.screen.y - (r.y + r.height / 2)};
  }

  ScoreBoardWatch watch_;
  Replay round_;
};

TEST_F(ScoreBoardWatchTest, OfferedOnceTheScoreBoardStandsAndItsPressIsItsOwn) {
  watch_.Offer(*engine_, round_);
  Frames(5);
  EXPECT_FALSE(watch_.shown()) << "a round still playing has no score board to offer it on";
  EndTheRound();
  watch_.Offer(*engine_, round_);
  Frames(1);
  EXPECT_FALSE(watch_.shown()) << "not while the board slides in";
  UntilShown();
  ASSERT_TRUE(watch_.shown());
  const GuiRect r = *watch_.Rect();
  // Between the board's buttons, overlapping neither.
  const Vec2 reload = engine_->camera.WorldToScreen(main->_ReloadButton->Position());
  const Vec2 menu = engine_->camera.WorldToScreen(main->_MenuButton->Position());
  EXPECT_GT(r.x, std::min(reload.x, menu.x) + 45);
  EXPECT_LT(r.x + r.width, std::max(reload.x, menu.x) - 45);

  Input elsewhere;
  elsewhere.Press(menu);
  EXPECT_FALSE(watch_.Take(elsewhere));
  EXPECT_TRUE(elsewhere.Pressed()) << "the menu button's press goes to the scene";
  Input on;
  on.Press(PressPoint(r));
  // Take hands back the offered replay and removes the press from the input, so a caller must ask
  // it before passing the input to the scene.
  const std::optional<Replay> asked = watch_.Take(on);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->score, 120);
  EXPECT_FALSE(on.Pressed()) << "the scene never sees it";
  EXPECT_EQ(watch_.Panels().size(), 1u);
  EXPECT_EQ(watch_.Panels()[0].label, "WATCH");
}

TEST_F(ScoreBoardWatchTest, ANewSceneTakesTheOfferAway) {
  EndTheRound();
  watch_.Offer(*engine_, round_);
  UntilShown();
  ASSERT_TRUE(watch_.shown());
  engine_->LoadScene("Game");  // the reload
  Frames(2);
  EXPECT_FALSE(watch_.shown());
  // Loading the scene replaced its objects, so the old pointer must not be read again; the new
  // Main also needs its timer coefficient set.
  main = FindBehaviour<Main>(engine_->world);
  ASSERT_NE(main, nullptr);
  main->_timerCoef = 10;
  for (int i = 0; i < 600 && !main->isEnded; ++i) Frames(1);
  UntilShown();
  EXPECT_FALSE(watch_.shown()) << "the next round's board offers only the next round";
  Input on;
  on.Press({270, 300});
  EXPECT_FALSE(watch_.Take(on));
}

TEST_F(ScoreBoardWatchTest, TheKeyboardsCursorVisitsItAfterTheScenesButtons) {
  EndTheRound();
  watch_.Offer(*engine_, round_);
  UntilShown();
  ASSERT_TRUE(watch_.shown());
  WindowSource source;
  source.OwnButtons(watch_.Targets());
  const auto poll = [&](Key key) {
    Input keys;
    keys.keysDown.Add(key);
    source.FromWindow(keys);
    return source.Next(*engine_);
  };
  poll(Key::Tab);  // the first key only shows the cursor
  // Tab goes round the scene's buttons, then to the watch button.
  std::optional<Replay> asked;
  // Enter presses whatever the cursor is on, scene buttons included. No engine step follows, so
  // those presses have no effect and the loop can go on to the next button.
  for (int i = 0; i < 6 && !asked; ++i) {
    poll(Key::Tab);
    Input enter = poll(Key::Enter);
    ASSERT_TRUE(enter.Pressed());
    asked = watch_.Take(enter);
    if (!asked) continue;
    EXPECT_FALSE(enter.Pressed());
    const std::vector<Panel> rings = source.Keyboard()->Rings(*engine_);
    ASSERT_FALSE(rings.empty());
    const GuiRect r = *watch_.Rect();
    EXPECT_LE(rings.back().rect.x, r.x) << "the cursor rings the button";
    EXPECT_GE(rings.back().rect.x + rings.back().rect.width, r.x + r.width);
  }
  EXPECT_TRUE(asked) << "Tab never reached the watch button";
}

}  // namespace
}  // namespace gemtide
