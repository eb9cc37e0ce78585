// The engine's event buffer: what happened in a frame that a reader outside the simulation
// (the trace, the view's effects) may want, each event carrying its own data, since the object
// it came from may be gone by the time it is read.
//
// When:
// - Engine::Step clears the buffer at its very start, (a), and stamps every event posted from
//   then on with the new frame. Read Frame() after Step returns: it holds exactly that
//   frame's events, in the order they were posted.
// - Listeners are called at each post, once the event is stored, so they hear everything
//   in order, even what is posted between two Steps (a log line before the first frame, a
//   store write the program makes): that carries the number of the last frame run (0 before
//   the first) and stays in the buffer only until the next Step clears it.
// What, and where in the frame (the letters of engine.h's frame order):
// - SceneStarted at (b), once the old scene is gone and before the new one is built;
// - ObjectRemoved at (j), as each removal takes effect, parents before their children; also
//   at (b) for every object of the scene being replaced, before its SceneStarted; only while
//   postRemovals is set;
// - SoundPlayed, Announcement, PointsScored, StoreWritten and LogLine wherever in the frame
//   the game plays, announces, scores, writes the store or logs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/components.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace gemtide {

// An object's removal took effect; its last state, as it was drawn.
struct ObjectRemoved {
  ObjectRef object;  // already empty; SameHandle matches a reference a reader kept
  std::string name;
  std::string tag;
  std::optional<SpriteRenderer> sprite;  // the art drawn for it, with its colour and size
  Vec3 position;                         // world; z orders drawing, a smaller z in front
  Quat rotation;                         // world
  Vec3 scale;                            // world
  bool active = true;                    // it was active in its hierarchy, so it was shown
};

// A clip starts to be heard: a one-shot, or a source playing its own clip. Pauses and stops
// are the audio model's own business (AudioModel::FrameEvents).
struct SoundPlayed {
  std::string clip;
  uint32_t source = 0;  // slot of the object carrying the source
  bool oneShot = false;
  bool loop = false;
  float volume = 1;
};

// Points added to the score for a set of cleared gems, at their centre: where a floating
// "+N" belongs. The match step posts one per pass, for every run it clears at once; the bomb
// and the black hole one per gem they take, where it stood.
struct PointsScored {
  int points = 0;
  Vec3 position;
};

struct Announcement {
  std::string text;  // as shown
};

struct SceneStarted {
  std::string name;
};

// A store write was tried; `value` is what the store now holds, which a kept record may make
// higher than the value asked for.
struct StoreWritten {
  std::string key;
  int value = 0;
};

struct LogLine {
  std::string line;
};

using EventData = std::variant<ObjectRemoved, SoundPlayed, PointsScored, Announcement, SceneStarted,
                               StoreWritten, LogLine>;

struct Event {
  uint64_t frame = 0;  // the frame it was posted in
  EventData data;
};

class Events {
 public:
  // A listener must not post: it would see events out of their order.
  using Listener = std::function<void(const Event&)>;

  void Post(EventData data);
  // Posted since the last BeginFrame, in order.
  const std::vector<Event>& Frame() const { return frame_; }
  uint64_t frame() const { return frameNumber_; }
  // The engine's: a new frame begins, with nothing posted in it yet.
  void BeginFrame(uint64_t frame);
  void AddListener(Listener listener);

  // ObjectRemoved is posted only while this is set: a removal's last state costs a tenth of a
  // microsecond to record, and only the view's effects read it (headless runs leave it off).
  bool postRemovals = false;

 private:
  uint64_t frameNumber_ = 0;
  std::vector<Event> frame_;
  std::vector<Listener> listeners_;
  bool posting_ = false;
};

// The last state of an object whose removal is taking effect.
ObjectRemoved RemovalOf(const GameObject& object);
// The mean world position of the objects still there (the origin when none is).
Vec3 CentreOf(const std::vector<ObjectRef>& objects);

}  // namespace gemtide
