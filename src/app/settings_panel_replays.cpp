// The settings panel's recorded rounds: the row that watches the last one, and the page of the
// best ones, each entry a way to watch it. Their look is in settings_panel_look.cpp.
#include <algorithm>

#include "app/settings_panel.h"

namespace gemtide {

namespace {

// Screen pixels, as the rest of the panel's.
constexpr float kEntryPitch = 60, kEntryHeight = 52;

int RowOf(SettingsPanel::Action action) {
  const auto rows = SettingsPanel::Rows();
  const auto found = std::find_if(rows.begin(), rows.end(), [action](const SettingsPanel::Row& r) {
    return r.action == action;
  });
  return static_cast<int>(found - rows.begin());
}

}  // namespace

// As many lines as there are rounds; one, that says there are none, without.
float SettingsPanel::BestRoundsHeight() const {
  return static_cast<float>(std::max<size_t>(best_.size(), 1)) * kEntryPitch;
}

// The close button's mirror, at the title's left.
GuiRect SettingsPanel::Back() const {
  const GuiRect close = Close();
  return {Box().x + kBoxPadding, close.y, close.width, close.height};
}

// Where the settings' rows start, at a pitch of their own.
GuiRect SettingsPanel::EntryRect(int entry) const {
  const GuiRect first = RowRect(0);
  return {first.x, first.y + static_cast<float>(entry) * kEntryPitch, first.width, kEntryHeight};
}

void SettingsPanel::Opened() {
  lastRound_ = replayFolder_.empty() ? std::nullopt : LastReplay(replayFolder_);
  if (page_ != Page::BestRounds) return;
  best_ = BestReplays(replayFolder_, kBestRounds, &warnings_);
  focus_ = std::min(focus_, BackFocus());
}

void SettingsPanel::Act(Action action) {
  if (action == Action::WatchLast && lastRound_) {
    watch_ = lastRound_;
    open_ = false;
  } else if (action == Action::BestRounds) {
    best_ = replayFolder_.empty() ? std::vector<ReplayEntry>{}
                                  : BestReplays(replayFolder_, kBestRounds, &warnings_);
    page_ = Page::BestRounds;
    focus_ = 0;  // the best round, or the way back when there is none
  }
}

void SettingsPanel::ShowSettingsPage() {
  page_ = Page::Settings;
  focus_ = RowOf(Action::BestRounds);
}

SettingsPanel::Hit SettingsPanel::HitOnBestRounds(Vec2 p) const {
  if (Inside(Back(), p)) return {Target::Back};
  for (int i = 0; i < static_cast<int>(best_.size()); ++i)
    if (Inside(EntryRect(i), p)) return {Target::Entry, i};
  return {Inside(Box(), p) ? Target::Box : Target::Outside};
}

void SettingsPanel::PressOnBestRounds(const Hit& hit) {
  if (hit.target == Target::Back) return ShowSettingsPage();
  watch_ = best_[hit.row].path;
  open_ = false;
}

void SettingsPanel::TakeBestRoundsKeys(KeySet keys) {
  // The entries, then the way back, and round again.
  const int stops = BackFocus() + 1;
  if (keys.Has(Key::Up)) focus_ = (focus_ + stops - 1) % stops;
  if (keys.Has(Key::Down)) focus_ = (focus_ + 1) % stops;
  if (!keys.Has(Key::Enter) && !keys.Has(Key::Space)) return;
  PressOnBestRounds(focus_ == BackFocus() ? Hit{Target::Back} : Hit{Target::Entry, focus_});
}

}  // namespace gemtide
