// What a window makes before it is shown, so that no frame waits for its own pictures: the art
// of the scene that started and of the scenes it can switch to (read from their data, and
// rasterised into the disk cache on workers of its own), and the labels those scenes show first
// and those the scene's objects carry out of view (a score board's figures, set before it slides
// in), made on the frame's thread in the time a shown frame leaves before the next is due.
// Labels made for a scene's first frame are kept from the text cache's letting go until that
// scene starts.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <string>
#include <unordered_map>
#include <vector>

#include "frontend/worker_pool.h"
#include "platform/components.h"
#include "platform/math.h"
#include "platform/scene_data.h"

namespace gemtide {

class SpriteCache;
class TextCache;
class World;

// A scene's pictures in world units, as its data places them.
struct ScenePictures {
  struct Sprite {
    std::string name;
    Vec2 size;  // world units, scale in
  };
  struct Label {
    std::string text;
    bool bold = false;
    TextAlign alignment = TextAlign::Center;
    float line = 0;   // world units of one line at scale 1
    float scale = 1;  // the larger of its scales, which the line is rasterised at
    float outline = 0;
  };
  float halfHeight = 5;         // of the scene's camera, which sets a world unit's pixels
  std::vector<Sprite> sprites;  // of every object and template, shown or not
  std::vector<Label> labels;    // of the placed objects that the first frame shows
};
ScenePictures PicturesOf(const SceneData& scene);

class LookAhead {
 public:
  using Clock = std::chrono::steady_clock;
  // The scenes a scene can switch to, loaded; called on a worker.
  using NextScenes = std::function<std::vector<SceneData>()>;

  LookAhead();
  ~LookAhead();
  LookAhead(const LookAhead&) = delete;
  LookAhead& operator=(const LookAhead&) = delete;

  // Forgets what the last scene wanted; its pictures, and those of `next`, are wanted from the
  // next Use on (nothing is started before a frame has been shown).
  void SceneStarted(const SceneData& scene, NextScenes next);
  // Between frames, until `deadline`: starts what was wanted, and makes labels. `viewHeight`:
  // the view's height in output pixels; `frame` counts the frames run.
  void Use(const World& world, const Camera& camera, float viewHeight, uint64_t frame,
           SpriteCache& sprites, TextCache& texts, Clock::time_point deadline);

  // Labels waiting to be made, and those made and kept, for tests.
  size_t LabelsWaiting() const { return labels_.size(); }
  size_t LabelsKept() const { return kept_.size(); }
  // Whether the scenes to come have been read and their pictures asked for, for tests.
  bool NextSeen() const { return !next_.valid() && !nextScenes_; }

  // How often the scene's objects are looked over for labels out of view.
  static constexpr uint64_t kWalkFrames = 30;

 private:
  template <class Picture>
  struct Wanted {
    Picture picture;
    float pixelsPerUnit;
    bool keep = false;  // counted as asked for at every Use until the scene changes
  };
  void Want(const ScenePictures& pictures, float viewHeight, bool labels);
  void Walk(const World& world, float pixelsPerUnit);
  static float LinePixels(const Wanted<ScenePictures::Label>& wanted);

  std::vector<ScenePictures> current_;  // its art is wanted at the next Use
  NextScenes nextScenes_;               // read on a worker from the next Use on
  std::future<std::vector<ScenePictures>> next_;
  std::vector<Wanted<ScenePictures::Sprite>> sprites_;  // still to ask the disk cache for
  std::deque<Wanted<ScenePictures::Label>> labels_;     // still to make
  std::vector<Wanted<ScenePictures::Label>> kept_;      // made, and kept for the next scene
  std::unordered_map<uint64_t, std::string> walked_;    // by object: the text last wanted
  uint64_t nextWalk_ = 0;
  // Last: stopped before what its jobs fill. No frame waits for it.
  WorkerPool workers_{1, WorkerPool::kIdle, WorkerPool::Priority::Background};
};

}  // namespace gemtide
