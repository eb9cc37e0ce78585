// The persistent integer store: health check on open, moving damaged files aside, write-through.
#include "platform/store.h"

#include <algorithm>

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <system_error>
#include <utility>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace gemtide {

namespace fs = std::filesystem;

namespace {

// Written to PRAGMA user_version, so a SQLite file of some other program is not taken for ours.
constexpr int kSchemaVersion = 1;
// The game may be started twice on the same file. Each process waits this long for the other's
// write to finish instead of failing at once. Each keeps its own in-memory copy, which does not
// see the other's later writes: the last writer wins on disk, and that is acceptable for records.
constexpr int kBusyTimeoutMs = 2000;
constexpr const char* kCreateSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);"
    "PRAGMA user_version = 1;"
    "COMMIT;";
// pragma table_info(kv) of our table, one "name type notnull pk;" per column.
constexpr const char* kOurColumns = "key TEXT 1 1;value INTEGER 1 0;";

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

// Steps a prepared write once and makes it ready for the next; returns why it failed, or "".
std::string Step(sqlite3* db, sqlite3_stmt* statement) {
  std::string reason;
  if (sqlite3_step(statement) != SQLITE_DONE) reason = Reason(db);
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  return reason;
}

enum class Contents { kOurs, kEmpty, kDamaged };
struct Inspection {
  Contents contents;
  std::string reason;  // why the file is damaged
};

// Looks at the file without writing to it; an I/O failure is an error, not damage.
Result<Inspection> Inspect(sqlite3* db, const fs::path& path) {
  std::string check;
  int version = 0;
  std::string objects;
  std::string columns;
  const auto readFailed = [&](int code) -> Result<Inspection> {
    if (IsDamage(code)) return Inspection{Contents::kDamaged, Reason(db)};
    return Error{"cannot read the store " + path.string() + ": " + Reason(db)};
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

Result<DatabasePtr> OpenDatabase(const fs::path& path) {
  sqlite3* raw = nullptr;
  const int code =
      sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  DatabasePtr db(raw);
  if (code != SQLITE_OK) {
    return Error{"cannot open the store " + path.string() + ": " + Reason(raw)};
  }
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

// Renames the file and its SQLite companions to "<path>.damaged-<timestamp>"; all or nothing.
Result<fs::path> MoveAside(const fs::path& path) {
  const fs::path base = path.string() + ".damaged-" + UtcTimestamp();
  fs::path target = base;
  // A second damage within the same second must not replace the first copy.
  for (int n = 2; Exists(target); ++n) target = base.string() + "-" + std::to_string(n);
  std::vector<std::pair<fs::path, fs::path>> moved;
  // A leftover log or journal would be replayed into the fresh store, so they move too.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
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

}  // namespace

struct Store::Db {
  DatabasePtr handle;  // declared first so that it closes after the statements are finalized
  StatementPtr set;
  StatementPtr deleteAll;
};

Store::~Store() = default;

std::unique_ptr<Store> Store::InMemory() {
  return std::unique_ptr<Store>(new Store());
}

Result<std::unique_ptr<Store>> Store::Open(const fs::path& path, Log& log) {
  const fs::path folder = path.parent_path();
  std::error_code folderError;
  std::error_code ignored;
  if (!folder.empty() && !fs::create_directories(folder, folderError) &&
      !fs::is_directory(folder, ignored)) {
    if (!folderError) folderError = std::make_error_code(std::errc::not_a_directory);
    return Error{"cannot create the store folder " + folder.string() + ": " +
                 folderError.message()};
  }
  // The second round only runs after a damaged file was moved aside.
  for (bool movedAside = false;; movedAside = true) {
    Result<DatabasePtr> db = OpenDatabase(path);
    if (!db) return db.error();
    sqlite3* handle = db->get();
    Result<Inspection> inspection = Inspect(handle, path);
    if (!inspection) return inspection.error();
    if (inspection->contents == Contents::kDamaged) {
      if (movedAside) {
        return Error{"the new store " + path.string() + " is unusable: " + inspection->reason};
      }
      db->reset();
      Result<fs::path> target = MoveAside(path);
      if (!target) return target.error();
      log.Warn("the store " + path.string() + " was damaged (" + inspection->reason +
               "); moved it to " + target->string() + " and started a new store");
      continue;
    }

    sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    // WAL with FULL sync: a commit is on disk when it returns, and costs one fsync.
    if (sqlite3_exec(handle, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;", nullptr,
                     nullptr, nullptr) != SQLITE_OK ||
        (inspection->contents == Contents::kEmpty &&
         sqlite3_exec(handle, kCreateSchema, nullptr, nullptr, nullptr) != SQLITE_OK)) {
      const std::string reason = Reason(handle);
      sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
      return Error{"cannot set up the store " + path.string() + ": " + reason};
    }

    std::unique_ptr<Store> store(new Store());
    store->path_ = path;
    if (Query(handle, "SELECT key, value FROM kv", [&](sqlite3_stmt* row) {
          store->values_.emplace_back(ColumnText(row, 0), sqlite3_column_int(row, 1));
        }) != SQLITE_OK) {
      return Error{"cannot read the store " + path.string() + ": " + Reason(handle)};
    }
    std::sort(store->values_.begin(), store->values_.end());
    store->db_ = std::make_unique<Db>();
    store->db_->set = Prepare(handle,
                              "INSERT INTO kv(key, value) VALUES(?1, ?2) "
                              "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    store->db_->deleteAll = Prepare(handle, "DELETE FROM kv");
    if (!store->db_->set || !store->db_->deleteAll) {
      return Error{"cannot prepare the store " + path.string() + ": " + Reason(handle)};
    }
    store->db_->handle = std::move(*db);
    return store;
  }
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

Status Store::Set(std::string_view key, int value) {
  if (auto it = Find(key); it != values_.end() && it->first == key) {
    it->second = value;
  } else {
    values_.emplace(it, std::string(key), value);
  }
  if (onWrite) onWrite(key, value);
  if (!db_) return Status::Ok();
  sqlite3_stmt* statement = db_->set.get();
  // An empty view may carry a null pointer, which SQLite would bind as NULL.
  sqlite3_bind_text(statement, 1, key.empty() ? "" : key.data(), static_cast<int>(key.size()),
                    SQLITE_STATIC);
  sqlite3_bind_int(statement, 2, value);
  const std::string reason = Step(db_->handle.get(), statement);
  if (reason.empty()) return Status::Ok();
  return Error{"cannot save " + std::string(key) + " in " + path_.string() + ": " + reason};
}

Status Store::DeleteAll() {
  values_.clear();
  if (!db_) return Status::Ok();
  const std::string reason = Step(db_->handle.get(), db_->deleteAll.get());
  if (reason.empty()) return Status::Ok();
  return Error{"cannot delete the values in " + path_.string() + ": " + reason};
}

fs::path DefaultStorePath() {
  const fs::path relative = fs::path("gemtide") / "store.sqlite3";
  if (const char* store = std::getenv("GEMTIDE_STORE"); store && *store) return store;
  // A relative XDG_DATA_HOME is invalid and must be ignored.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && fs::path(data).is_absolute()) {
    return data / relative;
  }
  fs::path home;
  if (const char* homeVariable = std::getenv("HOME"); homeVariable && *homeVariable) {
    home = homeVariable;
  } else if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) {
    home = user->pw_dir;
  }
  return home / ".local" / "share" / relative;
}

}  // namespace gemtide
