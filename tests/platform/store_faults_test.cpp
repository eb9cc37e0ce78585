// Tests of the store under faults: copies of the game sharing its file, records that another copy
// must not lower, files it cannot write, and writes that failed and are tried again.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "platform/events.h"
#include "platform/store.h"
#include "support/file_limit.h"
#include "support/immutable.h"
#include "support/store_fixture.h"

namespace gemtide {
namespace {

namespace fs = std::filesystem;
using testing::CollectStoreWrites;
using testing::Immutable;
using testing::InMemory;
using testing::KilledAfter;
using testing::NoFileGrowth;
using testing::ReadTable;
using testing::StoreTest;
using testing::StoreWrites;
using testing::Values;
using testing::WriteBytes;
using testing::WriteStore;
using testing::Writing;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Each round forks six processes that wait on a pipe, then open the same missing file and write
// one key each. A child reports through its exit status, because a failed expectation inside it
// would not reach the parent's test result.
TEST_F(StoreTest, CopiesCreatingTheFileTogetherAllUseIt) {
  // Copies started at one moment on a file that does not exist yet: none may take another's
  // half-made store for a foreign file, nor give up because another holds a lock.
  constexpr int kCopies = 6;
  constexpr int kRounds = 15;
  // The fixed seed gives the same delays on every run.
  std::mt19937 generator(11);
  for (int round = 0; round < kRounds; ++round) {
    // Clears SQLite's companion files along with the store, so that a round never starts from the
    // remains of the one before.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(path_.string() + suffix);
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> copies;
    std::vector<useconds_t> delays;
    // Drawn before the forks: every child gets a copy of the generator in the same state, so
    // drawing there would give all of them the same delay.
    for (int copy = 0; copy < kCopies; ++copy) delays.push_back(generator() % 3000);
    for (int copy = 0; copy < kCopies; ++copy) {
      const pid_t child = fork();
      ASSERT_NE(child, -1);
      if (child == 0) {
        // The read below sees the end of the pipe only once every write end is closed, so a child
        // that kept its own would wait forever.
        close(start[1]);
        char ignored;
        // No byte is ever written. The parent closing its end makes read return 0, which is the
        // start signal; anything else is an error.
        if (read(start[0], &ignored, 1) != 0) _exit(3);  // wait for the start
        // Staggered a little, so that some read the file while another is creating it.
        usleep(delays[copy]);
        Log log;
        log.SetQuiet(true);
        int lines = 0;
        // Counts log lines, so that a copy which saved its value but had to warn about something
        // still fails.
        log.AddListener([&](std::string_view) { ++lines; });
        Result<std::unique_ptr<Store>> store = Store::Open(path_, log);
        if (!store) _exit(1);
        // _exit leaves without running the exit handlers or flushing the output buffers inherited
        // from the test process.
        _exit((*store)->Set("copy" + std::to_string(copy), copy).ok() && lines == 0 ? 0 : 2);
      }
      copies.push_back(child);
    }
    close(start[0]);
    close(start[1]);  // every copy starts now
    for (pid_t child : copies) {
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << "round " << round << ": copy status " << status << " (1: no store, 2: a failed "
          << "write or a warning such as a file moved aside)";
    }
    EXPECT_FALSE(AnyDamagedFile()) << "round " << round;
    // Every copy wrote a key of its own, so fewer than six rows means that one copy's write was
    // lost or went to another file.
    EXPECT_EQ(ReadTable(path_).size(), size_t{kCopies}) << "round " << round;
  }
}

TEST_F(StoreTest, ARecordIsNeverLoweredByACopyThatReadItEarlier) {
  WriteStore(path_, {{"HighScore", 5}, {"LastScore", 5}});
  // Both stores open now and read a HighScore of 5, which is the value that goes stale in each
  // once the other writes.
  auto first = OpenStore();
  auto second = OpenStore();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Each store object is told the rule for itself. LastScore is left out on purpose, as the
  // contrast: there the latest write wins even when it is lower.
  for (Store* store : {first.get(), second.get()}) store->KeepHighest("HighScore");
  StoreWrites told;
  Events events;
  CollectStoreWrites(events, told);
  first->events = &events;

  // The second copy sets a record above what the first read at its start.
  ASSERT_TRUE(second->Set("HighScore", 100).ok());
  ASSERT_TRUE(second->Set("LastScore", 100).ok());
  // The first beats its own stale record, not the file's; the last score is simply the last.
  ASSERT_TRUE(first->Set("HighScore", 50).ok());
  ASSERT_TRUE(first->Set("LastScore", 50).ok());
  EXPECT_EQ(ReadTable(path_), (Values{{"HighScore", 100}, {"LastScore", 50}}));
  EXPECT_EQ(first->Get("HighScore"), 100) << "reads the record the file holds";
  // Listeners hear the value that holds after the write, 100, and not the 50 that was asked for.
  EXPECT_EQ(told, (StoreWrites{{"HighScore", 100}, {"LastScore", 50}}));

  ASSERT_TRUE(first->Set("HighScore", 150).ok());
  EXPECT_EQ(ReadTable(path_), (Values{{"HighScore", 150}, {"LastScore", 50}}));
  // The same in the other direction: the second store last knew 100, so 120 looks like a record to
  // it until it meets the 150 in the file.
  ASSERT_TRUE(second->Set("HighScore", 120).ok());
  EXPECT_EQ(ReadTable(path_), (Values{{"HighScore", 150}, {"LastScore", 50}}));
  EXPECT_EQ(second->Get("HighScore"), 150);

  // A store without a file has only its own value to compare with, and the rule must hold there
  // too.
  auto memory = Store::InMemory();
  memory->KeepHighest("HighLevel");
  ASSERT_TRUE(memory->Set("HighLevel", 3).ok());
  ASSERT_TRUE(memory->Set("HighLevel", 2).ok());
  EXPECT_EQ(memory->Get("HighLevel"), 3);
}

TEST_F(StoreTest, ValuesThatFailedToReachTheFileGoWithTheNextWrite) {
  auto store = OpenStore();
  ASSERT_NE(store, nullptr);
  ASSERT_TRUE(store->Set("HighScore", 10).ok());
  EXPECT_EQ(store->failure(), "");
  {
    // Blocks writes until the end of this block. Both Sets report failure, yet their values must
    // stay with the store as pending.
    NoFileGrowth full;
    EXPECT_FALSE(store->Set("HighScore", 20).ok());
    EXPECT_FALSE(store->Set("HighLevel", 2).ok());
  }
  EXPECT_NE(store->failure(), "") << "the last write failed";
  EXPECT_EQ(ReadTable(path_), (Values{{"HighScore", 10}}));
  // This write names only LastScore but must carry the pending HighScore of 20 and HighLevel of 2
  // as well, and its success clears the failure text.
  ASSERT_TRUE(store->Set("LastScore", 5).ok());
  EXPECT_EQ(store->failure(), "");
  EXPECT_EQ(ReadTable(path_), (Values{{"HighLevel", 2}, {"HighScore", 20}, {"LastScore", 5}}));
  // Nothing is pending any more: a value set since stands.
  ASSERT_TRUE(store->Set("HighScore", 3).ok());
  EXPECT_EQ(ReadTable(path_)["HighScore"], 3);
}

TEST_F(StoreTest, ABatchReachesTheFileWholeAtItsEnd) {
  WriteStore(path_, {{"HighScore", 100}, {"LastScore", 40}});
  auto store = OpenStore();
  ASSERT_NE(store, nullptr);
  store->KeepHighest("HighScore");
  StoreWrites told;
  Events events;
  CollectStoreWrites(events, told);
  store->events = &events;
  const Values after = {{"HighLevel", 3}, {"HighScore", 150}, {"LastScore", 150}};
  {
    // The end of this block is what writes the file, as Commit is not called here; the reads
    // inside it therefore come before anything is saved.
    Store::Batch batch(*store);
    EXPECT_TRUE(store->Set("LastScore", 150).ok());
    EXPECT_TRUE(store->Set("HighScore", 150).ok());
    EXPECT_TRUE(store->Set("HighLevel", 3).ok());
    EXPECT_EQ(InMemory(*store), after) << "read at once";
    // Events follow the order of the Set calls, while the tables compared above and below are
    // ordered by key.
    EXPECT_EQ(told, (StoreWrites{{"LastScore", 150}, {"HighScore", 150}, {"HighLevel", 3}}))
        << "posted as they are set";
    EXPECT_EQ(ReadTable(path_), (Values{{"HighScore", 100}, {"LastScore", 40}}))
        << "another reader sees none of them yet";
  }
  EXPECT_EQ(ReadTable(path_), after) << "and all of them once it ends";
  EXPECT_TRUE(lines_.empty());
}

TEST_F(StoreTest, AKillInsideABatchLeavesTheFileAsBefore) {
  const Values before = {{"HighScore", 100}, {"LastScore", 40}};
  WriteStore(path_, before);
  // Inside a batch an ok from Set says nothing about the file: both calls succeed, yet after the
  // kill a newly opened store must read 100 and 40 again.
  ASSERT_TRUE(KilledAfter(path_, Writing::kInABatch, [](Store& store) {
    return store.Set("LastScore", 150).ok() && store.Set("HighScore", 150).ok();
  }));
  EXPECT_EQ(InMemory(*OpenStore()), before);
}

TEST_F(StoreTest, ABatchThatFailsKeepsItsValuesForTheNextWrite) {
  WriteStore(path_, {{"HighScore", 10}});
  auto store = OpenStore();
  ASSERT_NE(store, nullptr);
  // Lives outside the block so that the result can be checked after writing is possible again.
  Status committed;
  {
    NoFileGrowth full;
    // Declared after `full`, so it is destroyed first and the batch is over before the file can
    // grow again.
    Store::Batch batch(*store);
    EXPECT_TRUE(store->Set("LastScore", 20).ok()) << "held back";
    EXPECT_TRUE(store->Set("HighScore", 20).ok());
    // Committing explicitly is the way to get at the error, since a destructor has no result to
    // return.
    committed = batch.Commit();
  }
  ASSERT_FALSE(committed.ok());
  // The message lists every key that was held back, in the order they were set, and then the file.
  EXPECT_TRUE(
      Contains(committed.message(), "cannot save LastScore, HighScore in " + path_.string() + ": "))
      << committed.message();
  EXPECT_NE(store->failure(), "");
  EXPECT_EQ(ReadTable(path_), (Values{{"HighScore", 10}}));
  ASSERT_TRUE(store->Set("HighLevel", 2).ok());
  EXPECT_EQ(store->failure(), "");
  // As with single writes, one later Set brings along everything the failed batch left pending.
  EXPECT_EQ(ReadTable(path_), (Values{{"HighLevel", 2}, {"HighScore", 20}, {"LastScore", 20}}));
}

// One way in which a store cannot be written, with what is expected of it. The test runs `make`,
// then `lock`, and opens the store only after both.
struct Unwritable {
  const char* name;
  std::function<fs::path(const fs::path& folder)> make;  // prepares the store, gives its path
  // Makes the store unwritable for as long as the guard lives; none for a store never made.
  std::function<std::unique_ptr<Immutable>(const fs::path& path)> lock;
  bool readsTheFile;    // the records already in the file are read
  // Compared as a whole, whereas `cause` only has to appear somewhere in the warning.
  std::string failure;  // what failure() says
  std::string cause;    // the system's words for it, which the warning gives too
};

// GoogleTest finds this overload by the argument's type and uses it to print a parameter; without
// it a failure would show the struct's raw bytes.
void PrintTo(const Unwritable& c, std::ostream* out) {
  *out << c.name;
}

// What AStoreIn writes.
const Values kStored = {{"HighScore", 10}, {"Tutorial", 1}};

class UnwritableStoreTest : public StoreTest, public ::testing::WithParamInterface<Unwritable> {};

TEST_P(UnwritableStoreTest, KeepsTheRunInMemoryAndSaysWhy) {
  const fs::path path = GetParam().make(folder_);
  // Read back only at the end: a reader now would leave the companion files that let a store
  // in a locked folder write after all.
  const Values before = fs::exists(path) ? kStored : Values{};
  // An empty std::function throws when called, so a case without a lock is tested for first. That
  // case needs none, as its path can never hold a file.
  std::unique_ptr<Immutable> guard = GetParam().lock ? GetParam().lock(path) : nullptr;
  // A null guard means that the case has no lock, and the test goes on; a guard that is not ok
  // means the lock did not take hold, and the checks below would prove nothing.
  if (guard && !guard->ok()) GTEST_SKIP() << "no immutable attribute on this file system";
  std::unique_ptr<Store> store = Store::OpenOrKeepInMemory(path, log_);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->failure(), GetParam().failure);
  // Exactly one warning, and a hard stop otherwise, because the lines below index into the list.
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_TRUE(lines_[0].starts_with("warning: ")) << lines_[0];
  EXPECT_TRUE(Contains(lines_[0], GetParam().cause)) << lines_[0];
  EXPECT_TRUE(Contains(lines_[0], path.parent_path().string())) << lines_[0];
  EXPECT_EQ(InMemory(*store), GetParam().readsTheFile ? before : Values{});

  const Status saved = store->Set("HighScore", 20);
  // The failed save must still change the value in memory, which is what lets the game go on with
  // it.
  EXPECT_FALSE(saved.ok());
  EXPECT_TRUE(Contains(saved.message(), "HighScore") && Contains(saved.message(), path.string()))
      << saved.message();
  EXPECT_EQ(store->Get("HighScore"), 20) << "kept for the run";
  // Deleting must report its failure too; the final comparison shows that the file kept its rows.
  EXPECT_FALSE(store->DeleteAll().ok());
  // The store closes while the lock still holds, so closing cannot change the file either. Only
  // then is the lock lifted and the file read.
  store.reset();
  guard.reset();
  EXPECT_EQ(fs::exists(path) ? ReadTable(path) : Values{}, before) << "the file is as it was";
}

fs::path AStoreIn(const fs::path& folder) {
  const fs::path path = folder / "store.sqlite3";
  WriteStore(path, kStored);
  return path;
}

std::unique_ptr<Immutable> LockFile(const fs::path& path) {
  return std::make_unique<Immutable>(path);
}

// An immutable folder accepts no new entries. The file itself stays unlocked, but SQLite needs to
// create companion files beside it to write.
std::unique_ptr<Immutable> LockFolder(const fs::path& path) {
  return std::make_unique<Immutable>(path.parent_path());
}

// Taken from the system instead of spelled out, so the expected texts match whatever wording it
// uses for these errors.
const std::string kNotAFolder = std::generic_category().message(ENOTDIR);
const std::string kNotPermitted = std::generic_category().message(EPERM);

INSTANTIATE_TEST_SUITE_P(
    Store, UnwritableStoreTest,
    ::testing::Values(Unwritable{"FolderIsAFile",
                                 [](const fs::path& folder) {
                                   // A plain file stands where the store's folder should be, so
                                   // creating that folder fails with ENOTDIR.
                                   WriteBytes(folder / "file", "not a folder");
                                   return folder / "file" / "store.sqlite3";
                                 },
                                 nullptr, false,
                                 "the folder cannot be created (" + kNotAFolder + ")", kNotAFolder},
                      Unwritable{"ImmutableFolder",
                                 [](const fs::path& folder) { return AStoreIn(folder / "in"); },
                                 LockFolder, true,
                                 "the folder cannot be written (" + kNotPermitted + ")",
                                 kNotPermitted},
                      Unwritable{"ImmutableFile", AStoreIn, LockFile, true,
                                 "the file is read-only (" + kNotPermitted + ")", kNotPermitted}),
    [](const ::testing::TestParamInfo<Unwritable>& info) { return std::string(info.param.name); });

// Stops every write to a store for as long as `guard` lives, or says why this system cannot.
struct Blocked {
  // The void type lets one field hold any kind of guard; a shared_ptr remembers how to destroy
  // what it was made with.
  std::shared_ptr<void> guard;
  std::string unsupported;  // empty when the block holds
};

// Unlike Unwritable, a case here only blocks a store that the test has already written, and the
// block can be lifted while that store is open.
struct BlockCase {
  const char* name;
  std::function<Blocked(const fs::path& path)> block;
};

void PrintTo(const BlockCase& c, std::ostream* out) {
  *out << c.name;
}

// Takes the path to lock, which may be the file or its folder, so two of the cases share it.
Blocked ImmutableBlock(const fs::path& target) {
  auto immutable = std::make_shared<Immutable>(target);
  if (!immutable->ok()) return {nullptr, "no immutable attribute on this file system"};
  return {immutable, ""};
}

// A folder without write permission, which stops any user but root.
Blocked ReadOnlyFolder(const fs::path& path) {
  const fs::path folder = path.parent_path();
  fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // There is no object to own, only a deleter to run: a shared_ptr calls it even for a null
  // pointer, where a unique_ptr would not. The folder is captured by value because the guard
  // outlives this function.
  std::shared_ptr<void> guard(nullptr, [folder](void*) {
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
  });
  // Root may write whatever the permission bits say, so the effect is tested instead of assumed.
  // Returning here drops `guard`, which gives the folder its write permission back.
  if (access(folder.c_str(), W_OK) == 0)
    return {nullptr, "this user writes read-only folders (root)"};
  return {guard, ""};
}

class BlockedStoreTest : public StoreTest, public ::testing::WithParamInterface<BlockCase> {};

// Follows one open store through a block and out of it: the records are readable, each save fails
// but is remembered, and the first save after the block ends writes them all.
TEST_P(BlockedStoreTest, ShowsTheRecordsAndSavesTheRunOnceItCan) {
  WriteStore(path_, kStored);
  Blocked blocked = GetParam().block(path_);
  if (!blocked.unsupported.empty()) GTEST_SKIP() << blocked.unsupported;
  std::unique_ptr<Store> store = Store::OpenOrKeepInMemory(path_, log_);
  ASSERT_NE(store, nullptr);
  store->KeepHighest("HighScore");
  EXPECT_EQ(InMemory(*store), kStored) << "the records show";
  EXPECT_NE(store->failure(), "");
  EXPECT_FALSE(store->Set("HighScore", 20).ok());
  EXPECT_FALSE(store->Set("LastScore", 5).ok());
  // A second failure for the same key must replace the pending 20 with 30, not leave both or keep
  // the first.
  EXPECT_FALSE(store->Set("HighScore", 30).ok()) << "tried again, still blocked";
  EXPECT_EQ(lines_.size(), 1u)
      << "a warning at the start; the failed saves are the caller's to tell";
  // Lifts the block while the store stays open; it is not told, and finds out at its next write.
  blocked.guard.reset();
  EXPECT_EQ(ReadTable(path_), kStored) << "nothing reached the file";

  ASSERT_TRUE(store->Set("HighLevel", 2).ok());
  EXPECT_EQ(store->failure(), "");
  // HighLevel comes from the Set just made, 30 and 5 from the failed ones, and Tutorial was in the
  // file from the start.
  const Values run = {{"HighLevel", 2}, {"HighScore", 30}, {"LastScore", 5}, {"Tutorial", 1}};
  EXPECT_EQ(ReadTable(path_), run) << "every value of the run, written together";
  EXPECT_EQ(InMemory(*store), run);
  // With nothing left pending, saving works as usual again.
  ASSERT_TRUE(store->Set("LastScore", 6).ok());
  EXPECT_EQ(ReadTable(path_)["LastScore"], 6);
}

// The last argument turns each case's name into part of the test's name, so names must be unique
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Store, BlockedStoreTest,
    ::testing::Values(
        BlockCase{"ImmutableFolder",
                  [](const fs::path& path) { return ImmutableBlock(path.parent_path()); }},
        BlockCase{"ImmutableFile", ImmutableBlock}, BlockCase{"ReadOnlyFolder", ReadOnlyFolder},
        // Holds for root too, where no file system attribute can.
        BlockCase{"FullDisk",
                  [](const fs::path&) {
                    // Ignores the path, since the guard is not tied to any one file.
                    return Blocked{std::make_shared<NoFileGrowth>(), ""};
                  }}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

// The counterpart to the blocked cases: where the file can be written, the fallback must stay out
// of the way, with no warning and no failure text.
TEST_F(StoreTest, AStoreThatOpensSavesAsOpenDoes) {
  std::unique_ptr<Store> store = Store::OpenOrKeepInMemory(path_, log_);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->failure(), "");
  EXPECT_TRUE(store->Set("Tutorial", 1).ok());
  EXPECT_EQ(ReadTable(path_), (Values{{"Tutorial", 1}}));
  EXPECT_TRUE(lines_.empty());
}

}  // namespace
}  // namespace gemtide
