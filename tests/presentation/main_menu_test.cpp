/*
 * Loads the menu scene in a real engine and checks what it shows, how it answers taps and the back
 * key, and how its logo moves. Open loads the scene and fills menu_, so stored records must be set
 * before it and everything read from the menu comes after. Sounds reach the tests through an event
 * listener that collects clip names in sounds_.
 */
#include <gtest/gtest.h>

#include "presentation/MainMenu.h"
#include "support/scene_fixture.h"

namespace gemtide {
namespace {

class MainMenuTest : public testing::SceneFixture {
 protected:
  void Open() {
    // The listener is added before the scene loads, so one-shot sounds played during loading are
    // collected too.
    SceneFixture::Open();
    engine_->events.AddListener([this](const Event& e) {
      if (const auto* sound = std::get_if<SoundPlayed>(&e.data); sound && sound->oneShot)
        sounds_.push_back(sound->clip);
    });
    Load("MainMenu");
    menu_ = Find<MainMenu>("Menu");
    ASSERT_NE(menu_, nullptr);
  }
  std::string Text(const ObjectRef& label) const { return label->text->text; }

  MainMenu* menu_ = nullptr;
  std::vector<std::string> sounds_;
};

TEST_F(MainMenuTest, AFirstRunShowsNoRecords) {
  Open();
  EXPECT_EQ(Text(menu_->_BestScore), "0");
  EXPECT_EQ(Text(menu_->_BestLevel), "0");
}

TEST_F(MainMenuTest, ShowsTheStoredRecords) {
  ASSERT_TRUE(store_->Set("HighScore", 12340));
  ASSERT_TRUE(store_->Set("HighLevel", 7));
  Open();
  EXPECT_EQ(Text(menu_->_BestScore), "12340");
  EXPECT_EQ(Text(menu_->_BestLevel), "7");
}

TEST_F(MainMenuTest, ThePlayButtonLooksPressedAndStartsTheGame) {
  Open();
  const Vec3 at = menu_->_PlayButton->Position();
  // Held in a local so that the pressed look can be read after the tap, before the next step
  // brings in the Game scene.
  const ObjectRef button = menu_->_PlayButton;
  Tap(at.x + 1.5f, at.y);  // on the button's right end
  EXPECT_EQ(sounds_, std::vector<std::string>{"MenuSound"});
  EXPECT_EQ(button->localScale(), (Vec3{0.7f, 0.7f, 0}));
  Step(1);
  EXPECT_EQ(engine_->SceneName(), "Game");
  EXPECT_EQ(engine_->timeScale, 1);
}

TEST_F(MainMenuTest, TapsBesideThePlayButtonOrOnTheLogoDoNothing) {
  Open();
  const Vec3 play = menu_->_PlayButton->Position();
  const Vec3 logo = menu_->_Logo->Position();
  // The tap at 1.5 right of the centre starts the game and 2.3 must miss, so the button's edge
  // lies between the two.
  for (const Vec3& p : {Vec3{play.x + 2.3f, play.y, 0}, Vec3{play.x, play.y - 1, 0}, logo}) {
    Tap(p.x, p.y);
    Step(1);
  }
  EXPECT_EQ(engine_->SceneName(), "MainMenu");
  EXPECT_TRUE(sounds_.empty());
}

TEST_F(MainMenuTest, TheBackKeyQuitsWhileTheLogoAnimates) {
  Open();
  Step(10);  // before the welcome advert has loaded: that one would take the key
  ASSERT_NE(menu_->_Logo->localScale(), (Vec3{1, 1, 1}));
  Input input;
  input.escapeDown = true;
  engine_->Step(input);
  EXPECT_TRUE(engine_->QuitRequested());
}

TEST_F(MainMenuTest, TheLogoPulsesBetweenLargeAndSmallWithoutEnd) {
  Open();
  const ObjectRef logo = menu_->_Logo;
  for (int pass = 0; pass < 2; ++pass) {
    // The scale is read at 6, 11, 17 and 22 s; the second pass shows that the pulse goes on after
    // its first large and small turn.
    Step(6 * 60);
    EXPECT_NEAR(logo->localScale().x, 1.1f, 0.01f) << "pass " << pass;
    EXPECT_EQ(logo->localScale().z, -2);
    Step(5 * 60);
    EXPECT_NEAR(logo->localScale().x, 0.9f, 0.01f) << "pass " << pass;
  }
}

TEST_F(MainMenuTest, OpensAtNormalSpeedWhateverTimeScaleItFinds) {
  Open();
  // With time stopped, the single step below must be enough to both load the menu and restore the
  // speed.
  engine_->timeScale = 0;
  engine_->LoadScene("MainMenu");
  Step(1);
  EXPECT_EQ(engine_->timeScale, 1);
}

}  // namespace
}  // namespace gemtide
