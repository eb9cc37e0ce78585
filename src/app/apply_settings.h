// The settings' way out of the simulation: the window's keys ask for a change like any
// behaviour, and the app applies what was asked to the sound, the picture and the house
// adverts after a frame.
#pragma once

#include <optional>

#include "platform/input.h"
#include "platform/settings.h"

namespace gemtide {

class HouseAds;
class Mixer;
class View;

// M mutes or unmutes, F11 enters or leaves fullscreen.
void RequestFromWindowKeys(const KeySet& keys, SettingsState& settings);
// After a frame: the change asked during it, to whichever of the three the run has. Returns
// the settings now in force when they changed.
std::optional<Settings> ApplySettings(SettingsState& settings, Mixer* mixer, View* view,
                                      HouseAds* ads = nullptr);

}  // namespace gemtide
