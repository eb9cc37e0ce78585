// The program's own settings panel, above every scene like a system menu: a small gear in a
// corner (or F1) opens it, and while it is open every press is its own, so the scene under it
// never sees one. It shows and changes the player's settings through the engine's settings
// requests, as the window's keys do; a speaker in the other corner shows a mute for a second.
//
// Logic only, in screen pixels: what is where, what a press does. Its look is Panels
// (settings_panel_look.cpp), drawn by the view like the adverts' panels.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/gui.h"
#include "platform/input.h"
#include "platform/settings.h"

namespace gemtide {

class SettingsPanel {
 public:
  enum class Control { Volume, Switch, Choice };
  // One line of the panel; a later setting is one more entry of Rows().
  struct Row {
    const char* label;
    Control control;
    int Settings::*volume = nullptr;  // a Volume's
    bool Settings::*flag = nullptr;   // a Switch's
    // A Choice's: one of `choices`, stepped through in turn (0 reads "OFF", others in seconds).
    int Settings::*choice = nullptr;
    std::span<const int> choices = {};
  };
  static std::span<const Row> Rows();

  enum class Target { None, Gear, Close, Outside, Box, Minus, Plus, Track, Switch };
  struct Hit {
    Target target = Target::None;
    int row = -1;     // the row's index, for the targets on a row
    float along = 0;  // on a track, how far along it, 0 to 1
    bool operator==(const Hit&) const = default;
  };

  static constexpr int kVolumeStep = 10;        // percent, a press of minus or plus
  static constexpr uint64_t kBadgeFrames = 60;  // the speaker shows for a second

  explicit SettingsPanel(Vec2 screen = {540, 960});

  bool open() const { return open_; }
  void SetOpen(bool open) { open_ = open; }

  // What a press at `pointer` (screen pixels from the bottom left, as Input has it) lands on.
  Hit HitAt(Vec2 pointer) const;

  // The window's input of one poll, before the run's input source sees it: what is the
  // panel's is taken out of it (a press on the gear or while open, F1, every key while open),
  // and the changes it makes are asked of `settings`. Open, Up and Down move the focus over
  // the rows and the close button, Left and Right step a volume or a choice or flip a switch,
  // Enter and Space flip a switch, take the next choice or close; the first such key after a
  // press only shows the focus.
  void Take(Input& input, SettingsState& settings);

  // Where the keys stand: a row's index, or CloseFocus(); shown once a key is used.
  int focus() const { return focus_; }
  bool focusShown() const { return focusShown_; }
  static int CloseFocus() { return static_cast<int>(Rows().size()); }

  // The settings in force changed: a mute or unmute shows the speaker from `frame` on.
  void Applied(const Settings& before, const Settings& now, uint64_t frame);

  // What the view draws over the scene for `frame`: the gear, the speaker while it shows, and
  // the panel showing `shown` while open.
  std::vector<Panel> Panels(const Settings& shown, uint64_t frame) const;

  // Where things are, screen pixels from the top left.
  GuiRect Gear() const;
  GuiRect Badge() const;
  GuiRect Box() const;
  GuiRect Close() const;
  GuiRect RowRect(int row) const;
  GuiRect Minus(int row) const;
  GuiRect Track(int row) const;
  GuiRect Plus(int row) const;
  GuiRect Switch(int row) const;

 private:
  static constexpr float kBoxPadding = 16;  // screen pixels

  // The setting a press on `hit` asks for, from `wanted`.
  static Settings Changed(Settings wanted, const Hit& hit);
  // The keys of one poll while open.
  void TakeKeys(KeySet keys, SettingsState& settings);

  Vec2 screen_;
  bool open_ = false;
  int focus_ = 0;
  bool focusShown_ = false;
  std::optional<uint64_t> badgeFrom_;
  bool badgeMuted_ = false;
};

}  // namespace gemtide
