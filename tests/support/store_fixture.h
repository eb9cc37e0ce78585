// The store's tests share these: a folder of the test's own, and reads and writes of the file
// that bypass the store.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/events.h"
#include "platform/log.h"
#include "platform/store.h"

namespace gemtide::testing {

namespace fs = std::filesystem;
using Values = std::map<std::string, int, std::less<>>;

// A file name with every digit shown as '#', to compare names that hold a timestamp.
inline std::string Shape(std::string name) {
  std::replace_if(
      name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }, '#');
  return name;
}

inline std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Runs SQL on the file directly, bypassing the store.
inline void Exec(const fs::path& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Runs a query on the file directly, bypassing the store; hands over each row.
inline void ReadRows(const fs::path& path, const char* sql,
                     const std::function<void(sqlite3_stmt*)>& row) {
  sqlite3* db = nullptr;
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  while (sqlite3_step(statement) == SQLITE_ROW) row(statement);
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

inline std::string Text(sqlite3_stmt* row, int column) {
  return {reinterpret_cast<const char*>(sqlite3_column_text(row, column)),
          static_cast<size_t>(sqlite3_column_bytes(row, column))};
}

// What the store holds in memory, in the same form as a table read.
inline Values InMemory(const Store& store) {
  return {store.Values().begin(), store.Values().end()};
}

inline Values ReadTable(const fs::path& path) {
  Values rows;
  ReadRows(path, "SELECT key, value FROM kv",
           [&](sqlite3_stmt* row) { rows.emplace(Text(row, 0), sqlite3_column_int(row, 1)); });
  return rows;
}

// Opens the store at `path`, writes `values` and closes it again.
inline void WriteStore(const fs::path& path, const Values& values) {
  Log log;
  log.SetQuiet(true);
  Result<std::unique_ptr<Store>> store = Store::Open(path, log);
  ASSERT_TRUE(store.ok()) << store.error().message;
  for (const auto& [key, value] : values) EXPECT_TRUE((*store)->Set(key, value).ok()) << key;
}

enum class Writing { kEachAlone, kInABatch };

// Makes `writes` on the store at `path` in a child process, which is killed right after them,
// inside the batch that holds them back if `writing` asks for one.
inline ::testing::AssertionResult KilledAfter(const fs::path& path, Writing writing,
                                              const std::function<bool(Store&)>& writes) {
  const pid_t child = fork();
  if (child == -1) return ::testing::AssertionFailure() << "cannot fork";
  if (child == 0) {
    Log log;
    log.SetQuiet(true);
    Result<std::unique_ptr<Store>> store = Store::Open(path, log);
    if (!store) _exit(1);
    std::optional<Store::Batch> batch;
    if (writing == Writing::kInABatch) batch.emplace(**store);
    if (!writes(**store)) _exit(1);
    raise(SIGKILL);
    _exit(2);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return ::testing::AssertionFailure() << "lost the child";
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "child status " << status << " (1: a write failed)";
}

// The store writes posted to `events` from now on, in order, as key and value.
using StoreWrites = std::vector<std::pair<std::string, int>>;
inline void CollectStoreWrites(Events& events, StoreWrites& told) {
  events.AddListener([&told](const Event& e) {
    if (const auto* write = std::get_if<StoreWritten>(&e.data)) {
      told.emplace_back(write->key, write->value);
    }
  });
}

// True when the folder holds a file whose name contains ".damaged".
inline bool AnyDamagedFile(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().find(".damaged") != std::string::npos) return true;
  }
  return false;
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    folder_ =
        fs::path(::testing::TempDir()) / ("gemtide_store_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    path_ = folder_ / "store.sqlite3";
    log_.SetQuiet(true);
    log_.AddListener([this](std::string_view line) { lines_.emplace_back(line); });
  }

  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  std::unique_ptr<Store> OpenStore() {
    Result<std::unique_ptr<Store>> store = Store::Open(path_, log_);
    EXPECT_TRUE(store.ok()) << store.error().message;
    return store.ok() ? std::move(*store) : nullptr;
  }

  // Files in the folder whose names, digits shown as '#', are `shape`.
  std::vector<fs::path> FilesShaped(const std::string& shape) const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      if (Shape(entry.path().filename().string()) == shape) found.push_back(entry.path());
    }
    return found;
  }
  bool AnyDamagedFile() const { return testing::AnyDamagedFile(folder_); }

  struct Writes {
    Status set, deleteAll;
    int afterSet = 0;
    bool emptyAfterDelete = false;
  };
  static Writes TryWrites(Store& store) {
    Writes writes;
    writes.set = store.Set("HighScore", 20);
    writes.afterSet = store.Get("HighScore");
    writes.deleteAll = store.DeleteAll();
    writes.emptyAfterDelete = store.Values().empty();
    return writes;
  }
  // Writes that cannot reach the file still change what this run reads.
  static void ExpectFailedButKept(const Writes& writes) {
    EXPECT_FALSE(writes.set.ok());
    EXPECT_NE(writes.set.message().find("HighScore"), std::string::npos) << writes.set.message();
    EXPECT_EQ(writes.afterSet, 20);
    EXPECT_FALSE(writes.deleteAll.ok());
    EXPECT_FALSE(writes.deleteAll.message().empty());
    EXPECT_TRUE(writes.emptyAfterDelete);
  }

  fs::path folder_;
  fs::path path_;
  Log log_;
  std::vector<std::string> lines_;
};

}  // namespace gemtide::testing
