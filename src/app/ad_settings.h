// The advertising account's four identifiers, read from the environment or from a settings
// file in the player's configuration folder; placeholders when neither has them.
#pragma once

#include <filesystem>

#include "platform/ads.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace gemtide {

// GEMTIDE_AD_APP_ID, GEMTIDE_AD_INTERSTITIAL_ID, GEMTIDE_AD_BOTTOM_BANNER_ID and
// GEMTIDE_AD_TOP_BANNER_ID win over the file's "appId", "interstitialUnitId",
// "bottomBannerUnitId" and "topBannerUnitId". A broken file is reported and left alone.
AdSettings LoadAdSettings(const Environment& env, const std::filesystem::path& file, Log& log);

// ads.json in the player's config folder.
std::filesystem::path DefaultAdSettingsFile(const Environment& env);

}  // namespace gemtide
