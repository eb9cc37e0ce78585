/*
 * Drives the settings panel with hand-made polls and checks what is left of the input, which
 * settings are asked for and what the panel draws. Take removes what the panel uses from the Input
 * it is given, so what remains is what the scene would get. A press or key only requests a change:
 * wanted() shows it at once, while current() waits for the request to be taken. Positions come
 * mostly from the panel's own rects, so the tests follow its layout. The last tests go the longer
 * way, through TakeWindowInput and WindowSource, with a running board or with gamepad events from
 * SDL.
 */
#include "app/settings_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/input_source.h"
#include "app/pause_for_player.h"
#include "app/session.h"
#include "frontend/view.h"
#include "support/board_fixture.h"
#include "support/frontend_fixture.h"
#include "support/panel_input.h"

namespace gemtide {
namespace {

using Target = SettingsPanel::Target;
using testing::Centre;
using testing::KeysDown;
using testing::PressAt;
// Panels here are built for this one size, so rects read from one panel hold for another and a
// case table can be filled before the panel it is used on exists.
constexpr Vec2 kScreen = testing::kPanelScreen;

// Finds a row by its exact label, so the tests do not depend on the order of the rows. A label
// that no row has is reported but does not stop the test, and the number returned is then one past
// the last row.
int RowNamed(const char* label) {
  const auto rows = SettingsPanel::Rows();
  const auto found = std::find_if(rows.begin(), rows.end(),
                                  [&](const auto& row) { return std::string(row.label) == label; });
  EXPECT_NE(found, rows.end()) << label;
  return static_cast<int>(found - rows.begin());
}

TEST(SettingsPanelTest, ClosedOnlyTheGearAndF1AreItsOwn) {
  SettingsPanel panel(kScreen);
  SettingsState settings;
  const Input play = PressAt({270, 480});
  Input passed = play;
  // One poll carries a press, the back key and M together, so a single Take shows that a closed
  // panel leaves all three alone.
  passed.escapeDown = true;
  passed.keysDown.Add(Key::M);
  panel.Take(passed, settings);
  EXPECT_FALSE(panel.open());
  Input expected = play;
  expected.escapeDown = true;
  expected.keysDown.Add(Key::M);
  // Compares the whole input, so a change to any part that counts in its equality would show, not
  // just the three set above.
  EXPECT_EQ(passed, expected) << "a press off the gear, the back key and M go to the scene";

  // The press is used up but the pointer stays, since a pointer that jumped would make the scene
  // see a move nobody made.
  Input onGear = PressAt(Centre(panel.Gear()));
  panel.Take(onGear, settings);
  EXPECT_TRUE(panel.open());
  EXPECT_FALSE(onGear.Pressed()) << "the gear's press never reaches the scene";
  EXPECT_EQ(onGear.pointer, Centre(panel.Gear())) << "the pointer is still where it is";

  Input f1;
  f1.keysDown.Add(Key::F1);
  // F1 is copied for each use because Take empties the keys; passing the same input twice would
  // give the second call no key at all.
  Input closing = f1;
  panel.Take(closing, settings);
  EXPECT_FALSE(panel.open()) << "F1 closes what it opens";
  EXPECT_TRUE(closing.keysDown.Empty()) << "the F1 that closes it is its own too";
  Input opening = f1;
  panel.Take(opening, settings);
  EXPECT_TRUE(panel.open());
  EXPECT_EQ(settings.wanted(), Settings{}) << "opening changes nothing";
}

TEST(SettingsPanelTest, OpenEveryPressIsItsOwnAndTheBackKeyClosesIt) {
  // staysOpen is the state wanted after one press on a panel that starts open; target is what
  // HitAt must name at that point before the press is taken.
  struct Case {
    const char* what;
    Vec2 at;
    Target target;
    bool staysOpen;
  };
  // Only asked for positions and never opened: the rects can be read from a closed panel.
  SettingsPanel layout(kScreen);
  const GuiRect box = layout.Box();
  // A pointer's y counts up from the bottom of the screen and a GuiRect's y down from the top. The
  // title's point, 30 below the box's top edge, is therefore kScreen.y - (box.y + 30). Half of
  // box.x is midway between the screen's left edge and the box.
  const std::vector<Case> cases{
      {"the close button", Centre(layout.Close()), Target::Close, false},
      {"outside the box, on the board", {box.x / 2, kScreen.y / 2}, Target::Outside, false},
      {"the gear again", Centre(layout.Gear()), Target::Gear, false},
      {"the title", {box.x + box.width / 2, kScreen.y - (box.y + 30)}, Target::Box, true},
      {"a volume row's label", {box.x + 40, Centre(layout.RowRect(0)).y}, Target::Box, true},
      {"a switch", Centre(layout.Switch(RowNamed("Mute"))), Target::Switch, true},
      {"a minus", Centre(layout.Minus(0)), Target::Minus, true},
  };
  for (const Case& c : cases) {
    // Some of these presses close the panel, so each case starts with its own open one.
    SettingsPanel panel(kScreen);
    panel.SetOpen(true);
    SettingsState settings;
    // Asked before Take, while the panel is still open, so a wrong target is told apart from a
    // right target with a wrong effect.
    EXPECT_EQ(panel.HitAt(c.at).target, c.target) << c.what;
    Input input = PressAt(c.at);
    panel.Take(input, settings);
    // Holds for the title and the row's label too, where the press does nothing: an open panel
    // still keeps it from the board behind.
    EXPECT_FALSE(input.Pressed()) << c.what << ": the scene never sees it";
    EXPECT_EQ(panel.open(), c.staysOpen) << c.what;
  }

  SettingsPanel panel(kScreen);
  panel.SetOpen(true);
  SettingsState settings;
  Input back;
  back.escapeDown = true;
  panel.Take(back, settings);
  EXPECT_FALSE(panel.open());
  EXPECT_FALSE(back.escapeDown) << "closing the panel does not also quit the game";
}

TEST(SettingsPanelTest, APressAsksForTheChangeItsControlMakes) {
  const int music = RowNamed("Music"), effects = RowNamed("Effects");
  // before and after are whole settings, so a control that also changed some other setting would
  // fail its case. along is the part of the track's width from its left end, 0 to 1, and is read
  // for Track targets alone.
  struct Case {
    const char* what;
    Settings before;
    int row;
    Target target;
    float along;  // on a track
    Settings after;
  };
  // Fields not named keep their defaults, so {} means both volumes at 100, sound and adverts on,
  // no fullscreen and hints after 5 s. A step is 10 and lands on a multiple of it: 75 goes to 70
  // or 80, not 65 or 85. On the track, 0.01 gives 0 and 0.99 gives 100, so the ends can be reached
  // without hitting the last pixel.
  const std::vector<Case> cases{
      {"minus lowers the music a step", {}, music, Target::Minus, 0, {.musicVolume = 90}},
      {"plus raises the effects a step",
       {.effectsVolume = 40},
       effects,
       Target::Plus,
       0,
       {.effectsVolume = 50}},
      {"no lower than silence", {.musicVolume = 0}, music, Target::Minus, 0, {.musicVolume = 0}},
      {"no louder than full", {}, effects, Target::Plus, 0, {}},
      {"a value between steps goes down to one",
       {.musicVolume = 75},
       music,
       Target::Minus,
       0,
       {.musicVolume = 70}},
      {"and up to one", {.musicVolume = 75}, music, Target::Plus, 0, {.musicVolume = 80}},
      {"the track's left end is silence", {}, music, Target::Track, 0.01f, {.musicVolume = 0}},
      {"its middle is half", {}, effects, Target::Track, 0.5f, {.effectsVolume = 50}},
      {"its right end is full", {.musicVolume = 0}, music, Target::Track, 0.99f, {}},
      {"mute", {}, RowNamed("Mute"), Target::Switch, 0, {.muted = true}},
      {"unmute", {.muted = true}, RowNamed("Mute"), Target::Switch, 0, {}},
      {"fullscreen", {}, RowNamed("Fullscreen"), Target::Switch, 0, {.fullscreen = true}},
      {"house adverts off", {}, RowNamed("House adverts"), Target::Switch, 0, {.houseAds = false}},
      {"hints after 5 s go to 10 s", {}, RowNamed("Hints"), Target::Switch, 0, {.hintSeconds = 10}},
      {"from 10 s round to off",
       {.hintSeconds = 10},
       RowNamed("Hints"),
       Target::Switch,
       0,
       {.hintSeconds = 0}},
      {"and from off to 5 s", {.hintSeconds = 0}, RowNamed("Hints"), Target::Switch, 0, {}},
  };
  for (const Case& c : cases) {
    SettingsPanel panel(kScreen);
    panel.SetOpen(true);
    SettingsState settings;
    // Asking and then taking the request makes these the current settings with nothing left
    // pending, so a later difference between wanted() and current() comes from the press.
    settings.Request(c.before);
    settings.TakeRequest();
    // A Track case also falls through to the Switch position here and has it replaced just below.
    Vec2 at = c.target == Target::Minus  ? Centre(panel.Minus(c.row))
              : c.target == Target::Plus ? Centre(panel.Plus(c.row))
                                         : Centre(panel.Switch(c.row));
    if (c.target == Target::Track) {
      const GuiRect track = panel.Track(c.row);
      // Off the thin track itself, still in its row: the whole row's height counts.
      at = {track.x + track.width * c.along, Centre(panel.RowRect(c.row)).y + 20};
    }
    // Checked before the press, so a point that misses its control ends the test as a layout error
    // and is not reported as a wrong setting.
    ASSERT_EQ(panel.HitAt(at).target, c.target) << c.what;
    ASSERT_EQ(panel.HitAt(at).row, c.row) << c.what;
    Input input = PressAt(at);
    panel.Take(input, settings);
    EXPECT_EQ(settings.current(), c.before) << c.what << ": asked, applied after a frame";
    // Read without taking the request, so it is the asked change laid over the settings from
    // before.
    EXPECT_EQ(settings.wanted(), c.after) << c.what;
  }
}

TEST(SettingsPanelTest, TwoPressesBeforeAFrameBothCount) {
  SettingsPanel panel(kScreen);
  panel.SetOpen(true);
  SettingsState settings;
  for (int i = 0; i < 2; ++i) {
    // No request is taken between the presses, so the second must start from what the first asked
    // for: 100, 90, 80. Starting from current() both times would end at 90.
    Input input = PressAt(Centre(panel.Minus(RowNamed("Music"))));
    panel.Take(input, settings);
  }
  Input f11;
  f11.keysDown.Add(Key::F11);
  panel.Take(f11, settings);
  // Fullscreen keeps its default here; had the panel acted on F11 as well, it would be on and the
  // comparison would fail.
  EXPECT_EQ(settings.wanted(), Settings{.musicVolume = 80})
      << "F11 is the window's, not the panel's";
}

TEST(SettingsPanelTest, EveryRowFitsInTheBoxOnTheScreenAndItsControlsInTheRow) {
  const SettingsPanel panel(kScreen);
  const GuiRect box = panel.Box();
  EXPECT_GE(box.y, 0);
  EXPECT_LE(box.y + box.height, panel.Gear().y) << "the gear stays clear of the box";
  // Edges may touch: an inner rect as large as the outer one still counts as within it.
  const auto within = [](const GuiRect& inner, const GuiRect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
  };
  // Holds the bottom edge of the row before, beginning at the top of the box. Rows must come in
  // order down the box and may touch, so one that is out of order fails as an overlap.
  float below = box.y;
  for (int i = 0; i < static_cast<int>(SettingsPanel::Rows().size()); ++i) {
    const SettingsPanel::Row& row = SettingsPanel::Rows()[i];
    const GuiRect r = panel.RowRect(i);
    EXPECT_TRUE(within(r, box)) << row.label;
    EXPECT_GE(r.y, below) << row.label << ": rows do not overlap";
    below = r.y + r.height;
    if (row.control == SettingsPanel::Control::Volume) {
      // Each kind of control reaches its setting through its own member of the row: volume, flag,
      // choice or action. A row added with the wrong member filled in is caught here, before
      // anyone presses it.
      EXPECT_NE(row.volume, nullptr) << row.label;
      for (const GuiRect& control : {panel.Minus(i), panel.Track(i), panel.Plus(i)})
        EXPECT_TRUE(within(control, r)) << row.label;
      // From left to right minus, track and plus, with a real gap between them: edges that merely
      // touch fail, so that no press falls on the border of two controls.
      EXPECT_LT(panel.Minus(i).x + panel.Minus(i).width, panel.Track(i).x) << row.label;
      EXPECT_LT(panel.Track(i).x + panel.Track(i).width, panel.Plus(i).x) << row.label;
    } else if (row.control == SettingsPanel::Control::Switch) {
      EXPECT_NE(row.flag, nullptr) << row.label;
      EXPECT_TRUE(within(panel.Switch(i), r)) << row.label;
    } else if (row.control == SettingsPanel::Control::Choice) {
      // A choice needs both the means to reach its setting and at least one value to step through.
      // It is pressed in the Switch rect, as an action's button is.
      EXPECT_TRUE(row.choice && !row.choices.empty()) << row.label;
      EXPECT_TRUE(within(panel.Switch(i), r)) << row.label;
    } else {
      // Whatever is not a volume, a switch or a choice is taken for an action row, and one left at
      // None would have a button that does nothing.
      EXPECT_NE(row.action, SettingsPanel::Action::None) << row.label;
      EXPECT_TRUE(within(panel.Switch(i), r)) << row.label << ": its button";
    }
  }
}

// The labels and sprites the panels carry, for what they show.
std::vector<std::string> Shown(const std::vector<Panel>& panels) {
  std::vector<std::string> shown;
  for (const Panel& p : panels) {
    // A panel with both a label and a sprite adds two entries, label first, so counts of "ON" and
    // "OFF" further down are counts of labels and not of panels.
    if (!p.label.empty()) shown.push_back(p.label);
    if (!p.sprite.empty()) shown.push_back(p.sprite);
  }
  return shown;
}

// Compares whole strings, so "0%" is not found in "30%" and the two volumes are checked apart.
bool Has(const std::vector<std::string>& shown, const std::string& what) {
  return std::find(shown.begin(), shown.end(), what) != shown.end();
}

TEST(SettingsPanelTest, ItShowsTheSettingsAskedAndTheGearAlways) {
  SettingsPanel panel(kScreen);
  const std::vector<std::string> closed = Shown(panel.Panels({}, 0));
  // The list must be equal, not just contain the gear: a closed panel with one more label or
  // sprite fails.
  EXPECT_EQ(closed, std::vector<std::string>{"icon-gear"});
  panel.SetOpen(true);
  // Panels draws the settings it is handed, so the test needs no SettingsState and no press to
  // show any mix of values.
  const std::vector<std::string> open =
      Shown(panel.Panels({.muted = true, .musicVolume = 30, .effectsVolume = 0}, 0));
  for (const char* expected : {"SETTINGS", "Music", "30%", "Effects", "0%", "Mute", "ON",
                               "Fullscreen", "OFF", "House adverts", "Hints", "5 s", "icon-gear"})
    EXPECT_TRUE(Has(open, expected)) << expected;
  // Finding "ON" once would not tell which switch shows it. With mute on, fullscreen off and
  // adverts on by default, exactly two are expected.
  EXPECT_EQ(std::count(open.begin(), open.end(), "ON"), 2) << "mute and the adverts";
  // A hint delay of 0 is shown as OFF and not as "0 s", which makes the third next to mute and
  // fullscreen.
  const std::vector<std::string> hintsOff = Shown(panel.Panels({.hintSeconds = 0}, 0));
  EXPECT_EQ(std::count(hintsOff.begin(), hintsOff.end(), "OFF"), 3) << "mute, fullscreen, hints";
  EXPECT_TRUE(Has(Shown(panel.Panels({.hintSeconds = 10}, 0)), "10 s"));
}

TEST(SettingsPanelTest, AMuteOrUnmuteShowsItsSpeakerForASecond) {
  SettingsPanel panel(kScreen);
  // Applied gets the settings before and after a change and the frame it happened on. Muted is the
  // same in both here, so a new volume alone brings up no speaker.
  panel.Applied({}, {.musicVolume = 50}, 10);
  EXPECT_FALSE(Has(Shown(panel.Panels({}, 10)), "icon-sound-on")) << "no mute, no speaker";
  EXPECT_FALSE(Has(Shown(panel.Panels({}, 10)), "icon-sound-off"));

  // The speaker shows from the frame of the change up to, but not including, kBadgeFrames later.
  // With the change at 100 it is absent at 99, there at 100 and gone at 100 + kBadgeFrames. The
  // panel stays closed all through, so the speaker does not depend on it being open.
  panel.Applied({}, {.muted = true}, 100);
  EXPECT_FALSE(Has(Shown(panel.Panels({}, 99)), "icon-sound-off"));
  EXPECT_TRUE(Has(Shown(panel.Panels({}, 100)), "icon-sound-off"));
  EXPECT_TRUE(
      Has(Shown(panel.Panels({}, 100 + SettingsPanel::kBadgeFrames - 1)), "icon-sound-off"));
  EXPECT_FALSE(Has(Shown(panel.Panels({}, 100 + SettingsPanel::kBadgeFrames)), "icon-sound-off"));

  // The direction comes from the two settings: muted before and not after gives the sound-on
  // speaker, here seen 30 frames later.
  panel.Applied({.muted = true}, {}, 200);
  const std::vector<std::string> unmuted = Shown(panel.Panels({}, 230));
  EXPECT_TRUE(Has(unmuted, "icon-sound-on"));
  EXPECT_FALSE(Has(unmuted, "icon-sound-off")) << "the latest change shows";
}

// The ring drawn round the focus: a light outline, which nothing else in the panel is.
std::vector<GuiRect> FocusRings(const std::vector<Panel>& panels) {
  std::vector<GuiRect> rings;
  for (const Panel& p : panels)
    if (p.ring > 0) rings.push_back(p.rect);
  return rings;
}

TEST(SettingsPanelTest, KeysMoveTheFocusAndChangeWhatItStandsOn) {
  const int music = RowNamed("Music"), effects = RowNamed("Effects"), mute = RowNamed("Mute");
  const int hints = RowNamed("Hints");
  // The close button has a focus number of its own beside the rows. Up from the first row reaches
  // it and Up again reaches the last row, so the focus goes round in a ring.
  const int close = SettingsPanel::CloseFocus();
  using K = Key;
  // focus, wanted and open are the state after the last poll, not after each one; open is left out
  // where the panel stays open.
  struct Case {
    const char* what;
    std::vector<Input> polls;  // after F1 opened the panel
    int focus;
    Settings wanted;
    bool open = true;
  };
  // Music starts a step below full, so both Left and Right have a change to show: 80 one way and
  // 100 the other.
  constexpr Settings kStart{.musicVolume = 90};
  const GuiRect box = SettingsPanel(kScreen).Box();
  const Vec2 title{box.x + box.width / 2, kScreen.y - (box.y + 30)};
  // Left twice takes the music from 90 over 80 to 70. Space, Left and Right flip mute on, off and
  // on, so three flips end muted. Hints go round 5, 10, off: two Rights from 5 end at 0, and so
  // does one Left. Right together with the back key leaves 90, because closing wins over the
  // change. After a press on the title, the first Right only shows the focus and the second raises
  // the music to 100.
  const std::vector<Case> cases{
      {"F1 opens on the first row", {}, music, kStart},
      {"Right raises the music a step", {KeysDown({K::Right})}, music, {}},
      {"Left lowers it", {KeysDown({K::Left}), KeysDown({K::Left})}, music, {.musicVolume = 70}},
      {"Left and Right together change nothing", {KeysDown({K::Left, K::Right})}, music, kStart},
      {"Down then Left: the effects",
       {KeysDown({K::Down}), KeysDown({K::Left})},
       effects,
       {.musicVolume = 90, .effectsVolume = 90}},
      {"Enter on a volume changes nothing", {KeysDown({K::Enter})}, music, kStart},
      {"Down twice and Enter mutes",
       {KeysDown({K::Down}), KeysDown({K::Down}), KeysDown({K::Enter})},
       mute,
       {.muted = true, .musicVolume = 90}},
      {"Space, Left and Right each flip a switch",
       {KeysDown({K::Down}), KeysDown({K::Down}), KeysDown({K::Space}), KeysDown({K::Left}),
        KeysDown({K::Right})},
       mute,
       {.muted = true, .musicVolume = 90}},
      {"Up from the first row is the close button", {KeysDown({K::Up})}, close, kStart},
      {"and Up again the last row, where Enter takes the next hint delay",
       {KeysDown({K::Up}), KeysDown({K::Up}), KeysDown({K::Enter})},
       hints,
       {.musicVolume = 90, .hintSeconds = 10}},
      {"Right steps the hint delay on, and round from the last",
       {KeysDown({K::Up}), KeysDown({K::Up}), KeysDown({K::Right}), KeysDown({K::Right})},
       hints,
       {.musicVolume = 90, .hintSeconds = 0}},
      {"Left steps it back",
       {KeysDown({K::Up}), KeysDown({K::Up}), KeysDown({K::Left})},
       hints,
       {.musicVolume = 90, .hintSeconds = 0}},
      {"Left and Right together leave it",
       {KeysDown({K::Up}), KeysDown({K::Up}), KeysDown({K::Left, K::Right})},
       hints,
       kStart},
      {"Down past the last row goes round to the close button",
       {KeysDown({K::Up}), KeysDown({K::Up}), KeysDown({K::Down})},
       close,
       kStart},
      {"Left and Right on the close button do nothing",
       {KeysDown({K::Up}), KeysDown({K::Left}), KeysDown({K::Right})},
       close,
       kStart},
      {"Enter on the close button closes",
       {KeysDown({K::Up}), KeysDown({K::Enter})},
       close,
       kStart,
       false},
      {"the back key closes, with nothing changed",
       {KeysDown({K::Right}, true)},
       music,
       kStart,
       false},
      {"F1 closes", {KeysDown({K::F1})}, music, kStart, false},
      {"a press on the panel hides the focus: the next key only shows it",
       {PressAt(title), KeysDown({K::Right}), KeysDown({K::Right})},
       music,
       {}},
      {"P and Tab are the panel's, and do nothing", {KeysDown({K::P, K::Tab})}, music, kStart},
  };
  for (const Case& c : cases) {
    SettingsPanel panel(kScreen);
    SettingsState settings;
    // Makes kStart the current settings before the panel opens, so the cases that change nothing
    // can expect kStart back.
    settings.Request(kStart);
    settings.TakeRequest();
    Input f1 = KeysDown({Key::F1});
    panel.Take(f1, settings);
    // Opening by F1 shows the focus at once, unlike opening by the gear; the cases count on this,
    // since otherwise their first key would only reveal it.
    ASSERT_TRUE(panel.open() && panel.focusShown()) << c.what;
    // A copy for each poll: Take empties it, and the case it comes from is const.
    for (Input poll : c.polls) {
      panel.Take(poll, settings);
      EXPECT_TRUE(poll.keysDown.Empty()) << c.what << ": every key is the panel's";
      EXPECT_FALSE(poll.escapeDown || poll.Pressed()) << c.what;
    }
    EXPECT_EQ(panel.open(), c.open) << c.what;
    EXPECT_EQ(panel.focus(), c.focus) << c.what;
    EXPECT_EQ(settings.wanted(), c.wanted) << c.what;
    // A closed panel draws just its gear, so there is no ring to look for in those cases.
    if (!c.open) continue;
    const GuiRect at = c.focus == close ? panel.Close() : panel.RowRect(c.focus);
    const std::vector<GuiRect> rings = FocusRings(panel.Panels(settings.wanted(), 0));
    ASSERT_EQ(rings.size(), 1u) << c.what << ": one focus, drawn";
    // Strict on all four sides: the ring must lie outside the row or button it marks, so one drawn
    // exactly on its edge fails.
    EXPECT_LT(rings[0].x, at.x) << c.what << ": round what it stands on";
    EXPECT_GT(rings[0].x + rings[0].width, at.x + at.width) << c.what;
    EXPECT_LT(rings[0].y, at.y) << c.what;
    EXPECT_GT(rings[0].y + rings[0].height, at.y + at.height) << c.what;
  }
}

TEST(SettingsPanelTest, OpenedByThePointerTheFocusShowsAtTheFirstKey) {
  SettingsPanel panel(kScreen);
  SettingsState settings;
  Input gear = PressAt(Centre(panel.Gear()));
  panel.Take(gear, settings);
  ASSERT_TRUE(panel.open());
  // The gear's press opens the panel without a focus in sight, though there already is one, on row
  // 0.
  EXPECT_FALSE(panel.focusShown());
  EXPECT_TRUE(FocusRings(panel.Panels({}, 0)).empty()) << "no focus drawn for the pointer";
  Input down = KeysDown({Key::Down});
  panel.Take(down, settings);
  EXPECT_TRUE(panel.focusShown());
  // Down would have led to row 1 had it moved the focus; the key is spent on showing it.
  EXPECT_EQ(panel.focus(), 0) << "the first key only shows where the focus is";
  EXPECT_EQ(settings.wanted(), Settings{});
}

// Through the way the window's input goes to the run's source, on a round being played.
class SettingsPanelWindowTest : public testing::BoardFixture {
 protected:
  // A poll of the window with these keys, then the frame that takes it.
  Input Frame(Input polled) {
    // The panel goes first and the source gets what it leaves. The input returned is the one the
    // engine stepped with, so a test can check what the game really saw.
    TakeWindowInput(polled, true, panel_, engine_->settings, source_);
    Input taken = source_.Next(*engine_);
    engine_->Step(taken);
    return taken;
  }

  // Both last for the whole test, so an open panel and the keyboard cursor carry over from one
  // frame to the next.
  SettingsPanel panel_{kScreen};
  WindowSource source_;
};

TEST_F(SettingsPanelWindowTest, WhileOpenNoKeyReachesTheGameOrTheCursor) {
  StartGame();
  // The round must be running when the panel opens, or there would be nothing to pause and the
  // count of one below would mean nothing.
  ASSERT_FALSE(main->isPaused);
  ASSERT_NE(source_.Keyboard(), nullptr);
  int pauses = 0;
  // F1 opens on Music, where Enter and Space do nothing; two Downs reach Mute and Enter turns it
  // on. P, Tab and the last Up with Right must not undo that or reach the game.
  for (const std::initializer_list<Key> keys : {std::initializer_list<Key>{Key::F1},
                                                {Key::Enter},
                                                {Key::Space, Key::Tab},
                                                {Key::Down},
                                                {Key::Down},
                                                {Key::Enter},
                                                {Key::P},
                                                {Key::Tab},
                                                {Key::Up, Key::Right}}) {
    // Asked before the frame, because the step that takes the press pauses the round, and the
    // place to press is wanted as it was when the press was made.
    const std::optional<Vec2> pauseAt = PausePressAt(*engine_);
    const Input taken = Frame(KeysDown(keys));
    ASSERT_TRUE(panel_.open());
    EXPECT_TRUE(taken.keysDown.Empty());
    EXPECT_FALSE(taken.escapeDown);
    EXPECT_FALSE(source_.Keyboard()->shown()) << "the cursor under the panel never moves";
    if (taken.Pressed()) {
      // The one press the game gets: pause, pressed for the player the panel keeps away.
      ++pauses;
      ASSERT_TRUE(pauseAt);
      EXPECT_EQ(taken.pointer, *pauseAt);
    }
  }
  // Nine polls and one pause: once the round is paused, an open panel must not press again, since
  // a further press could let the game run on.
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(engine_->settings.wanted(), Settings{.muted = true}) << "Down twice and Enter";

  // Mute was turned on by the panel and M turns it off again, which brings the settings back to
  // their defaults while the panel is still open.
  Frame(KeysDown({Key::M}));
  EXPECT_EQ(engine_->settings.wanted(), Settings{}) << "M is the window's, open or not";
  Frame(KeysDown({}, true));
  EXPECT_FALSE(panel_.open());
  EXPECT_FALSE(engine_->QuitRequested()) << "the back key only closed the panel";
  // The same key left the cursor hidden while the panel was open, so its showing now is due to the
  // panel being closed.
  Frame(KeysDown({Key::Tab}));
  EXPECT_TRUE(source_.Keyboard()->shown()) << "closed, the keys are the game's again";
}

// A gamepad's buttons, as the window reads them, play the panel as their keys do.
class SettingsPanelPadTest : public testing::FrontendTest {};

TEST_F(SettingsPanelPadTest, TheDPadAAndBPlayThePanel) {
  Log log;
  log.SetQuiet(true);
  const std::filesystem::path folder = TestFolder("pad");
  ViewOptions options;
  // No window is opened, but the view still reads SDL's event queue, and that is all this test
  // needs of it.
  options.window = false;
  options.assetFolder = folder;
  Result<std::unique_ptr<View>> view = View::Open(options, log);
  ASSERT_TRUE(view) << view.error().message;
  // Puts a button press in SDL's queue and reads it back through the view, so the view's own
  // translation from buttons to keys is under test and not one written here. SDL_PushEvent gives 1
  // when the event was queued; 0 means it was filtered out and a negative number an error.
  const auto poll = [&](SDL_GameControllerButton button) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.button = static_cast<uint8_t>(button);
    e.cbutton.state = SDL_PRESSED;
    EXPECT_EQ(SDL_PushEvent(&e), 1);
    return (*view)->PollEvents().input;
  };
  SettingsPanel panel(kScreen);
  SettingsState settings;
  WindowSource source;
  Input f1 = KeysDown({Key::F1});
  panel.Take(f1, settings);
  // Right finds the music already full. Down and Left bring the effects to 90, two more Downs
  // reach Fullscreen, A turns it on and Up goes back to Mute, where Start must change nothing.
  for (SDL_GameControllerButton button :
       {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
        SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
        SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_DPAD_UP,
        SDL_CONTROLLER_BUTTON_START})
    TakeWindowInput(poll(button), true, panel, settings, source);
  EXPECT_TRUE(panel.open()) << "Start is the panel's while it is open";
  EXPECT_EQ(panel.focus(), RowNamed("Mute"));
  EXPECT_EQ(settings.wanted(), (Settings{.fullscreen = true, .effectsVolume = 90}));
  TakeWindowInput(poll(SDL_CONTROLLER_BUTTON_B), true, panel, settings, source);
  EXPECT_FALSE(panel.open()) << "B is the back key";
  // Closes the view while the log it was opened with still exists. The poll helper reads through
  // this view, so no poll may come after it.
  view->reset();
}

}  // namespace
}  // namespace gemtide
