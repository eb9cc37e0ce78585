// The player's settings between runs: a small JSON file of their own in the config folder
// (never the records store, whose keys the game owns), with the window's size beside them.
//
// A missing file gives the defaults. A damaged one is moved aside, with a warning, so that
// the next save does not lose what a person may want to look at; one that is not a regular
// file, or too big to be settings, is warned about and left alone.
#pragma once

#include <filesystem>
#include <optional>

#include "frontend/window_fit.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/result.h"
#include "platform/settings.h"

namespace gemtide {

struct SavedSettings {
  Settings settings;
  std::optional<WindowSize> window;  // the window's size out of fullscreen, when known
  bool operator==(const SavedSettings&) const = default;
};

// settings.json in the player's config folder.
std::filesystem::path DefaultSettingsFile(const Environment& env);
// Where a damaged file is moved.
std::filesystem::path DamagedSettingsFile(const std::filesystem::path& file);

// Never fails: whatever is wrong is warned about and the defaults stand in.
SavedSettings LoadSettings(const std::filesystem::path& file, Log& log);
// Writes a whole new file and moves it over the old one, making the folder if need be.
Status SaveSettings(const std::filesystem::path& file, const SavedSettings& saved);

}  // namespace gemtide
