/*
 * Parks coroutines at their waits and resumes them in passes. Awaiting one of the wait types
 * records its kind, its end condition and the current frame in the routine's promise, which Due
 * reads back during ResumeDue. Handles in `running_` are owned by that list, so whatever removes
 * an entry also destroys its coroutine.
 */
#include "platform/routine.h"

#include <algorithm>

#include "platform/game_time.h"

namespace gemtide {

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
  auto& p = h.promise();
  p.wait = Routine::promise_type::Wait::Seconds;
  p.until = p.scheduler->now + seconds;
  p.since = p.scheduler->frame;
}

void WaitFrame::await_suspend(Routine::Handle h) const noexcept {
  auto& p = h.promise();
  p.wait = Routine::promise_type::Wait::Frame;
  p.since = p.scheduler->frame;
}

void WaitTween::await_suspend(Routine::Handle h) const noexcept {
  auto& p = h.promise();
  p.wait = Routine::promise_type::Wait::Tween;
  p.tween = tween;
  p.since = p.scheduler->frame;
}

void Routines::Start(ObjectRef owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return;
  // The waits read the clock through this pointer, so it must be set before the first resume.
  h.promise().scheduler = this;
  h.resume();
  if (h.done()) {
    h.destroy();
    return;
  }
  running_.push_back({owner, h});
}

bool Routines::Due(const Routine::promise_type& p) const {
  // A wait begun in frame 10 is refused throughout frame 10, even a WaitSeconds(0) whose end time
  // has already come.
  if (frame <= p.since) return false;
  switch (p.wait) {
    case Routine::promise_type::Wait::Seconds:
      return now + kWakeTolerance >= p.until;
    case Routine::promise_type::Wait::Frame:
      return true;
    case Routine::promise_type::Wait::Tween:
      return !tweens_.Alive(p.tween);
    case Routine::promise_type::Wait::None:
      return true;
  }
  return true;
}

void Routines::ResumeDue() {
  // Routines started during this pass wait for a later frame: walk only those there now.
  const size_t count = running_.size();
  for (size_t i = 0; i < count; ++i) {
    Running& r = running_[i];
    if (!r.handle || r.handle.done()) continue;
    GameObject* owner = r.owner.Get();
    // A skipped routine stays suspended in the list until DropOwner or Clear destroys it.
    if (!owner || owner->removed()) continue;
    if (!Due(r.handle.promise())) continue;
    Routine::Handle h = r.handle;  // the vector may grow while it runs
    h.resume();
  }
  // Finished routines are erased only after the loop, so its indexes stay valid.
  std::erase_if(running_, [](Running& r) {
    if (r.handle.done()) {
      r.handle.destroy();
      return true;
    }
    return false;
  });
}

void Routines::DropOwner(ObjectRef owner) {
  std::erase_if(running_, [&](Running& r) {
    if (r.owner.SameHandle(owner)) {
      // Destroying a suspended coroutine runs its locals' destructors but none of its remaining
      // statements.
      r.handle.destroy();
      return true;
    }
    return false;
  });
}

void Routines::Clear() {
  for (auto& r : running_) r.handle.destroy();
  running_.clear();
}

}  // namespace gemtide
