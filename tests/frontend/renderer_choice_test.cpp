// The window's renderer for each machine: a GPU's where hardware backs it, SDL's software
// renderer under a software GL or none, and SDL_RENDER_DRIVER over both.
#include "frontend/renderer_choice.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/program.h"

namespace gemtide {
namespace {

// The order matters: where a GPU is accepted, the cases below expect the first driver offered.
const std::vector<std::string> kLinux{"opengl", "opengles2", "software"};

TEST(RendererChoiceTest, AGpuWhereHardwareBacksItElseSoftware) {
  struct Case {
    const char* what;
    std::vector<std::string> offered;
    // No value in gl means that no GL was found, and no value in hint that the variable is unset.
    std::optional<std::string_view> gl, hint;
    // Empty where the hint decides; software then follows the hint, even against what GL reports.
    std::string driver;
    bool software;
  };
  // Software GL is recognised by name, also inside a longer one, as when zink wraps llvmpipe.
  // Without a GL name the first driver offered matters: opengl falls back to software, while
  // direct3d11 is kept because it does not rest on GL.
  const Case cases[] = {
      {"an AMD GPU",
       kLinux,
       "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)",
       {},
       "opengl",
       false},
      {"an Intel GPU", kLinux, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", {}, "opengl", false},
      {"NVIDIA's driver", kLinux, "NVIDIA GeForce GTX 1060/PCIe/SSE2", {}, "opengl", false},
      {"GLES only", {"opengles2", "software"}, "Mali-G52", {}, "opengles2", false},
      {"llvmpipe under Xvfb", kLinux, "llvmpipe (LLVM 15.0.6, 256 bits)", {}, "software", true},
      {"softpipe", kLinux, "softpipe", {}, "software", true},
      {"Mesa's old swrast", kLinux, "Software Rasterizer", {}, "software", true},
      {"swrast by name", kLinux, "Mesa swrast", {}, "software", true},
      {"zink on lavapipe", kLinux, "zink (llvmpipe (LLVM 15.0.6, 256 bits))", {}, "software", true},
      {"no GL", kLinux, {}, {}, "software", true},
      {"only software offered", {"software"}, "AMD Radeon", {}, "software", true},
      {"nothing offered", {}, {}, {}, "software", true},
      {"a GPU driver that is not GL",
       {"direct3d11", "opengl", "software"},
       {},
       {},
       "direct3d11",
       false},
      {"the hint over a GPU", kLinux, "AMD Radeon", "software", "", true},
      {"the hint over llvmpipe", kLinux, "llvmpipe", "opengl", "", false},
      {"an empty hint is none", kLinux, "llvmpipe", "", "software", true},
  };
  for (const Case& c : cases) {
    const RendererChoice choice = ChooseRenderer(c.offered, c.gl, c.hint);
    EXPECT_EQ(choice.driver, c.driver) << c.what;
    EXPECT_EQ(choice.software, c.software) << c.what;
    // A reason is required in each case, including when nothing was offered.
    EXPECT_FALSE(choice.why.empty()) << c.what;
  }
}

TEST(RendererChoiceTest, TheReasonNamesWhatDecided) {
  // The reason must carry the GL name in full, version included, not just the part that matched.
  EXPECT_NE(ChooseRenderer(kLinux, "llvmpipe (LLVM 15)", {}).why.find("llvmpipe (LLVM 15)"),
            std::string::npos);
  EXPECT_NE(ChooseRenderer(kLinux, "AMD Radeon", {}).why.find("AMD Radeon"), std::string::npos);
  EXPECT_NE(ChooseRenderer(kLinux, {}, "opengl").why.find("SDL_RENDER_DRIVER=opengl"),
            std::string::npos);
}

TEST(RendererChoiceTest, AGpuDeviceIsARenderNodeOrNvidiasDevice) {
  struct Case {
    const char* what;
    std::vector<std::string> files;  // under the device folder
    bool gpu;
  };
  // A render node counts under dri, and NVIDIA's device needs its number: nvidiactl alone is not
  // enough, nor is a bare renderD outside dri.
  const Case cases[] = {
      {"none", {}, false},
      {"a render node", {"dri/renderD128"}, true},
      {"only a card node", {"dri/card0"}, false},
      {"NVIDIA's", {"nvidia0", "nvidiactl"}, true},
      {"NVIDIA's control alone", {"nvidiactl"}, false},
      {"other devices", {"null", "tty0", "renderD"}, false},
  };
  for (const Case& c : cases) {
    const std::filesystem::path dev = testing::FreshFolder(std::string("gpu-device-") + c.what);
    // Made for each case, since opening a file for writing does not create its parent folder. So
    // the case without files still has an empty dri.
    std::filesystem::create_directories(dev / "dri");
    // Plain empty files stand in for devices, so the check has to go by names and not by the kind
    // of file.
    for (const std::string& file : c.files) std::ofstream(dev / file) << "";
    EXPECT_EQ(HasGpuDevice(dev), c.gpu) << c.what;
    std::filesystem::remove_all(dev);
  }
  // A folder that does not exist must give false rather than throw.
  EXPECT_FALSE(HasGpuDevice("/no-such-folder")) << "a missing folder";
}

}  // namespace
}  // namespace gemtide
