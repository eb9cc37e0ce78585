/*
 * Carries window keys into SettingsState as requests, and takes requests out again to apply them
 * to sound, picture and adverts.
 */
#include "app/apply_settings.h"

#include "ads/house_ads.h"
#include "frontend/mixer.h"
#include "frontend/view.h"

namespace gemtide {

namespace {
// Converting before the division keeps the fraction; kFullVolume gives 1.
float Share(int percent) {
  return static_cast<float>(percent) / Settings::kFullVolume;
}
}  // namespace

void RequestFromWindowKeys(const KeySet& keys, SettingsState& settings) {
  if (!keys.Has(Key::M) && !keys.Has(Key::F11)) return;
  // Both keys pressed in one frame change the same copy, so they make one request.
  Settings wanted = settings.wanted();
  if (keys.Has(Key::M)) wanted.muted = !wanted.muted;
  if (keys.Has(Key::F11)) wanted.fullscreen = !wanted.fullscreen;
  settings.Request(wanted);
}

std::optional<Settings> ApplySettings(SettingsState& settings, Mixer* mixer, View* view,
                                      HouseAds* ads) {
  // Without a request nothing is touched.
  const std::optional<Settings> changed = settings.TakeRequest();
  if (!changed) return std::nullopt;
  if (mixer) {
    mixer->SetMuted(changed->muted);
    mixer->SetVolumes(Share(changed->musicVolume), Share(changed->effectsVolume));
  }
  if (view) view->SetFullscreen(changed->fullscreen);
  if (ads) ads->SetEnabled(changed->houseAds);
  return changed;
}

}  // namespace gemtide
