/*
 * Checks what happens between loading the game scene and the start of play, which depends on the
 * stored Tutorial value. With 1 stored, the countdown begins at once; otherwise a panel waits for
 * a tap, which stores 1 and lets the countdown begin. The tests step exact numbers of frames and
 * read the pause flags, the panel's position and the countdown labels.
 */
#include <gtest/gtest.h>

#include "support/board_fixture.h"

namespace gemtide {
namespace {

class RoundStartTest : public testing::BoardFixture {
 protected:
  // Key 0 stands for nothing stored at all, not for a stored 0. For a key other than 1 the scene
  // is loaded a second time, so main has to be looked up again.
  void Start(int tutorialKey, std::vector<std::string> sets = {}) {
    roundStarted_ = false;
    StartGame(std::move(sets));
    // StartGame marks the tutorial seen; a test sets the key it needs and starts again.
    if (tutorialKey != 1) {
      if (tutorialKey == 0) {
        ASSERT_TRUE(store_->DeleteAll());
      } else {
        ASSERT_TRUE(store_->Set("Tutorial", tutorialKey));
      }
      engine_->LoadScene("Game");
      engine_->Step({});
      main = engine_->world.Find("Board")->GetBehaviour<Main>();
    }
  }
  // Old labels stay in the world, so the list grows as the count goes on; the tests compare it in
  // the order the world lists its objects.
  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    for (const ObjectRef& r : engine_->world.Objects())
      if (r->name == "CountDown(Clone)") labels.push_back(r->text->text);
    return labels;
  }
};

TEST_F(RoundStartTest, TheFirstPlayWaitsForATapThenCountsDown) {
  Start(0);
  EXPECT_TRUE(main->isPaused && main->isCountingDown);
  const Vec3 panel = main->_Tutorial->localPosition();
  Step(100);
  EXPECT_EQ(main->_Tutorial->localPosition(), panel) << "the panel stays until a tap";
  EXPECT_TRUE(Labels().empty());
  Tap(3, 3);
  EXPECT_EQ(store_->Get("Tutorial"), 1);
  EXPECT_TRUE(Labels().empty());
  Step();
  EXPECT_EQ(Labels(), (std::vector<std::string>{"3"})) << "one frame after the tap";
  // Three numbers of 0.7 s and 0.5 s of Go! make 2.6 s, or 156 frames: paused after 155, running
  // after one more.
  Step(155);
  EXPECT_TRUE(main->isPaused) << "2.6 s of countdown";
  Step();
  EXPECT_FALSE(main->isPaused || main->isCountingDown);
  // By now 1 + 155 + 1 + 25 = 182 frames have passed since the tap, just over the 180 of the
  // slide.
  Step(25);  // the panel's 3 s slide away, begun with the tap
  EXPECT_EQ(main->_Tutorial->localPosition(), (Vec3{100, 0, -10}));
}

TEST_F(RoundStartTest, ALaterPlayPutsThePanelAwayAndCountsAtOnce) {
  Start(1);
  EXPECT_EQ(main->_Tutorial->localPosition(), (Vec3{100, 0, -10}));
  EXPECT_EQ(Labels(), (std::vector<std::string>{"3"}));
  EXPECT_EQ(TakeSounds().front(), "MatchSound");
  // Each number stands for 42 frames, which is 0.7 s.
  Step(42);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"3", "2"}));
  Step(84);
  EXPECT_EQ(Labels(), (std::vector<std::string>{"3", "2", "1", "Go!"}));
  Step(29);
  EXPECT_TRUE(main->isPaused) << "Go! is followed by 0.5 s";
  Step();
  EXPECT_FALSE(main->isPaused);
}

TEST_F(RoundStartTest, AnyOtherStoredValueShowsThePanel) {
  Start(2);
  Step(30);
  EXPECT_TRUE(Labels().empty());
  EXPECT_TRUE(main->isCountingDown);
}

TEST_F(RoundStartTest, TheCountdownStandsOverTheMiddleOfTheBoard) {
  Start(1);
  ObjectRef label = engine_->world.Find("CountDown(Clone)");
  EXPECT_EQ(label->Position(), (Vec3{3.75f, 4.5f, -5}));
  // One column fewer moves the label a whole unit, not half of one: 8 / 2 - 0.25 = 3.75, but 7 / 2
  // rounded down to 3 gives 2.75.
  Start(1, {"Main._gridWidth=7"});
  label = engine_->world.Find("CountDown(Clone)");
  EXPECT_EQ(label->Position().x, 2.75f);
}

}  // namespace
}  // namespace gemtide
