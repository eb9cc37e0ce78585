/*
 * Checks the timing of the two kinds of on-screen text: announcements, which share one channel,
 * and countdown pop-ups, which bypass it. A request enters ListOfMessages at once and holds the
 * channel for 2.5 s, though its objects live longer. Requests made meanwhile are dropped, not
 * queued. Times are counted in frames of 1/60 s from the request, so the tests step to the last
 * frame before a change and then one further.
 */
#include <gtest/gtest.h>

#include "support/board_fixture.h"

namespace gemtide {
namespace {

class MessagesTest : public testing::BoardFixture {
 protected:
  void SetUp() override {
    StartGame();
    Layout({"RBG", "GRB", "BGR"});  // nothing to clear: the frame steps stay quiet
  }
  // The routine runs up to its first wait inside this call, so the list, the note and the new
  // objects can be checked without a step.
  void Announce(const std::string& text) {
    engine_->StartRoutine(*main, main->ShowMessage(main->_Message, text));
  }
};

TEST_F(MessagesTest, AnAnnouncementFadesInStaysFadesOutAndFreesTheChannel) {
  // Set after the layout, as only the message's place is meant to follow it: x is half the width,
  // here 8 / 2 = 4.
  main->_gridWidth = 8;
  Announce("Level UP");
  EXPECT_EQ(main->ListOfMessages, (std::vector<std::string>{"Level UP"}));
  EXPECT_EQ(notes_, (std::vector<std::string>{"Level UP!!"}));
  const ObjectRef message = engine_->world.Find("Message(Clone)");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->text->text, "Level UP!!");
  EXPECT_EQ(message->Position().x, 4);
  EXPECT_EQ(message->Position().y, main->_Message->root.position.y);
  EXPECT_EQ(message->sprite->color.a, 0) << "starts invisible";
  EXPECT_EQ(CountNamed("MessageEffect(Clone)"), 1);

  Step(30);  // 0.5 s
  EXPECT_FLOAT_EQ(message->sprite->color.a, 1);
  EXPECT_FLOAT_EQ(message->Children()[0]->sprite->color.a, 1) << "every object fades";
  Step(60 + 48);  // to 2.3 s: faded out
  EXPECT_FLOAT_EQ(message->sprite->color.a, 0);
  EXPECT_FALSE(main->ListOfMessages.empty());
  // This reaches frame 149; the channel is freed at frame 150, the message goes at frame 390 and
  // its effect at frame 450.
  Step(11);  // 2.48 s
  EXPECT_FALSE(main->ListOfMessages.empty());
  Step();  // 2.5 s
  EXPECT_TRUE(main->ListOfMessages.empty());
  Step(239);  // 6.48 s
  EXPECT_TRUE(message);
  Step();
  EXPECT_FALSE(message) << "removed 6.5 s after the request";
  Step(59);
  EXPECT_EQ(CountNamed("MessageEffect(Clone)"), 1);
  Step();
  EXPECT_EQ(CountNamed("MessageEffect(Clone)"), 0) << "the effect 7.5 s after";
}

TEST_F(MessagesTest, ARequestWhileBusyIsDroppedForGood) {
  Announce("Superb");
  Step(60);
  Announce("Best score");
  // Frame 209 is well past the release at frame 150, so a request that had been queued would have
  // left its note by now.
  Step(149);  // 3.5 s: the first has gone, the dropped one never comes
  EXPECT_EQ(notes_, (std::vector<std::string>{"Superb!!"}));
  EXPECT_TRUE(main->ListOfMessages.empty());
}

TEST_F(MessagesTest, TheChannelTakesTheNextRequestAtTwoPointFiveSeconds) {
  Announce("Superb");
  Step(149);
  Announce("Too early");
  Step();
  Announce("Best Level");
  EXPECT_EQ(notes_, (std::vector<std::string>{"Superb!!", "Best Level!!"}));
  EXPECT_EQ(CountNamed("Message(Clone)"), 2) << "the faded first one still exists";
}

TEST_F(MessagesTest, TwoRequestsInOneFrameGoInCallOrder) {
  Announce("Superb");
  Announce("Best score");
  EXPECT_EQ(notes_, (std::vector<std::string>{"Superb!!"}));
}

TEST_F(MessagesTest, DotsStillGetTheMarksAndOddBoardsRoundDown) {
  // Integer division gives 7 / 2 = 3, not 3.5.
  main->_gridWidth = 7;
  Announce("Tap Tap Tap...");
  const ObjectRef message = engine_->world.Find("Message(Clone)");
  EXPECT_EQ(message->text->text, "Tap Tap Tap...!!");
  EXPECT_EQ(message->Position().x, 3);
}

TEST_F(MessagesTest, TimeScaleZeroHoldsTheAnnouncement) {
  Announce("Superb");
  Step(10);
  engine_->timeScale = 0;
  // The tweens are paused and resumed along with the time scale, so the fade and the routine's
  // waits stop together.
  engine_->tweens.PauseAll();
  Step(600);
  EXPECT_FALSE(main->ListOfMessages.empty());
  engine_->timeScale = 1;
  engine_->tweens.PlayAll();
  // The 10 frames before the stop and these 140 add up to the usual 150; the 600 in between count
  // for nothing.
  Step(140);
  EXPECT_TRUE(main->ListOfMessages.empty());
}

TEST_F(MessagesTest, CountdownPopUpsGrowFadeAndGoAfterFourSeconds) {
  Step(300);  // the round start's own pop-ups are gone
  ASSERT_EQ(CountNamed("CountDown(Clone)"), 0);
  const Vec3 at{3.75f, 4.5f, -5};
  for (const char* label : {"3", "2", "1", "Go!"}) {
    main->AnimateBigSmall(main->_CountDown, at, label);
    // Three gaps of 42 frames make "3" 126 frames old when "Go!" appears, short of its 240, so all
    // four still exist. No step follows "Go!", so its age counts from zero below.
    if (std::string(label) != "Go!") Step(42);
  }
  EXPECT_EQ(CountNamed("CountDown(Clone)"), 4) << "they overlap";
  EXPECT_TRUE(main->ListOfMessages.empty()) << "pop-ups never take the channel";
  // The newest object stands last in the world's list, so this must be read before anything else
  // is created.
  const ObjectRef go = engine_->world.Objects().back();
  EXPECT_EQ(go->text->text, "Go!");
  EXPECT_EQ(go->Position(), at);
  Step(180);
  EXPECT_FLOAT_EQ(go->text->fontSize, 200) << "grown in 3 s";
  EXPECT_GT(go->text->color.a, 0);
  Step(59);
  EXPECT_TRUE(go);
  Step();
  EXPECT_FALSE(go) << "removed when its 4 s fade ends";
}

}  // namespace
}  // namespace gemtide
