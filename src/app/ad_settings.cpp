/*
 * Builds the four identifiers by rank: the environment first, then the JSON file, then a
 * placeholder. ReadFile turns the file into settings or an error, and LoadAdSettings lays the
 * other two sources over the result, one row of kSettings at a time. An error costs all of the
 * file's values, but never stops the environment or the placeholders from filling in.
 */
#include "app/ad_settings.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/result.h"

namespace gemtide {

namespace {
// One identifier's names in each source, with a member pointer so that one loop can serve all the
// fields.
struct Setting {
  const char* env;
  const char* key;
  std::string AdSettings::*field;
  const char* placeholder;
};
// The message in LoadAdSettings states the number of rows as a literal 4, so a new row needs that
// text changed too.
constexpr Setting kSettings[] = {
    {"GEMTIDE_AD_APP_ID", "appId", &AdSettings::appId, "house-app"},
    {"GEMTIDE_AD_INTERSTITIAL_ID", "interstitialUnitId", &AdSettings::interstitialUnitId,
     "house-interstitial"},
    {"GEMTIDE_AD_BOTTOM_BANNER_ID", "bottomBannerUnitId", &AdSettings::bottomBannerUnitId,
     "house-banner-bottom"},
    {"GEMTIDE_AD_TOP_BANNER_ID", "topBannerUnitId", &AdSettings::topBannerUnitId,
     "house-banner-top"},
};

// The file's values; a problem is returned with the file and the key it is about.
Result<AdSettings> ReadFile(const std::filesystem::path& file) {
  AdSettings read;
  Result<std::optional<std::string>> text = ReadOptionalFile(file, kMaxSettingsFileBytes);
  if (!text) return text.error();
  if (!*text) return read;  // no file: nothing set there
  // With exceptions turned off, bad JSON gives a discarded value, tested below. An empty file ends
  // there as an error, while a missing one does not.
  const nlohmann::json json = nlohmann::json::parse(**text, nullptr, false);
  const std::string where = file.string();
  if (json.is_discarded() || !json.is_object())
    return Error{where + ": expected a JSON object of advert identifiers"};
  for (const auto& item : json.items()) {
    const std::string& key = item.key();
    const nlohmann::json& value = item.value();
    const auto setting = std::find_if(std::begin(kSettings), std::end(kSettings),
                                      [&](const Setting& s) { return key == s.key; });
    // A misspelt key is reported here; otherwise its identifier would quietly become a
    // placeholder.
    if (setting == std::end(kSettings)) return Error{where + ": unknown key \"" + key + "\""};
    if (!value.is_string() || value.get<std::string>().empty())
      return Error{where + ": \"" + key + "\": expected a non-empty string"};
    read.*setting->field = value.get<std::string>();
  }
  return read;
}
}  // namespace

AdSettings LoadAdSettings(const Environment& env, const std::filesystem::path& file, Log& log) {
  AdSettings settings;
  if (!file.empty()) {
    Result<AdSettings> read = ReadFile(file);
    if (read) {
      settings = *read;
    } else {
      log.Warn("advert settings ignored: " + read.error().message);
    }
  }
  int placeholders = 0;
  for (const Setting& s : kSettings) {
    // A variable set to an empty string counts as unset: the file's value stays, or the
    // placeholder follows.
    if (const char* value = env.Get(s.env); value && *value) settings.*s.field = value;
    if ((settings.*s.field).empty()) {
      settings.*s.field = s.placeholder;
      ++placeholders;
    }
  }
  if (placeholders > 0) {
    log.Line("adverts: " + std::to_string(placeholders) +
             " of 4 identifiers not set (GEMTIDE_AD_* or " +
             (file.empty() ? std::string("a settings file") : file.string()) +
             "); house adverts use placeholders");
  }
  return settings;
}

std::filesystem::path DefaultAdSettingsFile(const Environment& env) {
  return UserFolder(UserFolderKind::Config, env) / "ads.json";
}

}  // namespace gemtide
