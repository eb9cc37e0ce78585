/*
 * Checks the replay's text form and the folder that holds saved replays. The parsing tests start
 * from the text FormatReplay gives for a sample, damage one thing in it and compare the whole
 * error message, line number included. The folder tests save made-up rounds through SaveReplay,
 * which also prunes, then read the folder back with LoadReplay, BestReplays and LastReplay. Those
 * that touch the disk work in a folder of their own from FreshFolder.
 */
#include "app/replay_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/fake_environment.h"
#include "support/program.h"
#include "support/replay_sample.h"

namespace gemtide {
namespace {

namespace fs = std::filesystem;
using testing::FreshFolder;
using testing::SampleReplay;
using testing::SampleRound;

// Compares field by field, so that a failure names the field that differs. A new field of Replay
// needs its line here, or losing it in the text would go unnoticed by this check.
void ExpectSame(const Replay& a, const Replay& b) {
  EXPECT_EQ(a.version, b.version);
  EXPECT_EQ(a.scene, b.scene);
  EXPECT_EQ(a.sceneHash, b.sceneHash);
  EXPECT_EQ(a.seed, b.seed);
  EXPECT_EQ(a.developer, b.developer);
  EXPECT_EQ(a.sets, b.sets);
  EXPECT_EQ(a.stored, b.stored);
  EXPECT_EQ(a.adverts, b.adverts);
  EXPECT_EQ(a.date, b.date);
  EXPECT_EQ(a.roundStart, b.roundStart);
  EXPECT_EQ(a.end, b.end);
  EXPECT_EQ(a.score, b.score);
  EXPECT_EQ(a.level, b.level);
  EXPECT_EQ(a.frames, b.frames);
  // Stops this helper when the counts differ, since the loop indexes both lists by the length of
  // the first.
  ASSERT_EQ(a.events.size(), b.events.size());
  for (size_t i = 0; i < a.events.size(); ++i) {
    EXPECT_EQ(a.events[i].frame, b.events[i].frame) << i;
    EXPECT_EQ(a.events[i].kind, b.events[i].kind) << i;
    EXPECT_EQ(a.events[i].at, b.events[i].at) << i;  // to the bit: a tap must land as it did
    // The key has a meaning for key events alone, so it is left out of the comparison for taps and
    // escape.
    if (a.events[i].kind == ScriptEvent::Kind::Key) {
      EXPECT_EQ(a.events[i].key, b.events[i].key) << i;
    }
  }
}

TEST(ReplayFileTest, FormatThenParseGivesTheSameReplay) {
  const Replay sample = SampleReplay();
  const std::string text = FormatReplay(sample);
  Result<Replay> parsed = ParseReplay(text, "r.replay");
  ASSERT_TRUE(parsed) << parsed.error().message;
  ExpectSame(*parsed, sample);
  // Writing the parsed replay again must give the same text, which also covers what ExpectSame
  // does not compare.
  EXPECT_EQ(FormatReplay(*parsed), text);
}

// The sample's text with `from` replaced by `to` (which must be there).
std::string Edited(const std::string& from, const std::string& to) {
  std::string text = FormatReplay(SampleReplay());
  // Finds the first occurrence only, so `from` has to be long enough to pick out the line meant.
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The sample's text up to the line that starts with `word`.
std::string Cut(const std::string& word) {
  const std::string text = FormatReplay(SampleReplay());
  // The search includes the line break before `word`, and the + 1 keeps that break, so the text
  // ends with a whole line. A word that is not found gives an empty text, as npos + 1 wraps to 0.
  return text.substr(0, text.find("\n" + word) + 1);
}

struct BadFile {
  // Becomes the end of the test's name, so it must be unique and made of letters, digits or
  // underscores, as gtest requires.
  const char* name;
  std::string text;
  std::string error;  // the whole message
};

// gtest finds this by argument-dependent lookup and prints the short name for a failing case, not
// the struct's raw bytes.
void PrintTo(const BadFile& c, std::ostream* os) {
  *os << c.name;
}

class ReplayParseErrorTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(ReplayParseErrorTest, NamesFileAndLine) {
  // The second argument is just the name that messages begin with; no file is read here.
  Result<Replay> parsed = ParseReplay(GetParam().text, "r.replay");
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error().message, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayParseErrorTest,
    ::testing::Values(
        BadFile{"Empty", "", "r.replay: empty file, not a replay"},
        BadFile{"OtherFile", "{\"objects\": []}\n",
                "r.replay:1: not a replay: expected \"gemtide replay 1\", got \"{\\\"objects\\\": "
                "[]}\""},
        BadFile{"NewerFormat", Edited("gemtide replay 1", "gemtide replay 2"),
                "r.replay:1: not a replay: expected \"gemtide replay 1\", got \"gemtide replay "
                "2\""},
        BadFile{"UnknownLine", Edited("seed ", "sede "), "r.replay:5: unknown line \"sede\""},
        BadFile{"LongWordCut", Edited("seed ", std::string(100, 'x') + "\x1b "),
                "r.replay:5: unknown line \"" + std::string(32, 'x') + "...\""},
        BadFile{"BadNumber", Edited("score 1234", "score 12e4"),
                "r.replay:17: expected a whole number, got \"12e4\""},
        BadFile{"NegativeFrames", Edited("frames 5000", "frames -5"),
                "r.replay:19: expected a whole number, got \"-5\""},
        BadFile{"TwoValues", Edited("level 2", "level 2 3"), "r.replay:18: level takes one value"},
        BadFile{"Twice", Edited("level 2", "level 2\nlevel 3"), "r.replay:19: level given twice"},
        BadFile{"Missing", Edited("date 2025-01-31T18:04:05Z\n", ""),
                "r.replay:19: missing \"date\" before the events"},
        BadFile{"BadEnd", Edited("end left", "end won"),
                "r.replay:16: end takes score-board, left or stopped, got \"won\""},
        BadFile{"StoredUnsorted", Edited("stored HighLevel 3", "stored Tutorial 3"),
                "r.replay:10: stored keys must be sorted and each named once"},
        BadFile{"AdvertsLate", Edited("adverts 0 on", "adverts 5 on"),
                "r.replay:12: adverts must start at frame 0 and go in frame order"},
        BadFile{"EventsLineMissing", Edited("events\n", ""), "r.replay:20: unknown line \"17\""},
        BadFile{"CutBeforeTheEvents", Cut("events"),
                "r.replay:19: no events line: the file ends early"},
        BadFile{"CutInTheHeader", Cut("date"), "r.replay:13: no events line: the file ends early"},
        BadFile{"BadEvent", Edited("31 escape", "31 jump"),
                "r.replay:24: unknown event \"jump\" (tap, tap-px, key or escape)"},
        BadFile{"EventsOutOfOrder", Edited("31 escape", "3 escape"),
                "r.replay:24: events must be in frame order"},
        BadFile{"EventPastTheEnd", Edited("4999 key tab", "5000 key tab"),
                "r.replay: an event at frame 5000, past the round's 5000 frames"},
        BadFile{"RoundNeverStarts", Edited("round-start 26", "round-start 5000"),
                "r.replay: the round starts at frame 5000, not before its last (frames 5000)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplayFileTest, RefusesWhatIsTooLargeToBeOne) {
  // One byte over the limit. The text is no replay either, so the message expected below also
  // shows that size is checked before content.
  const std::string huge(kMaxReplayBytes + 1, '#');
  Result<Replay> parsed = ParseReplay(huge, "r.replay");
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error().message, "r.replay: larger than 4 MiB, the most a replay may hold");

  const fs::path dir = FreshFolder("replay-huge");
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // loaded.
  std::ofstream(dir / "huge.replay") << huge;
  EXPECT_FALSE(LoadReplay(dir / "huge.replay"));
  Result<Replay> absent = LoadReplay(dir / "none.replay");
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().message, (dir / "none.replay").string() + ": no such replay");
  EXPECT_FALSE(LoadReplay(dir));  // a folder
}

TEST(ReplayFileTest, SceneHashFollowsEveryFilesNameAndBytes) {
  const fs::path dir = FreshFolder("replay-scene-hash");
  fs::create_directories(dir / "scenes");
  std::ofstream(dir / "scenes" / "Game.json") << "{}";
  std::ofstream(dir / "scenes" / "MainMenu.json") << "{\"a\": 1}";
  Result<std::string> first = SceneHash(dir / "scenes");
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(first->size(), 16u);
  // Hashing an unchanged folder again gives the same value; a replay's scene hash could not be
  // compared otherwise.
  EXPECT_EQ(*SceneHash(dir / "scenes"), *first);
  // The added space leaves the JSON's meaning as it was: the hash follows bytes, not parsed
  // content.
  std::ofstream(dir / "scenes" / "Game.json") << "{} ";
  const std::string edited = *SceneHash(dir / "scenes");
  EXPECT_NE(edited, *first);
  fs::rename(dir / "scenes" / "Game.json", dir / "scenes" / "Game2.json");
  // Compared with `edited`, not `first`, so the file's new name is the one change that can account
  // for the difference.
  EXPECT_NE(*SceneHash(dir / "scenes"), edited);
  EXPECT_FALSE(SceneHash(dir / "none"));
}

TEST(ReplayFileTest, TheFolderIsThePlayersDataFolders) {
  testing::FakeEnvironment env;
  env.Put("HOME", "/home/p");
  EXPECT_EQ(ReplayFolder(env.Get()), fs::path("/home/p/.local/share/gemtide/replays"));
  // HOME stays set, so this also shows that XDG_DATA_HOME wins over it.
  env.Put("XDG_DATA_HOME", "/data");
  EXPECT_EQ(ReplayFolder(env.Get()), fs::path("/data/gemtide/replays"));
}

// Files that do not load are passed over, so the damaged replay and the notes do not count. Equal
// dates would fold into one, which is why the rounds counted with this are a minute apart.
std::set<std::string> Dates(const fs::path& folder) {
  std::set<std::string> dates;
  for (const fs::directory_entry& file : fs::directory_iterator(folder))
    if (Result<Replay> r = LoadReplay(file.path())) dates.insert(r->date);
  return dates;
}

TEST(ReplayFolderTest, KeepsTheMostRecentAndTheBest) {
  const fs::path folder = FreshFolder("replay-folder") / "replays";  // made by the first save
  // 70 rounds: the first ten score highest, then each scores less than the one before.
  for (int minute = 0; minute < 70; ++minute) {
    // Scores fall as minutes rise, so the best rounds are the earliest and the recent ones the
    // latest. The two groups do not overlap, and the total kept is the sum of both limits.
    const Status saved = SaveReplay(folder, SampleRound(10000 - minute, minute));
    ASSERT_TRUE(saved) << saved.message();
  }
  // A damaged replay, and a file that is none, are left as they are.
  std::ofstream(folder / "damaged.replay") << "gemtide replay 1\nscore 99999999\n";
  std::ofstream(folder / "notes.txt") << "mine";
  // Saved after the two stray files are in place, so that its pruning meets them. It scores 1, the
  // lowest of all, and can stay only for being recent.
  ASSERT_TRUE(SaveReplay(folder, SampleRound(1, 70)));

  const std::set<std::string> dates = Dates(folder);
  EXPECT_EQ(dates.size(), kKeptRecentReplays + kKeptBestReplays);
  for (int minute = 0; minute <= 70; ++minute) {
    // Strictly greater, because minute 70 counts as one of the recent: the minutes above 70 - n up
    // to 70 are n in number.
    const bool recent = minute > 70 - static_cast<int>(kKeptRecentReplays);
    const bool best = minute < static_cast<int>(kKeptBestReplays);
    // The score passed here does not matter; the call serves to get the date that belongs to the
    // minute.
    EXPECT_EQ(dates.count(SampleRound(0, minute).date), recent || best ? 1u : 0u) << minute;
  }
  EXPECT_TRUE(fs::exists(folder / "damaged.replay"));
  EXPECT_TRUE(fs::exists(folder / "notes.txt"));
  for (const fs::directory_entry& file : fs::directory_iterator(folder))
    EXPECT_NE(file.path().extension(), ".part") << "a half-written file stayed";

  std::vector<std::string> warnings;
  // The damaged file claims 99999999, more than any real round, yet must not rank. It is reported
  // in `warnings` instead, while notes.txt is ignored without a word.
  const std::vector<ReplayEntry> best = BestReplays(folder, 3, &warnings);
  ASSERT_EQ(best.size(), 3u);
  EXPECT_EQ(best[0].score, 10000);
  EXPECT_EQ(best[1].score, 9999);
  EXPECT_EQ(best[2].score, 9998);
  EXPECT_EQ(best[0].date, SampleRound(0, 0).date);
  EXPECT_EQ(best[0].level, 2);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("damaged.replay:"), std::string::npos) << warnings[0];

  const std::optional<fs::path> last = LastReplay(folder);
  ASSERT_TRUE(last);
  // The newest round is also the lowest scoring, so a choice made by score would fail here.
  EXPECT_EQ(LoadReplay(*last)->date, SampleRound(0, 70).date);
}

TEST(ReplayFolderTest, RoundsEndingInOneSecondEachKeepTheirFile) {
  const fs::path folder = FreshFolder("replay-same-second");
  // The same round three times, date and score alike: a file name made from those alone would
  // collide, and a later save would replace an earlier one.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(SaveReplay(folder, SampleRound(500, 0)));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
  EXPECT_EQ(BestReplays(folder, 10).size(), 3u);
}

TEST(ReplayFolderTest, EmptyOrMissingFolderHasNone) {
  EXPECT_TRUE(BestReplays(FreshFolder("replay-none") / "missing", 10).empty());
  EXPECT_FALSE(LastReplay(FreshFolder("replay-none-2")));
}

TEST(ReplayFolderTest, RefusesWhatItCouldNotReadBack) {
  const fs::path folder = FreshFolder("replay-unwritable");
  // Each function spoils a sample in one way. The text form splits on spaces and line breaks, so a
  // date with a space or a set with a line break would read back as something else:
  // "Main.x=1\nscore 9" would add a score line of its own.
  for (auto damage : std::vector<void (*)(Replay&)>{
           [](Replay& r) { r.version = ""; }, [](Replay& r) { r.date = "a b"; },
           [](Replay& r) { r.sets.push_back("Main.x=1\nscore 9"); },
           [](Replay& r) { r.stored.emplace_back("two words", 1); },
           [](Replay& r) {  // past the reader's cap
             // Raised so that the added events, up to frame 299999, fall within the round. 4 MiB
             // leaves under 14 bytes for each of 300000 events, and "100000 tap " takes 11 before
             // its coordinates.
             r.frames = 1000000;
             for (uint64_t f = 0; f < 300000; ++f)
               r.events.push_back({f, ScriptEvent::Kind::Tap, {1.25f, 2.5f}, {}});
           }}) {
    // A fresh sample each time, so that damage does not pile up from one case to the next.
    Replay r = SampleReplay();
    damage(r);
    EXPECT_FALSE(SaveReplay(folder, r));
  }
  // A refused save must leave nothing behind, not even a partial file. This count has to come
  // before a-file is written into the same folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 0);
  const fs::path file = folder / "a-file";
  std::ofstream(file) << "x";
  // A folder cannot be made beneath a regular file, so the save fails even though the replay
  // itself is good.
  EXPECT_FALSE(SaveReplay(file / "replays", SampleReplay()));
}

}  // namespace
}  // namespace gemtide
