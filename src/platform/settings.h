// The player's settings: how the game is heard and shown, never what it simulates, so a seed
// plays the same game whatever they are.
//
// A behaviour (or the window's keys) asks for a change during a frame; the app applies it
// after the frame, to the mixer and the view, and only then does `current` change. A change
// thus takes effect at one point of the frame, whoever asked and however often.
#pragma once

#include <array>
#include <optional>

namespace gemtide {

struct Settings {
  static constexpr int kFullVolume = 100;
  bool muted = false;
  bool fullscreen = false;
  int musicVolume = kFullVolume;    // percent, of the scene's looping sources
  int effectsVolume = kFullVolume;  // percent, of its one-shots and the view's own sounds
  bool houseAds = true;             // the desktop's own adverts are shown
  // Seconds of play without a press before the view hints at a move; 0: never.
  static constexpr std::array<int, 3> kHintDelays = {0, 5, 10};
  int hintSeconds = 5;
  bool operator==(const Settings&) const = default;
};

// The settings in force and the change asked for since the app last applied one.
class SettingsState {
 public:
  const Settings& current() const { return current_; }
  // What will be in force once the change asked is applied: the base of a further change, so
  // that two changes asked in one frame both count.
  const Settings& wanted() const { return requested_ ? *requested_ : current_; }
  void Request(const Settings& wanted) { requested_ = wanted; }

  // For the app, after a frame: makes the change asked current and returns the new settings,
  // or nothing when no change is asked (or it asks for what is in force).
  std::optional<Settings> TakeRequest() {
    std::optional<Settings> taken = requested_;
    requested_.reset();
    if (!taken || *taken == current_) return std::nullopt;
    current_ = *taken;
    return taken;
  }

 private:
  Settings current_;
  std::optional<Settings> requested_;
};

}  // namespace gemtide
