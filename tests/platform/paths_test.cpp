/*
 * Checks how folders and files are located: the player's folders from environment variables or a
 * home folder, the program's own files, the scenes and art, and the fonts. Most inputs are
 * injected, through a FakeEnvironment turned into an Environment by Get() and an Installation
 * naming the executable, build folder and source tree, so the lookup rules run without touching
 * the real ones. A few tests ask the running process instead and depend on how it was built and
 * what is installed. Tests that need folders on disk build them under the test temp folder, clear
 * them before each case and remove them at the end.
 */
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

// Ties a folder kind to the variable that overrides it and to its place under the home folder when
// the variable gives none.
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
  // nullopt leaves the variable unset, while "" sets it to an empty value; both have to lead to
  // the fallback.
  std::optional<std::string> variable, home;
  // Used when HOME is unset or empty; an empty path means that the account has no home either.
  fs::path accountHome;
  // Where the folder is: `set` for the variable's own folder, else `base` under home.
  std::optional<fs::path> set;
  // Read only when `set` is empty. An empty base gives a path relative to the working folder, such
  // as .config/gemtide.
  fs::path base;
};

// Only an absolute value counts: "srv/pat" is passed over, so with HOME=/home/pat the config
// folder is /home/pat/.config/gemtide. In the first row three sources disagree, which shows that
// the variable beats HOME and HOME beats the account's home.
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

// Runs each of the 4 folders through each of the 9 cases, and the failure message names the pair.
TEST(UserFolderTest, EachFolderFollowsItsOwnVariableElseHome) {
  for (const Folder& folder : kFolders) {
    for (const EnvironmentCase& c : kCases) {
      testing::FakeEnvironment env;
      // The other folders' variables are set, so that reading the wrong one shows.
      for (const Folder& other : kFolders) env.Put(other.variable, "/elsewhere");
      // Has to follow the loop above, which gave this folder's variable "/elsewhere" too; the
      // case's own value must replace it.
      env.Put(folder.variable, c.variable);
      env.Put("HOME", c.home);
      env.accountHome = c.accountHome;
      // `set` already ends in gemtide, while the fallback adds both the folder's place under home
      // and the program's name.
      const fs::path expected = c.set ? *c.set : c.base / folder.underHome / "gemtide";
      EXPECT_EQ(UserFolder(folder.kind, env.Get()), expected) << folder.variable << ", " << c.name;
    }
  }
}

TEST(UserFolderTest, AnEnvironmentWithoutSourcesHasNoHome) {
  // With neither variables nor an account's home to ask, the lookup still returns a path, relative
  // to the working folder.
  EXPECT_EQ(UserFolder(UserFolderKind::Config, Environment{}), fs::path(".config/gemtide"));
}

TEST(ProcessEnvironmentTest, ReadsTheProcessVariables) {
  const char* name = "GEMTIDE_PATHS_TEST_VARIABLE";
  // The last argument makes setenv replace a value that is already there.
  ASSERT_EQ(setenv(name, "/somewhere", 1), 0);
  EXPECT_STREQ(ProcessEnvironment().Get(name), "/somewhere");
  ASSERT_EQ(unsetenv(name), 0);
  // An unset variable reads as null, not as an empty string. Unsetting it also keeps it from
  // leaking into later tests of the same process.
  EXPECT_EQ(ProcessEnvironment().Get(name), nullptr);
}

TEST(OwnPathsTest, TheStoreItsFilesTheLogAndThePlayersFolders) {
  testing::FakeEnvironment env;
  env.Put("HOME", "/home/pat");
  // One folder comes from its variable and the other three from HOME, so the list below shows that
  // both ways are used.
  env.Put("XDG_CONFIG_HOME", "/cfg");
  std::vector<std::pair<fs::path, bool>> paths;
  for (const OwnPath& own : OwnPaths("/srv/s.sqlite3", env.Get())) {
    // The description is only required to be present; its wording stays out of the comparison
    // below.
    EXPECT_FALSE(own.what.empty()) << own.path;
    paths.emplace_back(own.path, own.folder);
  }
  // The order counts, since whole vectors are compared. SQLite forms the names of its side files
  // by appending to the store's name, and the log and its older copy stand beside the store.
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
  // A store named without a folder gives a log without one, so both land in the working folder.
  EXPECT_EQ(LogFile("s.sqlite3"), "gemtide.log");
}

// A folder of the test's own with the data (scenes/ and assets/) in some places, the
// program's file, build folder and source tree in others.
struct DataCase {
  const char* name;
  const char* program;                   // the executable, under the root
  std::vector<const char*> dataFolders;  // folders given scenes/ and assets/, under the root
  std::optional<std::string> override;   // GEMTIDE_DATA_DIR, under the root unless empty
  const char* found;                     // where the data is found; null: not found
  std::vector<const char*> looked;       // when not found: the places named, in order
};

// The install is looked for at ../share/games/gemtide from the program's folder: usr/games/gemtide
// leads to usr/share/games/gemtide. Only a program inside the build folder may go on to the source
// tree. "build-release" begins with the text "build" but is a different folder, so comparing path
// strings by prefix would wrongly accept it.
const std::vector<DataCase> kDataCases = {
    {"installed under a prefix",
     "usr/games/gemtide",
     {"usr/share/games/gemtide", "src"},
     {},
     "usr/share/games/gemtide",
     {}},
    {"in its build folder: the source tree", "build/gemtide", {"src"}, {}, "src", {}},
    {"in a subfolder of its build folder", "build/fuzz/fuzz_scene", {"src"}, {}, "src", {}},
    {"installed inside its build folder: the install",
     "build/stage/games/gemtide",
     {"build/stage/share/games/gemtide", "src"},
     {},
     "build/stage/share/games/gemtide",
     {}},
    {"a sibling of the build folder is outside it",
     "build-release/gemtide",
     {"src"},
     {},
     nullptr,
     {"build-release/../share/games/gemtide"}},
    {"installed elsewhere, its source tree unused",
     "opt/games/gemtide",
     {"src"},
     {},
     nullptr,
     {"opt/share/games/gemtide"}},
    {"the source tree moved away",
     "build/gemtide",
     {},
     {},
     nullptr,
     {"share/games/gemtide", "src"}},
    {"the override wins",
     "usr/games/gemtide",
     {"usr/share/games/gemtide", "mine"},
     "mine",
     "mine",
     {}},
    {"an override without the data is the only place",
     "usr/games/gemtide",
     {"usr/share/games/gemtide", "src"},
     "missing",
     nullptr,
     {"missing"}},
    {"an empty override is unset",
     "usr/games/gemtide",
     {"usr/share/games/gemtide"},
     "",
     "usr/share/games/gemtide",
     {}},
};

TEST(FindDataFolderTest, LooksBesideTheProgramThenInItsSourceTreeUnlessOverridden) {
  const fs::path root = fs::path(::testing::TempDir()) / "gemtide-data-folder";
  for (const DataCase& c : kDataCases) {
    // Data left by the previous case could satisfy this one, so each case starts from nothing.
    fs::remove_all(root);
    for (const char* folder : c.dataFolders)
      for (const char* part : {"scenes", "assets"}) fs::create_directories(root / folder / part);
    // The executable is only named, not created: the lookup works from its path alone.
    const Installation installation{root / c.program, root / "build", root / "src"};
    testing::FakeEnvironment env;
    // An empty override is passed on as "" because joining it to the root would name the root
    // itself, a different case.
    if (c.override)
      env.Put("GEMTIDE_DATA_DIR", c.override->empty() ? "" : (root / *c.override).string());
    Result<fs::path> found = FindDataFolder(env.Get(), installation);
    if (c.found) {
      ASSERT_TRUE(found.ok()) << c.name << ": " << found.error().message;
      // Both sides are normalized since the found path may still hold a "..", as in
      // usr/games/../share/games/gemtide.
      EXPECT_EQ(fs::path(*found).lexically_normal(), (root / c.found).lexically_normal()) << c.name;
      continue;
    }
    ASSERT_FALSE(found.ok()) << c.name << ": found " << *found;
    const std::string& message = found.error().message;
    // Moves past each match, so a place named out of order is not found.
    size_t at = 0;
    for (const char* place : c.looked) {
      // The " (" that opens the reason ends the match, so a longer path that merely starts with
      // this place does not count.
      const std::string named = (root / place).lexically_normal().string() + " (";
      const size_t next = message.find(named, at);
      EXPECT_NE(next, std::string::npos) << c.name << ": " << named << " not next in: " << message;
      // After a miss the search goes on from the same point, so the remaining places are still
      // checked.
      at = next == std::string::npos ? at : next + named.size();
    }
    // Every place looked at is named, and no other: each comes with why it was looked at.
    size_t named = 0;
    for (const char* why : {" (installed beside ", " (the source tree of ", " (GEMTIDE_DATA_DIR)"})
      for (size_t i = message.find(why); i != std::string::npos; i = message.find(why, i + 1))
        ++named;
    EXPECT_EQ(named, c.looked.size()) << c.name << ": " << message;
    // A failure also has to tell the player which variable can point to the data.
    EXPECT_NE(message.find("GEMTIDE_DATA_DIR"), std::string::npos) << c.name << ": " << message;
  }
  fs::remove_all(root);
}

TEST(FindDataFolderTest, AFolderNeedsBothScenesAndArt) {
  const fs::path root = fs::path(::testing::TempDir()) / "gemtide-data-parts";
  for (const char* part : {"scenes", "assets"}) {
    // Without this the second pass would find the first pass's folder beside its own, and the data
    // would be complete.
    fs::remove_all(root);
    fs::create_directories(root / "share/games/gemtide" / part);
    // The build and source trees are left empty, so the install folder is the only candidate.
    const Result<fs::path> found = FindDataFolder(Environment{}, {root / "games/gemtide", {}, {}});
    EXPECT_FALSE(found.ok()) << "only " << part;
  }
  fs::remove_all(root);
}

TEST(FindDataFolderTest, AnUnknownProgramFileIsSaid) {
  // With an empty executable path there is nothing to look beside, and the message has to say so.
  const Result<fs::path> found = FindDataFolder(Environment{}, {{}, "/build", "/src"});
  ASSERT_FALSE(found.ok());
  EXPECT_NE(found.error().message.find("the program's own file is unknown"), std::string::npos)
      << found.error().message;
}

TEST(ProcessInstallationTest, ThisProgramRunsFromItsBuildFolder) {
  const Installation& process = ProcessInstallation();
  EXPECT_EQ(process.executable.filename(), "gemtide_tests");
  // The build folder is compared with symbolic links resolved, the source tree as the build gave
  // it.
  EXPECT_EQ(process.buildTree, fs::weakly_canonical(GEMTIDE_BINARY_DIR));
  EXPECT_EQ(process.sourceTree, fs::path(GEMTIDE_SOURCE_DIR));
}

TEST(DataFolderTest, HoldsTheGamesScenesAndArt) {
  // Holds when the tests run from the build folder, where the lookup ends at the source tree.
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
  // The dejavu folder is not created in any case, so the fallback has to name its files without
  // checking for them.
  const fs::path display = folder / "comfortaa", dejavu = folder / "dejavu";
  for (const Case& c : std::vector<Case>{
           {"both", {"Comfortaa-Regular.ttf", "Comfortaa-Bold.ttf"}, nullptr},
           {"no bold", {"Comfortaa-Regular.ttf"}, "Comfortaa-Bold.ttf"},
           {"no regular", {"Comfortaa-Bold.ttf"}, "Comfortaa-Regular.ttf"},
           {"no folder", {}, "Comfortaa-Regular.ttf"},
       }) {
    fs::remove_all(folder);
    if (!c.files.empty()) fs::create_directories(display);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // choice. Its content is no real font: presence alone decides.
    for (const char* file : c.files) std::ofstream(display / file) << "font";
    const FontFiles fonts = ChooseFonts(display, dejavu);
    if (!c.missing) {
      EXPECT_EQ(fonts.regular, display / "Comfortaa-Regular.ttf") << c.name;
      EXPECT_EQ(fonts.bold, display / "Comfortaa-Bold.ttf") << c.name;
      // An empty reason is the sign that the display face was chosen.
      EXPECT_EQ(fonts.fallback, "") << c.name;
      continue;
    }
    EXPECT_EQ(fonts.regular, dejavu / "DejaVuSans.ttf") << c.name;
    EXPECT_EQ(fonts.bold, dejavu / "DejaVuSans-Bold.ttf") << c.name;
    // With both files absent the reason is expected to name the regular one.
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
