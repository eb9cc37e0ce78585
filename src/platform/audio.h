// What is to be heard, as a model: sources record one-shots, plays, pauses and stops. The
// window's mixer turns this frame's events into sound; each sound heard is posted to the
// engine's event buffer as well, which the trace reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gemtide {

class Events;

// A sound clip named in the scene data.
struct Sound {
  std::string name;
  bool empty() const { return name.empty(); }
  bool operator==(const Sound&) const = default;
};

class AudioModel {
 public:
  enum class State { Stopped, Playing, Paused };
  enum class EventKind { OneShot, Play, Pause, Stop };
  struct Event {
    uint64_t frame;
    EventKind kind;
    std::string clip;
    uint32_t source;  // slot of the object carrying the source
    bool loop;
    float volume;
  };

  void Record(Event event);
  // This frame's events, in the order they happened; cleared when the next frame begins.
  const std::vector<Event>& FrameEvents() const { return frameEvents_; }
  void BeginFrame(uint64_t frame);
  uint64_t frame() const { return frame_; }

  Events* events = nullptr;  // where one-shots and plays are posted, as each is recorded

 private:
  uint64_t frame_ = 0;
  std::vector<Event> frameEvents_;
};

}  // namespace gemtide
