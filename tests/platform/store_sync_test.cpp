// Tests of what the store's commits wait for: a save syncs nothing to the disk, since it is made
// inside a frame, yet survives a kill; the log is made durable when a store opens and closes.
#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/store.h"
#include "support/store_fixture.h"

namespace gemtide {
namespace {

namespace fs = std::filesystem;
using testing::InMemory;
using testing::KilledAfter;
using testing::ReadTable;
using testing::StoreTest;
using testing::Text;
using testing::Values;
using testing::WriteStore;
using testing::Writing;

// From this call on, a sync to the disk ends this process (SIGSYS), whoever asks for it: SQLite
// ignores a failed checkpoint of its own, so a sync that merely failed could go unseen. False
// when the kernel's filter cannot be installed.
bool ForbidSyncs() {
  std::vector<sock_filter> filter = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<__u32>(offsetof(seccomp_data, nr)))};
  for (const long call :
       {SYS_fsync, SYS_fdatasync, SYS_sync_file_range, SYS_syncfs, SYS_sync, SYS_msync}) {
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(call), 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Whether ForbidSyncs works here: tried in a child, since a filter cannot be taken off.
bool SyncsCanBeForbidden() {
  const pid_t child = fork();
  if (child == 0) {
    if (ForbidSyncs()) fdatasync(STDOUT_FILENO);
    _exit(0);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFSIGNALED(status) &&
         WTERMSIG(status) == SIGSYS;
}

// The values of the main file alone, as if its write-ahead log were lost.
Values ReadMainFile(const fs::path& path) {
  const std::string uri = "file:" + path.string() + "?immutable=1";
  EXPECT_EQ(uri.find_first_of("#%", 5), std::string::npos) << "a path the URI needs no escape for";
  sqlite3* db = nullptr;
  sqlite3_stmt* statement = nullptr;
  Values rows;
  EXPECT_EQ(sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr),
            SQLITE_OK);
  EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT key, value FROM kv", -1, &statement, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  while (sqlite3_step(statement) == SQLITE_ROW) {
    rows.emplace(Text(statement, 0), sqlite3_column_int(statement, 1));
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

bool LogHoldsAnything(const fs::path& path) {
  std::error_code missing;
  const auto size = fs::file_size(path.string() + "-wal", missing);
  return !missing && size > 0;
}

struct SyncCase {
  const char* name;
  // What the file holds before the run that must not sync; empty for no file.
  std::function<void(const fs::path& path)> before;
  // The run's first save starts a new log, whose header SQLite syncs.
  bool firstSaveStartsTheLog;
};

void PrintTo(const SyncCase& c, std::ostream* out) {
  *out << c.name;
}

class StoreSyncTest : public StoreTest, public ::testing::WithParamInterface<SyncCase> {};

// More saves than a log of 1,000 pages, past which SQLite would checkpoint on its own.
constexpr int kSaves = 1500;

TEST_P(StoreSyncTest, SavesSyncNothingAndSurviveAKill) {
  if (!SyncsCanBeForbidden()) GTEST_SKIP() << "no seccomp filter on this system";
  if (GetParam().before) GetParam().before(path_);
  // Opening may sync, and so may the first save into a new log; every save after them, alone or
  // in a batch, must not.
  const bool firstSaveSyncs = GetParam().firstSaveStartsTheLog;
  ASSERT_TRUE(KilledAfter(path_, Writing::kEachAlone, [firstSaveSyncs](Store& store) {
    if (!firstSaveSyncs && !ForbidSyncs()) return false;
    store.KeepHighest("HighScore");
    if (!store.Set("Tutorial", 1).ok()) return false;
    if (firstSaveSyncs && !ForbidSyncs()) return false;
    {
      Store::Batch batch(store);
      (void)store.Set("HighScore", 150);
      (void)store.Set("HighLevel", 3);
      if (!batch.Commit().ok()) return false;
    }
    for (int save = 0; save < kSaves; ++save) {
      if (!store.Set("LastScore", save).ok()) return false;
    }
    return true;
  })) << "a save failed, or asked for a sync (SIGSYS, 31)";
  auto store = OpenStore();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(
      InMemory(*store),
      (Values{{"HighLevel", 3}, {"HighScore", 150}, {"LastScore", kSaves - 1}, {"Tutorial", 1}}));
  EXPECT_TRUE(lines_.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Store, StoreSyncTest,
    ::testing::Values(
        // The log that making the table starts takes the saves.
        SyncCase{"NewFile", nullptr, false},
        // The player's usual start: the last run closed the store, and took its log away.
        SyncCase{"ClosedFile",
                 [](const fs::path& path) {
                   WriteStore(path, {{"HighScore", 10}});
                 },
                 true},
        // Opening checkpoints the log, which the first save then starts again.
        SyncCase{"FileAKilledRunLeft",
                 [](const fs::path& path) {
                   ASSERT_TRUE(KilledAfter(path, Writing::kEachAlone, [](Store& store) {
                     return store.Set("HighScore", 10).ok();
                   }));
                 },
                 true}),
    [](const ::testing::TestParamInfo<SyncCase>& info) { return std::string(info.param.name); });

TEST_F(StoreTest, TheLastStoreToCloseLeavesEveryValueInTheFileAlone) {
  const Values all = {{"HighLevel", 2}, {"HighScore", 10}, {"LastScore", 5}};
  auto first = OpenStore();
  auto second = OpenStore();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(first->Set("HighScore", 10).ok());
  {
    Store::Batch batch(*second);
    (void)second->Set("LastScore", 5);
    (void)second->Set("HighLevel", 2);
  }
  first.reset();
  EXPECT_EQ(ReadTable(path_), all) << "while another copy of the game has it open";
  second.reset();
  EXPECT_FALSE(LogHoldsAnything(path_)) << "checkpointed as the last one closed";
  EXPECT_EQ(ReadMainFile(path_), all);
}

TEST_F(StoreTest, WhatAKilledRunLeftInTheLogIsMadeDurableAsTheNextOpens) {
  WriteStore(path_, {{"Tutorial", 1}});
  ASSERT_TRUE(KilledAfter(path_, Writing::kEachAlone, [](Store& store) {
    return store.Set("HighScore", 4321).ok() && store.Set("LastScore", -5).ok();
  }));
  ASSERT_EQ(ReadMainFile(path_), (Values{{"Tutorial", 1}})) << "the run's values are in the log";
  auto store = OpenStore();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(ReadMainFile(path_), (Values{{"HighScore", 4321}, {"LastScore", -5}, {"Tutorial", 1}}))
      << "checkpointed while the store opened, before any frame";
}

}  // namespace
}  // namespace gemtide
