#include "frontend/sdl_subsystem.h"

#include <SDL.h>

#include <string>

namespace gemtide {

Result<SdlSubsystem> SdlSubsystem::Acquire(uint32_t flags) {
  if (SDL_InitSubSystem(flags) != 0) return Error{std::string("SDL: ") + SDL_GetError()};
  return SdlSubsystem(flags);
}

SdlSubsystem& SdlSubsystem::operator=(SdlSubsystem&& other) noexcept {
  if (this != &other) {
    if (flags_) SDL_QuitSubSystem(flags_);
    flags_ = std::exchange(other.flags_, 0);
  }
  return *this;
}

SdlSubsystem::~SdlSubsystem() {
  if (flags_) SDL_QuitSubSystem(flags_);
}

}  // namespace gemtide
