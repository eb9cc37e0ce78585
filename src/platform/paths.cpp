#include "platform/paths.h"

#include <cstdlib>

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
};

// In the order of UserFolderKind.
constexpr BaseDirectory kBaseDirectories[] = {
    {"XDG_DATA_HOME", ".local/share"},
    {"XDG_CONFIG_HOME", ".config"},
    {"XDG_STATE_HOME", ".local/state"},
    {"XDG_CACHE_HOME", ".cache"},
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
