/*
 * Checks that a log line reaches the file, the listeners and the event trace, and that the file is
 * moved aside to a ".1" neighbour before a line would take it past its limit. The rotation tests
 * share a fixture with lines of a fixed size, so the expected content of both files can be worked
 * out from line numbers. Listeners are compared separately, because rotation must not change what
 * they hear.
 */
#include "platform/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <variant>

#include "platform/events.h"

namespace gemtide {
namespace {

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(LogTest, LinesGoToTheFileAndToListeners) {
  // Removed first, because a file left by an earlier run would add its lines to the expected text.
  const auto dir = std::filesystem::path(::testing::TempDir()) / "gemtide-log-test";
  std::filesystem::remove_all(dir);
  std::vector<std::string> seen;
  {
    // The inner scope ends the log before the file is read.
    Log log;
    log.SetQuiet(true);
    // "sub" does not exist yet, so opening has to create the folder too.
    log.OpenFile(dir / "sub" / "gemtide.log");
    log.AddListener([&](std::string_view l) { seen.emplace_back(l); });
    log.Line("Untagged");
    log.Warn("store moved aside");
  }
  // The file gets a newline after each line and listeners get the bare text; the "warning: "
  // prefix goes to both.
  EXPECT_EQ(ReadAll(dir / "sub" / "gemtide.log"), "Untagged\nwarning: store moved aside\n");
  EXPECT_EQ(seen, (std::vector<std::string>{"Untagged", "warning: store moved aside"}));
}

// Folders cannot be created under /proc, so the open fails whatever rights the test has. The
// listener is added after that, so the count covers the one line alone.
TEST(LogTest, AFileThatCannotBeOpenedFallsBackToStandardError) {
  Log log;
  log.SetQuiet(true);
  log.OpenFile("/proc/no-such-dir/gemtide.log");
  std::vector<std::string> seen;
  log.AddListener([&](std::string_view l) { seen.emplace_back(l); });
  log.Line("still heard");
  EXPECT_EQ(seen.size(), 1u);
}

// Rotation: lines of ten bytes ("line 0001" and its newline), forty to a file.
class LogRotationTest : public ::testing::Test {
 protected:
  static constexpr std::uintmax_t kLimit = 400;

  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = std::filesystem::path(::testing::TempDir()) / ("gemtide-log-rotation-" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    log_.SetQuiet(true);
    log_.AddListener([this](std::string_view l) { seen_.emplace_back(l); });
  }

  // The zero padding keeps numbers up to 9999 at nine characters, on which the byte counts in the
  // tests depend.
  static std::string Numbered(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "line %04d", n);
    return text;
  }
  // The lines from `first` to `last` as the file holds them.
  static std::string Lines(int first, int last) {
    std::string out;
    for (int n = first; n <= last; ++n) out += Numbered(n) + "\n";
    return out;
  }
  void WriteLines(int first, int last) {
    for (int n = first; n <= last; ++n) log_.Line(Numbered(n));
  }
  std::filesystem::path Current() const { return dir_ / "gemtide.log"; }
  std::filesystem::path Previous() const { return dir_ / "gemtide.log.1"; }

  std::filesystem::path dir_;
  Log log_;
  std::vector<std::string> seen_;
};

TEST_F(LogRotationTest, ALineThatWouldPassTheLimitMovesTheFileToThePreviousOne) {
  const struct {
    int lines;
    int previousFirst, previousLast;  // 0, 0: no previous file
    int currentFirst;
  } cases[] = {
      {39, 0, 0, 1},        // 390 bytes
      {40, 0, 0, 1},        // exactly the limit
      {41, 1, 40, 41},      // the line past it starts the next file
      {80, 1, 40, 41},      // that one full too
      {121, 81, 120, 121},  // the previous file replaced twice over
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    // Each row starts with an empty folder and a log of its own instead of log_, so neither files
    // nor a byte count carry over.
    std::filesystem::remove_all(dir_);
    Log log;
    log.SetQuiet(true);
    log.OpenFile(Current(), kLimit);
    for (int n = 1; n <= c.lines; ++n) log.Line(Numbered(n));
    EXPECT_EQ(ReadAll(Current()), Lines(c.currentFirst, c.lines));
    if (c.previousFirst == 0) {
      EXPECT_FALSE(std::filesystem::exists(Previous()));
    } else {
      EXPECT_EQ(ReadAll(Previous()), Lines(c.previousFirst, c.previousLast));
    }
  }
}

TEST_F(LogRotationTest, EarlierRunsCountTowardsTheLimit) {
  {
    Log earlier;
    earlier.SetQuiet(true);
    earlier.OpenFile(Current(), kLimit);
    for (int n = 1; n <= 35; ++n) earlier.Line(Numbered(n));
  }
  log_.OpenFile(Current(), kLimit);
  WriteLines(36, 40);
  EXPECT_FALSE(std::filesystem::exists(Previous()));
  WriteLines(41, 41);
  EXPECT_EQ(ReadAll(Previous()), Lines(1, 40));
  EXPECT_EQ(ReadAll(Current()), Lines(41, 41));
}

// With its newline the line takes 451 bytes and can fit in no file. It is neither split nor
// dropped, and an empty file is not moved aside for it; the next line moves it.
TEST_F(LogRotationTest, ALineLongerThanTheLimitGoesWholeIntoAFileOfItsOwn) {
  const std::string longLine(kLimit + 50, 'x');
  log_.OpenFile(Current(), kLimit);
  log_.Line(longLine);
  EXPECT_FALSE(std::filesystem::exists(Previous()));
  log_.Line(Numbered(1));
  EXPECT_EQ(ReadAll(Previous()), longLine + "\n");
  EXPECT_EQ(ReadAll(Current()), Lines(1, 1));
}

TEST_F(LogRotationTest, TheTwoFilesHoldEveryLineSinceThePreviousOneBegan) {
  Events events;
  log_.events = &events;
  log_.OpenFile(Current(), kLimit);
  std::vector<std::string> written;
  for (int n = 0; n < 500; ++n) {
    // Lengths from 1 to 37 bytes, so that rotations fall at no regular line.
    written.push_back(std::string(1 + (n * 7) % 37, static_cast<char>('a' + n % 26)));
    log_.Line(written.back());
  }
  const std::string previous = ReadAll(Previous());
  const std::string current = ReadAll(Current());
  EXPECT_LE(previous.size(), kLimit);
  EXPECT_LE(current.size(), kLimit);

  std::string all;
  for (const auto& line : written) all += line + "\n";
  const std::string kept = previous + current;
  ASSERT_LE(kept.size(), all.size());
  // The two files joined must be the exact end of what was written, so a line lost, doubled or out
  // of order at a rotation would show.
  EXPECT_EQ(all.substr(all.size() - kept.size()), kept);
  // The previous file was moved aside only when the next line would not fit.
  const std::string firstOfCurrent = current.substr(0, current.find('\n') + 1);
  EXPECT_GT(previous.size() + firstOfCurrent.size(), kLimit);

  // Rotation is the file's business: listeners and the trace see every line once.
  EXPECT_EQ(seen_, written);
  std::vector<std::string> posted;
  // std::get throws if an event holds something else, so this also checks that the log posted
  // nothing but its lines.
  for (const Event& e : events.Frame()) posted.push_back(std::get<LogLine>(e.data).line);
  EXPECT_EQ(posted, written);
}

// A file cannot be renamed over a folder, so each move fails. The log must warn, start its file
// again and leave the folder's content alone.
TEST_F(LogRotationTest, AFolderInTheWayIsWarnedAboutAndWritingGoesOn) {
  std::filesystem::create_directories(Previous());
  { std::ofstream(Previous() / "keep") << "not the log's"; }
  // Room for the warning, which names both paths, and some lines after it.
  const std::uintmax_t limit = 1000;
  log_.OpenFile(Current(), limit);
  // 300 lines make 3000 bytes against a limit of 1000, so the limit is reached more than once.
  // That is why the file is compared with the last warning and not the first.
  WriteLines(1, 300);

  std::vector<std::string> warnings;
  std::vector<std::string> lines;
  for (const auto& line : seen_) (line.starts_with("warning: ") ? warnings : lines).push_back(line);
  ASSERT_FALSE(warnings.empty());
  EXPECT_NE(warnings.front().find("cannot move the log " + Current().string()), std::string::npos)
      << warnings.front();
  EXPECT_NE(warnings.front().find(Previous().string()), std::string::npos) << warnings.front();
  // Listeners still hear all 300 lines, although the older ones are no longer in the file.
  EXPECT_EQ(lines.size(), 300u);

  // The file started again, holding the warning and what came after it, within the limit.
  const std::string current = ReadAll(Current());
  EXPECT_LE(current.size(), limit);
  EXPECT_TRUE(current.starts_with(warnings.back() + "\n")) << current;
  EXPECT_TRUE(current.ends_with(Lines(300, 300))) << current;
  EXPECT_EQ(ReadAll(Previous() / "keep"), "not the log's");
}

}  // namespace
}  // namespace gemtide
