/*
 * Resolves the program's folders from an environment and an installation handed in, with the
 * process's own pair built once on first use. FindDataFolder tries the candidates of PlacesToLook
 * in order and takes the first that holds both data folders, gathering the failures into its
 * error. The process's result is kept, and DataFolder and the scene and art folders under it rest
 * on it, so a later change of GEMTIDE_DATA_DIR has no effect on them.
 */
#include "platform/paths.h"

#include <cstdlib>
#include <iterator>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#ifndef GEMTIDE_SOURCE_TREE
#define GEMTIDE_SOURCE_TREE "."  // the build names the source tree
#endif
#ifndef GEMTIDE_BUILD_TREE
#define GEMTIDE_BUILD_TREE "."  // and the build folder
#endif

namespace gemtide {

namespace fs = std::filesystem;

namespace {

struct BaseDirectory {
  const char* variable;
  const char* underHome;
  const char* what;  // for a message
};

// In the order of UserFolderKind.
constexpr BaseDirectory kBaseDirectories[] = {
    {"XDG_DATA_HOME", ".local/share", "the player's data folder"},
    {"XDG_CONFIG_HOME", ".config", "the player's settings folder"},
    {"XDG_STATE_HOME", ".local/state", "the player's state folder"},
    {"XDG_CACHE_HOME", ".cache", "the player's cache folder"},
};

// An empty HOME counts as unset. The result may be an empty path, which makes UserFolder's answer
// a relative one.
fs::path Home(const Environment& env) {
  if (const char* home = env.Get("HOME"); home && *home) return home;
  return env.accountHome ? env.accountHome() : fs::path();
}

// Where an install puts the data, from the executable's folder: the install rules lay out
// games/gemtide and share/games/gemtide/ under one prefix, as Debian does its games.
constexpr const char* kInstalledData = "../share/games/gemtide";

// The error code overloads make a folder that cannot be examined count as missing instead of
// throwing.
bool HoldsData(const fs::path& folder) {
  std::error_code error;
  return fs::is_directory(folder / "scenes", error) && fs::is_directory(folder / "assets", error);
}

// Compares whole path components without touching the disk: /b/build2/x against /b/build gives
// ../build2/x, which starts with ".." and so is outside. An empty folder holds nothing. Links are
// not followed, so both paths must have theirs resolved beforehand.
bool IsInside(const fs::path& file, const fs::path& folder) {
  const fs::path normal = folder.lexically_normal();
  const fs::path relative = file.lexically_normal().lexically_relative(normal);
  return !normal.empty() && !relative.empty() && *relative.begin() != "..";
}

struct Place {
  fs::path folder;
  std::string why;  // how it was chosen, for the error
};

std::vector<Place> PlacesToLook(const Environment& env, const Installation& installation) {
  if (const char* set = env.Get("GEMTIDE_DATA_DIR"); set && *set)
    return {{set, "GEMTIDE_DATA_DIR"}};
  std::vector<Place> places;
  const fs::path& program = installation.executable;
  if (program.empty()) {
    // An empty folder marks an entry that carries only a reason: FindDataFolder skips the check
    // and prints the reason alone. It also keeps the list from being empty, which DataFolder needs
    // to take its front.
    places.push_back({"", "the program's own file is unknown"});
    return places;
  }
  // For /usr/games/gemtide this gives /usr/share/games/gemtide.
  places.push_back({(program.parent_path() / kInstalledData).lexically_normal(),
                    "installed beside " + program.string()});
  // A program run from elsewhere, such as an installed one, does not fall back to the source tree.
  if (IsInside(program, installation.buildTree))
    places.push_back({installation.sourceTree,
                      "the source tree of the build folder " + installation.buildTree.string()});
  return places;
}

}  // namespace

const Environment& ProcessEnvironment() {
  static const Environment process{
      [](const char* name) -> const char* { return std::getenv(name); },
      []() -> fs::path {
        // The user database may have no entry for this user, which gives null. The path copies the
        // text, since a later getpwuid call may overwrite the record.
        const passwd* user = getpwuid(getuid());
        return user && user->pw_dir ? fs::path(user->pw_dir) : fs::path();
      }};
  return process;
}

fs::path UserFolder(UserFolderKind kind, const Environment& env) {
  const BaseDirectory& base = kBaseDirectories[static_cast<int>(kind)];
  // An empty value is relative too.
  if (const char* set = env.Get(base.variable); set && fs::path(set).is_absolute())
    return fs::path(set) / "gemtide";
  return Home(env) / base.underHome / "gemtide";
}

fs::path LogFile(const fs::path& storePath) {
  return storePath.parent_path() / "gemtide.log";
}

std::vector<OwnPath> OwnPaths(const fs::path& storePath, const Environment& env) {
  std::vector<OwnPath> own = {{storePath, "the store"}};
  // The suffix is joined as text, because the path operator / would name a file inside a folder
  // called after the store.
  for (const char* side : kStoreSideSuffixes)
    own.push_back({storePath.string() + side, "a file of the store"});
  const fs::path log = LogFile(storePath);
  own.push_back({log, "the log"});
  own.push_back({log.string() + ".1", "the log's previous file"});
  for (size_t kind = 0; kind < std::size(kBaseDirectories); ++kind) {
    own.push_back(
        {UserFolder(static_cast<UserFolderKind>(kind), env), kBaseDirectories[kind].what, true});
  }
  own.push_back({SceneFolder(), "the scene folder", true});
  own.push_back({AssetFolder(), "the art folder", true});
  return own;
}

const Installation& ProcessInstallation() {
  static const Installation process = [] {
    std::error_code error;
    Installation found{fs::read_symlink("/proc/self/exe", error), {}, GEMTIDE_SOURCE_TREE};
    // An unreadable link leaves the executable empty, which PlacesToLook reports as unknown.
    if (error) found.executable.clear();
    // The executable's path has its links resolved: so must the folder it is compared with.
    found.buildTree = fs::weakly_canonical(GEMTIDE_BUILD_TREE, error);
    // The failed call returned an empty path, which IsInside would treat as holding nothing, so
    // the folder is kept as the build spelled it.
    if (error) found.buildTree = GEMTIDE_BUILD_TREE;
    return found;
  }();
  return process;
}

Result<fs::path> FindDataFolder(const Environment& env, const Installation& installation) {
  const std::vector<Place> places = PlacesToLook(env, installation);
  std::string looked;
  for (const Place& place : places) {
    if (!place.folder.empty() && HoldsData(place.folder)) return place.folder;
    looked += (looked.empty() ? "" : "; ") +
              (place.folder.empty() ? place.why : place.folder.string() + " (" + place.why + ")");
  }
  return Error{
      "the game's data (the folders scenes/ and assets/) is in none of the places looked at: " +
      looked + "; set GEMTIDE_DATA_DIR to the folder that holds them"};
}

const Result<fs::path>& ProcessDataFolder() {
  static const Result<fs::path> found = FindDataFolder(ProcessEnvironment(), ProcessInstallation());
  return found;
}

fs::path DataFolder() {
  const Result<fs::path>& found = ProcessDataFolder();
  if (found) return found.value();
  return PlacesToLook(ProcessEnvironment(), ProcessInstallation()).front().folder;
}

fs::path SceneFolder() {
  return DataFolder() / "scenes";
}

fs::path SceneFolder(const Environment& env) {
  // The value is taken unchecked; an empty one counts as unset.
  if (const char* set = env.Get("GEMTIDE_SCENES"); set && *set) return set;
  return SceneFolder();
}

fs::path AssetFolder() {
  return DataFolder() / "assets";
}

fs::path DisplayFontFolder() {
  return "/usr/share/fonts/truetype/comfortaa";
}

fs::path FontFolder() {
  return "/usr/share/fonts/truetype/dejavu";
}

FontFiles ChooseFonts(const fs::path& displayFolder, const fs::path& fallbackFolder) {
  const FontFiles display{displayFolder / "Comfortaa-Regular.ttf",
                          displayFolder / "Comfortaa-Bold.ttf", ""};
  std::error_code error;
  // Both files must be there: if only the bold one is missing, the regular one is given up too, so
  // labels do not mix two typefaces. The message names the first file found missing.
  for (const fs::path& file : {display.regular, display.bold}) {
    if (!fs::is_regular_file(file, error))
      return {fallbackFolder / "DejaVuSans.ttf", fallbackFolder / "DejaVuSans-Bold.ttf",
              "display font missing: " + file.string() +
                  " (install the Debian package fonts-comfortaa); labels fall back to DejaVu Sans"};
  }
  return display;
}

}  // namespace gemtide
