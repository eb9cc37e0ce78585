// The settings panel's recorded rounds: the row that watches the last, and the best rounds'
// page, from a folder of replay files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/replay_file.h"
#include "app/settings_panel.h"
#include "support/panel_input.h"
#include "support/program.h"

namespace gemtide {
namespace {

using testing::Centre;
using testing::KeysDown;
using testing::PressAt;
// Panels and presses in these tests share this one screen size, so a press made from a panel's own
// rects lands on the control it was made for.
constexpr Vec2 kScreen = testing::kPanelScreen;

// Gives the place of the first row with this action, which is also the focus number of that row.
// With no such row it gives the number of rows, one past the last, and reports nothing itself.
int RowOf(SettingsPanel::Action action) {
  const auto rows = SettingsPanel::Rows();
  return static_cast<int>(
      std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.action == action; }) -
      rows.begin());
}

// Keeps the texts in the order the panels come in and drops panels without one, so a bare box or
// button back adds no empty string to the list.
std::vector<std::string> Labels(const std::vector<Panel>& panels) {
  std::vector<std::string> labels;
  for (const Panel& p : panels)
    if (!p.label.empty()) labels.push_back(p.label);
  return labels;
}

// Matches whole labels only: "1" is not found in "100", so a rank and a score can both be looked
// for without one passing for the other.
bool Has(const std::vector<std::string>& labels, const std::string& label) {
  return std::find(labels.begin(), labels.end(), label) != labels.end();
}

class SettingsPanelReplaysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The running test's name is part of the folder's name, so the rounds one test keeps are not
    // listed by another.
    folder_ = testing::FreshFolder(std::string("panel-replays-") +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  // A round of `score` ended on `date`, kept as the window keeps it.
  void Keep(int64_t score, int level, const std::string& date) {
    Replay replay;
    replay.version = "0.1.0";
    replay.scene = "Game";
    replay.sceneHash = "00112233aabbccdd";
    replay.date = date;
    replay.score = score;
    replay.level = level;
    replay.frames = 600;
    // A fatal failure in a helper leaves the helper, not the test that called it: a round that
    // could not be saved is reported here and the test still runs on.
    ASSERT_TRUE(SaveReplay(folder_, replay));
  }
  // Writes the text as it is, past SaveReplay, so name and contents need not agree. The unnamed
  // stream is closed at the end of the statement, and the file is complete before the panel reads
  // the folder.
  void Damaged(const std::string& name, const std::string& text) {
    std::ofstream(folder_ / name) << text;
  }
  // The panel opened with F1 on the folder, its keys then shown.
  void Open() {
    // The folder has to be set before F1, since the rounds are read when the panel opens.
    panel_.SetReplayFolder(folder_);
    // Take changes the input it is given, so it needs a variable and not a temporary.
    Input f1 = KeysDown({Key::F1});
    panel_.Take(f1, settings_);
    ASSERT_TRUE(panel_.open());
  }
  // Takes its input by value, so a test can pass a temporary; what the panel leaves of it is
  // dropped.
  void Poll(Input input) { panel_.Take(input, settings_); }
  // From the first row, Down to the row of `action`.
  void FocusOn(SettingsPanel::Action action) {
    // Counts from row 0, so it needs a panel whose focus is still there, as after the first F1.
    // The check below stops a wrong start from passing unseen.
    for (int i = 0; i < RowOf(action); ++i) Poll(KeysDown({Key::Down}));
    ASSERT_EQ(panel_.focus(), RowOf(action));
  }

  std::filesystem::path folder_;
  SettingsPanel panel_{kScreen};
  SettingsState settings_;
};

TEST_F(SettingsPanelReplaysTest, TheBestRoundsPageListsTheBestFirstAndSkipsTheDamaged) {
  // Kept in neither score order nor its reverse: by date the scores run 300, 500, 100, so the
  // expected 500, 300, 100 can come from the scores alone.
  Keep(300, 2, "2026-12-20T10:00:00Z");
  Keep(500, 4, "2026-12-21T18:04:05Z");
  Keep(100, 1, "2026-12-22T09:30:00Z");
  // The name ends in 900, more than any real round here, while the score line holds no number.
  // Were the name believed, this file would head the list.
  Damaged("20261223T000000Z-900.replay", "gemtide replay 1\nversion 0.1.0\nscore lots\n");
  Open();
  FocusOn(SettingsPanel::Action::BestRounds);
  Poll(KeysDown({Key::Enter}));
  ASSERT_EQ(panel_.page(), SettingsPanel::Page::BestRounds);
  std::vector<int64_t> scores;
  for (const ReplayEntry& entry : panel_.bestRounds()) scores.push_back(entry.score);
  EXPECT_EQ(scores, (std::vector<int64_t>{500, 300, 100})) << "the damaged one is not among them";
  const std::vector<std::string> warnings = panel_.TakeWarnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("20261223T000000Z-900.replay"), std::string::npos) << warnings[0];
  EXPECT_TRUE(panel_.TakeWarnings().empty()) << "each said once";

  const std::vector<std::string> shown = Labels(panel_.Panels({}, 0));
  // The date is shown to the minute with a space for the T: 2026-12-21T18:04:05Z becomes
  // 2026-12-21 18:04.
  for (const char* label : {"BEST ROUNDS", "<", "1", "500", "level 4   2026-12-21 18:04", "2",
                            "300", "3", "100", "level 1   2026-12-22 09:30", "WATCH"})
    EXPECT_TRUE(Has(shown, label)) << label;
  EXPECT_FALSE(Has(shown, "Music")) << "the page, not the settings";
  // Every entry in the box, one under the other, clear of the title.
  const GuiRect box = panel_.Box();
  for (int i = 0; i < static_cast<int>(panel_.bestRounds().size()); ++i) {
    const GuiRect r = panel_.EntryRect(i);
    // A GuiRect's y grows downwards, so the entry's top must be at or below the close button's
    // bottom edge; touching is allowed.
    EXPECT_GE(r.y, panel_.Close().y + panel_.Close().height) << i;
    EXPECT_LE(r.y + r.height, box.y + box.height) << i;
    if (i > 0) {
      EXPECT_GE(r.y, panel_.EntryRect(i - 1).y + panel_.EntryRect(i - 1).height) << i;
    }
  }
  EXPECT_LE(box.y + box.height, panel_.Gear().y) << "the gear stays clear of the box";
}

TEST_F(SettingsPanelReplaysTest, TenAtMostAndTheBoxHoldsThemAboveTheGear) {
  // Scores run from 100 to 111, and the last two rounds share the dates of the first two. The ten
  // best are 111 down to 102, so 100 and 101 are the ones left out.
  for (int i = 0; i < 12; ++i)
    Keep(100 + i, 1, "2026-12-2" + std::to_string(i % 10) + "T10:00:00Z");
  Open();
  FocusOn(SettingsPanel::Action::BestRounds);
  Poll(KeysDown({Key::Enter}));
  ASSERT_EQ(panel_.bestRounds().size(), SettingsPanel::kBestRounds);
  EXPECT_EQ(panel_.bestRounds().front().score, 111);
  EXPECT_EQ(panel_.bestRounds().back().score, 102);
  const GuiRect box = panel_.Box(), last = panel_.EntryRect(9);
  EXPECT_GE(box.y, 0);
  EXPECT_LE(last.y + last.height, box.y + box.height);
  EXPECT_LE(box.y + box.height, panel_.Gear().y) << "the gear stays clear of the box";
}

TEST_F(SettingsPanelReplaysTest, AnEntryIsWatchedByKeysOrAPressAndThePageIsKeptForTheReturn) {
  Keep(300, 2, "2026-12-20T10:00:00Z");
  Keep(500, 4, "2026-12-21T18:04:05Z");
  Open();
  FocusOn(SettingsPanel::Action::BestRounds);
  Poll(KeysDown({Key::Enter}));
  EXPECT_EQ(panel_.focus(), 0) << "on the best round";
  Poll(KeysDown({Key::Down}));
  Poll(KeysDown({Key::Enter}));
  const std::optional<std::filesystem::path> watched = panel_.TakeWatch();
  ASSERT_TRUE(watched);
  // The list can still be read after the panel has closed; index 1 is where one Down from the best
  // round leads.
  EXPECT_EQ(*watched, panel_.bestRounds()[1].path) << "the second best";
  EXPECT_FALSE(panel_.open()) << "it closes for the round to be seen";
  EXPECT_FALSE(panel_.TakeWatch()) << "asked once";

  // SetOpen keeps the page and focus of the round just watched, unlike closing and opening with
  // F1, which ends on the settings.
  panel_.SetOpen(true);  // the round watched, the app opens it again
  EXPECT_EQ(panel_.page(), SettingsPanel::Page::BestRounds);
  EXPECT_EQ(panel_.focus(), 1) << "where it was";
  Poll(PressAt(Centre(panel_.EntryRect(0))));
  // An empty answer never equals a path, so this one comparison checks both that a round was asked
  // for and which one.
  ASSERT_EQ(panel_.TakeWatch(), panel_.bestRounds()[0].path) << "a press on an entry";
}

TEST_F(SettingsPanelReplaysTest, KeysGoRoundTheEntriesAndTheWayBack) {
  Keep(300, 2, "2026-12-20T10:00:00Z");
  Keep(500, 4, "2026-12-21T18:04:05Z");
  // With two rounds kept, focus 0 and 1 are the entries and 2 is the way back. Once the page is
  // left, focus counts settings rows again, and this is the row expected.
  const int best = RowOf(SettingsPanel::Action::BestRounds);
  struct Case {
    const char* what;
    std::vector<Input> polls;  // on the page
    SettingsPanel::Page page;
    int focus;
    bool open = true;
  };
  std::vector<Case> cases{
      {"Up from the best round is the way back",
       {KeysDown({Key::Up})},
       SettingsPanel::Page::BestRounds,
       2},
      {"Down past the last entry too",
       {KeysDown({Key::Down}), KeysDown({Key::Down})},
       SettingsPanel::Page::BestRounds,
       2},
      {"and round again to the best",
       {KeysDown({Key::Up}), KeysDown({Key::Down})},
       SettingsPanel::Page::BestRounds,
       0},
      {"Enter on the way back: the settings, on the row that opened the page",
       {KeysDown({Key::Up}), KeysDown({Key::Enter})},
       SettingsPanel::Page::Settings,
       best},
      {"the back key goes back, and only back",
       {KeysDown({}, true)},
       SettingsPanel::Page::Settings,
       best},
      {"F1 closes, and it opens on the settings again",
       {KeysDown({Key::F1}), KeysDown({Key::F1})},
       SettingsPanel::Page::Settings,
       best},
      {"Left, Right, P and Tab do nothing",
       {KeysDown({Key::Left, Key::Right, Key::P, Key::Tab})},
       SettingsPanel::Page::BestRounds,
       0},
  };
  // A press on the way back, where the page puts it.
  const Input pressBack = PressAt({-1, -1});
  // The press at -1, -1 only marks this case: the loop swaps it for one on the way back when the
  // page is open and can say where that is.
  cases.push_back({"a press on the way back", {pressBack}, SettingsPanel::Page::Settings, best});
  for (const Case& c : cases) {
    // A new panel for each case, so no page or focus carries over. The settings and the two kept
    // rounds are shared, which works because no case may change a setting, as the last check in
    // the loop confirms.
    panel_ = SettingsPanel(kScreen);
    Open();
    FocusOn(SettingsPanel::Action::BestRounds);
    Poll(KeysDown({Key::Enter}));
    // Copied from the case, because Take empties the input and the case is const.
    for (Input poll : c.polls) {
      if (poll == pressBack) poll = PressAt(Centre(panel_.Back()));
      panel_.Take(poll, settings_);
      EXPECT_TRUE(poll.keysDown.Empty() && !poll.escapeDown && !poll.Pressed()) << c.what;
    }
    EXPECT_EQ(panel_.open(), c.open) << c.what;
    EXPECT_EQ(panel_.page(), c.page) << c.what;
    EXPECT_EQ(panel_.focus(), c.focus) << c.what;
    EXPECT_FALSE(panel_.TakeWatch()) << c.what;
    EXPECT_EQ(settings_.wanted(), Settings{}) << c.what;
  }
}

TEST_F(SettingsPanelReplaysTest, WatchLastRoundWatchesTheMostRecentOrSaysThereIsNone) {
  Open();
  EXPECT_FALSE(panel_.hasLastRound());
  FocusOn(SettingsPanel::Action::WatchLast);
  EXPECT_TRUE(Has(Labels(panel_.Panels({}, 0)), "NONE"));
  Poll(KeysDown({Key::Enter}));
  EXPECT_FALSE(panel_.TakeWatch()) << "nothing recorded, nothing to watch";
  EXPECT_TRUE(panel_.open());

  // The newer round has the lower score, so the most recent and the best are different files and
  // the row cannot pass by picking the best.
  Keep(500, 4, "2026-12-21T18:04:05Z");
  Keep(100, 1, "2026-12-22T09:30:00Z");
  Poll(KeysDown({Key::F1}));
  Poll(KeysDown({Key::F1}));  // opened again: the folder is read again
  EXPECT_TRUE(panel_.hasLastRound());
  EXPECT_TRUE(Has(Labels(panel_.Panels({}, 0)), "WATCH"));
  Poll(PressAt(Centre(panel_.Switch(RowOf(SettingsPanel::Action::WatchLast)))));
  // Two empty answers would compare equal as well; the line below also looks for the score 100 in
  // the file's name.
  EXPECT_EQ(panel_.TakeWatch(), LastReplay(folder_)) << "the most recent, not the best";
  EXPECT_NE(LastReplay(folder_)->filename().string().find("100"), std::string::npos);
}

TEST_F(SettingsPanelReplaysTest, AnEmptyFolderSaysSoAndOnlyTheWayBackTakesTheFocus) {
  Open();
  FocusOn(SettingsPanel::Action::BestRounds);
  Poll(KeysDown({Key::Enter}));
  EXPECT_TRUE(panel_.bestRounds().empty());
  EXPECT_TRUE(Has(Labels(panel_.Panels({}, 0)), "No rounds recorded yet"));
  EXPECT_EQ(panel_.focus(), panel_.BackFocus());
  // With no entries the focus goes round to the way back itself, so Down leaves it there and Enter
  // can still leave the page.
  Poll(KeysDown({Key::Down}));
  EXPECT_EQ(panel_.focus(), panel_.BackFocus());
  Poll(KeysDown({Key::Enter}));
  EXPECT_EQ(panel_.page(), SettingsPanel::Page::Settings);
}

}  // namespace
}  // namespace gemtide
