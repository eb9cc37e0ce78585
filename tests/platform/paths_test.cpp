#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_environment.h"

namespace gemtide {
namespace {

namespace fs = std::filesystem;

struct Folder {
  UserFolderKind kind;
  const char* variable;
  const char* underHome;
};

constexpr Folder kFolders[] = {
    {UserFolderKind::Data, "XDG_DATA_HOME", ".local/share"},
    {UserFolderKind::Config, "XDG_CONFIG_HOME", ".config"},
    {UserFolderKind::State, "XDG_STATE_HOME", ".local/state"},
    {UserFolderKind::Cache, "XDG_CACHE_HOME", ".cache"},
};

struct EnvironmentCase {
  const char* name;
  std::optional<std::string> variable, home;
  fs::path accountHome;
  // Where the folder is: `set` for the variable's own folder, else `base` under home.
  std::optional<fs::path> set;
  fs::path base;
};

const std::vector<EnvironmentCase> kCases = {
    {"set", "/srv/pat", "/home/pat", "/home/db", "/srv/pat/gemtide", {}},
    {"set with a trailing slash", "/srv/pat/", "/home/pat", {}, "/srv/pat/gemtide", {}},
    {"set without a home", "/srv/pat", std::nullopt, {}, "/srv/pat/gemtide", {}},
    {"unset", std::nullopt, "/home/pat", "/home/db", std::nullopt, "/home/pat"},
    {"empty", "", "/home/pat", {}, std::nullopt, "/home/pat"},
    {"relative", "srv/pat", "/home/pat", {}, std::nullopt, "/home/pat"},
    {"no HOME: the account's home", std::nullopt, std::nullopt, "/home/db", std::nullopt,
     "/home/db"},
    {"empty HOME: the account's home", "relative", "", "/home/db", std::nullopt, "/home/db"},
    {"no home at all: the working folder", std::nullopt, std::nullopt, {}, std::nullopt, ""},
};

TEST(UserFolderTest, EachFolderFollowsItsOwnVariableElseHome) {
  for (const Folder& folder : kFolders) {
    for (const EnvironmentCase& c : kCases) {
      testing::FakeEnvironment env;
      // The other folders' variables are set, so that reading the wrong one shows.
      for (const Folder& other : kFolders) env.Put(other.variable, "/elsewhere");
      env.Put(folder.variable, c.variable);
      env.Put("HOME", c.home);
      env.accountHome = c.accountHome;
      const fs::path expected = c.set ? *c.set : c.base / folder.underHome / "gemtide";
      EXPECT_EQ(UserFolder(folder.kind, env.Get()), expected) << folder.variable << ", " << c.name;
    }
  }
}

TEST(UserFolderTest, AnEnvironmentWithoutSourcesHasNoHome) {
  EXPECT_EQ(UserFolder(UserFolderKind::Config, Environment{}), fs::path(".config/gemtide"));
}

TEST(ProcessEnvironmentTest, ReadsTheProcessVariables) {
  const char* name = "GEMTIDE_PATHS_TEST_VARIABLE";
  ASSERT_EQ(setenv(name, "/somewhere", 1), 0);
  EXPECT_STREQ(ProcessEnvironment().Get(name), "/somewhere");
  ASSERT_EQ(unsetenv(name), 0);
  EXPECT_EQ(ProcessEnvironment().Get(name), nullptr);
}

TEST(OwnPathsTest, TheStoreItsFilesTheLogAndThePlayersFolders) {
  testing::FakeEnvironment env;
  env.Put("HOME", "/home/pat");
  env.Put("XDG_CONFIG_HOME", "/cfg");
  std::vector<std::pair<fs::path, bool>> paths;
  for (const OwnPath& own : OwnPaths("/srv/s.sqlite3", env.Get())) {
    EXPECT_FALSE(own.what.empty()) << own.path;
    paths.emplace_back(own.path, own.folder);
  }
  EXPECT_EQ(paths, (std::vector<std::pair<fs::path, bool>>{
                       {"/srv/s.sqlite3", false},
                       {"/srv/s.sqlite3-journal", false},
                       {"/srv/s.sqlite3-wal", false},
                       {"/srv/s.sqlite3-shm", false},
                       {"/srv/gemtide.log", false},
                       {"/srv/gemtide.log.1", false},
                       {"/home/pat/.local/share/gemtide", true},
                       {"/cfg/gemtide", true},
                       {"/home/pat/.local/state/gemtide", true},
                       {"/home/pat/.cache/gemtide", true},
                       {SceneFolder(), true},
                       {AssetFolder(), true},
                   }));
  EXPECT_EQ(LogFile("/srv/s.sqlite3"), "/srv/gemtide.log");
  EXPECT_EQ(LogFile("s.sqlite3"), "gemtide.log");
}

TEST(DataFolderTest, HoldsTheGamesScenesAndArt) {
  EXPECT_EQ(DataFolder(), fs::path(GEMTIDE_SOURCE_DIR));
  EXPECT_TRUE(fs::is_regular_file(SceneFolder() / "MainMenu.json")) << SceneFolder();
  EXPECT_TRUE(fs::is_regular_file(SceneFolder() / "Game.json")) << SceneFolder();
  EXPECT_TRUE(fs::is_regular_file(AssetFolder() / "gem-red.svg")) << AssetFolder();
}

TEST(ChooseFontsTest, TheDisplayFaceOnlyWithBothItsFilesElseDejaVuWithTheReason) {
  struct Case {
    const char* name;
    std::vector<const char*> files;  // in the display folder
    const char* missing;             // the file the reason names; null: the display face is used
  };
  const fs::path folder = fs::path(::testing::TempDir()) / "gemtide-choose-fonts";
  const fs::path display = folder / "comfortaa", dejavu = folder / "dejavu";
  for (const Case& c : std::vector<Case>{
           {"both", {"Comfortaa-Regular.ttf", "Comfortaa-Bold.ttf"}, nullptr},
           {"no bold", {"Comfortaa-Regular.ttf"}, "Comfortaa-Bold.ttf"},
           {"no regular", {"Comfortaa-Bold.ttf"}, "Comfortaa-Regular.ttf"},
           {"no folder", {}, "Comfortaa-Regular.ttf"},
       }) {
    fs::remove_all(folder);
    if (!c.files.empty()) fs::create_directories(display);
    for (const char* file : c.files) std::ofstream(display / file) << "font";
    const FontFiles fonts = ChooseFonts(display, dejavu);
    if (!c.missing) {
      EXPECT_EQ(fonts.regular, display / "Comfortaa-Regular.ttf") << c.name;
      EXPECT_EQ(fonts.bold, display / "Comfortaa-Bold.ttf") << c.name;
      EXPECT_EQ(fonts.fallback, "") << c.name;
      continue;
    }
    EXPECT_EQ(fonts.regular, dejavu / "DejaVuSans.ttf") << c.name;
    EXPECT_EQ(fonts.bold, dejavu / "DejaVuSans-Bold.ttf") << c.name;
    EXPECT_NE(fonts.fallback.find((display / c.missing).string()), std::string::npos)
        << c.name << ": " << fonts.fallback;
    EXPECT_NE(fonts.fallback.find("fonts-comfortaa"), std::string::npos) << fonts.fallback;
    EXPECT_NE(fonts.fallback.find("DejaVu Sans"), std::string::npos) << fonts.fallback;
  }
  fs::remove_all(folder);
}

TEST(ChooseFontsTest, TheInstalledDisplayFaceIsFound) {
  const FontFiles fonts = ChooseFonts(DisplayFontFolder(), FontFolder());
  EXPECT_EQ(fonts.fallback, "") << "scripts/install-deps.sh installs fonts-comfortaa";
  EXPECT_EQ(fonts.bold.parent_path(), DisplayFontFolder());
}

}  // namespace
}  // namespace gemtide
