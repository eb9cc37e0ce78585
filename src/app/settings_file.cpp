/*
 * Reads the player's settings and window size from a JSON file and writes them back. Loading
 * passes the text to Parse, which takes the file whole or refuses it; a refused file goes to
 * MoveAside and the defaults stand in. Saving writes a sibling file and renames it into place, and
 * hands a failure to the caller instead of logging it. Both ways walk the same two tables, so a
 * flag or volume added there is read and saved alike.
 */
#include "app/settings_file.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>

#include "platform/files.h"

namespace gemtide {

namespace fs = std::filesystem;

namespace {

struct Flag {
  const char* key;
  bool Settings::*field;
};
struct Percent {
  const char* key;
  int Settings::*field;
};
constexpr Flag kFlags[] = {
    {"muted", &Settings::muted},
    {"fullscreen", &Settings::fullscreen},
    {"houseAds", &Settings::houseAds},
};
constexpr Percent kPercents[] = {
    {"musicVolume", &Settings::musicVolume},
    {"effectsVolume", &Settings::effectsVolume},
};
constexpr const char* kHintSeconds = "hintSeconds";
// Larger than any display: a window side beyond it is no size a window was left at.
constexpr int kMaxWindowSide = 16384;

// A delay the panel does not offer, written by hand, reads as the nearest one it does.
int NearestHintDelay(int64_t seconds) {
  // Of two delays equally near, the one listed first wins. Were 5 and 10 offered, 7 would be 2 and
  // 3 away and read as 5.
  return *std::ranges::min_element(Settings::kHintDelays, {}, [&](int delay) {
    return seconds > delay ? seconds - delay : delay - seconds;
  });
}

// Keys of a later version are let be, so that going back a version loses no more than them.
Result<SavedSettings> Parse(const std::string& text) {
  // The false turns parse exceptions off: bad text comes back as a discarded value, refused below
  // along with valid JSON that is no object.
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return Error{"not a JSON object"};
  SavedSettings read;
  for (const Flag& flag : kFlags) {
    // A missing key keeps its default, but a value of the wrong type refuses the whole file, with
    // the values already read.
    if (!json.contains(flag.key)) continue;
    const nlohmann::json& value = json[flag.key];
    if (!value.is_boolean()) return Error{std::string("\"") + flag.key + "\": not true or false"};
    read.settings.*flag.field = value.get<bool>();
  }
  for (const Percent& percent : kPercents) {
    if (!json.contains(percent.key)) continue;
    const nlohmann::json& value = json[percent.key];
    if (!value.is_number_integer())
      return Error{std::string("\"") + percent.key + "\": not a whole number"};
    read.settings.*percent.field = std::clamp(value.get<int>(), 0, Settings::kFullVolume);
  }
  if (json.contains(kHintSeconds)) {
    const nlohmann::json& value = json[kHintSeconds];
    if (!value.is_number_integer())
      return Error{std::string("\"") + kHintSeconds + "\": not a whole number"};
    read.settings.hintSeconds = NearestHintDelay(value.get<int64_t>());
  }
  if (json.contains("window")) {
    const nlohmann::json& window = json["window"];
    const auto side = [&](const char* key) -> std::optional<int> {
      // The order matters: looking up a key throws on a const value that is no object, and is
      // undefined when the key is missing.
      if (!window.is_object() || !window.contains(key) || !window[key].is_number_integer())
        return std::nullopt;
      const int value = window[key].get<int>();
      if (value < 1 || value > kMaxWindowSide) return std::nullopt;
      return value;
    };
    const std::optional<int> width = side("width"), height = side("height");
    if (!width || !height) return Error{"\"window\": not a width and a height in pixels"};
    read.window = WindowSize{*width, *height};
  }
  return read;
}

void MoveAside(const fs::path& file, const std::string& why, Log& log) {
  const fs::path aside = DamagedSettingsFile(file);
  std::error_code error;
  // Replaces an earlier damaged file of that name, so only the latest is kept. A failed move
  // changes no more than the warning.
  fs::rename(file, aside, error);
  log.Warn("settings file " + file.string() + " is damaged (" + why + "); " +
           (error ? "it could not be moved aside (" + error.message() + ")"
                  : "moved to " + aside.string()) +
           "; the defaults are used");
}

}  // namespace

fs::path DefaultSettingsFile(const Environment& env) {
  return UserFolder(UserFolderKind::Config, env) / "settings.json";
}

fs::path DamagedSettingsFile(const fs::path& file) {
  // Works on a copy, as concat changes the path it is called on: settings.json gives
  // settings.json.damaged.
  return fs::path(file).concat(".damaged");
}

SavedSettings LoadSettings(const fs::path& file, Log& log) {
  Result<std::optional<std::string>> text = ReadOptionalFile(file, kMaxSettingsFileBytes);
  if (!text) {
    log.Warn("settings file " + text.error().message + "; the defaults are used");
    return {};
  }
  // No file is no fault: the defaults, without a warning.
  if (!*text) return {};
  Result<SavedSettings> read = Parse(**text);
  if (read) return *read;
  MoveAside(file, read.error().message, log);
  return {};
}

Status SaveSettings(const fs::path& file, const SavedSettings& saved) {
  // Built from nothing, not from the old file, so keys that Parse passed over are gone after a
  // save.
  nlohmann::json json = nlohmann::json::object();
  for (const Flag& flag : kFlags) json[flag.key] = saved.settings.*flag.field;
  for (const Percent& percent : kPercents) json[percent.key] = saved.settings.*percent.field;
  json[kHintSeconds] = saved.settings.hintSeconds;
  if (saved.window)
    json["window"] = {{"width", saved.window->width}, {"height", saved.window->height}};

  const auto failed = [&](const std::string& why) {
    return Error{"settings not saved to " + file.string() + ": " + why};
  };
  std::error_code error;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), error);
  if (error) return failed(error.message());
  // A whole file moved over the old one: a crash mid-write leaves the old settings.
  const fs::path written = fs::path(file).concat(".new");
  {
    std::ofstream out(written, std::ios::binary | std::ios::trunc);
    out << json.dump(2) << '\n';
    // Closed before the check, so that a failure to flush the last bytes shows in the stream's
    // state too.
    out.close();
    if (!out) {
      fs::remove(written, error);
      return failed("it cannot be written");
    }
  }
  fs::rename(written, file, error);
  if (error) {
    // Copied before the removal, which overwrites error with its own outcome.
    const std::string why = error.message();
    fs::remove(written, error);
    return failed(why);
  }
  return Status::Ok();
}

}  // namespace gemtide
