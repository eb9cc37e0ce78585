/*
 * Tables of driver names and environment variables are run through CheckWindowDriver, and the
 * status that comes back is compared whole. A driver that puts a window on a display passes, and
 * so does one that shows nothing if SDL_VIDEODRIVER asked for it. Otherwise the message must tell
 * variables that are unset or empty from ones that name a display nobody could reach. The
 * variables come from a FakeEnvironment filled from the case, so a row describes its whole
 * situation.
 */
#include "frontend/sdl_subsystem.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/fake_environment.h"

namespace gemtide {
namespace {

// Ends each refusal below, so a change to the wording of the advice is made here once.
const std::string kHint =
    " (use --headless to run without a window, or choose a video driver with "
    "SDL_VIDEODRIVER)";

// One row: what SDL picked, what the environment held and the exact message expected.
struct DriverCase {
  const char* name;
  const char* driver;  // the one SDL chose
  std::map<std::string, std::string> variables;
  std::string fault;  // empty: the window may open
};

// GoogleTest finds this by argument-dependent lookup and prints the name of a failing case instead
// of its raw bytes.
void PrintTo(const DriverCase& c, std::ostream* os) {
  *os << c.name;
}

class WindowDriverTest : public ::testing::TestWithParam<DriverCase> {};

TEST_P(WindowDriverTest, RefusesADriverThatShowsNothingUnlessAskedFor) {
  testing::FakeEnvironment env;
  env.variables = GetParam().variables;
  const Status status = CheckWindowDriver(GetParam().driver, env.Get());
  // The empty fault does two jobs: it expects success here, and an empty message on the next line.
  EXPECT_EQ(status.ok(), GetParam().fault.empty()) << status.message();
  EXPECT_EQ(status.message(), GetParam().fault);
}

// The lambda at the end turns each case's name into a test name, so names must be unique and hold
// no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Drivers, WindowDriverTest,
    ::testing::Values(
        DriverCase{"X11", "x11", {{"DISPLAY", ":0"}}, ""},
        DriverCase{"Wayland", "wayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, ""},
        // A console shows the window without either variable.
        DriverCase{"Console", "KMSDRM", {}, ""},
        DriverCase{"NoDisplay",
                   "offscreen",
                   {},
                   "no display: neither DISPLAY nor WAYLAND_DISPLAY is set" + kHint},
        DriverCase{"EmptyDisplay",
                   "offscreen",
                   {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
                   "no display: neither DISPLAY nor WAYLAND_DISPLAY is set" + kHint},
        DriverCase{"DummyWithoutDisplay",
                   "dummy",
                   {},
                   "no display: neither DISPLAY nor WAYLAND_DISPLAY is set" + kHint},
        DriverCase{"EvdevWithoutDisplay",
                   "evdev",
                   {},
                   "no display: neither DISPLAY nor WAYLAND_DISPLAY is set" + kHint},
        DriverCase{"UnreachableX11",
                   "offscreen",
                   {{"DISPLAY", ":77"}},
                   "no display: cannot reach DISPLAY=:77" + kHint},
        DriverCase{"UnreachableBoth",
                   "offscreen",
                   {{"DISPLAY", ":77"}, {"WAYLAND_DISPLAY", "gone"}},
                   "no display: cannot reach DISPLAY=:77 or WAYLAND_DISPLAY=gone" + kHint},
        DriverCase{"UnreachableWayland",
                   "offscreen",
                   {{"WAYLAND_DISPLAY", "gone"}},
                   "no display: cannot reach WAYLAND_DISPLAY=gone" + kHint},
        DriverCase{"AskedForDummy", "dummy", {{"SDL_VIDEODRIVER", "dummy"}}, ""},
        DriverCase{"AskedForOffscreen", "offscreen", {{"SDL_VIDEODRIVER", "offscreen"}}, ""},
        // A list of drivers is asked for too, whichever SDL took.
        DriverCase{"AskedForAList", "offscreen", {{"SDL_VIDEODRIVER", "x11,offscreen"}}, ""},
        DriverCase{"AskedForNothing",
                   "offscreen",
                   {{"SDL_VIDEODRIVER", ""}},
                   "no display: neither DISPLAY nor WAYLAND_DISPLAY is set" + kHint}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gemtide
