// The program's own settings panel, above every scene like a system menu: a small gear in a
// corner (or F1) opens it, and while it is open every press is its own, so the scene under it
// never sees one. It shows and changes the player's settings through the engine's settings
// requests, as the window's keys do; a speaker in the other corner shows a mute for a second.
// It also offers the recorded rounds: watching the last one, and a page of the best ones
// (settings_panel_replays.cpp), each a request the app takes with TakeWatch.
//
// Logic only, in screen pixels: what is where, what a press does. Its look is Panels
// (settings_panel_look.cpp), drawn by the view like the adverts' panels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/replay_file.h"
#include "platform/gui.h"
#include "platform/input.h"
#include "platform/settings.h"

namespace gemtide {

class SettingsPanel {
 public:
  enum class Control { Volume, Switch, Choice, Action };
  // What an Action row does: watch the last recorded round, or open the best rounds' page.
  enum class Action { None, WatchLast, BestRounds };
  // One line of the panel; a later setting is one more entry of Rows().
  struct Row {
    const char* label;
    Control control;
    int Settings::*volume = nullptr;  // a Volume's
    bool Settings::*flag = nullptr;   // a Switch's
    Action action = Action::None;     // an Action's
    // A Choice's: one of `choices`, stepped through in turn (0 reads "OFF", others in seconds).
    int Settings::*choice = nullptr;
    std::span<const int> choices = {};
  };
  static std::span<const Row> Rows();

  enum class Page { Settings, BestRounds };
  enum class Target {
    None,
    Gear,
    Close,
    Outside,
    Box,
    Minus,
    Plus,
    Track,
    Switch,
    Action,
    Back,
    Entry
  };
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
  void SetOpen(bool open);

  // Where the recorded rounds are kept; none (the default): nothing to watch.
  void SetReplayFolder(std::filesystem::path folder) { replayFolder_ = std::move(folder); }
  // The round the player asked to watch since the last call, once. The panel closes for it,
  // keeping its page: opened again once the round has been watched, it is where it was.
  std::optional<std::filesystem::path> TakeWatch() { return std::exchange(watch_, std::nullopt); }
  Page page() const { return page_; }
  // What the best rounds' page lists, best first, as read when it opened.
  const std::vector<ReplayEntry>& bestRounds() const { return best_; }
  bool hasLastRound() const { return lastRound_.has_value(); }
  // The damaged files the page skipped, each said once, for the log.
  std::vector<std::string> TakeWarnings() { return std::exchange(warnings_, {}); }
  static constexpr size_t kBestRounds = 10;

  // What a press at `pointer` (screen pixels from the bottom left, as Input has it) lands on.
  Hit HitAt(Vec2 pointer) const;

  // The window's input of one poll, before the run's input source sees it: what is the
  // panel's is taken out of it (a press on the gear or while open, F1, every key while open),
  // and the changes it makes are asked of `settings`. Open, Up and Down move the focus over
  // the rows and the close button, Left and Right step a volume or a choice or flip a switch,
  // Enter and Space flip a switch, take the next choice or close; the first such key after a
  // press only shows the focus.
  void Take(Input& input, SettingsState& settings);

  // Where the keys stand: a row's index, or CloseFocus(); on the best rounds' page an entry's
  // index or BackFocus(). Shown once a key is used.
  int focus() const { return focus_; }
  bool focusShown() const { return focusShown_; }
  static int CloseFocus() { return static_cast<int>(Rows().size()); }
  int BackFocus() const { return static_cast<int>(best_.size()); }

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
  GuiRect Switch(int row) const;  // an Action row's button too
  GuiRect Back() const;           // the best rounds' page's way back
  GuiRect EntryRect(int entry) const;

 private:
  static constexpr float kBoxPadding = 16;  // screen pixels

  static bool Inside(const GuiRect& r, Vec2 p);
  // The setting a press on `hit` asks for, from `wanted`.
  static Settings Changed(Settings wanted, const Hit& hit);
  // The keys of one poll while open.
  void TakeKeys(KeySet keys, SettingsState& settings);
  // The panel has just opened: what there is to watch is read again.
  void Opened();
  // The player closed it: it opens on the settings again.
  void Shut();
  // An Action row pressed or activated.
  void Act(Action action);
  // The best rounds' page: what a press lands on, what it does, and its keys.
  Hit HitOnBestRounds(Vec2 p) const;
  void PressOnBestRounds(const Hit& hit);
  void TakeBestRoundsKeys(KeySet keys);
  void ShowSettingsPage();
  float BestRoundsHeight() const;
  std::vector<Panel> BestRoundsPanels() const;

  Vec2 screen_;
  std::filesystem::path replayFolder_;
  std::optional<std::filesystem::path> lastRound_;  // as found when the panel opened
  std::vector<ReplayEntry> best_;                   // as read when its page opened
  std::vector<std::string> warnings_;
  std::optional<std::filesystem::path> watch_;
  Page page_ = Page::Settings;
  bool open_ = false;
  int focus_ = 0;
  bool focusShown_ = false;
  std::optional<uint64_t> badgeFrom_;
  bool badgeMuted_ = false;
};

}  // namespace gemtide
