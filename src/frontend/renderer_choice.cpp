/*
 * Picks the SDL render driver from three inputs: the drivers SDL lists, the GL renderer string and
 * a hint. The decision itself touches neither SDL nor the machine, so it depends on its arguments
 * alone. Gathering them is separate: the driver list has to come first, since the GL probe reads
 * it to decide whether making a context is worthwhile, and both results can then feed the choice.
 */
#include "frontend/renderer_choice.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <system_error>

namespace gemtide {

namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER, without GL's headers

bool IsGlDriver(std::string_view driver) {
  return driver.starts_with("opengl");
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  // tolower is undefined for negative values, hence the unsigned char.
  std::ranges::transform(lower, lower.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

bool IsSoftwareGl(std::string_view glRenderer) {
  const std::string name = Lower(glRenderer);
  for (const char* software :
       {"llvmpipe", "softpipe", "swrast", "software rasterizer", "gdi generic"})
    if (name.find(software) != std::string::npos) return true;
  return false;
}

// The first case that matches returns, so their order is the priority. Offered "opengl" and
// "software" with a GL string containing "llvmpipe", an absent or empty hint falls through, opengl
// is found, and the answer is still software. When the first driver other than software is not a
// GL one, the GL string is not consulted.
RendererChoice ChooseRenderer(std::span<const std::string> offered,
                              std::optional<std::string_view> glRenderer,
                              std::optional<std::string_view> hint) {
  if (hint && !hint->empty())
    return {"", *hint == "software", "SDL_RENDER_DRIVER=" + std::string(*hint) + " asks for it"};
  const auto accelerated =
      std::ranges::find_if(offered, [](const std::string& name) { return name != "software"; });
  if (accelerated == offered.end()) return {"software", true, "SDL offers no GPU renderer"};
  if (!IsGlDriver(*accelerated)) return {*accelerated, false, *accelerated + " draws on the GPU"};
  if (!glRenderer)
    return {"software", true, "no hardware GL (no GPU device, or no GL context on it)"};
  if (IsSoftwareGl(*glRenderer))
    return {"software", true,
            "the only GL is a software one (" + std::string(*glRenderer) +
                "), which costs more than SDL's own"};
  return {*accelerated, false, "GL on " + std::string(*glRenderer)};
}

bool HasGpuDevice(const std::filesystem::path& dev) {
  std::error_code error;
  // A missing folder sets error and ends its own loop only: opening the next one resets it.
  for (const auto& [folder, prefix] : {std::pair{dev / "dri", "renderD"}, std::pair{dev, "nvidia"}})
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
      const std::string name = it->path().filename().string();
      // A digit must follow the prefix, so nvidia0 counts and nvidiactl does not.
      if (name.starts_with(prefix) && name.size() > std::string_view(prefix).size() &&
          std::isdigit(static_cast<unsigned char>(name[std::string_view(prefix).size()])))
        return true;
    }
  return false;
}

std::vector<std::string> OfferedRenderDrivers() {
  std::vector<std::string> offered;
  for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0) offered.emplace_back(info.name);
  }
  return offered;
}

std::optional<std::string> ProbeGlRenderer(std::span<const std::string> offered) {
  if (std::ranges::none_of(offered, IsGlDriver) || !HasGpuDevice()) return std::nullopt;
  if (SDL_GL_LoadLibrary(nullptr) != 0) return std::nullopt;
  std::optional<std::string> renderer;
  SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  using GetString = const unsigned char* (*)(unsigned);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  // The string belongs to the GL, so it is copied before the context goes.
  if (context && getString)
    if (const unsigned char* name = getString(kGlRenderer))
      renderer = reinterpret_cast<const char*>(name);
  // Undone in the reverse order of making. The unload is unconditional because the load succeeded
  // to get here.
  if (context) SDL_GL_DeleteContext(context);
  if (window) SDL_DestroyWindow(window);
  SDL_GL_UnloadLibrary();
  return renderer;
}

}  // namespace gemtide
