// How the settings panel looks: panels for the view to draw over everything else, in the
// colours of the game's own boards (deep ink, gold rims, white words).
#include <algorithm>
#include <string>
#include <utility>

#include "app/settings_panel.h"

namespace gemtide {

namespace {

constexpr Color kNone{0, 0, 0, 0};
constexpr Color kVeil{0.02f, 0.01f, 0.06f, 0.6f};
constexpr Color kInk{0.09f, 0.06f, 0.24f, 0.98f};
constexpr Color kRowFill{1, 1, 1, 0.07f};
constexpr Color kGold{1, 0.8f, 0.35f, 1};
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kDim{0.72f, 0.68f, 0.9f, 1};
constexpr Color kTrough{0.03f, 0.02f, 0.1f, 1};
constexpr Color kButtonFill{0.2f, 0.15f, 0.45f, 1};
constexpr Color kFocusFill{1, 1, 1, 0.16f};
constexpr Color kFocusRing{1, 0.98f, 0.9f, 1};
constexpr float kFocusPixels = 3;

constexpr float kWatchWidth = 88;

// An ISO 8601 time as a player reads it: "2026-12-24 15:20"; anything else as it is.
std::string ShownDate(const std::string& iso) {
  if (iso.size() >= 16 && iso[10] == 'T') return iso.substr(0, 10) + " " + iso.substr(11, 5);
  return iso;
}

// A rectangle of `r` grown by `by` on every side.
GuiRect Grown(GuiRect r, float by) {
  return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by};
}

// The keys' focus: a light outline just outside `r`.
Panel FocusRing(GuiRect r, float corner) {
  Panel ring{Grown(r, kFocusPixels + 1), "", kNone, kFocusRing, kNone, 0, corner};
  ring.ring = kFocusPixels;
  return ring;
}

// Words from the left of `r`, `height` of its height.
Panel Words(GuiRect r, std::string words, Color colour, float height) {
  return {.rect = r,
          .label = std::move(words),
          .fill = kNone,
          .border = kNone,
          .text = colour,
          .labelHeight = height,
          .labelAlign = 0};
}

// A switch's or a choice's button: gold while it is on.
Panel Toggle(GuiRect r, std::string words, bool on) {
  return {r, std::move(words), on ? kGold : kTrough, kGold, on ? kInk : kDim, 0.5f, 0.5f};
}

}  // namespace

std::vector<Panel> SettingsPanel::Panels(const Settings& shown, uint64_t frame) const {
  std::vector<Panel> panels;
  if (open_) {
    panels.push_back({{0, 0, screen_.x, screen_.y}, "", kVeil, kNone, kNone, 0, 0});
    const GuiRect box = Box();
    panels.push_back({box, "", kInk, kGold, kNone, 0, 24 / box.height});
    const GuiRect close = Close();
    // Centred on the box, clear of the close button.
    const float titleInset = kBoxPadding + close.width;
    const bool best = page_ == Page::BestRounds;
    panels.push_back(
        {{box.x + titleInset, box.y + 18, box.width - 2 * titleInset, close.height + 4},
         best ? "BEST ROUNDS" : "SETTINGS",
         kNone,
         kNone,
         kGold,
         0.8f});
    panels.push_back({close, "X", kButtonFill, kGold, kWhite, 0.5f, 0.5f});
    if (focusShown_ && focus_ == CloseFocus() && !best) panels.push_back(FocusRing(close, 0.5f));
    if (best) {
      const std::vector<Panel> page = BestRoundsPanels();
      panels.insert(panels.end(), page.begin(), page.end());
    }
    for (int i = 0; i < static_cast<int>(Rows().size()) && !best; ++i) {
      const Row& row = Rows()[i];
      const GuiRect r = RowRect(i);
      const bool focused = focusShown_ && focus_ == i;
      panels.push_back({r, "", focused ? kFocusFill : kRowFill, kNone, kNone, 0, 0.25f});
      if (focused) panels.push_back(FocusRing(r, 0.25f));
      // As wide as a switch leaves, whatever the row: the labels then line up.
      const GuiRect label{r.x + 14, r.y, Switch(i).x - r.x - 24, r.height};
      if (row.control == Control::Volume) {
        const int volume = shown.*row.volume;
        panels.push_back(Words({label.x, label.y + 8, label.width, 32}, row.label, kWhite, 0.78f));
        panels.push_back(Words({label.x, label.y + 38, label.width, 24},
                               std::to_string(volume) + "%", kDim, 0.78f));
        const GuiRect track = Track(i);
        panels.push_back({Minus(i), "-", kButtonFill, kGold, kWhite, 0.6f, 0.5f});
        panels.push_back({Plus(i), "+", kButtonFill, kGold, kWhite, 0.6f, 0.5f});
        panels.push_back({Grown(track, 2), "", kTrough, kNone, kNone, 0, 0.5f});
        if (volume > 0) {
          const float filled = track.width * static_cast<float>(volume) / Settings::kFullVolume;
          // Never thinner than its own rounding, so that the least step still reads.
          panels.push_back({{track.x, track.y, std::max(filled, track.height), track.height},
                            "",
                            kGold,
                            kNone,
                            kNone,
                            0,
                            0.5f});
        }
      } else if (row.control == Control::Action) {
        panels.push_back(Words(label, row.label, kWhite, 0.37f));
        // Nothing recorded yet: the row says so instead of offering a watch that cannot be.
        const bool can = row.action != Action::WatchLast || lastRound_;
        panels.push_back({Switch(i),
                          can ? (row.action == Action::WatchLast ? "WATCH" : "SHOW") : "NONE",
                          can ? kButtonFill : kTrough, kGold, can ? kWhite : kDim, 0.45f, 0.5f});
      } else {
        panels.push_back(Words(label, row.label, kWhite, 0.37f));
        if (row.control == Control::Switch) {
          const bool on = shown.*row.flag;
          panels.push_back(Toggle(Switch(i), on ? "ON" : "OFF", on));
        } else {
          const int chosen = shown.*row.choice;
          panels.push_back(
              Toggle(Switch(i), chosen == 0 ? "OFF" : std::to_string(chosen) + " s", chosen != 0));
        }
      }
    }
  }
  if (badgeFrom_ && frame >= *badgeFrom_ && frame < *badgeFrom_ + kBadgeFrames) {
    Panel badge{Badge(), "", kNone, kNone, kWhite};
    badge.sprite = badgeMuted_ ? "icon-sound-off" : "icon-sound-on";
    panels.push_back(badge);
  }
  Panel gear{Gear(), "", kNone, kNone, open_ ? kGold : kWhite};
  gear.sprite = "icon-gear";
  panels.push_back(gear);
  return panels;
}

// Below the title: one line a round, best first, each pressed to watch it, and the way back.
std::vector<Panel> SettingsPanel::BestRoundsPanels() const {
  std::vector<Panel> panels;
  const GuiRect back = Back();
  panels.push_back({back, "<", kButtonFill, kGold, kWhite, 0.6f, 0.5f});
  if (focusShown_ && focus_ == BackFocus()) panels.push_back(FocusRing(back, 0.5f));
  if (best_.empty()) {
    const GuiRect first = EntryRect(0);
    panels.push_back({first, "No rounds recorded yet", kNone, kNone, kDim, 0.5f, 0});
    return panels;
  }
  for (int i = 0; i < static_cast<int>(best_.size()); ++i) {
    const ReplayEntry& entry = best_[i];
    const GuiRect r = EntryRect(i);
    const bool focused = focusShown_ && focus_ == i;
    panels.push_back({r, "", focused ? kFocusFill : kRowFill, kNone, kNone, 0, 0.25f});
    if (focused) panels.push_back(FocusRing(r, 0.25f));
    panels.push_back(
        {{r.x + 6, r.y, 36, r.height}, std::to_string(i + 1), kNone, kNone, kGold, 0.5f, 0});
    const float words = r.x + 50, wordsWidth = r.width - 50 - kWatchWidth - 20;
    panels.push_back(
        Words({words, r.y + 4, wordsWidth, 26}, std::to_string(entry.score), kWhite, 0.85f));
    panels.push_back(Words({words, r.y + 30, wordsWidth, 20},
                           "level " + std::to_string(entry.level) + "   " + ShownDate(entry.date),
                           kDim, 0.85f));
    const GuiRect watch{r.x + r.width - 12 - kWatchWidth, r.y + (r.height - 36) / 2, kWatchWidth,
                        36};
    panels.push_back({watch, "WATCH", kButtonFill, kGold, kWhite, 0.45f, 0.5f});
  }
  return panels;
}

}  // namespace gemtide
