/*
 * Drives the tween engine by hand, with chosen time steps, and checks what it writes into the
 * objects of a World. A TweenSpec names a target, an end value, a duration and a curve; Play or
 * PlaySequence turns specs into a running tween and returns a handle, and Advance moves time on
 * and writes the new values. Handles are then asked whether their tween still lives, also after
 * kills, removed objects and reused records. Most expected numbers use the linear curve, so they
 * can be worked out from the elapsed share of the duration.
 */
#include "platform/tween.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace gemtide {
namespace {

constexpr float kFrame = static_cast<float>(1.0 / 60.0);  // the engine's step at time scale 1

// The two columns hold the curve's output when that share of the time has passed. InCubic, for
// example, gives 0.25 cubed = 0.015625 at a quarter, and OutCubic 1 - 0.75 cubed = 0.578125.
struct EaseCase {
  Ease ease;
  const char* name;
  float atQuarter;
  float atHalf;
};

// Values of Penner's curves at 0.25 and 0.5; at 0.5 every symmetric in-out curve gives 0.5, so
// the quarter column is what tells their powers and shapes apart.
constexpr EaseCase kEaseCases[] = {
    {Ease::Linear, "Linear", 0.25f, 0.5f},
    {Ease::InQuad, "InQuad", 0.0625f, 0.25f},
    {Ease::OutQuad, "OutQuad", 0.4375f, 0.75f},
    {Ease::InOutQuad, "InOutQuad", 0.125f, 0.5f},
    {Ease::InCubic, "InCubic", 0.015625f, 0.125f},
    {Ease::OutCubic, "OutCubic", 0.578125f, 0.875f},
    {Ease::InOutCubic, "InOutCubic", 0.0625f, 0.5f},
    {Ease::InQuart, "InQuart", 0.00390625f, 0.0625f},
    {Ease::OutQuart, "OutQuart", 0.68359375f, 0.9375f},
    {Ease::InOutQuart, "InOutQuart", 0.03125f, 0.5f},
    {Ease::InQuint, "InQuint", 0.0009765625f, 0.03125f},
    {Ease::OutQuint, "OutQuint", 0.7626953125f, 0.96875f},
    {Ease::InOutQuint, "InOutQuint", 0.015625f, 0.5f},
    {Ease::InSine, "InSine", 0.0761204675f, 0.2928932188f},
    {Ease::OutSine, "OutSine", 0.3826834324f, 0.7071067812f},
    {Ease::InOutSine, "InOutSine", 0.1464466094f, 0.5f},
    {Ease::InExpo, "InExpo", 0.0055242717f, 0.03125f},
    {Ease::OutExpo, "OutExpo", 0.8232233047f, 0.96875f},
    {Ease::InOutExpo, "InOutExpo", 0.015625f, 0.5f},
    {Ease::InCirc, "InCirc", 0.0317541634f, 0.1339745962f},
    {Ease::OutCirc, "OutCirc", 0.6614378278f, 0.8660254038f},
    {Ease::InOutCirc, "InOutCirc", 0.0669872981f, 0.5f},
    {Ease::InBack, "InBack", -0.0641365625f, -0.0876975f},
    {Ease::OutBack, "OutBack", 0.8174096875f, 1.0876975f},
    {Ease::InOutBack, "InOutBack", -0.0996818438f, 0.5f},
    {Ease::InElastic, "InElastic", -0.0055242717f, -0.015625f},
    {Ease::OutElastic, "OutElastic", 0.9116116524f, 1.015625f},
    {Ease::InOutElastic, "InOutElastic", 0.0119694444f, 0.5f},
    {Ease::InBounce, "InBounce", 0.02734375f, 0.234375f},
    {Ease::OutBounce, "OutBounce", 0.47265625f, 0.765625f},
    {Ease::InOutBounce, "InOutBounce", 0.1171875f, 0.5f},
};

TEST(TweenEase, EveryCurveMatchesPennersValuesAndKeepsItsEnds) {
  // Counts the curves by the last enumerator, so InOutBounce has to stay last in Ease and the
  // values have to run from 0 without gaps.
  static_assert(std::size(kEaseCases) == static_cast<size_t>(Ease::InOutBounce) + 1,
                "one row per curve");
  for (const EaseCase& c : kEaseCases) {
    SCOPED_TRACE(c.name);
    // The ends are compared exactly because some formulas miss them: 2^(10t - 10), the InExpo
    // curve, gives about 0.00098 at 0. A tween that began with such a value would jump. The inner
    // points allow for float rounding in the powers, roots and sines.
    EXPECT_EQ(Evaluate(c.ease, 0), 0.0f);
    EXPECT_EQ(Evaluate(c.ease, 1), 1.0f);
    EXPECT_NEAR(Evaluate(c.ease, 0.25f), c.atQuarter, 2e-6f);
    EXPECT_NEAR(Evaluate(c.ease, 0.5f), c.atHalf, 2e-6f);
  }
}

class TweenTest : public ::testing::Test {
 protected:
  // Takes n separate steps, not one of n times the length, so that rounding adds up as it does
  // over real frames.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) tweens.Advance(kFrame);
  }
  ObjectRef Make(const char* name, Vec3 at = {}) {
    ObjectRef o = world.Create(name);
    o->SetLocalPosition(at);
    return o;
  }

  // The world has to be declared before the tweens, which are built on a reference to it; members
  // are destroyed in reverse order, so the tweens also go first.
  World world;
  Tweens tweens{world};
};

TEST_F(TweenTest, StartIsReadAtCreationAndTheFirstAdvanceMoves) {
  ObjectRef gem = Make("Gem", {1, 0, -1});
  tweens.Play(TweenSpec::LocalPosition(gem, {3, 0, -1}, 1, Ease::Linear));
  gem->SetLocalPosition({2, 0, -1});  // too late to become the start
  // Had the start been read at the first Advance, x would now be 2.5, halfway from 2 to 3. The
  // first Advance also counts in full, with no frame spent on starting.
  tweens.Advance(0.5f);
  EXPECT_FLOAT_EQ(gem->localPosition().x, 2.0f);  // halfway from 1 to 3
}

TEST_F(TweenTest, WorldPositionGoesThroughTheParent) {
  ObjectRef board = Make("Board", {10, 0, 0});
  ObjectRef gem = Make("Gem", {1, 0, 0});
  // Setting the parent keeps the local position, so the gem now stands at 10 + 1 = 11 in the
  // world. The end given to Position is a world point too; in the board's space it is (3, 4).
  gem->SetParent(board);
  tweens.Play(TweenSpec::Position(gem, {13, 4, 0}, 1, Ease::Linear));
  tweens.Advance(0.5f);  // from world (11, 0) halfway to (13, 4)
  EXPECT_FLOAT_EQ(gem->Position().x, 12.0f);
  EXPECT_FLOAT_EQ(gem->localPosition().y, 2.0f);
}

// Both tweens start from 0 and are applied in the order they were played. After 0.5 s the longer
// one writes 2.5 and the later one then writes -5; after 1 s it is 5 and then -10. With the later
// one gone, the longer shows its own value again, 7.5 at 1.5 s.
TEST_F(TweenTest, LaterTweenOnTheSamePropertyWinsWhileBothRun) {
  ObjectRef gem = Make("Gem");
  TweenHandle longer = tweens.Play(TweenSpec::LocalPosition(gem, {10, 0, 0}, 2, Ease::Linear));
  tweens.Play(TweenSpec::LocalPosition(gem, {-10, 0, 0}, 1, Ease::Linear));
  tweens.Advance(0.5f);
  EXPECT_FLOAT_EQ(gem->localPosition().x, -5.0f);
  tweens.Advance(0.5f);
  EXPECT_FLOAT_EQ(gem->localPosition().x, -10.0f);  // the later one ends, writing last
  EXPECT_EQ(tweens.Count(), 1u);
  tweens.Advance(0.5f);  // the earlier one went on from its own start
  EXPECT_FLOAT_EQ(gem->localPosition().x, 7.5f);
  EXPECT_TRUE(tweens.Alive(longer));
}

TEST_F(TweenTest, FinishingWritesTheExactEndAndFreesTheHandleThatFrame) {
  ObjectRef gem = Make("Gem", {0.1f, 0.3f, -1});
  // Values such as 0.7 and 2.9 have no exact float, so a start plus a scaled difference could land
  // a little beside them. The exact comparison below holds if the end value itself is written.
  const Vec3 end{0.7f, 2.9f, -1};
  TweenHandle slide = tweens.Play(TweenSpec::LocalPosition(gem, end, 0.2f, Ease::OutQuart));
  Frames(11);
  EXPECT_TRUE(tweens.Alive(slide));
  EXPECT_TRUE(tweens.IsTweening(gem));
  Frames(1);  // the 12th frame step reaches 0.2 s
  EXPECT_FALSE(tweens.Alive(slide));
  EXPECT_FALSE(tweens.IsTweening(gem, true));
  EXPECT_EQ(gem->localPosition(), end);
  EXPECT_FALSE(tweens.Any());

  TweenHandle next = tweens.Play(TweenSpec::LocalPosition(gem, {}, 1, Ease::Linear));
  // The new tween gets the same index as the finished one, so the index alone can't identify a
  // tween. The old handle must stay dead even though its record is in use again, and a default
  // handle must match nothing.
  ASSERT_EQ(next.index, slide.index) << "the record should be reused";
  EXPECT_FALSE(tweens.Alive(slide));
  EXPECT_TRUE(tweens.Alive(next));
  EXPECT_FALSE(tweens.Alive(TweenHandle{}));
}

TEST_F(TweenTest, EndsInTheFrameGameTimeReachesItsDuration) {
  struct Case {
    float duration;
    int frames;
  };
  // 241 frames of float steps add up to a hair less than the float nearest 241/60 s.
  for (const Case c : {Case{0.6f, 36}, Case{0.4f, 24}, Case{241.0f / 60, 241}}) {
    SCOPED_TRACE(c.duration);
    ObjectRef gem = Make("Gem");
    TweenHandle t = tweens.Play(TweenSpec::LocalScale(gem, {2, 2, 2}, c.duration, Ease::Linear));
    Frames(c.frames - 1);
    EXPECT_TRUE(tweens.Alive(t));
    Frames(1);
    EXPECT_FALSE(tweens.Alive(t));
  }
}

TEST_F(TweenTest, ZeroDurationEndsAtFirstAdvanceButNotAtTimeScaleZero) {
  ObjectRef gem = Make("Gem");
  TweenHandle snap = tweens.Play(TweenSpec::LocalScale(gem, {2, 2, 1}, 0, Ease::Linear));
  TweenHandle slow = tweens.Play(TweenSpec::LocalPosition(gem, {4, 0, 0}, 1, Ease::Linear));
  // A step of 0 stands for a stopped game: even a tween without length must wait, and nothing may
  // be written. Any step above 0 then finishes it, while the one-second tween beside it goes on.
  tweens.Advance(0);
  EXPECT_TRUE(tweens.Alive(snap));
  EXPECT_EQ(gem->localScale(), (Vec3{1, 1, 1}));
  EXPECT_EQ(gem->localPosition(), Vec3{});
  tweens.Advance(kFrame);
  EXPECT_FALSE(tweens.Alive(snap));
  EXPECT_EQ(gem->localScale(), (Vec3{2, 2, 1}));
  EXPECT_TRUE(tweens.Alive(slow));
}

TEST_F(TweenTest, QueriesSeparatePlainTweensFromSequenceSteps) {
  ObjectRef gem = Make("Gem");
  ObjectRef logo = Make("Logo");
  ObjectRef idle = Make("Idle");
  TweenHandle fall = tweens.Play(TweenSpec::Position(gem, {0, -3, -1}, 0.4f, Ease::OutQuart));
  TweenHandle pulse = tweens.PlaySequence({TweenSpec::LocalScale(logo, {2, 2, 1}, 1, Ease::Linear),
                                           TweenSpec::LocalScale(logo, {1, 1, 1}, 1, Ease::Linear)},
                                          -1);
  // One plain tween and one sequence make 2; the sequence's two steps are not counted on their
  // own.
  EXPECT_EQ(tweens.Count(), 2u);

  // The second argument of IsTweening and TweensOf says whether steps of sequences count. The logo
  // is moved by steps alone, so it is found with true and not without.
  EXPECT_TRUE(tweens.IsTweening(gem));
  EXPECT_TRUE(tweens.IsTweening(gem, true));
  EXPECT_FALSE(tweens.IsTweening(logo));
  EXPECT_TRUE(tweens.IsTweening(logo, true));
  EXPECT_FALSE(tweens.IsTweening(idle, true));

  EXPECT_EQ(tweens.TweensOf(gem, false), std::vector<TweenHandle>{fall});
  EXPECT_EQ(tweens.TweensOf(gem, true), std::vector<TweenHandle>{fall});
  EXPECT_TRUE(tweens.TweensOf(logo, false).empty());
  const std::vector<TweenHandle> steps = tweens.TweensOf(logo, true);
  ASSERT_EQ(steps.size(), 2u);
  // Each step has a handle of its own, different from the one PlaySequence returned, and both live
  // although the second has not begun.
  EXPECT_NE(steps[0], steps[1]);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), pulse), 0) << "a sequence has no target";
  for (TweenHandle step : steps) EXPECT_TRUE(tweens.Alive(step));
}

TEST_F(TweenTest, PauseAllHoldsExistingTweensOnlyAndPlayAllResumesThem) {
  ObjectRef gem = Make("Gem");
  ObjectRef logo = Make("Logo");
  ObjectRef menu = Make("Menu");
  tweens.Play(TweenSpec::LocalPosition(gem, {4, 0, 0}, 1, Ease::Linear));
  tweens.PlaySequence({TweenSpec::LocalPosition(logo, {4, 0, 0}, 1, Ease::Linear)}, -1);
  tweens.Advance(0.25f);
  // The pause belongs to the tweens that exist at this moment, not to the engine, so the menu's
  // tween played next runs at once. It covers 0.5 s, from 0 to 2, while gem and logo stay at 1.
  tweens.PauseAll();
  TweenHandle slide = tweens.Play(TweenSpec::LocalPosition(menu, {4, 0, 0}, 1, Ease::Linear));
  tweens.Advance(0.5f);
  EXPECT_FLOAT_EQ(gem->localPosition().x, 1.0f);
  EXPECT_FLOAT_EQ(logo->localPosition().x, 1.0f);
  EXPECT_FLOAT_EQ(menu->localPosition().x, 2.0f);
  EXPECT_TRUE(tweens.IsTweening(gem)) << "a paused tween still targets its object";

  tweens.PlayAll();
  // The paused time is not made up: gem and logo go from 1 to 2 with this quarter second. The
  // menu's tween, which was not paused, goes from 2 to 3.
  tweens.Advance(0.25f);
  EXPECT_FLOAT_EQ(gem->localPosition().x, 2.0f);  // on from where it stood
  EXPECT_FLOAT_EQ(logo->localPosition().x, 2.0f);
  EXPECT_FLOAT_EQ(menu->localPosition().x, 3.0f);
  EXPECT_TRUE(tweens.Alive(slide));
}

TEST_F(TweenTest, KillStopsATweenWhereItIs) {
  ObjectRef gem = Make("Gem");
  TweenHandle fall = tweens.Play(TweenSpec::LocalPosition(gem, {4, 0, 0}, 1, Ease::Linear));
  tweens.Advance(0.5f);
  // A kill takes effect without another Advance and writes nothing: x stays at the 2 reached
  // halfway, neither completed to 4 nor put back to 0.
  tweens.Kill(fall);
  EXPECT_FALSE(tweens.Alive(fall));
  EXPECT_FALSE(tweens.IsTweening(gem));
  EXPECT_FALSE(tweens.Any());
  tweens.Advance(0.5f);
  EXPECT_FLOAT_EQ(gem->localPosition().x, 2.0f);
  tweens.Kill(fall);  // a second kill is harmless
  EXPECT_EQ(tweens.Count(), 0u);
}

TEST_F(TweenTest, KillingAStepDropsItFromEveryPassAndTheSequenceGoesOn) {
  ObjectRef a = Make("A");
  ObjectRef b = Make("B");
  TweenHandle seq = tweens.PlaySequence({TweenSpec::LocalPosition(a, {1, 0, 0}, 1, Ease::Linear),
                                         TweenSpec::LocalPosition(a, {2, 0, 0}, 1, Ease::Linear),
                                         TweenSpec::LocalPosition(b, {5, 0, 0}, 1, Ease::Linear)},
                                        -1);
  tweens.Advance(0.5f);
  // The test relies on the handles coming back in the order the steps are played; the first is the
  // one now running.
  const std::vector<TweenHandle> ofA = tweens.TweensOf(a, true);
  ASSERT_EQ(ofA.size(), 2u);
  tweens.Kill(ofA[0]);  // the running step
  EXPECT_FALSE(tweens.Alive(ofA[0]));
  EXPECT_TRUE(tweens.Alive(seq));
  EXPECT_FLOAT_EQ(a->localPosition().x, 0.5f);
  // The second step reads its start as it begins, at 0.5, where the killed one left the object.
  // Half of the way from there to 2 is 0.5 + 0.75 = 1.25.
  tweens.Advance(0.5f);  // the second step begins where the first was stopped
  EXPECT_FLOAT_EQ(a->localPosition().x, 1.25f);

  // Without b's step, the second step is both first and last, so its end starts a new pass. That
  // pass runs from 2 to 2, and b stays at the origin.
  tweens.Kill(tweens.TweensOf(b, true).at(0));  // a step not yet begun
  tweens.Advance(0.5f);                         // ends the second step
  tweens.Advance(0.5f);                         // a new pass, with the second step only
  EXPECT_FLOAT_EQ(a->localPosition().x, 2.0f);
  EXPECT_EQ(b->localPosition(), Vec3{});
  EXPECT_EQ(tweens.TweensOf(a, true).size(), 1u);

  // Although the sequence repeats without end, it ends by itself once its last step is killed; a
  // sequence without steps would have nothing to spend time on.
  tweens.Kill(tweens.TweensOf(a, true).at(0));  // the last step: nothing is left to play
  EXPECT_FALSE(tweens.Alive(seq));
  EXPECT_FALSE(tweens.Any());
}

TEST_F(TweenTest, KillingASequenceEndsItsSteps) {
  ObjectRef logo = Make("Logo");
  TweenHandle seq =
      tweens.PlaySequence({TweenSpec::LocalScale(logo, {2, 2, 1}, 1, Ease::Linear)}, -1);
  // The step handles are taken before the kill, since afterwards no step is left to ask for; they
  // must die together with the sequence.
  const std::vector<TweenHandle> steps = tweens.TweensOf(logo, true);
  tweens.Kill(seq);
  EXPECT_FALSE(tweens.Alive(seq));
  EXPECT_FALSE(tweens.Alive(steps.at(0)));
  EXPECT_FALSE(tweens.IsTweening(logo, true));
}

TEST_F(TweenTest, LogoPulseLoopsWithoutEndAndKeepsItsPeriod) {
  ObjectRef logo = world.Create("Logo");
  TweenHandle pulse =
      tweens.PlaySequence({TweenSpec::LocalScale(logo, {1.1f, 1.1f, -2}, 6, Ease::OutElastic),
                           TweenSpec::LocalScale(logo, {0.9f, 0.9f, -2}, 5, Ease::OutElastic)},
                          -1);
  // frame counts from the start of the test, not from the previous check, so the rows must stay in
  // rising order: the loop plays just the difference.
  struct Check {
    int frame;
    float x, z;
  };
  // OutElastic(0.5) is 1.015625; the first pass starts from scale 1, later ones from 0.9.
  const Check checks[] = {
      {180, 1 + 0.1f * 1.015625f, 1 - 3 * 1.015625f},  // 3 s
      {360, 1.1f, -2},                                 // 6 s
      {510, 1.1f - 0.2f * 1.015625f, -2},              // 8.5 s
      {660, 0.9f, -2},                                 // 11 s, a pass
      {840, 0.9f + 0.2f * 1.015625f, -2},              // 14 s
      {1500, 0.9f + 0.2f * 1.015625f, -2},             // 25 s, the third pass
      {6600 + 510, 1.1f - 0.2f * 1.015625f, -2},       // 118.5 s, the eleventh
  };
  int frame = 0;
  for (const Check& c : checks) {
    Frames(c.frame - frame);
    frame = c.frame;
    SCOPED_TRACE(frame);
    EXPECT_NEAR(logo->localScale().x, c.x, 1e-4f);
    EXPECT_NEAR(logo->localScale().y, c.x, 1e-4f);
    EXPECT_NEAR(logo->localScale().z, c.z, 1e-4f);
  }
  EXPECT_TRUE(tweens.Alive(pulse));
  EXPECT_EQ(tweens.TweensOf(logo, true).size(), 2u);
}

// The times add up to 0.75, 1.25, 2.25, 3.25 and 4 s, and a pass takes 2 s. At 1.25 s the second
// step has already had 0.25 s and is at 2 - 0.5 = 1.5; dropping the leftover would leave it at 2.
// At 2.25 s the second pass is 0.25 s in, at 0.5.
TEST_F(TweenTest, LeftoverTimeCarriesAcrossStepsAndFinitePassesEnd) {
  ObjectRef gem = Make("Gem");
  TweenHandle seq = tweens.PlaySequence({TweenSpec::LocalPosition(gem, {2, 0, 0}, 1, Ease::Linear),
                                         TweenSpec::LocalPosition(gem, {0, 0, 0}, 1, Ease::Linear)},
                                        2);
  const std::vector<TweenHandle> steps = tweens.TweensOf(gem, true);
  tweens.Advance(0.75f);
  tweens.Advance(0.5f);  // 0.25 s past the first step's end
  EXPECT_FLOAT_EQ(gem->localPosition().x, 1.5f);
  tweens.Advance(1.0f);  // into the second and last pass
  EXPECT_FLOAT_EQ(gem->localPosition().x, 0.5f);
  // A step's handle stays good from one pass to the next and dies when the step has ended for the
  // last time, here before the sequence itself does.
  EXPECT_TRUE(tweens.Alive(steps.at(0)));
  tweens.Advance(1.0f);  // the last pass has played the first step
  EXPECT_FALSE(tweens.Alive(steps.at(0)));
  EXPECT_TRUE(tweens.Alive(steps.at(1)));
  EXPECT_FLOAT_EQ(gem->localPosition().x, 1.5f);
  tweens.Advance(0.75f);
  // Exactly 4 s have passed, so the sequence ends in this Advance and leaves the last step's end
  // value.
  EXPECT_FALSE(tweens.Alive(seq));
  EXPECT_FALSE(tweens.Any());
  EXPECT_EQ(gem->localPosition(), Vec3{});
}

TEST_F(TweenTest, EachStepReadsItsStartWhenItBeginsOnEveryPass) {
  ObjectRef a = Make("A");
  ObjectRef b = Make("B");
  tweens.PlaySequence({TweenSpec::LocalPosition(a, {1, 0, 0}, 1, Ease::Linear),
                       TweenSpec::LocalPosition(b, {1, 0, 0}, 1, Ease::Linear)},
                      -1);
  // The start of b is not read when the sequence is made: b's step begins after 1 s and goes from
  // 3, so half a second later it is at 2. With the old start of 0 it would be at 0.5.
  b->SetLocalPosition({3, 0, 0});  // before b's step begins
  tweens.Advance(1.5f);
  EXPECT_FLOAT_EQ(b->localPosition().x, 2.0f);  // halfway from 3 to 1
  a->SetLocalPosition({5, 0, 0});               // moved by the game while b's step runs
  // The first half second ends b's step, the rest belongs to a's in the new pass. That goes from 5
  // to 1 and is halfway, at 3; a start kept from the first pass would give 0.5.
  tweens.Advance(1.0f);
  EXPECT_FLOAT_EQ(a->localPosition().x, 3.0f);  // the new pass went on from 5
}

TEST_F(TweenTest, EndlessZeroLengthStepsDoNotHangAnAdvance) {
  ObjectRef gem = Make("Gem");
  // Steps of length 0 use up no time, so a loop that plays on until the step's time is spent would
  // not return. An Advance has to limit itself here, and the sequence must stay alive for the next
  // one.
  tweens.PlaySequence({TweenSpec::LocalPosition(gem, {1, 0, 0}, 0, Ease::Linear),
                       TweenSpec::LocalPosition(gem, {2, 0, 0}, 0, Ease::Linear)},
                      -1);
  Frames(3);
  EXPECT_EQ(gem->localPosition(), (Vec3{2, 0, 0}));
  EXPECT_TRUE(tweens.IsTweening(gem, true));
}

TEST_F(TweenTest, RotationEndIsNormalisedAndSlerped) {
  ObjectRef hole = Make("Hole");
  // The end has length 80 and is scaled to (0, 0, 1, 0), a half turn about z. Halfway from no
  // rotation that is 90 degrees, and the length is checked because mixing the components one by
  // one would shorten the quaternion.
  tweens.Play(TweenSpec::LocalRotation(hole, {0, 0, 80, 0}, 1, Ease::Linear));
  tweens.Advance(0.5f);
  const Quat half = hole->localRotation();
  EXPECT_NEAR(half.ZDegrees(), 90.0f, 1e-3f);
  EXPECT_NEAR(half.x * half.x + half.y * half.y + half.z * half.z + half.w * half.w, 1.0f, 1e-5f);
  tweens.Advance(0.5f);
  EXPECT_EQ(hole->localRotation(), (Quat{0, 0, 1, 0}));
}

TEST_F(TweenTest, ColoursAndFontSize) {
  ObjectRef label = Make("Label");
  // The components are filled in before the tweens are played, since Play reads the start values
  // from them.
  label->sprite = SpriteRenderer{};
  label->sprite->color = {1, 0, 0, 1};
  label->text = TextLabel{};
  label->text->color = {0, 0, 1, 1};
  label->text->fontSize = 50;
  tweens.Play(TweenSpec::SpriteColor(label, {0, 1, 0, 0}, 1, Ease::Linear));
  tweens.Play(TweenSpec::TextColor(label, label->text->color.WithAlpha(0), 4, Ease::Linear));
  tweens.Play(TweenSpec::FontSize(label, 150, 2, Ease::Linear));
  // After 1 s the sprite's tween is over, the text's alpha has done a quarter of its way from 1 to
  // 0 and is 0.75, and the font size is halfway from 50 to 150, at 100.
  tweens.Advance(1);
  EXPECT_EQ(label->sprite->color, (Color{0, 1, 0, 0}));
  EXPECT_EQ(label->text->color, (Color{0, 0, 1, 0.75f}));
  EXPECT_FLOAT_EQ(label->text->fontSize, 100.0f);
  tweens.Advance(1);
  EXPECT_EQ(label->text->fontSize, 150.0f);
}

// Neither a sprite nor a text is there to write to. Both tweens still last their 0.5 s, 30 frames,
// so whoever waits on the handle sees the usual timing, and no component is added to the object.
TEST_F(TweenTest, MissingComponentMakesATimedNoOp) {
  ObjectRef bare = Make("Bare");
  TweenHandle fade = tweens.Play(TweenSpec::SpriteColor(bare, {0, 0, 0, 0}, 0.5f, Ease::InQuart));
  TweenHandle grow = tweens.Play(TweenSpec::FontSize(bare, 150, 0.5f, Ease::OutQuart));
  Frames(29);
  EXPECT_TRUE(tweens.Alive(fade));
  Frames(1);
  EXPECT_FALSE(tweens.Alive(fade));
  EXPECT_FALSE(tweens.Alive(grow));
  EXPECT_FALSE(bare->sprite.has_value());
  EXPECT_FALSE(bare->text.has_value());
}

TEST_F(TweenTest, DropTargetRemovesItsTweensAndItsSteps) {
  ObjectRef gem = Make("Gem");
  ObjectRef other = Make("Other");
  TweenHandle fall = tweens.Play(TweenSpec::LocalPosition(gem, {0, -1, 0}, 1, Ease::Linear));
  TweenHandle seq = tweens.PlaySequence({TweenSpec::LocalScale(gem, {2, 2, 1}, 1, Ease::Linear),
                                         TweenSpec::LocalScale(other, {3, 3, 1}, 1, Ease::Linear)},
                                        1);
  world.Remove(gem);
  // Called after the object is marked for removal and before the removals are carried out. The
  // plain tween ends at once, and the sequence loses the gem's step but not the other object's.
  tweens.DropTarget(gem);
  world.FlushRemovals();
  EXPECT_FALSE(tweens.Alive(fall));
  EXPECT_FALSE(tweens.IsTweening(gem, true));
  EXPECT_TRUE(tweens.Alive(seq));
  // The gem's step doesn't leave a gap of its length: the other step starts right away, and its
  // scale is 2 after half of the way from 1 to 3. Had the time still been waited out, it would be
  // 1.
  tweens.Advance(0.5f);  // the sequence goes on with the other object's step
  EXPECT_FLOAT_EQ(other->localScale().x, 2.0f);
}

TEST_F(TweenTest, TweensOfAGoneObjectAreDroppedAndItsSlotStartsClean) {
  ObjectRef gem = Make("Gem");
  TweenHandle fall = tweens.Play(TweenSpec::LocalPosition(gem, {0, -1, 0}, 1, Ease::Linear));
  world.Remove(gem);
  world.FlushRemovals();  // without DropTarget
  ObjectRef next = Make("Next");
  // The point of the test is that the new object takes over the slot, so the engine must tell two
  // objects in one slot apart. The tween made for the gem may not show up on its successor.
  ASSERT_EQ(next.slot(), gem.slot());
  EXPECT_FALSE(tweens.IsTweening(next, true));
  // Playing a tween on an object that is gone is allowed and gives a handle that is dead from the
  // start.
  EXPECT_FALSE(tweens.Alive(tweens.Play(TweenSpec::LocalScale(gem, {}, 1, Ease::Linear))));

  TweenHandle grow = tweens.Play(TweenSpec::LocalScale(next, {2, 2, 2}, 0.5f, Ease::Linear));
  tweens.Advance(0.25f);
  // Nobody told the engine that the object went away, so this is asked after an Advance, which has
  // come across the missing target and dropped the tween.
  EXPECT_FALSE(tweens.Alive(fall));
  EXPECT_TRUE(tweens.IsTweening(next));
  tweens.Advance(0.25f);
  EXPECT_FALSE(tweens.Alive(grow));
  EXPECT_FALSE(tweens.IsTweening(next, true));
  EXPECT_FALSE(tweens.Any());
}

// Records are reused; whatever state a tween ended in, a new one starts from the beginning.
TEST_F(TweenTest, ReusedRecordsStartAfreshHoweverTheirTweenEnded) {
  // Each case leaves a different trace in the records it frees: a full run time, half a run with
  // the pause set, or a sequence with its steps and a pass already counted. None of that may reach
  // the next tween.
  struct Case {
    const char* name;
    std::function<void(Tweens&, ObjectRef)> end;
  };
  const Case cases[] = {
      {"finished",
       [](Tweens& t, ObjectRef o) {
         t.Play(TweenSpec::LocalPosition(o, {1, 0, 0}, 0.1f, Ease::Linear));
         t.Advance(0.2f);
       }},
      {"killed halfway while paused",
       [](Tweens& t, ObjectRef o) {
         TweenHandle h = t.Play(TweenSpec::LocalPosition(o, {1, 0, 0}, 1, Ease::Linear));
         t.Advance(0.5f);
         t.PauseAll();
         t.Kill(h);
       }},
      {"sequence killed in its second pass",
       [](Tweens& t, ObjectRef o) {
         TweenHandle h = t.PlaySequence({TweenSpec::LocalPosition(o, {1, 0, 0}, 0.5f, Ease::Linear),
                                         TweenSpec::LocalScale(o, {2, 2, 2}, 0.5f, Ease::Linear)},
                                        3);
         // Seven quarters are 1.75 s. A pass takes 1 s, so the kill comes 0.75 s into the second
         // pass, halfway through its second step.
         for (int quarter = 0; quarter < 7; ++quarter) t.Advance(0.25f);  // halfway through
         t.Kill(h);
       }},
  };
  // Made in either order, so that the plain tween and the sequence each get the old records.
  for (const bool slideFirst : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (slideFirst ? ", slide first" : ", pulse first"));
      // These hide the fixture's world and tweens, so that each case starts with no records but
      // the ones its own ending leaves behind.
      World world;
      Tweens tweens{world};
      c.end(tweens, world.Create("Old"));
      ASSERT_FALSE(tweens.Any());

      ObjectRef gem = world.Create("Gem");
      ObjectRef logo = world.Create("Logo");
      // The two starts are kept in lambdas so that both orders play exactly the same tweens and
      // differ just in which one takes the freed records first.
      const auto slide = [&] {
        return tweens.Play(TweenSpec::LocalPosition(gem, {4, 0, 0}, 1, Ease::Linear));
      };
      // Two passes of two half-second steps, up and back down.
      const auto pulse = [&] {
        return tweens.PlaySequence({TweenSpec::LocalScale(logo, {3, 3, 3}, 0.5f, Ease::Linear),
                                    TweenSpec::LocalScale(logo, {1, 1, 1}, 0.5f, Ease::Linear)},
                                   2);
      };
      TweenHandle slid, pulsed;
      if (slideFirst) {
        slid = slide();
        pulsed = pulse();
      } else {
        pulsed = pulse();
        slid = slide();
      }
      // The values after each quarter second. The slide gains 1 per quarter, reaches 4 after 1 s
      // and stays. The pulse needs two quarters per step, so it goes 2, 3 up and 2, 1 down, twice.
      const float slideAt[] = {1, 2, 3, 4, 4, 4, 4, 4};
      const float pulseAt[] = {2, 3, 2, 1, 2, 3, 2, 1};
      for (int quarter = 0; quarter < 8; ++quarter) {
        tweens.Advance(0.25f);
        EXPECT_FLOAT_EQ(gem->localPosition().x, slideAt[quarter]) << "quarter " << quarter;
        EXPECT_FLOAT_EQ(logo->localScale().x, pulseAt[quarter]) << "quarter " << quarter;
        // The slide's fourth quarter, index 3, completes its second, so it is dead from there on;
        // the pulse ends with index 7, after 2 s. An elapsed time or pass count taken over from
        // the old tween would move either end forward.
        EXPECT_EQ(tweens.Alive(slid), quarter < 3);
        EXPECT_EQ(tweens.Alive(pulsed), quarter < 7);
      }
    }
  }
}

TEST_F(TweenTest, ClearEndsEverything) {
  ObjectRef gem = Make("Gem");
  TweenHandle fall = tweens.Play(TweenSpec::LocalPosition(gem, {0, -1, 0}, 1, Ease::Linear));
  TweenHandle seq =
      tweens.PlaySequence({TweenSpec::LocalScale(gem, {2, 2, 1}, 1, Ease::Linear)}, -1);
  tweens.Clear();
  EXPECT_FALSE(tweens.Any());
  EXPECT_FALSE(tweens.Alive(fall));
  EXPECT_FALSE(tweens.Alive(seq));
  EXPECT_FALSE(tweens.IsTweening(gem, true));
  // Clear ends what is running but leaves the engine usable: a tween played afterwards on the same
  // object lives, and is the one tween counted.
  EXPECT_TRUE(tweens.Alive(tweens.Play(TweenSpec::LocalScale(gem, {}, 1, Ease::Linear))));
  EXPECT_EQ(tweens.Count(), 1u);
}

}  // namespace
}  // namespace gemtide
