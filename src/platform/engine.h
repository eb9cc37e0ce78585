// The engine: owns the scene and every frame service, and runs the fixed 60 Hz frame.
//
// Frame order (Step), the one place it is written down:
//   (a) this frame's input is set, and an advert covering the screen takes it first (the
//       scene then sees no press); game time advances by 1/60 x the time scale (not in the
//       first frame, which runs at time 0);
//   (b) a scene load requested during the previous frame happens: the old scene is removed
//       entirely with its adverts, the new one is built (objects marked for developers only
//       when the engine runs with developer tools), every behaviour gets SetUp, then Start,
//       in creation order;
//   (c) behaviours instantiated during the previous frame get Start, in creation order;
//   (d) physics steps by the frame's game time, 3D rigid bodies move by their velocity, and
//       a press that went down on an object with a press binding calls the bound operation;
//   (e) every live, active, started behaviour's Update, in creation order;
//   (f) routines whose wait is over resume, in the order they started;
//   (g) due repeating calls run, then due delayed removals are made;
//   (h) tweens advance by the frame's game time, and finished ones complete;
//   (i) the immediate-mode interface pass (OnGui);
//   (j) removals take effect: routines, repeating calls, tweens and colliders of removed
//       objects go with them;
//   (k) the caller applies a settings change asked during the frame (to the mixer and the
//       view; `settings` changes only here), then draws the frame, if a view is attached.
// A scene load or quit asked during a frame takes effect after it; the rest still runs.
// Objects marked removed are readable until (j) but get no Update, routine or call.
//
// Events (`events`, platform/events.h): the buffer is cleared at the start of (a); the frame
// posts to it as things happen (sounds, announcements, points, store writes, log lines, the
// scene started at (b), removals as they take effect at (j)); read it after Step returns.
// Listeners hear each event as it is posted, between frames too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads.h"
#include "platform/audio.h"
#include "platform/behaviour.h"
#include "platform/camera.h"
#include "platform/events.h"
#include "platform/gui.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/prefab.h"
#include "platform/random.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/scene_data.h"
#include "platform/settings.h"
#include "platform/store.h"
#include "platform/tween.h"

namespace gemtide {

inline constexpr double kFrameSeconds = 1.0 / 60.0;

struct EngineConfig {
  uint64_t seed = 1;
  std::filesystem::path sceneFolder = "scenes";
  std::vector<FieldOverride> overrides;  // applied to every scene loaded
  AdService* ads = nullptr;              // required: the engine has no adverts of its own
  bool developer = false;                // build the objects scene data marks for developers
};

class Engine {
 public:
  Engine(EngineConfig config, BehaviourRegistry registry, Store& store, Log& log);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Runs one frame, (a) to (j).
  void Step(const Input& input);

  // Scenes. Loading builds in frame (b) of the next Step; a scene that fails to load is
  // reported in the log and the current scene stays.
  void LoadScene(std::string name);
  // Parses now and builds at the next frame's (b), so the first scene's errors surface at once.
  Status LoadFirstScene(std::string name);
  // Builds a scene from data already read (tests); takes effect at the next frame's (b).
  void LoadSceneData(SceneData data);
  const std::string& SceneName() const { return sceneName_; }
  const SceneData* Scene() const { return scene_.get(); }
  void Quit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }

  // Objects. New objects are at the top level unless a parent is given; their behaviours get
  // SetUp at once and Start at the next frame's (c).
  ObjectRef Instantiate(const Template& original, Vec3 position, Quat rotation,
                        ObjectRef parent = {});
  ObjectRef Instantiate(const TemplateRef& original, Vec3 position, Quat rotation,
                        ObjectRef parent = {});
  ObjectRef Instantiate(ObjectRef original, Vec3 position, Quat rotation, ObjectRef parent = {});
  // Removes at the end of this frame (delay 0), or `delay` game seconds from now.
  void Destroy(ObjectRef object, double delay = 0);
  const TemplateRef* FindTemplate(std::string_view name) const;

  // Routines and repeating calls end with their owner's object.
  void StartRoutine(const Behaviour& owner, Routine routine);
  // `operation` names the call (for the record); first call `first` s from now, then every
  // `period` s of game time.
  void Repeat(const Behaviour& owner, std::string operation, double first, double period,
              std::function<void()> call);
  std::vector<std::string> RepeatingCallsOf(ObjectRef owner) const;

  // Frame services.
  Events events;  // the audio model, the store and the log post here while the engine lives
  World world;
  AudioModel audio;
  Tweens tweens{world};
  Routines routines{tweens};
  Physics physics{world};
  Random random;
  Camera camera;
  Gui gui;
  Input input;
  SettingsState settings;  // read by behaviours, applied by the app after each frame
  Store& store;
  Log& log;
  const BehaviourRegistry registry;
  AdService* ads = nullptr;  // never null

  float timeScale = 1;
  double time() const { return time_; }  // game time, seconds
  float deltaTime() const { return static_cast<float>(kFrameSeconds) * timeScale; }
  uint64_t frame() const { return frame_; }  // the frame now running, from 0
  // Frames run so far, which is also the frame the next Step runs.
  uint64_t framesRun() const { return firstFrame_ ? 0 : frame_ + 1; }

  // Listeners called at the start of every scene build, with the scene being built.
  void AddSceneListener(std::function<void(const SceneData&)> listener);
  // The objects the scene data placed (not instances made later), in creation order.
  const std::vector<ObjectRef>& PlacedObjects() const { return placed_; }

 private:
  struct RepeatingCall {
    ObjectRef owner;
    std::string operation;
    double next;
    double period;
    std::function<void()> call;
  };
  struct DelayedRemoval {
    ObjectRef object;
    double at;
  };

  void BuildPendingScene();
  void StartNewBehaviours();
  // Brings the lists of objects the frame's passes walk up to date.
  void RefreshWalked();
  void MoveBodies3D(float dt);
  void RunPressBindings();
  void RunUpdates();
  void RunRepeatingCalls();
  void RunDelayedRemovals();
  void RunGui();
  void FlushRemovals();
  void Created(const std::vector<BuiltBehaviour>& behaviours);
  ObjectRef FindPlaced(std::string_view name) const;

  EngineConfig config_;
  std::unique_ptr<SceneData> scene_;
  std::unique_ptr<SceneData> pendingScene_;
  std::string pendingSceneName_;
  std::string sceneName_;
  std::vector<ObjectRef> placed_;  // the objects the scene data placed, by creation
  std::vector<Behaviour*> unstarted_;
  std::vector<RepeatingCall> repeating_;
  std::vector<DelayedRemoval> delayed_;
  std::vector<std::function<void(const SceneData&)>> sceneListeners_;
  // The objects with behaviours, and those with 3D bodies, in creation order: most objects
  // (the gems) have neither, and the passes of a large board would walk them all. Both are
  // read from an object when it is first seen, which is when the scene or Instantiate made it.
  std::vector<ObjectRef> behaving_;
  std::vector<ObjectRef> moving3d_;
  uint64_t nextUnwalked_ = 0;  // the creation order of the first object not yet looked at
  double time_ = 0;
  uint64_t frame_ = 0;
  bool firstFrame_ = true;
  bool quitRequested_ = false;
};

}  // namespace gemtide
