/*
 * Steps a particle simulation over small scenes and checks how many particles live, where they are
 * and how they age. A test adds an object carrying an emitter, calls Update with a chosen time
 * step and reads Live(). An active emitter without steps bursts in the first update that sees it,
 * at age zero, so many tests run one frame before they measure. The scene and the simulation are
 * separate objects, which lets some tests point a second simulation at the same world. Tests that
 * remove objects call FlushRemovals before they update or add again.
 */
#include "frontend/particles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/scene.h"

namespace gemtide {
namespace {

constexpr float kFrame = 1.0f / 60;

// With no speed and a ten second lifetime, nothing dies during the short runs below, so Count()
// equals all that was emitted. Tests override the fields they are about.
ParticleEmitter Still(int burst) {
  ParticleEmitter e;
  e.burst = burst;
  e.speedMin = e.speedMax = 0;
  e.lifetime = 10;
  return e;
}

class ParticlesTest : public ::testing::Test {
 protected:
  // The position is set before the first update sees the emitter, so its burst starts there.
  ObjectRef AddEmitter(ParticleEmitter emitter, Vec3 position = {}) {
    ObjectRef o = world.Create("Sparks");
    o->particles = std::move(emitter);
    o->SetLocalPosition(position);
    return o;
  }
  // A dt of 0 still runs the updates but lets no game time pass.
  void Run(int frames, float dt = kFrame) {
    for (int i = 0; i < frames; ++i) particles.Update(world, dt);
  }
  size_t Count() const { return particles.Live().size(); }

  World world;
  Particles particles;
};

TEST_F(ParticlesTest, AnEmitterBurstsOnceWhenItFirstAppears) {
  AddEmitter(Still(12));
  Run(1);
  EXPECT_EQ(Count(), 12u);
  // Half a second is far below the lifetime, so no death can hide a second burst.
  Run(30);
  EXPECT_EQ(Count(), 12u) << "an emitter with no rate bursts only once";
  AddEmitter(Still(5));
  Run(1);
  EXPECT_EQ(Count(), 17u) << "a new emitter bursts on its own";
}

TEST_F(ParticlesTest, AnEmitterWaitsUntilItIsActiveAndDoesNotBurstAgainWhenReactivated) {
  ObjectRef parent = world.Create("Panel");
  ObjectRef sparks = AddEmitter(Still(4));
  sparks->SetParent(parent);
  parent->SetActive(false);
  // The burst is held back while the parent is inactive, not lost: it comes in the first update
  // after the parent is shown.
  Run(3);
  EXPECT_EQ(Count(), 0u) << "hidden below an inactive parent";
  parent->SetActive(true);
  Run(1);
  EXPECT_EQ(Count(), 4u);
  // An update while hidden gives the simulation a chance to forget the emitter; a count of 8
  // afterwards would mean that it burst again.
  parent->SetActive(false);
  Run(1);
  parent->SetActive(true);
  Run(1);
  EXPECT_EQ(Count(), 4u);
}

TEST_F(ParticlesTest, TheRateAddsParticlesPerSecondOfGameTime) {
  ParticleEmitter e = Still(3);
  e.rate = 30;
  AddEmitter(e);
  Run(1);  // the burst only
  Run(60);
  // Sixty frames are one second, so a rate of 30 adds 30 to the burst of 3. The tolerance allows
  // for a fraction of a particle still owed at the end.
  EXPECT_NEAR(static_cast<double>(Count()), 3 + 30, 1);
  Run(60, 0);
  EXPECT_NEAR(static_cast<double>(Count()), 3 + 30, 1) << "no game time, no emission";
}

TEST_F(ParticlesTest, ParticlesMoveAtASpeedInRangeInSpreadDirectionsAndFall) {
  ParticleEmitter e = Still(40);
  e.speedMin = 2;
  e.speedMax = 5;
  AddEmitter(e, {1, 2, -1});
  Run(1);
  // Particles are not moved in the update that makes them, so they still sit exactly on the
  // emitter.
  for (const Particle& p : particles.Live()) {
    EXPECT_FLOAT_EQ(p.position.x, 1);
    EXPECT_FLOAT_EQ(p.position.y, 2);
    EXPECT_FLOAT_EQ(p.z, -1);
  }
  // A single step of half a second makes distance over 0.5 the speed: 2 to 5 units a second is 1
  // to 2.5 units moved.
  Run(1, 0.5f);
  float left = 0, right = 0, down = 0, up = 0;
  for (const Particle& p : particles.Live()) {
    const Vec2 moved = p.position - Vec2{1, 2};
    const float speed = std::hypot(moved.x, moved.y) / 0.5f;
    EXPECT_GE(speed, 2 - 1e-4f);
    EXPECT_LE(speed, 5 + 1e-4f);
    left = std::min(left, moved.x), right = std::max(right, moved.x);
    down = std::min(down, moved.y), up = std::max(up, moved.y);
  }
  // Even the slowest particle travels one unit, so passing 0.5 on all four sides depends on the
  // directions being spread, not on a lucky speed.
  EXPECT_LT(left, -0.5f);
  EXPECT_GT(right, 0.5f);
  EXPECT_LT(down, -0.5f);
  EXPECT_GT(up, 0.5f);

  ParticleEmitter heavy = Still(1);
  heavy.gravity = 10;
  // A fresh simulation, because the fixture's still holds the forty particles of the first half.
  Particles falling;
  world.RemoveAll();
  world.FlushRemovals();
  AddEmitter(heavy);
  falling.Update(world, kFrame);
  // Thirty steps of 0.01 are 0.3 seconds, and gravity 10 gives a velocity of -3. The exact fall
  // depends on how steps are summed, about 0.45 units, hence the looser bound on position.
  for (int i = 0; i < 30; ++i) falling.Update(world, 0.01f);
  ASSERT_EQ(falling.Live().size(), 1u);
  EXPECT_NEAR(falling.Live()[0].velocity.y, -3, 1e-4);
  EXPECT_LT(falling.Live()[0].position.y, -0.4f);
}

TEST_F(ParticlesTest, SizeAndFadeFollowTheLifetime) {
  ParticleEmitter e = Still(1);
  e.lifetime = 2;
  e.sizeStart = 0.4f;
  e.sizeEnd = 0;
  e.colors = {Color{1, 0, 0, 0.8f}};
  e.spin = 90;
  AddEmitter(e);
  Run(1);
  ASSERT_EQ(Count(), 1u);
  // Only the change in rotation is checked, so the starting angle does not matter.
  const float turned = particles.Live()[0].rotation;
  // One second is half the lifetime of 2: size goes from 0.4 to 0.2, alpha from 0.8 to 0.4, and a
  // spin of 90 turns it 90 degrees.
  Run(1, 1);
  const Particle& p = particles.Live()[0];
  EXPECT_NEAR(p.Size(), 0.2f, 1e-5);
  EXPECT_NEAR(p.CurrentColor().a, 0.4f, 1e-5);
  EXPECT_EQ(p.CurrentColor().r, 1);
  EXPECT_NEAR(p.rotation - turned, 90, 1e-3);

  e.fade = false;
  world.Create("Steady")->particles = e;
  // An update without game time is enough for the burst. The new particle is the last in the list,
  // and half a second later fading would have taken its alpha to 0.6.
  Run(1, 0);
  Run(1, 0.5f);
  EXPECT_FLOAT_EQ(particles.Live().back().CurrentColor().a, 0.8f) << "no fade asked";
}

TEST_F(ParticlesTest, ParticlesOutliveTheirEmitterUntilTheirLifetimeEnds) {
  ParticleEmitter e = Still(6);
  e.lifetime = 0.5f;
  ObjectRef sparks = AddEmitter(e);
  Run(1);
  world.Remove(sparks);
  world.FlushRemovals();
  Run(1, 0.3f);
  EXPECT_EQ(Count(), 6u) << "the emitter has gone, its particles have not";
  // The two steps add up to 0.6 seconds, past the lifetime of 0.5.
  Run(1, 0.3f);
  EXPECT_EQ(Count(), 0u);
}

TEST_F(ParticlesTest, ANewObjectInAFreedSlotBurstsAfresh) {
  ObjectRef first = AddEmitter(Still(2));
  Run(1);
  world.Remove(first);
  world.FlushRemovals();
  ObjectRef second = AddEmitter(Still(2));
  // If burst state were remembered by slot alone, the second object would pass for the first and
  // the count would stay at 2.
  ASSERT_EQ(second.slot(), first.slot()) << "the test needs the slot reused";
  Run(1, 0);
  EXPECT_EQ(Count(), 4u);
}

TEST_F(ParticlesTest, TimeScaleZeroFreezesThem) {
  ParticleEmitter e = Still(8);
  e.speedMax = 3;
  e.gravity = 5;
  e.spin = 100;
  AddEmitter(e);
  Run(2);
  // A copy, to compare with after the updates. Equality is exact below, since a zero step must add
  // nothing at all.
  const std::vector<Particle> before = particles.Live();
  Run(100, 0);
  ASSERT_EQ(Count(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(particles.Live()[i].position, before[i].position);
    EXPECT_EQ(particles.Live()[i].age, before[i].age);
    EXPECT_EQ(particles.Live()[i].rotation, before[i].rotation);
  }
}

TEST_F(ParticlesTest, TheSameScenesGiveTheSameParticlesWithColoursFromTheList) {
  ParticleEmitter e = Still(20);
  e.speedMax = 4;
  e.colors = {Color{1, 0, 0, 1}, Color{0, 1, 0, 1}, Color{0, 0, 1, 1}};
  AddEmitter(e);
  // Two simulations given the same updates must draw the same random values, so neither may depend
  // on state shared with the other.
  Particles other;
  for (int i = 0; i < 5; ++i) {
    particles.Update(world, kFrame);
    other.Update(world, kFrame);
  }
  ASSERT_EQ(Count(), other.Live().size());
  std::vector<int> byColour(3);
  for (size_t i = 0; i < Count(); ++i) {
    const Particle& p = particles.Live()[i];
    EXPECT_EQ(p.position, other.Live()[i].position);
    EXPECT_EQ(p.color, other.Live()[i].color);
    const auto found = std::find(e.colors.begin(), e.colors.end(), p.color);
    ASSERT_NE(found, e.colors.end());
    ++byColour[static_cast<size_t>(found - e.colors.begin())];
  }
  for (int n : byColour) EXPECT_GT(n, 0) << "every colour of the list is used";
}

// Frames that an update changed the live particles in (their count, ages or places).
std::vector<int> ChangedFrames(Particles& particles, World& world, int frames, float dt = kFrame,
                               const std::function<void(int)>& before = {}) {
  std::vector<int> changed;
  for (int frame = 1; frame <= frames; ++frame) {
    // Runs ahead of the snapshot and the update, so an object added here is already seen in this
    // frame.
    if (before) before(frame);
    const std::vector<Particle> was = particles.Live();
    particles.Update(world, dt);
    const std::vector<Particle>& now = particles.Live();
    // Sizes are compared first, which keeps the index within both lists in the loop.
    bool same = was.size() == now.size();
    for (size_t i = 0; same && i < now.size(); ++i)
      same = was[i].age == now[i].age && was[i].position == now[i].position &&
             was[i].rotation == now[i].rotation;
    if (!same) changed.push_back(frame);
  }
  return changed;
}

TEST_F(ParticlesTest, AnEmitterWithStepsBurstsAndMovesOnlyAsItsClockTicks) {
  ParticleEmitter e = Still(3);
  e.speedMin = e.speedMax = 0.3f;
  e.spin = 180;
  e.lifetime = 0.5f;
  e.steps = 0.05f;  // three frames
  AddEmitter(e);
  // The burst itself waits for the first tick, at frame 3; the next three ticks age the particles
  // to 0.15 seconds.
  EXPECT_EQ(ChangedFrames(particles, world, 12), (std::vector<int>{3, 6, 9, 12}));
  ASSERT_EQ(Count(), 3u);
  for (const Particle& p : particles.Live()) {
    EXPECT_NEAR(p.age, 0.15f, 1e-4f) << "three ticks since its burst at the first";
    EXPECT_NEAR(std::hypot(p.position.x, p.position.y), 0.3f * 0.15f, 1e-4f);
  }
  // Its lifetime ends at a tick too: nine ticks after the burst they live, eleven, none does.
  Run(18);
  // Frame 30, at age 0.45. The tick at frame 33 lands on the lifetime itself, where rounding could
  // decide, so the next check is at frame 36, age 0.55.
  EXPECT_EQ(Count(), 3u);
  Run(6);
  EXPECT_EQ(Count(), 0u);
}

TEST_F(ParticlesTest, EmittersOfOneStepAppearingApartChangeThePictureInTheSameFrames) {
  ParticleEmitter stepped = Still(2);
  stepped.speedMax = 0.2f;
  // Twenty a second is one particle for each tick of 0.05 seconds: 57 frames owe 19, and 54 owe
  // 18.
  stepped.rate = 20;
  stepped.steps = 0.05f;
  // One appears at once, one a frame later, one two frames after that; a second is 60 frames.
  const std::vector<int> changed = ChangedFrames(particles, world, 60, kFrame, [&](int frame) {
    if (frame == 1 || frame == 2 || frame == 4) AddEmitter(stepped, {static_cast<float>(frame)});
  });
  // Emitters of one step share their ticks. Were each clock started when its emitter appeared, the
  // one added in frame 2 would change the picture between these frames.
  std::vector<int> ticks;
  for (int frame = 3; frame <= 60; frame += 3) ticks.push_back(frame);
  EXPECT_EQ(changed, ticks);
  // Each bursts at its first tick and owes its rate from the frame after: frames 4 to 60 for
  // the first two, 7 to 60 for the third.
  EXPECT_NEAR(static_cast<double>(Count()), (2 + 19) * 2 + (2 + 18), 1);

  EXPECT_TRUE(ChangedFrames(particles, world, 30, 0).empty()) << "no game time, no ticks";
}

TEST_F(ParticlesTest, AnEmitterWithoutStepsBesideOneWithStepsStillMovesEveryFrame) {
  ParticleEmitter stepped = Still(1), every = Still(1);
  stepped.steps = 0.05f;
  every.speedMin = every.speedMax = 1;
  AddEmitter(stepped);
  AddEmitter(every);
  const std::vector<int> changed = ChangedFrames(particles, world, 6);
  // In frames 1, 2, 4 and 5 the change comes from the unstepped emitter alone.
  EXPECT_EQ(changed, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  ASSERT_EQ(Count(), 2u);
  // The first burst is the unstepped one's; the stepped one's came at the tick of frame 3.
  EXPECT_NEAR(particles.Live()[0].age, 5 * kFrame, 1e-5f);
  EXPECT_NEAR(particles.Live()[1].age, 0.05f, 1e-5f);
}

}  // namespace
}  // namespace gemtide
