// The persistent integer store: health check on open, moving damaged files aside, reading what
// cannot be written, write-through.
#include "platform/store.h"

#include <algorithm>
#include <cassert>
#include <chrono>

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <iterator>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/events.h"

namespace gemtide {

namespace fs = std::filesystem;

namespace {

// Written to PRAGMA user_version, so a SQLite file of some other program is not taken for ours.
constexpr int kSchemaVersion = 1;
// The game may be started twice on the same file. Each process waits this long for the other's
// write to finish instead of failing at once. Each keeps its own in-memory copy, which does not
// see the other's later writes: the last writer wins on disk, except that a key kept highest
// (a record) is never lowered.
constexpr int kBusyTimeoutMs = 2000;
constexpr int kSetUpRetryMs = 5;
const std::string kCreateSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);"
    "PRAGMA user_version = " +
    std::to_string(kSchemaVersion) +
    ";"
    "COMMIT;";
// pragma table_info(kv) of our table, one "name type notnull pk;" per column.
constexpr const char* kOurColumns = "key TEXT 1 1;value INTEGER 1 0;";
constexpr const char* kInMemoryOnly =
    "; this run's records are kept in memory, and saved once it can be written";
constexpr const char* kReadOnly =
    "; its records are read, and this run's are kept in memory until it can be written";
// A value the game reads: a 32-bit integer. Another program or version may leave anything
// under a key (the column's type does not stop it): such a value reads as absent, and a write
// replaces it, a record's too, since max() would rank text above any number.
constexpr const char* kReadable =
    "(typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647)";
const std::string kSelectValues =
    std::string("SELECT key, value, ") + kReadable + ", typeof(value) FROM kv";
const std::string kRaise = std::string(
                               "INSERT INTO kv(key, value) VALUES(?1, ?2) "
                               "ON CONFLICT(key) DO UPDATE SET value = CASE WHEN ") +
                           kReadable + " THEN max(value, excluded.value) ELSE excluded.value END " +
                           "RETURNING value";

struct CloseDatabase {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using DatabasePtr = std::unique_ptr<sqlite3, CloseDatabase>;
using StatementPtr = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

std::string Reason(sqlite3* db) {
  std::string reason = sqlite3_errmsg(db);
  const int code = sqlite3_errcode(db);
  const int systemError = sqlite3_system_errno(db);
  // "unable to open database file" alone does not tell the player what to fix.
  if ((code == SQLITE_CANTOPEN || code == SQLITE_IOERR) && systemError != 0) {
    reason += " (" + std::string(std::strerror(systemError)) + ")";
  }
  return reason;
}

bool IsDamage(int code) {
  code &= 0xff;  // extended codes share the primary code's low byte
  return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

std::string ColumnText(sqlite3_stmt* row, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
  return text ? std::string(text, sqlite3_column_bytes(row, column)) : std::string();
}

// Runs `sql`, handing each row to `onRow`; returns the SQLite result code.
int Query(sqlite3* db, const char* sql, const std::function<void(sqlite3_stmt*)>& onRow) {
  sqlite3_stmt* raw = nullptr;
  int code = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  StatementPtr statement(raw);
  if (code != SQLITE_OK) return code;
  while ((code = sqlite3_step(raw)) == SQLITE_ROW) onRow(raw);
  return code == SQLITE_DONE ? SQLITE_OK : code;
}

// Runs a prepared write and makes it ready for the next; returns why it failed, or "". A row
// it returns goes to `returned`.
std::string Step(sqlite3* db, sqlite3_stmt* statement, int* returned = nullptr) {
  int code = SQLITE_OK;
  while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
    if (returned) *returned = sqlite3_column_int(statement, 0);
  }
  std::string reason;
  if (code != SQLITE_DONE) reason = Reason(db);
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  return reason;
}

enum class Contents { kOurs, kEmpty, kDamaged };
struct Inspection {
  Contents contents;
  std::string reason;  // why the file is damaged
};

// Looks at one snapshot of the file without writing to it; an I/O failure is an error (its
// reason), not damage.
Result<Inspection> InspectSnapshot(sqlite3* db) {
  std::string check;
  int version = 0;
  std::string objects;
  std::string columns;
  const auto readFailed = [&](int code) -> Result<Inspection> {
    if (IsDamage(code)) return Inspection{Contents::kDamaged, Reason(db)};
    return Error{Reason(db)};
  };
  if (int code = Query(db, "PRAGMA quick_check",
                       [&](sqlite3_stmt* row) { check += ColumnText(row, 0) + "\n"; })) {
    return readFailed(code);
  }
  if (check != "ok\n") return Inspection{Contents::kDamaged, "integrity check failed: " + check};
  if (int code = Query(db, "PRAGMA user_version",
                       [&](sqlite3_stmt* row) { version = sqlite3_column_int(row, 0); })) {
    return readFailed(code);
  }
  if (int code = Query(db, "SELECT type || ' ' || name FROM sqlite_schema ORDER BY name",
                       [&](sqlite3_stmt* row) { objects += ColumnText(row, 0) + ";"; })) {
    return readFailed(code);
  }
  if (version == 0 && objects.empty()) return Inspection{Contents::kEmpty, ""};
  if (int code = Query(db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info('kv')",
                       [&](sqlite3_stmt* row) {
                         for (int i = 0; i < 4; ++i) {
                           columns += ColumnText(row, i) + (i < 3 ? " " : ";");
                         }
                       })) {
    return readFailed(code);
  }
  if (version != kSchemaVersion || objects != "table kv;index sqlite_autoindex_kv_1;" ||
      columns != kOurColumns) {
    return Inspection{Contents::kDamaged, "not a Gemtide store (schema version " +
                                              std::to_string(version) + ", objects " +
                                              (objects.empty() ? "none" : objects) + ")"};
  }
  return Inspection{Contents::kOurs, ""};
}

// Another copy of the game may be creating the store meanwhile: read one snapshot, or its new
// table seen before its version is written would pass for a foreign file.
Result<Inspection> Inspect(sqlite3* db) {
  if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return Error{Reason(db)};
  Result<Inspection> inspection = InspectSnapshot(db);
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);  // only read: nothing to keep
  return inspection;
}

enum class Access { kWrite, kRead, kReadUnchanging };

// A URI naming `path`, for the query parameters that only a URI carries.
std::string FileUri(const fs::path& path) {
  std::string uri = "file:";
  for (const unsigned char c : path.string()) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      uri += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri;
}

// Returns the reason when the file cannot be opened. kReadUnchanging reads the file alone,
// without the companion files that a reader of a write-ahead log must make (which a read-only
// folder or a full disk stops): right only while the log holds nothing.
Result<DatabasePtr> OpenDatabase(const fs::path& path, Access access = Access::kWrite) {
  sqlite3* raw = nullptr;
  const bool unchanging = access == Access::kReadUnchanging;
  const std::string name = unchanging ? FileUri(path) + "?immutable=1" : path.string();
  const int flags = access == Access::kWrite ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                    : unchanging             ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI
                                             : SQLITE_OPEN_READONLY;
  const int code = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
  DatabasePtr db(raw);
  if (code != SQLITE_OK) return Error{Reason(raw)};
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  // Closing would otherwise checkpoint the write-ahead log into a file that may turn out damaged
  // or foreign; such a file must be moved aside exactly as it was found.
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  return db;
}

std::string UtcTimestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

bool Exists(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path, ignored));
}

// The write-ahead log holds nothing that the file does not: it is missing or empty.
bool WriteAheadLogEmpty(const fs::path& path) {
  std::error_code missing;
  return fs::file_size(path.string() + "-wal", missing) == 0 || missing;
}

// Reads every value the game can read into `values`, sorted, and reports each other one by key;
// returns why the reading failed, or "".
std::string ReadValues(sqlite3* db, const fs::path& path, Log& log, Store::ValueList& values) {
  values.clear();
  const int code = Query(db, kSelectValues.c_str(), [&](sqlite3_stmt* row) {
    std::string key = ColumnText(row, 0);
    if (sqlite3_column_int(row, 2)) {
      values.emplace_back(std::move(key), sqlite3_column_int(row, 1));
      return;
    }
    std::string type = ColumnText(row, 3);
    if (type == "integer") type += " out of range";
    log.Warn("the store " + path.string() + " holds a value of \"" + key +
             "\" that is not a 32-bit integer (" + type +
             "); it reads as absent until saved again");
  });
  if (code != SQLITE_OK) {
    values.clear();
    return Reason(db);
  }
  std::sort(values.begin(), values.end());
  return "";
}

// Renames the file and its SQLite companions to "<path>.damaged-<timestamp>"; all or nothing.
Result<fs::path> MoveAside(const fs::path& path) {
  const fs::path base = path.string() + ".damaged-" + UtcTimestamp();
  fs::path target = base;
  // A second damage within the same second must not replace the first copy.
  for (int n = 2; Exists(target); ++n) target = base.string() + "-" + std::to_string(n);
  std::vector<std::pair<fs::path, fs::path>> moved;
  // A leftover log or journal would be replayed into the fresh store, so they move too.
  std::vector<const char*> suffixes = {""};
  suffixes.insert(suffixes.end(), std::begin(kStoreSideSuffixes), std::end(kStoreSideSuffixes));
  for (const char* suffix : suffixes) {
    const fs::path from = path.string() + suffix;
    const fs::path to = target.string() + suffix;
    if (*suffix != '\0' && !Exists(from)) continue;
    std::error_code error;
    fs::rename(from, to, error);
    if (error) {
      for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        std::error_code ignored;
        fs::rename(it->second, it->first, ignored);
      }
      return Error{"cannot move the damaged store " + from.string() + " to " + to.string() + ": " +
                   error.message()};
    }
    moved.emplace_back(from, to);
  }
  return target;
}

StatementPtr Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
  return StatementPtr(raw);
}

// Makes the file ready for writes, creating our table in an empty one; returns why it failed,
// or "".
std::string SetUp(sqlite3* db, bool create) {
  for (int waited = 0;; waited += kSetUpRetryMs) {
    // A commit is in the write-ahead log when it returns, which no kill can undo, and waits for
    // no sync: one can take a tenth of a second on a busy disk, and a save is made inside a
    // frame. The log is synced by the checkpoints, made only here and when the store closes, and
    // once when a commit starts it afresh (its header, which SQLite syncs so that a power loss
    // cannot revive what an earlier log held).
    if (sqlite3_exec(db,
                     "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
                     "PRAGMA wal_autocheckpoint = 0;",
                     nullptr, nullptr, nullptr) == SQLITE_OK) {
      // What a killed run left in the log is made durable now. Best effort: it stays in the log
      // either way, and another copy of the game may be writing. Before our table is made, so
      // that the log its commit starts is there for the run's saves to go on.
      sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      if (!create ||
          sqlite3_exec(db, kCreateSchema.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) {
        return "";
      }
    }
    const int code = sqlite3_errcode(db) & 0xff;
    std::string reason = Reason(db);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    // Two copies of the game setting up a new file at once: the one that finds it locked while
    // changing its journal mode is told at once, without the busy wait, so it waits here.
    if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) || waited >= kBusyTimeoutMs) return reason;
    std::this_thread::sleep_for(std::chrono::milliseconds(kSetUpRetryMs));
  }
}

// SQLite's reason names the last call that failed, often about a companion file it then gave
// up on ("No such file or directory" for a store that exists): a folder that cannot be written
// explains more.
std::string OpenReason(std::string reason, const fs::path& folder) {
  if (access((folder.empty() ? fs::path(".") : folder).c_str(), W_OK) != 0) {
    return "the folder cannot be written (" + std::string(std::strerror(errno)) + ")";
  }
  return reason;
}

// SQLite opens a file it may not write for reading only, and says no more: ask the system why.
std::string ReadOnlyReason(const fs::path& path) {
  const int file = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (file < 0) return "the file is read-only (" + std::string(std::strerror(errno)) + ")";
  ::close(file);
  return "the file is read-only";
}

}  // namespace

struct Store::Db {
  DatabasePtr handle;  // declared first so that it closes after the statements are finalized
  StatementPtr set;
  StatementPtr raise;  // a record's write, which keeps the higher value and returns it
  StatementPtr deleteAll;
};

Store::Store(Log* log) : log_(log) {}

Store::~Store() = default;

std::unique_ptr<Store> Store::InMemory() {
  return std::unique_ptr<Store>(new Store(nullptr));
}

Result<std::unique_ptr<Store>> Store::Open(const fs::path& path, Log& log) {
  std::unique_ptr<Store> store(new Store(&log));
  store->path_ = path;
  if (Status opened = store->OpenFile(); !opened) return Error{opened.message()};
  return store;
}

std::unique_ptr<Store> Store::OpenOrKeepInMemory(const fs::path& path, Log& log) {
  std::unique_ptr<Store> store(new Store(&log));
  store->path_ = path;
  if (Status opened = store->OpenFile(); !opened) log.Warn(opened.message() + kInMemoryOnly);
  return store;
}

Status Store::OpenFile() {
  Status connected = Connect();
  if (connected) {
    std::string why = ReadValues(db_->handle.get(), path_, *log_, values_);
    if (why.empty()) return Status::Ok();
    db_.reset();
    failure_ = std::move(why);
    return Error{"cannot read the store " + path_.string() + ": " + failure_};
  }
  // The records show all the same; each save tries to write again.
  if (!ReadWithoutWriting()) return connected;
  log_->Warn(connected.message() + kReadOnly);
  return Status::Ok();
}

Status Store::Connect() {
  const auto fail = [&](std::string_view doing, std::string why) {
    failure_ = std::move(why);
    return Error{std::string(doing) + " " + path_.string() + ": " + failure_};
  };
  const fs::path folder = path_.parent_path();
  std::error_code folderError;
  std::error_code ignored;
  if (!folder.empty() && !fs::create_directories(folder, folderError) &&
      !fs::is_directory(folder, ignored)) {
    if (!folderError) folderError = std::make_error_code(std::errc::not_a_directory);
    failure_ = "the folder cannot be created (" + folderError.message() + ")";
    return Error{"cannot create the store folder " + folder.string() + ": " +
                 folderError.message()};
  }
  // The second round only runs after a damaged file was moved aside.
  for (bool movedAside = false;; movedAside = true) {
    Result<DatabasePtr> db = OpenDatabase(path_);
    if (!db) return fail("cannot open the store", OpenReason(db.error().message, folder));
    sqlite3* handle = db->get();
    Result<Inspection> inspection = Inspect(handle);
    if (!inspection) {
      // Reading through the companion files it could not make, so: opening failed.
      return fail("cannot open the store", OpenReason(inspection.error().message, folder));
    }
    if (inspection->contents == Contents::kDamaged) {
      if (movedAside) {
        failure_ = inspection->reason;
        return Error{"the new store " + path_.string() + " is unusable: " + failure_};
      }
      db->reset();
      Result<fs::path> target = MoveAside(path_);
      if (!target) {
        failure_ = "the damaged file cannot be moved aside";
        return target.error();
      }
      log_->Warn("the store " + path_.string() + " was damaged (" + inspection->reason +
                 "); moved it to " + target->string() + " and started a new store");
      continue;
    }
    if (sqlite3_db_readonly(handle, "main") == 1) {
      failure_ = ReadOnlyReason(path_);
      return Error{"the store " + path_.string() + " cannot be written: " + failure_};
    }

    sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    if (std::string why = SetUp(handle, inspection->contents == Contents::kEmpty); !why.empty()) {
      return fail("cannot set up the store", std::move(why));
    }
    auto connection = std::make_unique<Db>();
    connection->set = Prepare(handle,
                              "INSERT INTO kv(key, value) VALUES(?1, ?2) "
                              "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    connection->raise = Prepare(handle, kRaise.c_str());
    connection->deleteAll = Prepare(handle, "DELETE FROM kv");
    if (!connection->set || !connection->raise || !connection->deleteAll) {
      return fail("cannot prepare the store", Reason(handle));
    }
    connection->handle = std::move(*db);
    db_ = std::move(connection);
    failure_.clear();
    return Status::Ok();
  }
}

Status Store::ReadWithoutWriting() {
  for (const Access access : {Access::kRead, Access::kReadUnchanging}) {
    if (access == Access::kReadUnchanging && !WriteAheadLogEmpty(path_)) break;
    Result<DatabasePtr> db = OpenDatabase(path_, access);
    if (!db) continue;
    Result<Inspection> inspection = Inspect(db->get());
    if (!inspection) continue;
    // A damaged file is moved aside once it can be written; until then nothing of it is read.
    if (inspection->contents != Contents::kOurs) {
      return inspection->contents == Contents::kEmpty ? Status::Ok() : Error{inspection->reason};
    }
    if (std::string why = ReadValues(db->get(), path_, *log_, values_); why.empty()) {
      return Status::Ok();
    }
  }
  return Error{"cannot read the store " + path_.string()};
}

Store::Batch::Batch(Store& store) : store_(store) {
  assert(!store.batching_ && "one batch at a time");
  store.batching_ = true;
}

Store::Batch::~Batch() {
  if (open_) (void)Commit();
}

Status Store::Batch::Commit() {
  assert(open_);
  open_ = false;
  store_.batching_ = false;
  if (store_.pending_.empty()) return Status::Ok();
  std::string keys;
  for (const std::string& key : store_.pending_) keys += (keys.empty() ? "" : ", ") + key;
  store_.Save();
  if (store_.failure_.empty()) return Status::Ok();
  return Error{"cannot save " + keys + " in " + store_.path_.string() + ": " + store_.failure_};
}

namespace {
bool KeyBefore(const std::pair<std::string, int>& entry, std::string_view key) {
  return std::string_view(entry.first) < key;
}
}  // namespace

Store::ValueList::iterator Store::Find(std::string_view key) {
  return std::lower_bound(values_.begin(), values_.end(), key, KeyBefore);
}

int Store::Get(std::string_view key) const {
  const auto it = std::lower_bound(values_.begin(), values_.end(), key, KeyBefore);
  return it != values_.end() && it->first == key ? it->second : 0;
}

bool Store::KeptHighest(std::string_view key) const {
  return std::find(highest_.begin(), highest_.end(), key) != highest_.end();
}

void Store::KeepHighest(std::string key) {
  if (!KeptHighest(key)) highest_.push_back(std::move(key));
}

Status Store::Set(std::string_view key, int value) {
  if (auto it = Find(key); it != values_.end() && it->first == key) {
    it->second = KeptHighest(key) ? std::max(it->second, value) : value;
  } else {
    values_.emplace(it, std::string(key), value);
  }
  if (!path_.empty()) {
    if (std::find(pending_.begin(), pending_.end(), key) == pending_.end()) {
      pending_.emplace_back(key);
    }
    if (!batching_) Save();
  }
  if (events) events->Post(StoreWritten{std::string(key), Get(key)});
  if (batching_ || failure_.empty()) return Status::Ok();
  return Error{"cannot save " + std::string(key) + " in " + path_.string() + ": " + failure_};
}

void Store::Save() {
  if (!db_) {
    // Bounded by the saves: never more often than the game writes.
    if (!Connect()) return;
    log_->Line("the store " + path_.string() +
               " can be written again; this run's records are saved");
  }
  failure_ = WritePending();
}

std::string Store::WritePending() {
  sqlite3* db = db_->handle.get();
  // Several values go together or not at all, so that a retry finds them as they were.
  const bool several = pending_.size() > 1;
  if (several && sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return Reason(db);
  }
  std::string reason;
  for (const std::string& key : pending_) {
    const auto it = Find(key);
    assert(it != values_.end() && it->first == key);  // a deletion also forgets what is pending
    const bool highest = KeptHighest(key);
    sqlite3_stmt* statement = highest ? db_->raise.get() : db_->set.get();
    sqlite3_bind_text(statement, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(statement, 2, it->second);
    // The file's value is higher only when another copy of the game committed it: take it.
    reason = Step(db, statement, highest ? &it->second : nullptr);
    if (!reason.empty()) break;
  }
  if (several) {
    if (reason.empty() && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      reason = Reason(db);
    }
    if (!reason.empty()) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  if (reason.empty()) pending_.clear();
  return reason;
}

Status Store::DeleteAll() {
  values_.clear();
  pending_.clear();
  if (!path_.empty() && (db_ || Connect())) {
    failure_ = Step(db_->handle.get(), db_->deleteAll.get());
  }
  if (failure_.empty()) return Status::Ok();
  return Error{"cannot delete the values in " + path_.string() + ": " + failure_};
}

fs::path DefaultStorePath(const Environment& env) {
  if (const char* store = env.Get("GEMTIDE_STORE"); store && *store) return store;
  return UserFolder(UserFolderKind::Data, env) / "store.sqlite3";
}

}  // namespace gemtide
