// SDL subsystems held for as long as a part of the front end uses them. SDL counts
// initialisations, so the view and the mixer can each hold what they need.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/result.h"

namespace gemtide {

class SdlSubsystem {
 public:
  // flags: SDL_INIT_VIDEO, SDL_INIT_AUDIO, ...
  static Result<SdlSubsystem> Acquire(uint32_t flags);
  SdlSubsystem(SdlSubsystem&& other) noexcept : flags_(std::exchange(other.flags_, 0)) {}
  SdlSubsystem& operator=(SdlSubsystem&& other) noexcept;
  SdlSubsystem(const SdlSubsystem&) = delete;
  ~SdlSubsystem();

 private:
  explicit SdlSubsystem(uint32_t flags) : flags_(flags) {}
  uint32_t flags_ = 0;
};

}  // namespace gemtide
