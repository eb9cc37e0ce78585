/*
 * Stores each event with the current frame number and then passes it to the listeners, and
 * supplies the removal snapshot and the centre point that events carry.
 */
#include "platform/events.h"

#include <cassert>

namespace gemtide {

void Events::Post(EventData data) {
  assert(!posting_ && "a listener posted an event");
  frame_.push_back(Event{frameNumber_, std::move(data)});
  // Stays valid through the loop only because listeners may not post: another push could move the
  // buffer.
  const Event& event = frame_.back();
  posting_ = true;
  for (const Listener& listener : listeners_) listener(event);
  posting_ = false;
}

void Events::BeginFrame(uint64_t frame) {
  frameNumber_ = frame;
  frame_.clear();
}

void Events::AddListener(Listener listener) {
  listeners_.push_back(std::move(listener));
}

ObjectRemoved RemovalOf(const GameObject& object) {
  return {object.Self(),     object.name,       object.tag,          object.sprite,
          object.Position(), object.Rotation(), object.LossyScale(), object.ActiveInHierarchy()};
}

Vec3 CentreOf(const std::vector<ObjectRef>& objects) {
  Vec3 sum;
  int count = 0;
  for (const ObjectRef& r : objects) {
    if (const GameObject* o = r.Get()) {
      sum = sum + o->Position();
      ++count;
    }
  }
  // References that have gone empty don't count: (0,0,0), (2,0,0) and an empty one give (1,0,0).
  return count ? sum * (1.0f / static_cast<float>(count)) : Vec3{};
}

}  // namespace gemtide
