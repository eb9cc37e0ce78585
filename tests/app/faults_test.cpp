// The program under faults, end to end: killed at random moments, two copies on one store, and
// stores it cannot write.
#include <gtest/gtest.h>

#include <SDL_image.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/store_notice.h"
#include "platform/camera.h"
#include "platform/store.h"
#include "support/immutable.h"
#include "support/program.h"

namespace gemtide {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Records = std::map<std::string, int>;
using testing::FreshFolder;
using testing::Immutable;
using testing::ProgramRun;
using testing::ReadFile;
using testing::StartProgram;
using testing::WaitProgram;

// What a round never lowers: the best score and level, and the tutorial once seen.
const std::vector<std::string> kRecords = {"HighScore", "HighLevel", "Tutorial"};

int ValueOf(const Records& records, const std::string& key) {
  const auto it = records.find(key);
  return it == records.end() ? 0 : it->second;
}

// Rounds end after about 200 counted frames, then the score board writes the records and slides
// in its reload button. A tap where that button stops, every second until `until`, starts the
// next round: one run plays round after round. (During a round the same tap only picks a gem.)
void WriteRoundsScript(const fs::path& dir, uint64_t until) {
  std::ofstream script(dir / "rounds.txt");
  script << "5 tap 3.5 4\n";  // dismisses the tutorial when it shows
  for (uint64_t frame = 60; frame < until; frame += 60) script << frame << " tap 1.3 1.7\n";
}

std::vector<std::string> RoundsArgs(const fs::path& store, uint64_t seed, uint64_t frames) {
  return {"--headless",
          "--frames",
          std::to_string(frames),
          "--seed",
          std::to_string(seed),
          "--scene",
          "Game",
          "--store",
          store,
          "--set",
          "Main._timerCoef=5",
          "--input",
          "rounds.txt"};
}

void SeedStore(const fs::path& path, const Records& records) {
  Log log;
  log.SetQuiet(true);
  Result<std::unique_ptr<Store>> store = Store::Open(path, log);
  ASSERT_TRUE(store.ok()) << store.error().message;
  for (const auto& [key, value] : records) ASSERT_TRUE((*store)->Set(key, value).ok());
}

// The records as the game's own store reads them; `lines` gets what it logged (a damaged file
// moved aside, say).
Records OpenedRecords(const fs::path& path, std::vector<std::string>& lines) {
  Log log;
  log.SetQuiet(true);
  log.AddListener([&](std::string_view line) { lines.emplace_back(line); });
  Result<std::unique_ptr<Store>> store = Store::Open(path, log);
  EXPECT_TRUE(store.ok()) << store.error().message;
  if (!store) return {};
  return {(*store)->Values().begin(), (*store)->Values().end()};
}

// The first column of the first row `sql` gives on the file.
std::string FirstValue(const fs::path& path, const char* sql) {
  sqlite3* db = nullptr;
  std::string value;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_exec(
        db, sql,
        [](void* out, int, char** row, char**) {
          auto& first = *static_cast<std::string*>(out);
          if (first.empty() && row[0]) first = row[0];
          return 0;
        },
        &value, nullptr);
  }
  sqlite3_close(db);
  return value;
}

bool AnyDamagedFile(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().find(".damaged") != std::string::npos) return true;
  }
  return false;
}

// The highest value of each record among the store writes the trace reported, which the trace
// does only once they are saved. A killed program leaves the trace cut short, maybe mid-line.
Records RecordsTold(const fs::path& trace) {
  Records told;
  std::istringstream lines(ReadFile(trace));
  for (std::string line; std::getline(lines, line);) {
    const Json event = Json::parse(line, nullptr, false);
    if (event.is_discarded() || event.value("event", "") != "store") continue;
    const std::string key = event["key"];
    if (std::find(kRecords.begin(), kRecords.end(), key) == kRecords.end()) continue;
    told[key] = std::max(ValueOf(told, key), event["value"].get<int>());
  }
  return told;
}

// Sees the writes a program makes to the store's files, as they happen.
class StoreWrites {
 public:
  explicit StoreWrites(const fs::path& dir) : watch_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (watch_ >= 0 && inotify_add_watch(watch_, dir.c_str(), IN_MODIFY) < 0) {
      close(watch_);
      watch_ = -1;
    }
  }
  ~StoreWrites() {
    if (watch_ >= 0) close(watch_);
  }
  bool ok() const { return watch_ >= 0; }

  // Forgets the writes seen so far.
  void Clear() {
    char buffer[4096];
    while (read(watch_, buffer, sizeof buffer) > 0) {
    }
  }
  // Waits for the `count`th write to the store; false when the program ended first.
  bool WaitFor(int count, pid_t program) {
    alignas(inotify_event) char buffer[4096];
    for (int seen = 0;;) {
      pollfd ready{watch_, POLLIN, 0};
      if (poll(&ready, 1, 20) == 0) {
        siginfo_t info{};
        waitid(P_PID, program, &info, WEXITED | WNOHANG | WNOWAIT);
        if (info.si_pid == program) return false;
        continue;
      }
      const ssize_t got = read(watch_, buffer, sizeof buffer);
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // The log and the main file: commits and checkpoints. (The shared memory file is only
        // written while the store opens.)
        const std::string_view name = event->len ? event->name : "";
        seen += name == "store.sqlite3-wal" || name == "store.sqlite3";
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
      if (seen >= count) return true;
    }
  }

 private:
  int watch_;
};

TEST(FaultsTest, KillsAtRandomMomentsLoseNoRecord) {
  const fs::path dir = FreshFolder("faults-kills");
  const fs::path store = dir / "store.sqlite3";
  constexpr uint64_t kFrames = 30000;  // far longer than any kill waits
  constexpr int kAttempts = 40;
  WriteRoundsScript(dir, kFrames);
  SeedStore(store, {{"HighScore", 150}, {"HighLevel", 1}, {"LastScore", 40}, {"Tutorial", 1}});
  StoreWrites writes(dir);
  ASSERT_TRUE(writes.ok());

  std::mt19937 random(20250601);
  std::vector<std::string> lines;
  Records before = OpenedRecords(store, lines);
  int kills = 0, killsAfterAWrite = 0;
  size_t recordsTold = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    // Every other kill lands just after the program wrote to the store: inside the score
    // board's writes, or between them. The others land at any moment of the run.
    const bool afterAWrite = attempt % 2 == 1;
    writes.Clear();
    fs::remove(dir / "trace.jsonl");
    std::vector<std::string> args = RoundsArgs(store, random(), kFrames);
    args.insert(args.end(), {"--trace", "trace.jsonl"});
    const pid_t program = StartProgram(args, dir);
    ASSERT_GT(program, 0);
    bool aimed = false;
    if (afterAWrite) {
      aimed = writes.WaitFor(std::uniform_int_distribution(1, 16)(random), program);
    } else {
      std::this_thread::sleep_for(
          std::chrono::microseconds(std::uniform_int_distribution(0, 150'000)(random)));
    }
    kill(program, SIGKILL);
    const ProgramRun run = WaitProgram(program, dir);
    if (run.signal == SIGKILL) {
      ++kills;
      killsAfterAWrite += aimed;
    } else {
      EXPECT_EQ(run.status, 0) << run.err;
    }

    lines.clear();
    const Records after = OpenedRecords(store, lines);
    EXPECT_EQ(lines, std::vector<std::string>{}) << "the store opens as it is";
    EXPECT_EQ(FirstValue(store, "PRAGMA integrity_check"), "ok");
    const Records told = RecordsTold(dir / "trace.jsonl");
    for (const std::string& key : kRecords) {
      EXPECT_GE(ValueOf(after, key), ValueOf(before, key)) << key;
      EXPECT_GE(ValueOf(after, key), ValueOf(told, key)) << key << ": a write it reported";
      before[key] = std::max(ValueOf(after, key), ValueOf(before, key));
    }
    recordsTold += told.size();
    EXPECT_TRUE(after.contains("LastScore"));
  }
  EXPECT_GE(kills, kAttempts * 3 / 4) << "the kills landed while the program ran";
  EXPECT_GE(killsAfterAWrite, kAttempts / 4) << "the kills aimed at writes landed";
  EXPECT_GT(recordsTold, 0u) << "some reported writes reached the trace before a kill";
  EXPECT_FALSE(AnyDamagedFile(dir));

  // The game itself reads them back and plays on.
  const ProgramRun again = testing::RunProgram(
      "--headless --frames 2 --scene Game --store '" + store.string() + "' --dump again.json", dir);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err, "");
  const Json reread = Json::parse(ReadFile(dir / "again.json"))["store"];
  for (const std::string& key : kRecords) EXPECT_EQ(reread.value(key, 0), before[key]) << key;
}

TEST(FaultsTest, TwoCopiesOnOneStoreBothPlayAndKeepTheHigherRecords) {
  constexpr uint64_t kFrames = 12000;  // about two dozen rounds each
  for (int pair = 0; pair < 4; ++pair) {
    SCOPED_TRACE("pair " + std::to_string(pair));
    const fs::path dir = FreshFolder("faults-two-copies-" + std::to_string(pair));
    const fs::path store = dir / "store.sqlite3";
    // Half the pairs start on a file neither has made yet.
    if (pair % 2 == 1) SeedStore(store, {{"HighScore", 30}, {"HighLevel", 1}, {"Tutorial", 1}});
    std::vector<pid_t> programs;
    for (const char* copy : {"a", "b"}) {
      fs::create_directories(dir / copy);
      WriteRoundsScript(dir / copy, kFrames);
      std::vector<std::string> args = RoundsArgs(store, 10 * pair + *copy, kFrames);
      args.insert(args.end(), {"--dump", "dump.json"});
      programs.push_back(StartProgram(args, dir / copy));
    }
    std::vector<Records> dumps;
    for (size_t i = 0; i < programs.size(); ++i) {
      const fs::path folder = dir / (i == 0 ? "a" : "b");
      const ProgramRun run = WaitProgram(programs[i], folder);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "") << "warnings go to standard error";
      const Json dump = Json::parse(ReadFile(folder / "dump.json"), nullptr, false);
      ASSERT_TRUE(dump.contains("store")) << run.err;
      dumps.push_back(dump["store"].get<Records>());
    }
    EXPECT_EQ(ReadFile(dir / "gemtide.log").find("warning"), std::string::npos);

    EXPECT_EQ(FirstValue(store, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(FirstValue(store, "PRAGMA journal_mode"), "wal");
    std::vector<std::string> lines;
    const Records stored = OpenedRecords(store, lines);
    EXPECT_EQ(lines, std::vector<std::string>{});
    for (const char* record : {"HighScore", "HighLevel"}) {
      EXPECT_EQ(ValueOf(stored, record),
                std::max(ValueOf(dumps[0], record), ValueOf(dumps[1], record)))
          << record << ": the higher of the two";
    }
    EXPECT_EQ(ValueOf(stored, "Tutorial"), 1);
    EXPECT_TRUE(ValueOf(stored, "LastScore") == ValueOf(dumps[0], "LastScore") ||
                ValueOf(stored, "LastScore") == ValueOf(dumps[1], "LastScore"));
    EXPECT_FALSE(AnyDamagedFile(dir));
  }
}

// A store the program cannot write, and what stands for it here.
struct Unwritable {
  const char* name;
  std::function<fs::path(const fs::path& dir)> make;  // prepares the store, gives its path
  std::function<std::unique_ptr<Immutable>(const fs::path& store)> lock;  // may be none
  rlim_t fileSizeLimit;  // bytes, RLIM_INFINITY for none
  bool otherCopyOpen;    // another copy holds the store open (its shared memory file stays)
  bool readsTheFile;     // the records already in the file are read, and shown
  std::string says;      // in the message, after the path
};

void PrintTo(const Unwritable& c, std::ostream* out) {
  *out << c.name;
}

const Records kStored = {{"HighScore", 100000}, {"HighLevel", 9}, {"Tutorial", 1}};

fs::path AStoreIn(const fs::path& dir) {
  const fs::path store = dir / "store.sqlite3";
  SeedStore(store, kStored);
  return store;
}

class UnwritableTest : public ::testing::TestWithParam<Unwritable> {};

TEST_P(UnwritableTest, SaysSoPlaysOnAndKeepsTheRunsRecords) {
  const Unwritable& c = GetParam();
  const fs::path dir = FreshFolder(std::string("faults-unwritable-") + c.name);
  const fs::path store = c.make(dir);
  const bool existed = fs::exists(store);
  std::unique_ptr<Store> otherCopy;
  Log otherLog;
  if (c.otherCopyOpen) otherCopy = std::move(Store::Open(store, otherLog).value());
  std::unique_ptr<Immutable> guard = c.lock ? c.lock(store) : nullptr;
  if (guard && !guard->ok()) GTEST_SKIP() << "no immutable attribute on this file system";

  // One round. The dump goes through a pipe, which no file size limit stops.
  constexpr uint64_t kFrames = 700;
  WriteRoundsScript(dir, 0);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  std::vector<std::string> args = RoundsArgs(store, 5, kFrames);
  args.insert(args.end(), {"--dump", "/dev/fd/3"});
  const pid_t program = StartProgram(args, dir, [&] {
    dup2(pipeEnds[1], 3);
    const rlimit limit{c.fileSizeLimit, c.fileSizeLimit};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  close(pipeEnds[1]);
  std::string dumpText;
  char buffer[4096];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    dumpText.append(buffer, got);
  close(pipeEnds[0]);
  const ProgramRun run = WaitProgram(program, dir);
  guard.reset();
  otherCopy.reset();

  EXPECT_EQ(run.status, 0) << "signal " << run.signal << "\n" << run.err;
  EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  const Json dump = Json::parse(dumpText, nullptr, false);
  ASSERT_TRUE(dump.contains("main")) << dumpText;
  EXPECT_TRUE(dump["main"]["isEnded"]) << "the round played to its end";
  const Json& kept = dump["store"];
  EXPECT_EQ(kept.value("LastScore", -1), dump["main"]["score"]) << kept.dump();
  EXPECT_EQ(kept.value("Tutorial", 0), 1) << kept.dump();
  if (c.readsTheFile) {
    EXPECT_EQ(kept.value("HighScore", 0), ValueOf(kStored, "HighScore")) << kept.dump();
    EXPECT_EQ(kept.value("HighLevel", 0), ValueOf(kStored, "HighLevel")) << kept.dump();
  }
  if (existed) {
    std::vector<std::string> lines;
    EXPECT_EQ(OpenedRecords(store, lines), kStored) << "the file is as it was";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stores, UnwritableTest,
    ::testing::Values(
        Unwritable{"FolderIsAFile",
                   [](const fs::path& dir) {
                     std::ofstream(dir / "file") << "not a folder";
                     return dir / "file" / "store.sqlite3";
                   },
                   nullptr, RLIM_INFINITY, false, false,
                   "/file: " + std::generic_category().message(ENOTDIR)},
        Unwritable{
            "ImmutableFolder", [](const fs::path& dir) { return AStoreIn(dir / "in"); },
            [](const fs::path& store) { return std::make_unique<Immutable>(store.parent_path()); },
            RLIM_INFINITY, false, true,
            "/in/store.sqlite3: the folder cannot be written (" +
                std::generic_category().message(EPERM) + ")"},
        Unwritable{"ImmutableFile", AStoreIn,
                   [](const fs::path& store) { return std::make_unique<Immutable>(store); },
                   RLIM_INFINITY, false, true,
                   "/store.sqlite3 cannot be written: the file is read-only (" +
                       std::generic_category().message(EPERM) + ")"},
        // No file may pass 4 KB: the store cannot even make its shared memory file.
        Unwritable{
            "DiskFullAtStart", AStoreIn, nullptr, 4096, false, true,
            "/store.sqlite3: disk I/O error (" + std::generic_category().message(EFBIG) + ")"},
        // The same while another copy keeps that file: the store opens, its writes fail.
        Unwritable{"DiskFullDuringPlay", AStoreIn, nullptr, 4096, true, true,
                   "cannot save LastScore in "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FaultsTest, AStoreFullAtStartGetsTheRunsRecordsOnceSpaceReturns) {
  const fs::path dir = FreshFolder("faults-space-returns");
  const fs::path store = AStoreIn(dir);
  constexpr uint64_t kFrames = 60000;  // rounds long after the space returns
  WriteRoundsScript(dir, kFrames);
  std::vector<std::string> args = RoundsArgs(store, 8, kFrames);
  args.insert(args.end(), {"--dump", "dump.json"});
  // No file may pass 4 KB, as on a full disk, until the first round's save has failed.
  const pid_t program = StartProgram(args, dir, [] {
    const rlimit limit{4096, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  ASSERT_GT(program, 0);
  bool failedSave = false;
  for (int waited = 0; !failedSave && waited < 20000; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    failedSave = ReadFile(dir / "stderr.txt").find("cannot save ") != std::string::npos;
  }
  const rlimit space{RLIM_INFINITY, RLIM_INFINITY};
  EXPECT_EQ(prlimit(program, RLIMIT_FSIZE, &space, nullptr), 0) << std::strerror(errno);
  const ProgramRun run = WaitProgram(program, dir);
  ASSERT_TRUE(failedSave) << run.err;
  ASSERT_EQ(run.status, 0) << run.err;

  const Records kept = Json::parse(ReadFile(dir / "dump.json"))["store"].get<Records>();
  EXPECT_EQ(ValueOf(kept, "HighScore"), ValueOf(kStored, "HighScore")) << "read at the start";
  std::vector<std::string> lines;
  EXPECT_EQ(OpenedRecords(store, lines), kept) << "the run's values, saved once they could be";
  EXPECT_TRUE(kept.contains("LastScore"));
}

// The colour at (x, y) of a PNG, red, green, blue.
std::array<int, 3> PixelAt(const fs::path& png, int x, int y) {
  SDL_Surface* loaded = IMG_Load(png.c_str());
  if (!loaded) return {-1, -1, -1};
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return {-1, -1, -1};
  const auto* p = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
  const std::array<int, 3> color{p[0], p[1], p[2]};
  SDL_FreeSurface(rgba);
  return color;
}

TEST(FaultsTest, TheNoticeShowsOverTheSceneForItsTime) {
  const fs::path dir = FreshFolder("faults-notice");
  std::ofstream(dir / "file") << "not a folder";
  const fs::path unsaved = dir / "file" / "store.sqlite3";
  // Where the notice's panel is, inside its border and clear of its words.
  Log log;
  log.SetQuiet(true);
  std::unique_ptr<Store> failing = Store::OpenOrKeepInMemory(unsaved, log);
  StoreNotice notice(*failing, Camera{}.screen);
  notice.SceneStarted(0);
  const std::vector<Panel> panels = notice.Panels(0);
  ASSERT_FALSE(panels.empty());
  const GuiRect box = panels.front().rect;
  const int x = static_cast<int>(box.x + 10), y = static_cast<int>(box.y + box.height / 2);

  struct Case {
    const char* name;
    fs::path store;
    uint64_t frame;
    bool notice;
  };
  const std::vector<Case> cases = {
      {"unsaved", unsaved, 30, true},
      {"saved", dir / "store.sqlite3", 30, false},
      {"unsaved-later", unsaved, StoreNotice::kShownFrames + 30, false},
  };
  for (const Case& c : cases) {
    const fs::path shot = dir / (std::string(c.name) + ".png");
    const ProgramRun run = testing::RunProgram(
        "--headless --frames " + std::to_string(c.frame + 1) + " --seed 4 --scene Game --store '" +
            c.store.string() + "' --screenshot '" + shot.string() + "' --screenshot-frame " +
            std::to_string(c.frame),
        dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto [r, g, b] = PixelAt(shot, x, y);
    ASSERT_GE(r, 0) << IMG_GetError();
    // The notice's panel is a deep red; the scene behind it there is not.
    EXPECT_EQ(r > g + 50 && r > b + 40, c.notice) << c.name << ": " << r << " " << g << " " << b;
  }
}

}  // namespace
}  // namespace gemtide
