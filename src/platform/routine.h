// Timed routines: C++20 coroutines started on a behaviour's scene object.
//
// - Start runs the routine's first stretch at once, inside the call, up to its first wait.
// - Three waits: WaitSeconds (game time), WaitFrame, and WaitTween (until the tween has
//   finished or was killed). WaitSeconds(0) is one frame.
// - A waiting routine resumes in the routine pass of a later frame, never in the frame in
//   which it began to wait. A seconds wait is over once game time has reached its end, so
//   time scale 0 holds it; a frame wait is over in the next frame whatever the time scale.
// - A routine ends with its owner's scene object; nothing else cancels it. It is not
//   resumed once its owner is marked removed.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#include "platform/scene.h"
#include "platform/tween.h"

namespace gemtide {

class Routines;

class Routine {
 public:
  struct promise_type {
    enum class Wait { None, Seconds, Frame, Tween };
    Routines* scheduler = nullptr;
    Wait wait = Wait::None;
    double until = 0;
    uint64_t since = 0;  // the frame in which the wait began
    TweenHandle tween;

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    // Routines are game code, which throws nothing; a throw is a broken invariant.
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(Handle handle) : handle_(handle) {}
  Handle handle_;
};

class Routines {
 public:
  explicit Routines(const Tweens& tweens) : tweens_(tweens) {}
  ~Routines() { Clear(); }
  Routines(const Routines&) = delete;
  Routines& operator=(const Routines&) = delete;

  // Runs the first stretch now; keeps the routine if it waits.
  void Start(ObjectRef owner, Routine routine);
  // The routine pass: resumes every routine whose wait is over, in the order they started.
  void ResumeDue();
  void DropOwner(ObjectRef owner);  // its removal is taking effect
  void Clear();
  size_t Count() const { return running_.size(); }

  // Set by the engine at the start of each frame.
  double now = 0;
  uint64_t frame = 0;

 private:
  struct Running {
    ObjectRef owner;
    Routine::Handle handle;
  };
  bool Due(const Routine::promise_type& p) const;

  const Tweens& tweens_;
  std::vector<Running> running_;
};

struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

struct WaitFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

struct WaitTween {
  TweenHandle tween;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

}  // namespace gemtide
