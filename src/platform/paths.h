// Where the program's files live: the player's own folders (data, config, state, cache) and
// the program's read-only data (scenes, art, fonts). Every location is decided here, from
// one environment that tests hand in instead of setting the process's.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace gemtide {

struct Environment {
  // A variable's value; null when it is unset.
  std::function<const char*(const char*)> variable;
  // The account's home folder from the user database, for when HOME is unset; empty when the
  // database has none. May be left empty: no database.
  std::function<std::filesystem::path()> accountHome;

  const char* Get(const char* name) const { return variable ? variable(name) : nullptr; }
};

// The running process's variables and user database.
const Environment& ProcessEnvironment();

// The player's folders, each the base directory's variable plus "gemtide": data
// (XDG_DATA_HOME, else ~/.local/share), config (XDG_CONFIG_HOME, else ~/.config), state
// (XDG_STATE_HOME, else ~/.local/state), cache (XDG_CACHE_HOME, else ~/.cache). A relative
// or empty variable is invalid and ignored. Home is HOME, else the account's home; with
// neither, the working folder stands in for it.
enum class UserFolderKind { Data, Config, State, Cache };
std::filesystem::path UserFolder(UserFolderKind kind, const Environment& env);

// The diagnostic log, beside the store.
std::filesystem::path LogFile(const std::filesystem::path& storePath);
// The files SQLite keeps beside a store, named by these suffixes of its path.
inline constexpr const char* kStoreSideSuffixes[] = {"-journal", "-wal", "-shm"};

// A file or folder the program keeps for itself, which no output of a run may overwrite.
struct OwnPath {
  std::filesystem::path path;
  std::string what;     // for a message: "the store"
  bool folder = false;  // everything inside it too
};
// The store at `storePath` and SQLite's files beside it, the log and the copy its rotation
// keeps, the player's four folders whole (settings, replays, state and caches: whatever the
// program keeps there, now or later) and the program's scenes and art.
std::vector<OwnPath> OwnPaths(const std::filesystem::path& storePath, const Environment& env);

// Where the program was built and where it runs from, which decide where its data is.
struct Installation {
  std::filesystem::path executable;  // the running program's file; empty when unknown
  std::filesystem::path buildTree;   // the build folder the program was made in
  std::filesystem::path sourceTree;  // the source tree it was built from
};
// This process's: /proc/self/exe and the folders its build named.
const Installation& ProcessInstallation();

// The program's own read-only data, a folder holding scenes/ and assets/. GEMTIDE_DATA_DIR
// names it when set, and then nothing else is tried; else it is share/games/gemtide under the
// prefix the program is installed in (the executable being games/gemtide); else, for a program
// still in its build tree, the source tree. The error names every place looked at.
Result<std::filesystem::path> FindDataFolder(const Environment& env,
                                             const Installation& installation);
// The process's, found once; the program reports the error before it opens anything.
const Result<std::filesystem::path>& ProcessDataFolder();
// The process's data folder; when it was not found, the first place looked at, so that a
// file opened there names a missing file instead of finding a stray one.
std::filesystem::path DataFolder();
std::filesystem::path SceneFolder();  // the scene files
// The scene files a run plays: GEMTIDE_SCENES when it is set (tests point it at copies they
// damage), else the program's own.
std::filesystem::path SceneFolder(const Environment& env);
std::filesystem::path AssetFolder();  // the art
// The labels' fonts as the system's font packages install them: Comfortaa (fonts-comfortaa),
// a rounded face that reads at a glance over the gems, and DejaVu Sans (fonts-dejavu-core),
// which stands in when it is missing.
std::filesystem::path DisplayFontFolder();
std::filesystem::path FontFolder();

struct FontFiles {
  std::filesystem::path regular, bold;
  std::string fallback;  // why DejaVu stands in for the display font; empty when it does not
};
// The display font's regular and bold files in `displayFolder` when both are there, else
// DejaVu's in `fallbackFolder`, unchecked: opening them names a missing one.
FontFiles ChooseFonts(const std::filesystem::path& displayFolder,
                      const std::filesystem::path& fallbackFolder);

}  // namespace gemtide
