// Which of SDL's renderers a window draws with: a GPU's when a hardware driver backs one, else
// SDL's software renderer, which under a software GL (Mesa's llvmpipe under Xvfb, say) draws
// the same pictures for a fraction of the memory and start-up.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gemtide {

struct RendererChoice {
  std::string driver;  // the SDL render driver to ask for; empty: SDL's own, by the hint
  bool software = true;
  std::string why;  // for the log
};

// `offered`: SDL's render drivers in its order of preference; `glRenderer`: the GL renderer
// string, none when no GL was looked at; `hint`: SDL_RENDER_DRIVER, which always wins.
RendererChoice ChooseRenderer(std::span<const std::string> offered,
                              std::optional<std::string_view> glRenderer,
                              std::optional<std::string_view> hint);

// Whether a GL renderer string names a software rasteriser.
bool IsSoftwareGl(std::string_view glRenderer);

// The GPU device files this machine has (DRM render nodes, NVIDIA's), under `dev`: none means
// no hardware GL can back a window, and GL is not loaded to learn it.
bool HasGpuDevice(const std::filesystem::path& dev = "/dev");

// SDL's render drivers, in its order of preference; needs SDL's video.
std::vector<std::string> OfferedRenderDrivers();
// The GL renderer string, from a hidden window's context; needs SDL's video. Looked up only
// when a GL driver is offered and a GPU device exists: making a context under a software GL
// costs some 140 MB, and a machine without a GPU device can have no other.
std::optional<std::string> ProbeGlRenderer(std::span<const std::string> offered);

}  // namespace gemtide
