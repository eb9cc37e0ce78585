#include "app/apply_settings.h"

#include "frontend/mixer.h"
#include "frontend/view.h"

namespace gemtide {

void RequestFromWindowKeys(const KeySet& keys, SettingsState& settings) {
  if (!keys.Has(Key::M) && !keys.Has(Key::F11)) return;
  Settings wanted = settings.wanted();
  if (keys.Has(Key::M)) wanted.muted = !wanted.muted;
  if (keys.Has(Key::F11)) wanted.fullscreen = !wanted.fullscreen;
  settings.Request(wanted);
}

void ApplySettings(SettingsState& settings, Mixer* mixer, View* view) {
  const std::optional<Settings> changed = settings.TakeRequest();
  if (!changed) return;
  if (mixer) mixer->SetMuted(changed->muted);
  if (view) view->SetFullscreen(changed->fullscreen);
}

}  // namespace gemtide
