/*
 * Lays out the settings panel, finds what a press or key lands on and asks for the settings change
 * that follows. Rectangles are worked out afresh from the screen, the page and the row, measured
 * from the top left, while the pointer comes measured from the bottom. Take handles one poll's
 * input: it strips what the panel uses, turns the rest into a Hit, and passes Changed's result to
 * SettingsState as a request. Applied hears later what came into force. A row's index in kRows is
 * its place on screen, in a Hit and in the keyboard focus.
 */
#include "app/settings_panel.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace gemtide {

namespace {

// Each row fills in just the member pointer its control uses and leaves the others null, so code
// must look at the control before it follows one.
constexpr SettingsPanel::Row kRows[] = {
    {"Music", SettingsPanel::Control::Volume, &Settings::musicVolume},
    {"Effects", SettingsPanel::Control::Volume, &Settings::effectsVolume},
    {"Mute", SettingsPanel::Control::Switch, nullptr, &Settings::muted},
    {"Fullscreen", SettingsPanel::Control::Switch, nullptr, &Settings::fullscreen},
    {"Watch last round", SettingsPanel::Control::Action, nullptr, nullptr,
     SettingsPanel::Action::WatchLast},
    {"Best rounds", SettingsPanel::Control::Action, nullptr, nullptr,
     SettingsPanel::Action::BestRounds},
    {"House adverts", SettingsPanel::Control::Switch, nullptr, &Settings::houseAds},
    {"Hints", SettingsPanel::Control::Choice, nullptr, nullptr, SettingsPanel::Action::None,
     &Settings::hintSeconds, Settings::kHintDelays},
};

// Screen pixels of the 540 x 960 screen.
constexpr float kCorner = 44, kCornerMargin = 12;
// Rows 80 apart and 68 high leave 12 pixels between them, where a press lands on the box but on no
// row.
constexpr float kBoxWidth = 440, kTitleHeight = 84, kRowPitch = 80, kRowHeight = 68;
constexpr float kButton = 44, kButtonInset = 12, kLabelWidth = 158;
constexpr float kTrackHeight = 16, kTrackGap = 10, kSwitchWidth = 88, kSwitchHeight = 40;

// A volume moved one step down or up lands on a whole step, whatever it was.
int Stepped(int volume, int steps) {
  const int step = SettingsPanel::kVolumeStep;
  // Rounds up before a step down and down before a step up. With a step of 10, 47 goes down from
  // 50 to 40 and up from 40 to 50.
  const int base = steps < 0 ? (volume + step - 1) / step : volume / step;
  return std::clamp((base + steps) * step, 0, Settings::kFullVolume);
}

// The choice `steps` away from `value` (which the choices hold), round from the last to the first.
int Chosen(std::span<const int> choices, int value, int steps) {
  const int count = static_cast<int>(choices.size());
  const int at = static_cast<int>(std::ranges::find(choices, value) - choices.begin());
  // The remainder of a negative number is negative in C++, hence the second count added: of 4
  // choices, one back from the first is -1, then 3, the last.
  return choices[((at + steps) % count + count) % count];
}

}  // namespace

// The right and bottom edges are outside, so rectangles that touch never both hold a point.
bool SettingsPanel::Inside(const GuiRect& r, Vec2 p) {
  return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

std::span<const SettingsPanel::Row> SettingsPanel::Rows() {
  return kRows;
}

SettingsPanel::SettingsPanel(Vec2 screen) : screen_(screen) {}

// On the 540 x 960 screen its top left is at 12, 904: the bottom left corner, with the Badge
// opposite at 484, 904.
GuiRect SettingsPanel::Gear() const {
  return {kCornerMargin, screen_.y - kCornerMargin - kCorner, kCorner, kCorner};
}

GuiRect SettingsPanel::Badge() const {
  return {screen_.x - kCornerMargin - kCorner, screen_.y - kCornerMargin - kCorner, kCorner,
          kCorner};
}

GuiRect SettingsPanel::Box() const {
  // The height follows the page, and the close button and rows hang from the box, so a rectangle
  // kept across a change of page would be stale.
  const size_t rows = page_ == Page::BestRounds ? 0 : Rows().size();
  const float height = kTitleHeight + static_cast<float>(rows) * kRowPitch + kBoxPadding +
                       (page_ == Page::BestRounds ? BestRoundsHeight() : 0);
  return {std::round((screen_.x - kBoxWidth) / 2), std::round((screen_.y - height) / 2), kBoxWidth,
          height};
}

GuiRect SettingsPanel::Close() const {
  const GuiRect box = Box();
  return {box.x + box.width - kBoxPadding - kButton, box.y + 20, kButton, kButton};
}

GuiRect SettingsPanel::RowRect(int row) const {
  const GuiRect box = Box();
  return {box.x + kBoxPadding, box.y + kTitleHeight + static_cast<float>(row) * kRowPitch,
          box.width - 2 * kBoxPadding, kRowHeight};
}

GuiRect SettingsPanel::Minus(int row) const {
  const GuiRect r = RowRect(row);
  return {r.x + kLabelWidth, r.y + (r.height - kButton) / 2, kButton, kButton};
}

GuiRect SettingsPanel::Plus(int row) const {
  const GuiRect r = RowRect(row);
  return {r.x + r.width - kButtonInset - kButton, r.y + (r.height - kButton) / 2, kButton, kButton};
}

GuiRect SettingsPanel::Track(int row) const {
  const GuiRect minus = Minus(row), plus = Plus(row), r = RowRect(row);
  const float x = minus.x + minus.width + kTrackGap;
  // What the label, the two buttons and the gaps leave: the row's width less 278 pixels.
  return {x, r.y + (r.height - kTrackHeight) / 2, plus.x - kTrackGap - x, kTrackHeight};
}

GuiRect SettingsPanel::Switch(int row) const {
  const GuiRect r = RowRect(row);
  return {r.x + r.width - kButtonInset - kSwitchWidth, r.y + (r.height - kSwitchHeight) / 2,
          kSwitchWidth, kSwitchHeight};
}

SettingsPanel::Hit SettingsPanel::HitAt(Vec2 pointer) const {
  const Vec2 p{pointer.x, screen_.y - pointer.y};
  // Tested first and even while the panel is closed, as the gear is what opens it. Closed, the
  // panel has no other target.
  if (Inside(Gear(), p)) return {Target::Gear};
  if (!open_) return {};
  if (Inside(Close(), p)) return {Target::Close};
  if (page_ == Page::BestRounds) return HitOnBestRounds(p);
  for (int i = 0; i < static_cast<int>(Rows().size()); ++i) {
    const GuiRect row = RowRect(i);
    if (!Inside(row, p)) continue;
    if (Rows()[i].control == Control::Action) return {Target::Action, i};
    // The whole row is the target, label included. A Choice row answers as a Switch too, which
    // Changed takes as one step forward.
    if (Rows()[i].control != Control::Volume) return {Target::Switch, i};
    if (Inside(Minus(i), p)) return {Target::Minus, i};
    if (Inside(Plus(i), p)) return {Target::Plus, i};
    // The whole height of the row, so that a track this thin is easy to hit.
    const GuiRect track = Track(i);
    if (p.x >= track.x && p.x < track.x + track.width)
      return {Target::Track, i, std::clamp((p.x - track.x) / track.width, 0.0f, 1.0f)};
    // A volume row's label and the gaps beside its track: the press is taken but changes nothing.
    return {Target::Box};
  }
  return {Inside(Box(), p) ? Target::Box : Target::Outside};
}

Settings SettingsPanel::Changed(Settings wanted, const Hit& hit) {
  const Row& row = Rows()[hit.row];
  // Handled before the switch below, since a Choice row's volume and flag pointers are null.
  if (row.control == Control::Choice) {
    const int steps = hit.target == Target::Minus ? -1 : 1;
    wanted.*row.choice = Chosen(row.choices, wanted.*row.choice, steps);
    return wanted;
  }
  switch (hit.target) {
    case Target::Minus:
      wanted.*row.volume = Stepped(wanted.*row.volume, -1);
      break;
    case Target::Plus:
      wanted.*row.volume = Stepped(wanted.*row.volume, 1);
      break;
    case Target::Track:
      // Rounds to the nearest whole step. With a full volume of 100 and a step of 5, 0.33 along is
      // 6.6 steps, so 7, so 35.
      wanted.*row.volume =
          static_cast<int>(std::lround(hit.along * Settings::kFullVolume / kVolumeStep)) *
          kVolumeStep;
      break;
    case Target::Switch:
      wanted.*row.flag = !(wanted.*row.flag);
      break;
    default:
      break;
  }
  return wanted;
}

void SettingsPanel::SetOpen(bool open) {
  // Only a change from closed to open calls Opened; asking again while open leaves the page and
  // focus alone.
  if (open && !open_) Opened();
  open_ = open;
}

void SettingsPanel::Shut() {
  // Leaves the best rounds page first, which SetOpen(false) does not do.
  if (page_ == Page::BestRounds) ShowSettingsPage();
  open_ = false;
}

void SettingsPanel::Take(Input& input, SettingsState& settings) {
  // The state before this poll: keys that came together with the F1 that opens the panel are
  // dropped, not acted on.
  const bool wasOpen = open_;
  const KeySet keys = input.keysDown;
  if (keys.Has(Key::F1)) {
    if (open_)
      Shut();
    else
      SetOpen(true);
    focusShown_ = open_;  // opened with a key, it is played with keys
  }
  // Every key is the panel's while it shows: none moves the cursor under it.
  if (wasOpen || open_) input.keysDown = {};
  if (wasOpen && input.escapeDown) {
    input.escapeDown = false;  // the back key closes the panel, and goes no further
    if (page_ == Page::BestRounds)
      ShowSettingsPage();  // or goes back from the page it opened
    else
      Shut();
  }
  // Skipped when F1 or the back key has just closed the panel.
  if (wasOpen && open_) TakeKeys(keys, settings);
  if (input.Pressed()) {
    const Hit hit = HitAt(input.pointer);
    // With no target the press stays in the input for whoever reads it next.
    if (hit.target != Target::None) {
      input.fire1Down = input.mouse0Down = false;
      focusShown_ = false;
      switch (hit.target) {
        case Target::Gear:
          if (open_)
            Shut();
          else
            SetOpen(true);
          break;
        case Target::Close:
        case Target::Outside:
          Shut();
          break;
        case Target::Box:
          break;
        case Target::Action:
          Act(Rows()[hit.row].action);
          break;
        case Target::Back:
        case Target::Entry:
          PressOnBestRounds(hit);
          break;
        default:
          // Minus, Plus, Track and Switch come here. The change is only requested; Applied is told
          // once it is in force.
          settings.Request(Changed(settings.wanted(), hit));
          break;
      }
    }
  }
}

void SettingsPanel::TakeKeys(KeySet keys, SettingsState& settings) {
  const bool up = keys.Has(Key::Up), down = keys.Has(Key::Down);
  const bool left = keys.Has(Key::Left), right = keys.Has(Key::Right);
  const bool activate = keys.Has(Key::Enter) || keys.Has(Key::Space);
  if (!up && !down && !left && !right && !activate) return;
  // While the focus is hidden, the first key only shows it, so nothing changes before the player
  // sees where they are.
  if (!std::exchange(focusShown_, true)) return;
  if (page_ == Page::BestRounds) return TakeBestRoundsKeys(keys);
  // The close button sits above the first row and below the last: the focus goes round.
  const int stops = CloseFocus() + 1;
  // Adding stops - 1 steps back without going negative: up from row 0 lands on CloseFocus(). Up
  // and down together cancel out.
  if (up) focus_ = (focus_ + stops - 1) % stops;
  if (down) focus_ = (focus_ + 1) % stops;
  if (focus_ == CloseFocus()) {
    if (activate) Shut();
    return;
  }
  const Control control = Rows()[focus_].control;
  if (control == Control::Switch) {
    if (left || right || activate)
      settings.Request(Changed(settings.wanted(), {Target::Switch, focus_}));
  } else if (control == Control::Action) {
    if (activate) Act(Rows()[focus_].action);
  } else if (left != right) {
    // Volume and Choice rows. Left and right together do nothing, and neither does Enter or Space
    // on a volume.
    settings.Request(Changed(settings.wanted(), {left ? Target::Minus : Target::Plus, focus_}));
  } else if (activate && control == Control::Choice) {
    settings.Request(Changed(settings.wanted(), {Target::Plus, focus_}));
  }
}

void SettingsPanel::Applied(const Settings& before, const Settings& now, uint64_t frame) {
  // Only a change of mute restarts the badge, whether the panel or a window key asked for it; its
  // frame and the new state are kept for drawing.
  if (before.muted == now.muted) return;
  badgeFrom_ = frame;
  badgeMuted_ = now.muted;
}

}  // namespace gemtide
