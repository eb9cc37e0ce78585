// The settings' way out of the simulation: the window's keys ask for a change like any
// behaviour, and the app applies what was asked to the sound and the picture after a frame.
#pragma once

#include "platform/input.h"
#include "platform/settings.h"

namespace gemtide {

class Mixer;
class View;

// M mutes or unmutes, F11 enters or leaves fullscreen.
void RequestFromWindowKeys(const KeySet& keys, SettingsState& settings);
// After a frame: the change asked during it, to whichever of the two the run has.
void ApplySettings(SettingsState& settings, Mixer* mixer, View* view);

}  // namespace gemtide
