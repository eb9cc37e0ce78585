/*
 * Checks the buffer through which the engine reports what happened in a frame: removals, sounds,
 * points, scene starts, store writes and log lines. Each posted event is stamped with the frame
 * number, kept in the buffer until the next frame begins, and passed at once to the listeners. The
 * tests read the buffer after a Step, when removed objects are already gone, so an event must
 * carry all that a reader needs. The last test covers CentreOf, which takes the mean place of a
 * group of objects.
 */
#include "platform/events.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/engine_fixture.h"

namespace gemtide {
namespace {

using testing::EngineFixture;
using testing::RegistryOf;
using testing::TemplateWith;

// One word per kind, in the order EventData lists them, so sequences read plainly.
std::string KindOf(const Event& e) {
  static const char* const kKinds[] = {"removed", "sound", "points", "announcement",
                                       "scene",   "store", "log"};
  // Catches a kind added to or dropped from EventData, but not a change of order, which would give
  // wrong words without an error.
  static_assert(std::size(kKinds) == std::variant_size_v<EventData>);
  return kKinds[e.data.index()];
}

std::vector<std::string> KindsOf(const std::vector<Event>& events) {
  std::vector<std::string> kinds;
  for (const Event& e : events) kinds.push_back(KindOf(e));
  return kinds;
}

// Returns copies, so the result stays valid after the next Step has emptied the buffer.
std::vector<ObjectRemoved> RemovalsIn(const Events& events) {
  std::vector<ObjectRemoved> removals;
  for (const Event& e : events.Frame())
    if (const auto* r = std::get_if<ObjectRemoved>(&e.data)) removals.push_back(*r);
  return removals;
}

// In its first Update: asks for its own removal first, then plays, logs, writes the store
// and scores, so the frame shows where each lands.
class Poster : public Behaviour {
 public:
  static void Fields(FieldList<Poster>&) {}
  void Update() override {
    // The update posts only once, so a second one could not blur the order under test.
    if (done_) return;
    done_ = true;
    // The object stays usable until the end of the frame, so the lines after this may still add a
    // component to it and post.
    engine->Destroy(object);
    object->AddAudioSource().PlayOneShot(Sound{"Ping"});
    engine->log.Line("posted");
    ASSERT_TRUE(engine->store.Set("Key", 3));
    engine->events.Post(PointsScored{5, {1, 2, 3}});
  }

 private:
  bool done_ = false;
};

class EngineEventsTest : public EngineFixture {
 protected:
  EngineEventsTest() : EngineFixture(RegistryOf<Poster>("Poster")) {
    // Removals are posted only while this is set, and most tests below count them.
    engine().events.postRemovals = true;
  }

  // A scene of bare placed objects.
  static SceneData SceneOf(std::string name, std::vector<std::string> objects) {
    SceneData data;
    data.name = std::move(name);
    for (std::string& object : objects) {
      ObjectDesc desc;
      desc.name = std::move(object);
      data.objects.push_back(std::move(desc));
    }
    return data;
  }
};

// Events posted before any BeginFrame are stamped 0. Starting frame 5 drops the log line from the
// buffer, but the listener has heard it already, so it ends with three events while the buffer
// holds two.
TEST(EventsTest, BeginFrameEmptiesTheBufferAndStampsWhatFollowsWhileListenersHearAll) {
  Events events;
  std::vector<std::pair<uint64_t, std::string>> heard;
  events.AddListener([&](const Event& e) { heard.emplace_back(e.frame, KindOf(e)); });

  events.Post(LogLine{"before any frame"});
  ASSERT_EQ(events.Frame().size(), 1u);
  EXPECT_EQ(events.Frame()[0].frame, 0u);

  events.BeginFrame(5);
  EXPECT_TRUE(events.Frame().empty());
  events.Post(Announcement{"Superb!!"});
  events.Post(StoreWritten{"HighScore", 40});
  EXPECT_EQ(KindsOf(events.Frame()), (std::vector<std::string>{"announcement", "store"}));
  EXPECT_EQ(std::get<StoreWritten>(events.Frame()[1].data).value, 40);
  EXPECT_EQ(events.frame(), 5u);
  EXPECT_EQ(heard, (std::vector<std::pair<uint64_t, std::string>>{
                       {0, "log"}, {5, "announcement"}, {5, "store"}}));
}

TEST_F(EngineEventsTest, ARemovalCarriesTheLastStateOfAnObjectAlreadyGone) {
  ObjectRef parent = engine().world.Create("Panel");
  parent->SetLocalPosition({10, 0, 0});
  parent->SetLocalScale({2, 2, 2});
  ObjectRef child = engine().world.Create("Gem");
  child->SetParent(parent);
  child->SetLocalPosition({1, 2, -1});
  child->tag = "Bomb";
  child->sprite.emplace();
  child->sprite->sprite = "gem-red";
  child->sprite->color = Color{1, 0, 0, 0.5f};
  ObjectRef hidden = engine().world.Create("Hidden");
  hidden->SetParent(parent);
  hidden->SetActive(false);
  Step();

  // Only the parent is asked for; the two children go with it and each gets an event of its own.
  engine().Destroy(parent);
  Step();
  ASSERT_FALSE(child) << "gone by the time the buffer is read";
  const std::vector<ObjectRemoved> removals = RemovalsIn(engine().events);
  ASSERT_EQ(removals.size(), 3u);
  EXPECT_EQ(removals[0].name, "Panel") << "parents before their children";
  EXPECT_FALSE(removals[0].sprite);
  const ObjectRemoved& gem = removals[1];
  EXPECT_EQ(gem.name, "Gem");
  EXPECT_EQ(gem.tag, "Bomb");
  // The object is gone, but its handle can still be matched with one kept from before.
  EXPECT_TRUE(gem.object.SameHandle(child));
  ASSERT_TRUE(gem.sprite);
  EXPECT_EQ(gem.sprite->sprite, "gem-red");
  EXPECT_EQ(gem.sprite->color, (Color{1, 0, 0, 0.5f}));
  // The panel's place plus its scale of 2 times the local place: 10 + 2 * 1, 0 + 2 * 2 and 0 + 2 *
  // -1.
  EXPECT_EQ(gem.position, (Vec3{12, 4, -2})) << "world, through the parent's place and scale";
  EXPECT_EQ(gem.scale, (Vec3{2, 2, 2}));
  EXPECT_TRUE(gem.active);
  EXPECT_EQ(removals[2].name, "Hidden");
  EXPECT_FALSE(removals[2].active) << "it was not shown";
}

struct RemovalTiming {
  const char* name;
  double delay;
  int frames;  // Steps from the one after the request to the one whose end removes it
};

class RemovalTimingTest : public EngineEventsTest,
                          public ::testing::WithParamInterface<RemovalTiming> {};

// Steps until the handle goes empty and checks that the event comes in that same frame, neither
// earlier nor later. The limit of 100 ends the loop if the object is never removed.
TEST_P(RemovalTimingTest, IsPostedInTheFrameTheRemovalTakesEffect) {
  ObjectRef gem = engine().world.Create("Gem");
  // The request is made at 2/60 s rather than at 0, so a delay counted from the start of the game
  // would come out too short.
  Step(3);
  engine().Destroy(gem, GetParam().delay);
  int frames = 0;
  while (gem && frames < 100) {
    Step();
    ++frames;
    EXPECT_EQ(RemovalsIn(engine().events).size(), gem ? 0u : 1u) << "frame " << frames;
  }
  EXPECT_EQ(frames, GetParam().frames);
  Step();
  EXPECT_TRUE(RemovalsIn(engine().events).empty()) << "posted once";
}

INSTANTIATE_TEST_SUITE_P(Delays, RemovalTimingTest,
                         ::testing::Values(RemovalTiming{"AtOnce", 0, 1},
                                           RemovalTiming{"OneFrame", 1.0 / 60, 1},
                                           RemovalTiming{"HalfASecond", 0.5, 30},
                                           RemovalTiming{"SevenTenths", 0.7, 42}),
                         [](const auto& info) { return std::string(info.param.name); });

// The switch governs the event alone: the object is removed in both halves, and setting it again
// takes effect for the next removal.
TEST_F(EngineEventsTest, RemovalsArePostedOnlyWhileAReaderAsksForThem) {
  engine().events.postRemovals = false;
  ObjectRef gem = engine().world.Create("Gem");
  Step();
  engine().Destroy(gem);
  Step();
  EXPECT_FALSE(gem);
  EXPECT_TRUE(RemovalsIn(engine().events).empty());

  engine().events.postRemovals = true;
  gem = engine().world.Create("Gem");
  Step();
  engine().Destroy(gem);
  Step();
  EXPECT_EQ(RemovalsIn(engine().events).size(), 1u);
}

// Two Steps run frames 0 and 1, so the Poster has its first update in frame 2, the stamp expected
// on all five events.
TEST_F(EngineEventsTest, AFrameKeepsTheOrderOfPostingWithRemovalsAtItsEnd) {
  Step(2);
  engine().Instantiate(TemplateWith<Poster>(engine().registry, "Poster"), {}, Quat::Identity());
  Step();
  const std::vector<Event>& frame = engine().events.Frame();
  EXPECT_EQ(KindsOf(frame),
            (std::vector<std::string>{"sound", "log", "store", "points", "removed"}))
      << "the removal asked first takes effect last";
  for (const Event& e : frame) EXPECT_EQ(e.frame, 2u);
  EXPECT_EQ(std::get<SoundPlayed>(frame[0].data).clip, "Ping");
  EXPECT_TRUE(std::get<SoundPlayed>(frame[0].data).oneShot);
  EXPECT_EQ(std::get<LogLine>(frame[1].data).line, "posted");
  EXPECT_EQ(std::get<StoreWritten>(frame[2].data).key, "Key");
  EXPECT_EQ(std::get<ObjectRemoved>(frame[4].data).name, "Poster(Clone)");

  Step();
  EXPECT_TRUE(engine().events.Frame().empty()) << "the next Step starts empty";
}

// The old scene's objects go without a Destroy call, and their events come in the same frame as
// the new scene's start, ahead of it.
TEST_F(EngineEventsTest, ASceneLoadPostsTheOldScenesRemovalsThenTheNewSceneStarted) {
  engine().LoadSceneData(SceneOf("First", {"A", "B"}));
  Step();
  EXPECT_EQ(KindsOf(engine().events.Frame()), std::vector<std::string>{"scene"});
  EXPECT_EQ(std::get<SceneStarted>(engine().events.Frame()[0].data).name, "First");

  engine().LoadSceneData(SceneOf("Second", {"C"}));
  Step();
  const std::vector<Event>& frame = engine().events.Frame();
  ASSERT_EQ(KindsOf(frame), (std::vector<std::string>{"removed", "removed", "scene"}));
  EXPECT_EQ(std::get<ObjectRemoved>(frame[0].data).name, "A");
  EXPECT_EQ(std::get<ObjectRemoved>(frame[1].data).name, "B");
  EXPECT_EQ(std::get<SceneStarted>(frame[2].data).name, "Second");
}

// Step empties the buffer as it starts, so a reader of Frame() has to look before the next Step.
// Lines logged between frames are lost to a later reader, while a listener gets them all.
TEST_F(EngineEventsTest, WhatIsPostedBetweenFramesIsHeardAtOnceAndGoesWithTheNextStep) {
  std::vector<std::pair<uint64_t, std::string>> heard;
  engine().events.AddListener([&](const Event& e) {
    if (const auto* line = std::get_if<LogLine>(&e.data)) heard.emplace_back(e.frame, line->line);
  });
  log_.Line("before the first frame");
  Step(3);
  log_.Line("between frames");
  ASSERT_EQ(engine().events.Frame().size(), 1u);
  EXPECT_EQ(std::get<LogLine>(engine().events.Frame()[0].data).line, "between frames");
  Step();
  EXPECT_TRUE(engine().events.Frame().empty());
  EXPECT_EQ(heard, (std::vector<std::pair<uint64_t, std::string>>{{0, "before the first frame"},
                                                                  {2, "between frames"}}))
      << "stamped with the last frame run";
}

// The store and the log each hold one pointer to a buffer, and a new engine takes it over from the
// one before.
TEST_F(EngineEventsTest, TheStoreAndTheLogPostToTheNewestEngineUntilItGoes) {
  auto first = std::make_unique<Engine>(testing::ConfigWith(ads_), RegistryOf<Poster>("Poster"),
                                        *store_, log_);
  auto second = std::make_unique<Engine>(testing::ConfigWith(ads_), RegistryOf<Poster>("Poster"),
                                         *store_, log_);
  log_.Line("to the second");
  ASSERT_TRUE(store_->Set("Key", 1));
  EXPECT_TRUE(first->events.Frame().empty());
  EXPECT_EQ(KindsOf(second->events.Frame()), (std::vector<std::string>{"log", "store"}));

  first.reset();  // made earlier and replaced: going leaves the second one attached
  ASSERT_TRUE(store_->Set("Key", 2));
  // The log line and two store writes: no Step has run, so nothing was emptied.
  EXPECT_EQ(second->events.Frame().size(), 3u);

  // This engine is the one attached, so its going must clear both pointers, or the next line would
  // be posted to a destroyed buffer.
  second.reset();
  EXPECT_EQ(log_.events, nullptr);
  EXPECT_EQ(store_->events, nullptr);
  log_.Line("heard by nobody");  // the buffer it would go to is gone
  ASSERT_TRUE(store_->Set("Key", 3));
}

TEST(CentreOfTest, IsTheMeanPlaceOfTheObjectsStillThere) {
  World world;
  std::vector<ObjectRef> gems;
  for (Vec3 at : {Vec3{0, 0, -1}, Vec3{0, 3, -1}, Vec3{3, 0, -1}, Vec3{9, 9, 9}}) {
    gems.push_back(world.Create("Gem"));
    gems.back()->SetLocalPosition(at);
  }
  // Counted in, this gem would move the mean to {3, 3, 1.5}. The empty handle added below must not
  // raise the divisor either: three gems give 3 / 3 = 1, four would give 0.75.
  world.Remove(gems[3]);
  world.FlushRemovals();
  gems.push_back({});
  EXPECT_EQ(CentreOf(gems), (Vec3{1, 1, -1}));
  // With no objects the result is the zero vector, not a division by zero.
  EXPECT_EQ(CentreOf({}), (Vec3{}));
}

}  // namespace
}  // namespace gemtide
