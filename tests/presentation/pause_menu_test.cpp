/*
 * Plays the pause menu through real rounds: opening, freezing the game, closing, reloading and
 * leaving for the main menu. A tap on the pause button sets isPaused at once, while the engine's
 * time scale drops to 0 only after the slide in, so the tests check the two apart. They call
 * Start, tap at board positions and count frames with Step, 60 to the second. PauseGateTest reuses
 * the same helpers to tap the pause button at chosen moments of the slides.
 */
#include <gtest/gtest.h>

#include "support/board_fixture.h"

namespace gemtide {
namespace {

// Each row and each column holds one R, one B and one G, so nothing matches by itself, and
// swapping two neighbours puts at most two alike in a line.
const std::vector<std::string> kQuiet = {"RBG", "GRB", "BGR"};
constexpr int kOpening = 36;  // frames after the tap until the menu stands and time stops

class PauseMenuTest : public testing::BoardFixture {
 protected:
  void SetUp() override {
    // Records are announced only for greater values, so bests this high keep record messages out
    // of these rounds. The message test relies on it when it expects "Superb" alone in the list.
    ASSERT_TRUE(store_->Set("HighScore", 1000000));
    ASSERT_TRUE(store_->Set("HighLevel", 1000));
  }
  void Start() {
    StartGame();
    Layout(kQuiet);
  }
  void TapPause() { Tap(7.35f, 12.35f); }
  void TapPlay() { Tap(3.5f, 3.5f); }
  bool MenuOpening() const { return main->isPaused && engine_->timeScale == 1; }
  float PanelY() const { return main->_PausedBackground->Position().y; }
  AudioModel::State Music() const { return main->object->audio->state(); }
};

TEST_F(PauseMenuTest, OpensFreezesTheGameOnceItStandsAndCloses) {
  Start();
  TapPause();
  EXPECT_TRUE(main->isPaused);
  EXPECT_EQ(engine_->timeScale, 1) << "game time runs while the menu slides in";
  EXPECT_EQ(Music(), AudioModel::State::Paused);
  EXPECT_EQ(TakeSounds(), std::vector<std::string>{"MenuSound"});
  EXPECT_EQ(main->_PauseButton->localScale(), (Vec3{1.1f, 1.1f, 0}));
  Step(13);
  EXPECT_FLOAT_EQ(PanelY(), 4) << "the panel arrives first, in 0.2 s";
  EXPECT_GT(main->_MenuButton->Position().y, 3.5f);
  // 13 + 22 = 35 frames, one short of kOpening: time must still run here and stop on the very next
  // frame.
  Step(kOpening - 14);
  EXPECT_EQ(engine_->timeScale, 1);
  Step();
  EXPECT_EQ(engine_->timeScale, 0);
  // Each slide keeps its object's x.
  EXPECT_EQ(main->_PausedBackground->Position(), (Vec3{3.5f, 4, -5}));
  EXPECT_EQ(main->_PlayButton->Position(), (Vec3{3.5f, 3.5f, -6}));
  EXPECT_EQ(main->_ReloadButton->Position(), (Vec3{1.3f, 3.5f, -6}));
  EXPECT_EQ(main->_MenuButton->Position(), (Vec3{5.7f, 3.5f, -6}));

  TapPlay();
  EXPECT_EQ(engine_->timeScale, 1);
  EXPECT_FALSE(main->isPaused);
  EXPECT_EQ(Music(), AudioModel::State::Playing);
  EXPECT_EQ(main->_PlayButton->localScale(), (Vec3{1, 1, 0}));
  // 36 frames are the panel's 0.6 s slide out, the play button being done after 0.4 s.
  Step(36);
  for (const ObjectRef& o :
       {main->_PausedBackground, main->_PlayButton, main->_ReloadButton, main->_MenuButton}) {
    EXPECT_FLOAT_EQ(o->Position().y, 16) << o->name;
  }
}

// What a tap on the pause button does in each phase of a round.
struct GateCase {
  const char* name;
  int framesAfterOpening;  // -1: no menu before the tap; otherwise it opened this long ago
  int framesAfterClosing;  // -1: not closed again
  bool opensOrCloses;
};

class PauseGateTest : public PauseMenuTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(PauseGateTest, ThePauseButtonInEachPhase) {
  const GateCase& c = GetParam();
  Start();
  if (c.framesAfterOpening >= 0) {
    TapPause();
    Step(c.framesAfterOpening);
  }
  if (c.framesAfterClosing >= 0) {
    TapPlay();
    Step(c.framesAfterClosing);
  }
  // The same button opens and closes, so what counts is whether isPaused changed, not the value it
  // ends with.
  const bool pausedBefore = main->isPaused;
  // Drops the sounds of the setup taps, so that the count below belongs to the tap under test.
  TakeSounds();
  TapPause();
  EXPECT_EQ(main->isPaused != pausedBefore, c.opensOrCloses);
  EXPECT_EQ(TakeSounds().size(), c.opensOrCloses ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, PauseGateTest,
    ::testing::Values(GateCase{"InPlayOpens", -1, -1, true},
                      GateCase{"WhileOpeningDoesNothing", 20, -1, false},
                      GateCase{"WhenShownCloses", kOpening, -1, true},
                      // The play button's 0.4 s slide out decides, not the panel's 0.6 s.
                      GateCase{"EarlyInClosingDoesNothing", kOpening, 20, false},
                      GateCase{"LateInClosingOpensAgain", kOpening, 26, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PauseMenuTest, ThePlayButtonDoesNothingWhileTheMenuSlidesOut) {
  Start();
  TapPause();
  Step(kOpening);
  TapPlay();
  Step(5);
  TapPlay();  // it is still under the pointer, on its way up
  EXPECT_FALSE(main->isPaused);
}

TEST_F(PauseMenuTest, NoMenuDuringTheCountdownOrAfterTimeUp) {
  // Must be set before StartGame, so that the first tap falls into the countdown.
  roundStarted_ = false;
  StartGame({"Main._timerCoef=10"});
  TapPause();
  // Longer than kOpening: a menu that had started to open would be standing by now.
  Step(40);
  EXPECT_FLOAT_EQ(PanelY(), 16) << "counting down";
  for (int i = 0; i < 400 && !main->isEnded; ++i) Step();
  ASSERT_TRUE(main->isEnded);
  TapPause();
  Step(40);
  EXPECT_FLOAT_EQ(PanelY(), 16) << "time is up";
}

TEST_F(PauseMenuTest, WhatMovedWhenTheMenuOpenedStandsStillAndFinishesAfterwards) {
  Start();
  engine_->StartRoutine(*main, main->ShowMessage(main->_Message, "Superb"));
  Step(10);
  ObjectRef message;
  for (const ObjectRef& r : engine_->world.Objects())
    if (r->name == "Message(Clone)") message = r;
  ASSERT_TRUE(message);
  const float alpha = message->sprite->color.a;
  ASSERT_GT(alpha, 0);
  ASSERT_LT(alpha, 1) << "still fading in";
  const float timing = main->timing;

  TapPause();
  // The alpha was read before the tap, so the fade has to stop with the tap itself and not only
  // when the time scale reaches 0, 36 frames later.
  Step(kOpening + 120);
  EXPECT_EQ(message->sprite->color.a, alpha);
  EXPECT_EQ(main->timing, timing) << "the time bar stands";
  EXPECT_EQ(main->ListOfMessages, std::vector<std::string>{"Superb"});

  TapPlay();
  Step(30);
  EXPECT_EQ(message->sprite->color.a, 1) << "the fade-in went on from where it stood";
  Step(360);  // it goes 6.5 s after it came
  EXPECT_FALSE(message);
  EXPECT_TRUE(main->ListOfMessages.empty());
}

TEST_F(PauseMenuTest, ReloadFromThePausedMenuStartsAFreshRoundAtNormalSpeed) {
  Start();
  main->_scoreTotal = 300;
  TapPause();
  Step(kOpening);
  ASSERT_EQ(engine_->timeScale, 0);
  Tap(1.3f, 3.5f);
  EXPECT_EQ(engine_->timeScale, 1);
  Step();
  // The reload builds a new board, so its Main is looked up afresh instead of going through the
  // fixture's pointer.
  Main* fresh = engine_->world.Find("Board")->GetBehaviour<Main>();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->_scoreTotal, 0);
  EXPECT_TRUE(fresh->isCountingDown);
  EXPECT_FLOAT_EQ(fresh->_PausedBackground->Position().y, 16);
}

TEST_F(PauseMenuTest, TheMenuButtonLeadsToTheMainMenuRunningAtNormalSpeed) {
  Start();
  TapPause();
  Step(kOpening);
  ASSERT_EQ(engine_->timeScale, 0);
  Tap(5.7f, 3.5f);
  Step();
  EXPECT_EQ(engine_->SceneName(), "MainMenu");
  EXPECT_EQ(engine_->timeScale, 1);
  const ObjectRef logo = engine_->world.Find("Logo");
  ASSERT_TRUE(logo);
  const Vec3 before = logo->localScale();
  // A scale that changes within these 30 frames shows that time really passes in the new scene.
  Step(30);
  EXPECT_NE(logo->localScale(), before) << "the logo pulses";
}

}  // namespace
}  // namespace gemtide
