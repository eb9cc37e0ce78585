// The front end's tests: SDL on its dummy drivers, and a fresh folder for each test's art.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/program.h"

namespace gemtide::testing {

class FrontendTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  }
  // A folder of its own for the running test, emptied at the start.
  static std::filesystem::path TestFolder(const std::string& prefix) {
    return FreshFolder(prefix + "-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
};

// A software renderer over a picture of its own, for what needs SDL but no view.
struct OffscreenRenderer {
  OffscreenRenderer()
      : surface(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888)),
        sdl(surface ? SDL_CreateSoftwareRenderer(surface) : nullptr) {}
  ~OffscreenRenderer() {
    if (sdl) SDL_DestroyRenderer(sdl);
    if (surface) SDL_FreeSurface(surface);
  }
  OffscreenRenderer(const OffscreenRenderer&) = delete;
  OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

  SDL_Surface* surface;
  SDL_Renderer* sdl;
};

}  // namespace gemtide::testing
