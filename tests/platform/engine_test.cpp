/*
 * Runs the engine frame by frame through a fixture and checks what happens in each frame and in
 * what order. Small behaviours write to one shared journal when the engine calls them, and the
 * tests compare its lines with the expected sequence. Most cases load a scene, Step once so that
 * it is built as frame 0, then change something and Step again. A frame is 1/60 s of game time at
 * time scale 1, which is where the expected frame numbers and distances come from.
 */
#include "platform/engine.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/engine_fixture.h"

namespace gemtide {
namespace {

using testing::EngineFixture;
using testing::Journal;
using testing::TemplateWith;

// Shared by both behaviours and by every test here, so the fixture empties it on construction;
// tests clear it again to drop the lines of their preparation.
Journal journal;

// Records each engine call with its object's name and the frame.
class Recorder : public Behaviour {
 public:
  // The label goes into every line. A prototype's value arrives in the objects built from it,
  // which is how SceneOf gives each object its own name in the journal.
  std::string label = "r";
  static void Fields(FieldList<Recorder>& f) { f.Add("label", &Recorder::label); }

  void SetUp() override { Note("setup"); }
  void Start() override { Note("start"); }
  void Update() override { Note("update"); }
  void OnGui() override { Note("gui"); }
  void Note(const std::string& what) {
    journal.Add(std::to_string(engine->frame()) + " " + label + " " + what);
  }
};

// Drives one of everything the frame order names, so one frame shows the whole order.
class FrameProbe : public Behaviour {
 public:
  static void Fields(FieldList<FrameProbe>&) {}
  TweenHandle tween;
  ObjectRef body;

  void Start() override {
    // With no delay and a period of one frame, the call falls due once in every frame at time
    // scale 1.
    engine->Repeat(*this, "Tick", 0, 1.0 / 60.0, [this] { journal.Add("repeat"); });
    engine->StartRoutine(*this, Loop());
  }
  // The body is set by the test after the first frame, so until then only the plain line is
  // written.
  void Update() override {
    journal.Add("update");
    // The body is put at y 0 at rest before the Step, so a negative y here means physics has
    // already run in this frame.
    if (body) journal.Add(body->Position().y < 0 ? "update sees physics" : "update before physics");
  }
  void OnGui() override { journal.Add("gui"); }
  Routine Loop() {
    for (;;) {
      // Waiting before the first line means that starting the routine writes nothing; each later
      // frame then adds exactly one line.
      co_await WaitFrame{};
      journal.Add("routine");
    }
  }
};

BehaviourRegistry TestRegistry() {
  BehaviourRegistry registry;
  registry.Add<Recorder>("Recorder");
  registry.Add<FrameProbe>("FrameProbe");
  return registry;
}

class EngineTest : public EngineFixture {
 protected:
  EngineTest() : EngineFixture(TestRegistry()) { journal.Clear(); }

  // A scene of placed objects, each carrying a Recorder labelled with its name.
  SceneData SceneOf(std::vector<std::string> names) {
    SceneData data;
    data.name = "Test";
    for (const std::string& n : names) {
      ObjectDesc desc;
      desc.name = n;
      auto prototype = std::make_shared<Recorder>();
      prototype->label = n;
      // Each object gets its own prototype, since the label differs. The registry must already
      // know the name "Recorder", which TestRegistry sees to.
      desc.behaviours.push_back({engine().registry.Find("Recorder"), prototype, {}});
      data.objects.push_back(std::move(desc));
    }
    return data;
  }
};

// A clear is counted for each scene load, the first included, though no scene came before it.
// Frames add up to 3 + 2 + 2 = 7, with or without a scene.
TEST_F(EngineTest, TheAdvertServiceSeesEveryFrameAndItsAdvertsGoWithTheScene) {
  Step(3);
  EXPECT_EQ(ads_.frames, 3);
  EXPECT_EQ(ads_.clears, 0) << "no scene has gone yet";
  for (int scene = 1; scene <= 2; ++scene) {
    engine().LoadSceneData(SceneOf({"A"}));
    Step(2);
    EXPECT_EQ(ads_.clears, scene);
  }
  EXPECT_EQ(ads_.frames, 7);
}

// SetUp runs for all objects before any Start, so a Start may rely on every other object in the
// scene being set up. The new scene also gets its update and interface pass in the same frame.
TEST_F(EngineTest, SceneBuildSetsUpAllThenStartsAllInCreationOrder) {
  engine().LoadSceneData(SceneOf({"A", "B"}));
  EXPECT_TRUE(journal.lines.empty()) << "the load waits for the next frame";
  Step();
  EXPECT_EQ(journal.lines,
            (std::vector<std::string>{"0 A setup", "0 B setup", "0 A start", "0 B start",
                                      "0 A update", "0 B update", "0 A gui", "0 B gui"}));
  EXPECT_EQ(engine().SceneName(), "Test");
}

// Between Steps frame() still gives the last frame run, so the SetUp is noted under 0. Start waits
// for frame 1, where it comes before the first update.
TEST_F(EngineTest, InstantiatedBehaviourSetsUpAtOnceAndStartsNextFrame) {
  engine().LoadSceneData(SceneOf({}));
  Step();
  TemplateRef t = TemplateWith<Recorder>(engine().registry, "Gem");
  ObjectRef gem = engine().Instantiate(t, {2, 3, -1}, Quat::Identity());
  EXPECT_EQ(gem->name, "Gem(Clone)");
  EXPECT_EQ(gem->Position(), (Vec3{2, 3, -1}));
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"0 r setup"}));
  Step();
  EXPECT_EQ(journal.lines,
            (std::vector<std::string>{"0 r setup", "1 r start", "1 r update", "1 r gui"}));
}

// The passes walk only the objects that have behaviours or 3D bodies, kept from frame to
// frame: objects made and removed around them must not change who is updated, or in what order.
TEST_F(EngineTest, UpdatesAndBodiesFollowTheObjectsMadeAndRemoved) {
  engine().LoadSceneData(SceneOf({"A", "B"}));
  Step();
  TemplateRef recorded = TemplateWith<Recorder>(engine().registry, "Gem");
  Template moving;
  moving.name = moving.root.name = "Shot";
  moving.root.body3d = RigidBody3D{{60, 0, 0}};
  auto plain = [&] { engine().world.Create("Plain"); };
  auto labelled = [&](const char* label) {
    ObjectRef made = engine().Instantiate(recorded, {}, Quat::Identity());
    // Set after Instantiate, so the SetUp line was written under the default label "r"; clearing
    // the journal below drops it.
    made->GetBehaviour<Recorder>()->label = label;
    return made;
  };
  plain();
  ObjectRef c = labelled("C");
  plain();
  ObjectRef shot = engine().Instantiate(moving, {}, Quat::Identity());
  engine().Destroy(engine().world.Find("A"));
  // A is marked for removal but still in the world when the next frame begins; it must get no
  // update all the same.
  journal.Clear();
  Step();
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"1 C start", "1 B update", "1 C update",
                                                     "1 B gui", "1 C gui"}));
  plain();
  labelled("D");
  engine().Destroy(c);
  journal.Clear();
  Step();
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"2 D start", "2 B update", "2 D update",
                                                     "2 B gui", "2 D gui"}));
  // A velocity of 60 units per second moves the shot 1 unit a frame: frames 1 and 2 bring it to x
  // 2.
  EXPECT_FLOAT_EQ(shot->Position().x, 2) << "moved in both frames since it was made";
  engine().Destroy(shot);
  // Made after the first shot was marked for removal, so a list of bodies kept from earlier frames
  // must take up the new one and move it once, to x 1.
  ObjectRef second = engine().Instantiate(moving, {}, Quat::Identity());
  Step();
  EXPECT_FLOAT_EQ(second->Position().x, 1);
}

TEST_F(EngineTest, InstanceTakesTemplateFieldValuesAndAParent) {
  engine().LoadSceneData(SceneOf({"Board"}));
  Step();
  auto t = std::make_shared<Template>();
  t->name = t->root.name = "Label";
  auto prototype = std::make_shared<Recorder>();
  prototype->label = "from-template";
  t->root.behaviours.push_back({engine().registry.Find("Recorder"), prototype, {}});
  ObjectDesc child;
  child.name = "Glow";
  t->root.children.push_back(child);

  ObjectRef board = engine().world.Find("Board");
  board->SetLocalPosition({10, 0, 0});
  ObjectRef label = engine().Instantiate(t, {12, 1, 0}, Quat::Identity(), board);
  EXPECT_EQ(label->GetBehaviour<Recorder>()->label, "from-template");
  EXPECT_TRUE(label->Parent() == board);
  // The place given is in world values: 12 less the board's 10 leaves 2 as the local x.
  EXPECT_EQ(label->localPosition(), (Vec3{2, 1, 0}));
  ASSERT_EQ(label->Children().size(), 1u);
  EXPECT_EQ(label->Children()[0]->name, "Glow");
  EXPECT_EQ(prototype->label, "from-template") << "the template is not changed";
}

// The instance's root takes the template's name with "(Clone)" and the place it is given, in
// world values, but keeps the template's own scale; the parts below it keep their local values.
TEST_F(EngineTest, InstanceRootStandsWhereItIsPutAndKeepsTheTemplateScale) {
  engine().LoadSceneData(SceneOf({"Board"}));
  Step();
  auto t = std::make_shared<Template>();
  t->name = "Gem";
  t->root.name = "GemRoot";
  // Place and rotation differ from those given to Instantiate, so a value wrongly taken from the
  // template would show. The scale is the one value of the three that must come through.
  t->root.position = {7, 7, 7};
  t->root.rotation = Quat::AngleAxisZ(45);
  t->root.scale = {3, 3, 1};
  ObjectDesc shine;
  shine.name = "Shine";
  shine.position = {0.5f, 0, -0.1f};
  shine.rotation = Quat::AngleAxisZ(10);
  t->root.children.push_back(shine);

  ObjectRef board = engine().world.Find("Board");
  board->SetLocalPosition({10, 0, 0});
  board->SetLocalRotation(Quat::AngleAxisZ(90));
  board->SetLocalScale({2, 2, 1});
  struct Case {
    const char* name;
    ObjectRef parent;
    float reach;  // world distance from the gem to its shine
  };
  // The shine is 0.5 along x: times the template's 3 that is 1.5 at the top level, and times the
  // board's 2 as well it is 3. The board is turned by 90 degrees, yet the gem must still stand at
  // 30 in the world.
  for (const Case& c : {Case{"top level", {}, 1.5f}, Case{"under the board", board, 3}}) {
    SCOPED_TRACE(c.name);
    ObjectRef gem = engine().Instantiate(t, {12, 4, -1}, Quat::AngleAxisZ(30), c.parent);
    EXPECT_EQ(gem->name, "Gem(Clone)");
    EXPECT_TRUE(gem->Parent() == c.parent);
    EXPECT_NEAR(gem->Position().x, 12, 1e-5);
    EXPECT_NEAR(gem->Position().y, 4, 1e-5);
    EXPECT_NEAR(gem->Position().z, -1, 1e-5);
    EXPECT_NEAR(gem->Rotation().ZDegrees(), 30, 1e-4);
    EXPECT_EQ(gem->localScale(), (Vec3{3, 3, 1}));
    ASSERT_EQ(gem->Children().size(), 1u);
    const GameObject& child = *gem->Children()[0];
    EXPECT_EQ(child.name, "Shine");
    EXPECT_EQ(child.localPosition(), shine.position);
    EXPECT_NEAR(child.localRotation().ZDegrees(), 10, 1e-4);
    // Half a unit along the gem's x, scaled by the template's 3 and the parent's scale.
    const float cos30 = std::sqrt(3.0f) / 2;
    EXPECT_NEAR(child.Position().x, 12 + c.reach * cos30, 1e-4);
    EXPECT_NEAR(child.Position().y, 4 + c.reach * 0.5f, 1e-4);
  }
}

// Instantiate also takes an object of the scene. The copy must carry what was changed since the
// scene was built, both in the text component and in the behaviour's field, and be an object of
// its own.
TEST_F(EngineTest, CopyOfASceneObjectKeepsItsCurrentState) {
  engine().LoadSceneData(SceneOf({"LevelText"}));
  Step();
  ObjectRef level = engine().world.Find("LevelText");
  level->text = TextLabel{};
  level->text->text = "3";
  level->GetBehaviour<Recorder>()->label = "changed";
  ObjectRef copy = engine().Instantiate(level, {1, 2, -3}, Quat::Identity());
  EXPECT_EQ(copy->name, "LevelText(Clone)");
  EXPECT_EQ(copy->text->text, "3");
  EXPECT_EQ(copy->GetBehaviour<Recorder>()->label, "changed");
  EXPECT_FALSE(copy == level);
}

TEST_F(EngineTest, DestroyTakesEffectAtTheEndOfTheFrame) {
  engine().LoadSceneData(SceneOf({"A"}));
  Step();
  ObjectRef a = engine().world.Find("A");
  engine().Destroy(a);
  EXPECT_TRUE(a) << "readable for the rest of the frame";
  Step();
  EXPECT_FALSE(a);
}

// The removal is asked for between frames, so A is still there when frame 1 starts; the mark alone
// keeps it out of both passes.
TEST_F(EngineTest, RemovedObjectGetsNoMoreUpdates) {
  engine().LoadSceneData(SceneOf({"A", "B"}));
  Step();
  journal.Clear();
  engine().Destroy(engine().world.Find("A"));
  Step();
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"1 B update", "1 B gui"}));
}

TEST_F(EngineTest, DelayedRemovalCountsGameTimeAndStopsAtTimeScaleZero) {
  engine().LoadSceneData(SceneOf({"Effect"}));
  Step();  // frame 0, time 0
  ObjectRef effect = engine().world.Find("Effect");
  engine().Destroy(effect, 1.0);
  // Frame 59 is at 59/60 s, one frame short of the delay.
  Step(59);  // frames 1..59
  EXPECT_TRUE(effect);
  engine().timeScale = 0;
  Step(100);
  EXPECT_TRUE(effect) << "time scale 0 holds the removal";
  engine().timeScale = 1;
  Step();  // frame 160, game time reaches 1 s
  EXPECT_FALSE(effect);
}

TEST_F(EngineTest, DelayedRemovalOfSomethingAlreadyGoneDoesNothing) {
  engine().LoadSceneData(SceneOf({"A", "B"}));
  Step();
  ObjectRef a = engine().world.Find("A");
  engine().Destroy(a, 0.5);
  engine().Destroy(a);
  // 40 frames are about 0.67 s, so the delayed removal comes due at 0.5 s with its object long
  // gone. It must neither fail nor take B instead.
  Step(40);
  EXPECT_FALSE(a);
  EXPECT_TRUE(engine().world.Find("B"));
}

TEST_F(EngineTest, RepeatingCallsRunOnScheduleAndEndWithTheirObject) {
  engine().LoadSceneData(SceneOf({"Board"}));
  Step();  // time 0
  ObjectRef board = engine().world.Find("Board");
  std::vector<uint64_t> frames;
  engine().Repeat(*board->GetBehaviour<Recorder>(), "DoShapeEffect", 1.0, 0.21,
                  [&] { frames.push_back(engine().frame()); });
  EXPECT_EQ(engine().RepeatingCallsOf(board), (std::vector<std::string>{"DoShapeEffect"}));
  // The calls are due at 1.00, 1.21, 1.42 and 1.63 s, that is at frames 60, 72.6, 85.2 and 97.8,
  // and each runs in the first frame at or after its time. Due times follow from the schedule, not
  // from the frame a call ran in: counting 12.6 on from 86 would give 99 instead of 98. The fifth,
  // at 1.84 s, lies beyond frame 100.
  Step(100);
  // 1 s is frame 60; then every 0.21 s is 12.6 frames.
  EXPECT_EQ(frames, (std::vector<uint64_t>{60, 73, 86, 98}));
  engine().Destroy(board);
  Step();
  EXPECT_TRUE(engine().RepeatingCallsOf(board).empty());
}

TEST_F(EngineTest, RepeatingCallsStandStillAtTimeScaleZero) {
  engine().LoadSceneData(SceneOf({"Board"}));
  Step();
  int calls = 0;
  engine().Repeat(*engine().world.Find("Board")->GetBehaviour<Recorder>(), "Tick", 0.5, 0.5,
                  [&] { ++calls; });
  engine().timeScale = 0;
  Step(120);
  EXPECT_EQ(calls, 0);
  engine().timeScale = 1;
  // The delay of 0.5 s takes 30 frames; the next call would need 60, so 31 frames see exactly one.
  Step(31);
  EXPECT_EQ(calls, 1);
}

// One frame is arranged so that each pass leaves a trace: physics through the falling body,
// updates, routine, repeating call and interface through the journal, the tween through its
// target's scale, and removal through the doomed object.
TEST_F(EngineTest, FrameOrder) {
  SceneData data;
  data.name = "Order";
  ObjectDesc probe;
  probe.name = "Probe";
  probe.behaviours.push_back(
      {engine().registry.Find("FrameProbe"), std::make_shared<FrameProbe>(), {}});
  data.objects.push_back(probe);
  ObjectDesc falling;
  falling.name = "Falling";
  falling.collider = Collider2D{};
  falling.body = RigidBody2D{};
  data.objects.push_back(falling);
  engine().LoadSceneData(std::move(data));
  // Builds the scene and runs the probe's Start, which sets up its repeating call and routine; the
  // journal is then cleared so that only the next frame is compared.
  Step();
  journal.Clear();

  FrameProbe& p = *engine().world.Find("Probe")->GetBehaviour<FrameProbe>();
  p.body = engine().world.Find("Falling");
  p.body->SetPosition({0, 0, 0});  // at rest at y 0: only this frame's physics can move it
  p.body->body->velocity = {0, 0};
  // A tween that ends in this frame's tween pass, a removal and a delayed removal due now.
  ObjectRef target = engine().world.Create("Target");
  p.tween = engine().tweens.Play(TweenSpec::LocalScale(target, {2, 2, 1}, 0, Ease::Linear));
  ObjectRef doomed = engine().world.Create("Doomed");
  // Half a frame's delay, so it falls due in the very next frame.
  engine().Destroy(doomed, 1.0 / 120.0);

  Step();
  // (d) physics before (e) updates before (f) routines before (g) repeating calls, then
  // (i) the interface pass.
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"update", "update sees physics", "routine",
                                                     "repeat", "gui"}));
  EXPECT_FALSE(engine().tweens.Alive(p.tween)) << "(h) finished it";
  EXPECT_EQ(target->localScale(), (Vec3{2, 2, 1}));
  EXPECT_FALSE(doomed) << "(g) marked it and (j) took it away";
}

TEST_F(EngineTest, SceneLoadHappensAfterTheFrameAndClearsTheOldScene) {
  engine().LoadSceneData(SceneOf({"Old"}));
  Step();
  ObjectRef old = engine().world.Find("Old");
  // Leaves a delayed removal pending when its object goes with the old scene.
  engine().Destroy(old, 5);
  engine().LoadSceneData(SceneOf({"New"}));
  EXPECT_TRUE(old) << "the rest of the frame still sees the old scene";
  journal.Clear();
  Step();
  EXPECT_FALSE(old);
  EXPECT_TRUE(engine().world.Find("New"));
  EXPECT_EQ(engine().world.Count(), 1u);
  // The first line is already the new scene's: Old gets no update in frame 1 before it is
  // replaced.
  EXPECT_EQ(journal.lines.front(), "1 New setup");
}

TEST_F(EngineTest, LoadingAMissingSceneKeepsTheCurrentOneAndSaysSo) {
  std::vector<std::string> lines;
  log_.AddListener([&](std::string_view l) { lines.emplace_back(l); });
  engine().LoadSceneData(SceneOf({"Board"}));
  Step();
  // The request itself reports nothing to the caller; the test looks for the failure in the log
  // after the next Step, which must name the scene.
  engine().LoadScene("NoSuchScene");
  Step();
  EXPECT_TRUE(engine().world.Find("Board"));
  EXPECT_EQ(engine().SceneName(), "Test");
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("NoSuchScene"), std::string::npos) << lines.back();
}

TEST_F(EngineTest, GameTimeFollowsTheTimeScale) {
  Step();
  // The first frame does not advance the clock, so n frames at scale 1 end at (n - 1) / 60 s.
  EXPECT_EQ(engine().time(), 0);
  Step(60);
  EXPECT_NEAR(engine().time(), 1.0, 1e-9);
  engine().timeScale = 0.5f;
  // 60 frames at half scale add 0.5 s to the 1.0 already run, and deltaTime is scaled in the same
  // way.
  Step(60);
  EXPECT_NEAR(engine().time(), 1.5, 1e-9);
  EXPECT_FLOAT_EQ(engine().deltaTime(), 0.5f / 60);
  // 1 + 60 + 60 = 121 frames were run, and numbering starts at 0.
  EXPECT_EQ(engine().frame(), 120u);
}

// The first frame is frame 0, so the count of frames run is one ahead of the frame once any
// has run, and the same before.
TEST_F(EngineTest, FramesRunCountsWhatTheFrameNumberCannot) {
  struct Count {
    uint64_t frame, framesRun;
  };
  // Both read 0 before any Step. After the first the frame is still 0, and only framesRun tells
  // the two cases apart.
  std::vector<Count> counts{{engine().frame(), engine().framesRun()}};
  for (int i = 0; i < 3; ++i) {
    Step();
    counts.push_back({engine().frame(), engine().framesRun()});
  }
  const std::vector<std::pair<uint64_t, uint64_t>> expected{{0, 0}, {0, 1}, {1, 2}, {2, 3}};
  ASSERT_EQ(counts.size(), expected.size());
  for (size_t i = 0; i < counts.size(); ++i) {
    EXPECT_EQ(counts[i].frame, expected[i].first) << "after " << i << " steps";
    EXPECT_EQ(counts[i].framesRun, expected[i].second) << "after " << i << " steps";
  }
}

TEST_F(EngineTest, QuitIsARequestTheFrameOutlives) {
  engine().LoadSceneData(SceneOf({"A"}));
  Step();
  engine().Quit();
  EXPECT_TRUE(engine().QuitRequested());
  journal.Clear();
  Step();
  // The object's update and interface lines: a frame stepped after the request still runs in full,
  // so stopping is left to whoever calls Step and reads QuitRequested.
  EXPECT_EQ(journal.lines.size(), 2u);
}

}  // namespace
}  // namespace gemtide
