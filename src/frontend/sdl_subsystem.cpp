/*
 * Ties SDL's count of initialisations to object lifetime: a successful init yields an object whose
 * destructor quits the same flags. Nonzero flags mean a quit is owed, and moving zeroes the source
 * so that it is paid once. The driver check comes after video init, because only then has SDL
 * chosen a driver.
 */
#include "frontend/sdl_subsystem.h"

#include <SDL.h>

#include <string>

namespace gemtide {

Result<SdlSubsystem> SdlSubsystem::Acquire(uint32_t flags) {
  if (SDL_InitSubSystem(flags) != 0) return Error{std::string("SDL: ") + SDL_GetError()};
  return SdlSubsystem(flags);
}

Result<SdlSubsystem> SdlSubsystem::AcquireWindowVideo(const Environment& env) {
  Result<SdlSubsystem> video = Acquire(SDL_INIT_VIDEO);
  if (!video) return video;
  // Returning the error destroys video, which quits the subsystem again.
  if (Status shown = CheckWindowDriver(SDL_GetCurrentVideoDriver(), env); !shown)
    return Error{shown.message()};
  return video;
}

SdlSubsystem& SdlSubsystem::operator=(SdlSubsystem&& other) noexcept {
  if (this != &other) {
    // What this object held is given back before its flags are overwritten.
    if (flags_) SDL_QuitSubSystem(flags_);
    flags_ = std::exchange(other.flags_, 0);
  }
  return *this;
}

SdlSubsystem::~SdlSubsystem() {
  if (flags_) SDL_QuitSubSystem(flags_);
}

Status CheckWindowDriver(std::string_view driver, const Environment& env) {
  auto set = [&env](const char* name) {
    const char* value = env.Get(name);
    // A variable set to an empty string counts as unset.
    return value && *value;
  };
  if (set("SDL_VIDEODRIVER")) return Status::Ok();
  if (driver != "offscreen" && driver != "dummy" && driver != "evdev") return Status::Ok();
  std::string tried;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    if (!set(name)) continue;
    tried += (tried.empty() ? "" : " or ") + std::string(name) + "=" + env.Get(name);
  }
  const std::string why =
      tried.empty() ? "neither DISPLAY nor WAYLAND_DISPLAY is set" : "cannot reach " + tried;
  return Error{"no display: " + why +
               " (use --headless to run without a window, or choose a video driver with "
               "SDL_VIDEODRIVER)"};
}

}  // namespace gemtide
