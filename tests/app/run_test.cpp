// The program's start, end to end: what it refuses before any window opens.
#include <gtest/gtest.h>

#include <string>

#include "support/program.h"

namespace gemtide {
namespace {

using testing::FreshFolder;
using testing::ProgramRun;
using testing::RunProgram;

struct DisplayCase {
  const char* name;
  std::string env;  // run after the tests' own SDL_VIDEODRIVER=dummy
  int status;
  std::string error;  // the start of a line of standard error; empty: none from the program
};

void PrintTo(const DisplayCase& c, std::ostream* os) {
  *os << c.name;
}

class DisplayTest : public ::testing::TestWithParam<DisplayCase> {};

// Without a display SDL would open its offscreen driver: the window would run unseen.
TEST_P(DisplayTest, TheWindowNeedsADisplayOrAnAskedForDriver) {
  const auto dir = FreshFolder(std::string("display-") + GetParam().name);
  const ProgramRun run = RunProgram("--frames 30 --seed 1 --store store.sqlite3", dir,
                                    "env -u DISPLAY -u WAYLAND_DISPLAY " + GetParam().env);
  EXPECT_EQ(run.status, GetParam().status) << run.err;
  if (GetParam().error.empty()) {
    EXPECT_EQ(run.err.find("gemtide:"), std::string::npos) << run.err;
    return;
  }
  // SDL's probes of its drivers may say something of their own first.
  EXPECT_NE(("\n" + run.err).find("\n" + GetParam().error), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("--headless"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Environments, DisplayTest,
    ::testing::Values(DisplayCase{"NoneAtAll", "-u SDL_VIDEODRIVER", 1,
                                  "gemtide: no display: neither DISPLAY nor WAYLAND_DISPLAY"},
                      DisplayCase{"Unreachable", "-u SDL_VIDEODRIVER DISPLAY=:77", 1,
                                  "gemtide: no display: cannot reach DISPLAY=:77"},
                      DisplayCase{"AskedForDummy", "SDL_VIDEODRIVER=dummy", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gemtide
