// SDL subsystems held for as long as a part of the front end uses them. SDL counts
// initialisations, so the view and the mixer can each hold what they need.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/paths.h"
#include "platform/result.h"

namespace gemtide {

class SdlSubsystem {
 public:
  // flags: SDL_INIT_VIDEO, SDL_INIT_AUDIO, ...
  static Result<SdlSubsystem> Acquire(uint32_t flags);
  // Video for a window: fails as CheckWindowDriver says when the window would show nothing.
  static Result<SdlSubsystem> AcquireWindowVideo(const Environment& env);
  SdlSubsystem(SdlSubsystem&& other) noexcept : flags_(std::exchange(other.flags_, 0)) {}
  SdlSubsystem& operator=(SdlSubsystem&& other) noexcept;
  SdlSubsystem(const SdlSubsystem&) = delete;
  ~SdlSubsystem();

 private:
  explicit SdlSubsystem(uint32_t flags) : flags_(flags) {}
  uint32_t flags_ = 0;
};

// Whether the window may open on `driver`, the video driver SDL chose. SDL falls back to a
// driver that shows nothing (offscreen, dummy) when it reaches no display: the window would
// run unseen, so that is refused unless SDL_VIDEODRIVER asked for a driver.
Status CheckWindowDriver(std::string_view driver, const Environment& env);

}  // namespace gemtide
