// The front end's tests: SDL on its dummy drivers, and a fresh folder for each test's art.
#pragma once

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

}  // namespace gemtide::testing
