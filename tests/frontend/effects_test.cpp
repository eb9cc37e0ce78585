// The view's effects, fed from a headless engine as the app feeds them after each frame: what
// they draw, where, and for how long.
#include "frontend/effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "support/engine_fixture.h"

namespace gemtide {
namespace {

class EffectsTest : public testing::EngineFixture {
 protected:
  // Removals have to be posted as events before a test destroys anything, so the switch is set
  // here rather than in each test.
  EffectsTest() { engine().events.postRemovals = true; }
  // The pivot is the sprite's middle, so the given position is also its centre; the time bar tests
  // move the pivot to the left edge afterwards.
  ObjectRef Make(const std::string& name, const std::string& sprite, Vec3 at, Vec2 size = {1, 1}) {
    const ObjectRef object = engine().world.Create(name);
    object->sprite = SpriteRenderer{sprite, {}, true, size, {0.5f, 0.5f}};
    object->SetPosition(at);
    return object;
  }
  // One simulated frame, then the effects' advance that follows it.
  bool Frame() {
    Step();
    // True on a frame in which the low-time warning ticks; the time bar tests count these.
    return effects.Advance(engine());
  }
  // Returns copies, so a result taken before a later Frame can still be compared with what that
  // frame draws.
  std::vector<Decal> With(const std::string& sprite) const {
    std::vector<Decal> found;
    for (const Decal& d : effects.Decals())
      if (d.sprite == sprite) found.push_back(d);
    return found;
  }
  // The "+N" labels, without their shadows.
  std::vector<Decal> Labels() const {
    std::vector<Decal> found;
    // Label and shadow both carry text, so the colour tells them apart: a shadow is dark, with red
    // at 0.5 or less. The hint's "No moves left" is found this way too.
    for (const Decal& d : effects.Decals())
      if (!d.text.empty() && d.color.r > 0.5f) found.push_back(d);
    return found;
  }
  // Rounds to the nearest whole frame at 60 a second: 0.33 s is 19.8 frames, and adding 0.5 before
  // the cut gives 20. Without it the cut would give 19.
  int FramesOf(float seconds) const { return static_cast<int>(seconds * 60 + 0.5f); }

  Effects effects;
};

TEST_F(EffectsTest, ARemovedGemPopsAtItsLastPlaceThenGoes) {
  const ObjectRef gem = Make("Red(Clone)", "gem-red", {2, 3, 0}, {0.9f, 0.9f});
  // The drawn size is the sprite's size times the scale, 0.9 * 0.8 = 0.72, and that is the size
  // the pop has to start from.
  gem->SetLocalScale({0.8f, 0.8f, 1});
  Frame();
  EXPECT_TRUE(With("gem-red").empty()) << "a live gem is the scene's to draw";
  engine().Destroy(gem);
  Frame();
  const std::vector<Decal> pop = With("gem-red");
  ASSERT_EQ(pop.size(), 1u);
  EXPECT_FLOAT_EQ(pop[0].position.x, 2);
  EXPECT_FLOAT_EQ(pop[0].position.y, 3);
  EXPECT_NEAR(pop[0].size.x, 0.72f, 1e-5);  // its size as last drawn
  ASSERT_EQ(With("pop-flash").size(), 1u);
  // It grows, then shrinks below its size, and is gone after its time.
  float largest = 0;
  const int frames = FramesOf(Effects::kPopSeconds);
  // Counts from 1 because the frame that removed the gem already drew the pop once. The loop
  // therefore ends on the pop's last frame, and the one after it must be empty.
  for (int i = 1; i < frames; ++i) {
    Frame();
    ASSERT_EQ(With("gem-red").size(), 1u) << "frame " << i;
    largest = std::max(largest, With("gem-red")[0].size.x);
  }
  // The peak must pass 0.72 * 1.2 = 0.864, while the last frame must be under 0.72, so a pop that
  // only grew or only shrank would fail.
  EXPECT_GT(largest, 0.72f * 1.2f);
  EXPECT_LT(With("gem-red")[0].size.x, 0.72f);
  Frame();
  EXPECT_TRUE(With("gem-red").empty());
  EXPECT_TRUE(With("pop-flash").empty());
}

TEST_F(EffectsTest, APopIsDrawnWithinWhatClippedItsGem) {
  const ObjectRef gem = Make("Red(Clone)", "gem-red", {2, 9.5f, 0});
  gem->sprite->clip = "BoardPanel";
  Frame();
  engine().Destroy(gem);
  Frame();
  ASSERT_EQ(With("gem-red").size(), 1u);
  // Gem and flash must both carry the clip over from the removed object, or a gem popping at the
  // panel's edge would show outside it.
  EXPECT_EQ(With("gem-red")[0].clip, "BoardPanel");
  EXPECT_EQ(With("pop-flash").at(0).clip, "BoardPanel");
}

TEST_F(EffectsTest, OnlyAShownGemPops) {
  struct Case {
    const char* what;
    std::string name, sprite;
    bool active;
    Vec3 scale;
    bool pops;
  } cases[] = {
      {"a gem", "Blue(Clone)", "gem-blue", true, {1, 1, 1}, true},
      {"a special gem", "Bomb(Clone)", "special-bomb", true, {1, 1, 1}, true},
      {"a spark", "MatchEffect(Clone)", "spark", true, {1, 1, 1}, false},
      {"a hidden gem", "Blue(Clone)", "gem-blue", false, {1, 1, 1}, false},
      {"a gem swallowed to nothing", "Blue(Clone)", "gem-blue", true, {0, 0, 0}, false},
  };
  // The cases share one Effects, so each has to leave nothing behind for the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ObjectRef object = Make(c.name, c.sprite, {1, 1, 0});
    object->SetActive(c.active);
    object->SetLocalScale(c.scale);
    // The object lives through one frame in its final state before it is destroyed, so hidden and
    // zero-sized gems are judged by how they were last drawn.
    Frame();
    engine().Destroy(object);
    Frame();
    EXPECT_EQ(With(c.sprite).size(), c.pops ? 1u : 0u);
    // Lets this case's pop run out. With counts by sprite alone, and three cases use gem-blue, so
    // a pop left from the first would be counted in the hidden gem's case.
    for (int i = 0; i < 20; ++i) Frame();
  }
}

TEST_F(EffectsTest, AScenesStartPopsNothingOfTheSceneItReplaced) {
  Make("Red(Clone)", "gem-red", {2, 3, 0});
  Frame();
  // The new scene holds no objects, so a decal after the load could come only from the gem of the
  // scene before.
  SceneData empty;
  empty.name = "Empty";
  engine().LoadSceneData(std::move(empty));
  Frame();
  EXPECT_TRUE(effects.Decals().empty());
}

TEST_F(EffectsTest, AFramesPointsShowAsOneRisingLabelOverWhatScored) {
  Frame();
  // Posted by hand between frames and read by a direct Advance, with no Step in between that would
  // simulate another frame first.
  engine().events.Post(PointsScored{10, {1, 2, 0}});
  engine().events.Post(PointsScored{20, {3, 4, 0}});
  effects.Advance(engine());
  std::vector<Decal> labels = Labels();
  ASSERT_EQ(labels.size(), 1u);
  // The two scores are summed, 10 + 20, and the label stands at the mean of their places, x (1 +
  // 3) / 2 = 2 and y (2 + 4) / 2 = 3.
  EXPECT_EQ(labels[0].text, "+30");
  EXPECT_FLOAT_EQ(labels[0].position.x, 2);
  EXPECT_NEAR(labels[0].position.y, 3, 1e-5);
  // Smaller z is nearer the viewer throughout these tests; the gems lie at z 0.
  EXPECT_LT(labels[0].position.z, 0) << "in front of the gems";
  EXPECT_EQ(effects.Decals().size(), 2u) << "the label and its shadow";
  // The frames after score nothing: the label rises and fades, and goes after its time.
  Frame();
  labels = Labels();
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_GT(labels[0].position.y, 3);
  const int frames = FramesOf(Effects::kPointsSeconds);
  // Starts at 2 because the label has been drawn twice already, by the direct Advance and by the
  // Frame after it. The loop ends on its last frame, when it is nearly clear.
  for (int i = 2; i < frames; ++i) Frame();
  ASSERT_EQ(Labels().size(), 1u);
  EXPECT_LT(Labels()[0].color.a, 0.1f);
  Frame();
  EXPECT_TRUE(Labels().empty());
}

TEST_F(EffectsTest, EachScoringFrameHasItsOwnLabel) {
  Frame();
  engine().events.Post(PointsScored{10, {1, 1, 0}});
  effects.Advance(engine());
  Frame();
  // A score of nothing must add no label, while the +10 from two frames ago is still showing.
  engine().events.Post(PointsScored{0, {5, 5, 0}});
  effects.Advance(engine());
  EXPECT_EQ(Labels().size(), 1u) << "no \"+0\"";
  Frame();
  engine().events.Post(PointsScored{5, {5, 5, 0}});
  effects.Advance(engine());
  std::vector<std::string> texts;
  for (const Decal& d : Labels()) texts.push_back(d.text);
  // Labels come out oldest first, and scores from different frames are not summed as those of one
  // frame are.
  EXPECT_EQ(texts, (std::vector<std::string>{"+10", "+5"}));
}

TEST_F(EffectsTest, TheLowTimeWarningStartsAtNinetyPercentOfTheRound) {
  const ObjectRef bar = Make("TimeBar", "bar-fill-time", {0, 9, -1}, {6, 0.4f});
  // With the pivot on the left edge, the x scale is the share of the round used and the bar grows
  // rightward from its position.
  bar->sprite->pivot = {0, 0.5f};
  struct Case {
    float share;
    bool low;
  } cases[] = {{0, false}, {0.5f, false}, {0.899f, false}, {0.9f, true}, {0.95f, true}, {1, true}};
  // The shares rise through one shared Effects, so the order matters: the warning begins at 0.9,
  // and the later cases fall inside the wait before its second tick.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.share);
    bar->SetLocalScale({c.share, 1, 1});
    const bool tick = Frame();
    EXPECT_EQ(effects.lowTime(), c.low);
    EXPECT_EQ(With("bar-fill-time").size(), c.low ? 1u : 0u);
    // Comparing floats exactly works here because c.share was set from the same 0.9f literal.
    EXPECT_EQ(tick, c.share == 0.9f) << "the first tick comes as the warning starts";
  }
}

TEST_F(EffectsTest, TheWarningCoversTheBarAndTicksWhileTheClockRuns) {
  const ObjectRef bar = Make("TimeBar", "bar-fill-time", {0, 9, -1}, {6, 0.4f});
  bar->sprite->pivot = {0, 0.5f};
  float share = 0.9f;
  int ticks = 0;
  for (int i = 0; i < 3 * Effects::kTickFrames; ++i) {
    // The bar has to move every frame for the clock to count as running. The step is small enough
    // that the bar stays short of full for nearly a thousand frames.
    bar->SetLocalScale({share += 0.0001f, 1, 1});
    ticks += Frame() ? 1 : 0;
  }
  // One tick on the first frame and one after each further kTickFrames, so the third comes at
  // frame 2 * kTickFrames.
  EXPECT_EQ(ticks, 3);
  const Decal warning = With("bar-fill-time").at(0);
  // The used part spans x 0 to share * 6 and the warning the rest, up to 6. At a share of 0.91
  // that is 5.46 to 6, so its centre is 5.73 and its width 0.54.
  EXPECT_NEAR(warning.position.x, (share * 6 + 6) / 2, 1e-4) << "over what is left of the bar";
  EXPECT_NEAR(warning.size.x, (1 - share) * 6, 1e-4);
  EXPECT_LT(warning.position.z, -1);
  // The clock stopped (paused, or the time is up): still red, never a tick.
  for (int i = 0; i < 2 * Effects::kTickFrames; ++i) ticks += Frame() ? 1 : 0;
  EXPECT_EQ(ticks, 3);
  EXPECT_TRUE(effects.lowTime());
  // A level-up gives the time back.
  bar->SetLocalScale({0, 1, 1});
  Frame();
  EXPECT_FALSE(effects.lowTime());
  EXPECT_TRUE(With("bar-fill-time").empty());
}

TEST_F(EffectsTest, TheBirdMarkerShowsOnlyWhileTheBirdIsAboveTheTopEdge) {
  engine().camera.position = {3.5f, 6, -10};
  engine().camera.halfHeight = 8;  // the top edge at y 14
  const ObjectRef bird = Make("Bird(Clone)", "bird", {3, 0, -2}, {0.9f, 0.8f});
  struct Case {
    float y;
    bool marked;
  } cases[] = {{5, false}, {13.5f, false}, {14.3f, false}, {14.41f, true}, {30, true}};
  // The bird is 0.8 tall, so its lower edge is 0.4 below its centre. At 14.3 that edge is at 13.9,
  // still on screen and unmarked; at 14.41 it is at 14.01, just past the top.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    bird->SetPosition({3, c.y, -2});
    Frame();
    const std::vector<Decal> marker = With("bird-marker");
    ASSERT_EQ(marker.size(), c.marked ? 1u : 0u);
    if (!c.marked) continue;
    EXPECT_FLOAT_EQ(marker[0].position.x, 3);
    EXPECT_LT(marker[0].position.y, 14);
    EXPECT_GT(marker[0].position.y, 13);
  }
  // Past the screen's side, the marker stays on it.
  bird->SetPosition({40, 20, -2});
  Frame();
  // The bird is at x 40, far to the right, so the marker cannot simply copy its x as it does
  // above.
  EXPECT_LT(With("bird-marker").at(0).position.x, 3.5f + engine().camera.HalfWidth());
}

TEST_F(EffectsTest, TheBlastGrowsAndFadesInFrontOfTheGemsWithinItsLife) {
  const ObjectRef blast = Make("Explosion(Clone)", "explosion", {4, 4, 0});
  blast->sprite->visible = false;  // the view draws it
  Frame();
  const Decal first = With("explosion").at(0);
  EXPECT_LT(first.position.z, -1) << "in front of the gems and the ice";
  for (int i = 0; i < FramesOf(Effects::kBlastGrowSeconds); ++i) Frame();
  const Decal grown = With("explosion").at(0);
  EXPECT_GT(grown.size.x, 3 * first.size.x);
  EXPECT_GT(first.color.a, 0.99f);
  // With the first frame and the growing ones already drawn, stopping two short leaves the blast
  // one frame before its end. The two frames after the loop then take it past that end.
  for (int i = 0; i < FramesOf(Effects::kBlastSeconds - Effects::kBlastGrowSeconds) - 2; ++i)
    Frame();
  ASSERT_EQ(With("explosion").size(), 1u);
  EXPECT_LT(With("explosion")[0].color.a, 0.1f);
  Frame();
  Frame();
  EXPECT_TRUE(With("explosion").empty()) << "long before the bomb removes it, 2 s on";
}

TEST_F(EffectsTest, TheSelectedGemPulsesBehindIt) {
  const ObjectRef indicator = Make("Indicator(Clone)", "indicator", {1, 2, -1});
  std::vector<float> sizes;
  // A single frame cannot show a pulse, so the sizes of 48 frames, 0.8 s, are gathered and their
  // extremes compared.
  for (int i = 0; i < 48; ++i) {
    Frame();
    const std::vector<Decal> glow = With("selection-glow");
    ASSERT_EQ(glow.size(), 1u);
    EXPECT_GT(glow[0].position.z, 0) << "behind the gem";
    sizes.push_back(glow[0].size.x);
  }
  const auto [least, most] = std::ranges::minmax(sizes);
  EXPECT_GT(most - least, 0.1f);
  engine().Destroy(indicator);
  Frame();
  EXPECT_TRUE(With("selection-glow").empty());
}

TEST_F(EffectsTest, TheBlackHoleGlowsAndDrawsSparksIntoItsRimWhileItLasts) {
  const Vec3 centre{3, 4, -1};
  const ObjectRef hole = Make("BlackHoleAnim(Clone)", "blackhole", centre, {2.5f, 2.5f});
  auto distance = [&](const Decal& d) {
    return std::hypot(d.position.x - centre.x, d.position.y - centre.y);
  };
  // Per spark, across frames: how often it came nearer, and how often it went back out.
  std::vector<int> nearer(Effects::kPullSparks), outward(Effects::kPullSparks);
  std::vector<float> last(Effects::kPullSparks, 0);
  // Two full trips for each spark, long enough to see every one reach the rim and start again.
  const int frames = 2 * FramesOf(Effects::kPullSeconds);
  for (int frame = 0; frame < frames; ++frame) {
    Frame();
    SCOPED_TRACE(frame);
    const std::vector<Decal> glow = With("hole-glow");
    ASSERT_EQ(glow.size(), 1u);
    EXPECT_FLOAT_EQ(glow[0].position.x, 3);
    EXPECT_FLOAT_EQ(glow[0].position.y, 4);
    EXPECT_GT(glow[0].position.z, -1) << "behind the hole's art";
    EXPECT_LT(glow[0].position.z, 0) << "in front of the gems";
    EXPECT_GT(glow[0].size.x, 2.5f) << "round its edge";
    const std::vector<Decal> sparks = With("streak");
    ASSERT_EQ(sparks.size(), static_cast<size_t>(Effects::kPullSparks));
    for (int i = 0; i < Effects::kPullSparks; ++i) {
      // The index stands for the same spark in every frame, so the counts rest on the sparks being
      // listed in a steady order.
      const Decal& spark = sparks[i];
      EXPECT_LT(spark.position.z, -1) << "over the hole's art";
      const float away = distance(spark);
      // With a hole 2.5 wide, sparks must stay between 0.375 and 1.625 from the centre; its edge
      // is at 1.25.
      EXPECT_GT(away, 2.5f * 0.15f) << "never inside the black core";
      EXPECT_LT(away, 2.5f * 0.65f) << "from just outside the hole";
      // Its head leads toward the centre.
      const float radians = spark.degrees * std::numbers::pi_v<float> / 180;
      // The dot product of the heading with the way to the centre, positive when they are less
      // than 90 degrees apart. For a spark one unit right of the centre, 180 degrees gives 1 and 0
      // degrees gives -1.
      EXPECT_GT(std::cos(radians) * (centre.x - spark.position.x) +
                    std::sin(radians) * (centre.y - spark.position.y),
                0)
          << "spark " << i;
      // The first frame is left out, as last still holds zeros and every spark would seem to have
      // moved outward. A spark that stood still would count as outward.
      if (frame > 0) ++(away < last[i] ? nearer : outward)[i];
      last[i] = away;
    }
  }
  for (int i = 0; i < Effects::kPullSparks; ++i) {
    EXPECT_LE(outward[i], 2) << "spark " << i << ": back out only to start a new trip";
    // Each spark is compared frames - 1 times, so at most 2 outward moves leave at least frames -
    // 3 nearer ones.
    EXPECT_GT(nearer[i], frames - 4) << "spark " << i;
  }

  // It follows the hole as the hole shrinks and fades.
  hole->SetLocalScale({0.5f, 0.5f, 1});
  hole->sprite->color = hole->sprite->color.WithAlpha(0.4f);
  Frame();
  const Decal glow = With("hole-glow").at(0);
  EXPECT_LT(glow.size.x, 1.25f * 1.2f);
  EXPECT_LE(glow.color.a, 0.4f);
  for (const Decal& spark : With("streak")) {
    EXPECT_LT(distance(spark), 1.25f * 0.65f);
    EXPECT_LE(spark.color.a, 0.4f);
  }
  engine().Destroy(hole);
  Frame();
  EXPECT_TRUE(With("hole-glow").empty());
  EXPECT_TRUE(With("streak").empty());
}

TEST_F(EffectsTest, EachFrozenGemFlashesARingOfFrostWhileTheIceStays) {
  const ObjectRef first = Make("Ice(Clone)", "ice", {2, 5, -1});
  Frame();
  std::vector<Decal> ring = With("frost-ring");
  ASSERT_EQ(ring.size(), 1u);
  EXPECT_FLOAT_EQ(ring[0].position.x, 2);
  EXPECT_FLOAT_EQ(ring[0].position.y, 5);
  EXPECT_LT(ring[0].position.z, -1) << "over the ice";
  EXPECT_LT(ring[0].size.x, 1) << "from inside the cell";
  const int frames = FramesOf(Effects::kFrostSeconds);
  float size = ring[0].size.x;
  float alpha = ring[0].color.a;
  // The ring's first frame was drawn above, so the loop covers the rest of its life, and size and
  // alpha must change strictly on every frame.
  for (int i = 1; i < frames; ++i) {
    Frame();
    ring = With("frost-ring");
    ASSERT_EQ(ring.size(), 1u) << "frame " << i;
    EXPECT_GT(ring[0].size.x, size) << "frame " << i;
    EXPECT_LT(ring[0].color.a, alpha) << "frame " << i;
    size = ring[0].size.x;
    alpha = ring[0].color.a;
  }
  EXPECT_GT(size, 1.5f) << "out over the neighbouring cells";
  // The next ring of cells freezes later: its ice flashes on its own, the first's does not
  // again.
  Frame();
  EXPECT_TRUE(With("frost-ring").empty());
  Make("Ice(Clone)", "ice", {4, 5, -1});
  Frame();
  ring = With("frost-ring");
  ASSERT_EQ(ring.size(), 1u);
  EXPECT_FLOAT_EQ(ring[0].position.x, 4);
  // Shows that the missing second flash was not owed to the ice having gone: it was there all
  // along and had already flashed.
  EXPECT_TRUE(first) << "the ice itself stays";
}

// The hint's decals a frame draws at `seconds` into the hint: its glows, glints and hands.
struct HintDrawn {
  std::vector<Decal> glows, glints, hands, words;
};

class EffectsHintTest : public EffectsTest {
 protected:
  HintDrawn At(HintMarks marks, float seconds) {
    marks.seconds = seconds;
    // The time is set outright rather than advanced, so a test may jump to any moment of the hint,
    // even backwards. The marks are a copy, and the caller's stay unchanged.
    effects.ShowHint(marks);
    Frame();
    // The glow is the same sprite as a gem's pop flash, so a hint test that removed a gem would
    // count that flash as a glow.
    return {With("pop-flash"), With("spark"), With("hand"), Labels()};
  }
  const Vec3 first_{2, 3, -1}, second_{3, 3, -1};
};

TEST_F(EffectsHintTest, ASwapsGemsShineInTurnNowAndThenAndNothingMovesBetween) {
  const HintMarks swap{.gems = {first_, second_}};
  const HintDrawn start = At(swap, 0.1f);
  ASSERT_EQ(start.glows.size(), 1u) << "the first gem's sweep begins, the second's waits";
  EXPECT_FLOAT_EQ(start.glows[0].position.x, first_.x);
  EXPECT_LT(start.glows[0].position.z, first_.z) << "over the gem";
  EXPECT_GT(start.glows[0].position.z, first_.z - 1) << "under what covers the board";
  ASSERT_EQ(start.glints.size(), 1u);
  EXPECT_LT(start.glints[0].position.z, start.glows[0].position.z) << "the glint over the glow";
  EXPECT_LT(start.glints[0].position.x, first_.x) << "from the lower left";
  EXPECT_TRUE(start.hands.empty()) << "a swap is no tap";

  // The second gem is now 0.2 s into its sweep while the first is still in its own.
  const HintDrawn both = At(swap, Effects::kHintStagger + 0.2f);
  ASSERT_EQ(both.glows.size(), 2u);
  EXPECT_FLOAT_EQ(both.glows[1].position.x, second_.x);
  EXPECT_GT(both.glints[0].position.x, first_.x) << "the first glint has crossed the middle";

  // The two ends of the quiet stretch: 0.05 s after the second gem's sweep is over, and 0.05 s
  // before the period starts again.
  for (const float between :
       {Effects::kHintSweepSeconds + Effects::kHintStagger + 0.05f, Effects::kHintPeriod - 0.05f}) {
    const HintDrawn idle = At(swap, between);
    EXPECT_TRUE(idle.glows.empty() && idle.glints.empty()) << between << " s: nothing changes";
  }
  EXPECT_EQ(At(swap, Effects::kHintPeriod + 0.1f).glows.size(), 1u) << "the next sweep";
  const float step = Effects::kHintStepSeconds;
  // Copies the position out, since the drawn result is a temporary gone at the end of the line.
  // Times of 6 and 6.9 steps fall in the same step, and 7 begins the next.
  const Vec3 stepStart = At(swap, 6 * step).glints[0].position;
  EXPECT_EQ(At(swap, 6.9f * step).glints[0].position, stepStart) << "it moves in steps";
  EXPECT_NE(At(swap, 7 * step).glints[0].position, stepStart);
  EXPECT_TRUE(At(HintMarks{}, 0.1f).glows.empty()) << "no hint, nothing drawn";
}

TEST_F(EffectsHintTest, AGemToFireHasAHandBelowThatTapsAsItShines) {
  const HintMarks tap{.gems = {first_}, .tap = true};
  // A moment when no gem shines gives the hand's resting place, against which the tap in mid-sweep
  // is measured.
  const HintDrawn still = At(tap, Effects::kHintPeriod - 0.05f);
  ASSERT_EQ(still.hands.size(), 1u) << "the hand stays between sweeps";
  EXPECT_LT(still.hands[0].position.y, first_.y);
  const HintDrawn tapping = At(tap, Effects::kHintSweepSeconds / 2);
  ASSERT_EQ(tapping.hands.size(), 1u);
  EXPECT_GT(tapping.hands[0].position.y, still.hands[0].position.y) << "up to the gem";
  EXPECT_EQ(tapping.glows.size(), 1u);
}

TEST_F(EffectsHintTest, NoMovesLeftShowsOverTheBoardForAWhile) {
  const HintMarks none{.noMovesAt = Vec3{3.5f, 4, 0}};
  // One moment early and one 0.2 s before the end; the end itself, checked after the loop, already
  // shows nothing.
  for (const float seconds : {0.5f, Effects::kNoMovesSeconds - 0.2f}) {
    const HintDrawn said = At(none, seconds);
    ASSERT_EQ(said.words.size(), 1u) << seconds;
    EXPECT_EQ(said.words[0].text, "No moves left");
    EXPECT_FLOAT_EQ(said.words[0].position.x, 3.5f);
    EXPECT_LT(said.words[0].position.z, -1) << "over the gems";
    EXPECT_TRUE(said.glows.empty());
  }
  EXPECT_TRUE(At(none, Effects::kNoMovesSeconds).words.empty()) << "then gone";
}

}  // namespace
}  // namespace gemtide
