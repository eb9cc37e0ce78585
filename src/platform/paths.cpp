#include "platform/paths.h"

#include <cstdlib>
#include <iterator>

#include <pwd.h>
#include <unistd.h>

#ifndef GEMTIDE_SOURCE_TREE
#define GEMTIDE_SOURCE_TREE "."  // the build names the source tree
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

fs::path Home(const Environment& env) {
  if (const char* home = env.Get("HOME"); home && *home) return home;
  return env.accountHome ? env.accountHome() : fs::path();
}

}  // namespace

const Environment& ProcessEnvironment() {
  static const Environment process{
      [](const char* name) -> const char* { return std::getenv(name); },
      []() -> fs::path {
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
  for (const char* side : {"-journal", "-wal", "-shm"})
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

fs::path DataFolder() {
  return GEMTIDE_SOURCE_TREE;
}

fs::path SceneFolder() {
  return DataFolder() / "scenes";
}

fs::path SceneFolder(const Environment& env) {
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
  for (const fs::path& file : {display.regular, display.bold}) {
    if (!fs::is_regular_file(file, error))
      return {fallbackFolder / "DejaVuSans.ttf", fallbackFolder / "DejaVuSans-Bold.ttf",
              "display font missing: " + file.string() +
                  " (install the Debian package fonts-comfortaa); labels fall back to DejaVu Sans"};
  }
  return display;
}

}  // namespace gemtide
