// The program run from where an install puts it: it finds its data beside it, or stops before
// it opens anything with one error naming where it looked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/program.h"

namespace gemtide {
namespace {

namespace fs = std::filesystem;

class InstalledRunTest : public ::testing::Test {
 protected:
  // The test's scratch folder lies inside the build folder, where the program would take its
  // source tree for its data: this prefix is a folder of its own outside it.
  static void SetUpTestSuite() {
    char name[] = "/tmp/gemtide-installed-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    prefix_ = name;
    fs::create_directories(prefix_ / "games");
    // A link where it can be: /proc/self/exe names the path the program was started by.
    std::error_code linked;
    fs::create_hard_link(testing::ProgramPath(), program(), linked);
    if (linked) fs::copy_file(testing::ProgramPath(), program());
  }
  static void TearDownTestSuite() { fs::remove_all(prefix_); }
  void SetUp() override {
    fs::remove_all(prefix_ / "share");
    fs::remove(prefix_ / "store.sqlite3");
  }

  static fs::path program() { return prefix_ / "games/gemtide"; }

  void InstallData() {
    fs::create_directories(prefix_ / "share/games/gemtide");
    for (const char* part : {"scenes", "assets"})
      fs::create_directory_symlink(fs::path(GEMTIDE_SOURCE_DIR) / part,
                                   prefix_ / "share/games/gemtide" / part);
  }

  testing::ProgramRun Run(const std::string& env = "env -u GEMTIDE_DATA_DIR") {
    const fs::path out = prefix_ / "stdout.txt", err = prefix_ / "stderr.txt";
    const std::string command = "cd '" + prefix_.string() + "' && " + env +
                                " SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy '" +
                                program().string() + "' --headless --frames 60 --store '" +
                                (prefix_ / "store.sqlite3").string() + "' >'" + out.string() +
                                "' 2>'" + err.string() + "' </dev/null";
    const int raw = std::system(command.c_str());
    testing::ProgramRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = testing::ReadFile(out);
    run.err = testing::ReadFile(err);
    return run;
  }

  static fs::path prefix_;
};

fs::path InstalledRunTest::prefix_;

TEST_F(InstalledRunTest, FindsItsDataUnderItsPrefix) {
  InstallData();
  const testing::ProgramRun run = Run();
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(InstalledRunTest, WithoutDataStopsNamingWhereItLooked) {
  const testing::ProgramRun run = Run();
  EXPECT_EQ(run.status, 1) << run.err;
  const std::string place = (prefix_ / "share/games/gemtide").string() + " (installed beside ";
  EXPECT_NE(run.err.find(place), std::string::npos) << run.err;
  // The source tree is not where an installed program looks.
  EXPECT_EQ(run.err.find(GEMTIDE_SOURCE_DIR "/"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(prefix_ / "store.sqlite3")) << "opened the store before stopping";
}

TEST_F(InstalledRunTest, TheOverrideNamesTheData) {
  const testing::ProgramRun run = Run("env GEMTIDE_DATA_DIR='" GEMTIDE_SOURCE_DIR "'");
  EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
}  // namespace gemtide
