// The program's start, end to end: what it refuses before any window opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/program.h"

namespace gemtide {
namespace {

namespace fs = std::filesystem;
using testing::FreshFolder;
using testing::ProgramRun;
using testing::ReadFile;
using testing::RunProgram;

// Replaces the first `from` in a scene file, which must hold it.
void Replace(const fs::path& file, const std::string& from, const std::string& to) {
  std::string text = ReadFile(file);
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " in " << file;
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text.replace(at, from.size(), to);
}

struct SceneFault {
  const char* name;
  std::function<void(const fs::path& scenes)> damage;  // to copies of the game's scenes
  std::string args;                                    // after the run's own
  std::string error;  // what follows "gemtide: <scenes>/" on standard error; empty: none
};

void PrintTo(const SceneFault& c, std::ostream* os) {
  *os << c.name;
}

class SceneCheckTest : public ::testing::TestWithParam<SceneFault> {};

// The run starts on the main menu, yet a scene that Play (or a later switch) would load is
// checked first, with every --set: found when the player presses, a fault would leave a dead
// button.
TEST_P(SceneCheckTest, EveryReachableSceneIsCheckedAtStart) {
  const fs::path dir = FreshFolder(std::string("scene-check-") + GetParam().name);
  const fs::path scenes = dir / "scenes";
  fs::copy(GEMTIDE_SOURCE_DIR "/scenes", scenes);
  if (GetParam().damage) GetParam().damage(scenes);
  const ProgramRun run = RunProgram(
      "--headless --frames 5 --seed 1 --scene MainMenu --store store.sqlite3 --dump "
      "dump.json " +
          GetParam().args,
      dir, "GEMTIDE_SCENES='" + scenes.string() + "'");
  if (GetParam().error.empty()) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(fs::exists(dir / "dump.json"));
    return;
  }
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, "gemtide: " + scenes.string() + "/" + GetParam().error + "\n");
  EXPECT_FALSE(fs::exists(dir / "dump.json")) << "no frame ran";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SceneCheckTest,
    ::testing::Values(
        SceneFault{"Intact", {}, "", ""},
        SceneFault{"GameMissing", [](const fs::path& s) { fs::remove(s / "Game.json"); }, "",
                   "Game.json: no such scene file (a scene that MainMenu.json switches to)"},
        SceneFault{"GameTruncated",
                   [](const fs::path& s) {
                     const std::string text = ReadFile(s / "Game.json");
                     std::ofstream(s / "Game.json", std::ios::trunc)
                         << text.substr(0, text.find("Game\""));
                   },
                   "",
                   "Game.json:2:11: malformed JSON: syntax error while parsing value - invalid "
                   "string: missing closing quote; last read: '\"' (a scene that MainMenu.json "
                   "switches to)"},
        SceneFault{"GameFieldOfTheWrongKind",
                   [](const fs::path& s) {
                     Replace(s / "Game.json", "\"_gridWidth\": 8", "\"_gridWidth\": \"eight\"");
                   },
                   "",
                   "Game.json: object \"Board\", behaviour Main, field \"_gridWidth\": "
                   "expected an integer, got \"eight\" (a scene that MainMenu.json switches "
                   "to)"},
        // The menu's Play names the scene it switches to.
        SceneFault{"PlayToAMissingScene",
                   [](const fs::path& s) {
                     Replace(s / "MainMenu.json", "\"_NextScene\": \"Game\"",
                             "\"_NextScene\": \"Nowhere\"");
                   },
                   "", "Nowhere.json: no such scene file (a scene that MainMenu.json switches to)"},
        // The board's house button goes back to the menu, which must load too.
        SceneFault{"MenuBrokenBehindTheGame",
                   [](const fs::path& s) {
                     Replace(s / "MainMenu.json", "\"_NextScene\": \"Game\"", "\"_NextScene\": 7");
                   },
                   "--scene Game",
                   "MainMenu.json: object \"Menu\", behaviour MainMenu, field \"_NextScene\": "
                   "expected a string, got 7 (a scene that Game.json switches to)"},
        SceneFault{"SetForAGameClass",
                   {},
                   "--set Main._gridWidth=-1",
                   "Game.json: --set Main._gridWidth=-1: expected at least 0, got -1 (a scene "
                   "that MainMenu.json switches to)"},
        SceneFault{"SetOfTheWrongKindForAGameClass",
                   {},
                   "--set Main._timerCoef=fast",
                   "Game.json: --set Main._timerCoef=fast: expected a number, got \"fast\" (a "
                   "scene that MainMenu.json switches to)"}),
    [](const auto& info) { return std::string(info.param.name); });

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
