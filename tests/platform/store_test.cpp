// Tests of the persistent integer store: persistence, literal keys, crashes, damaged files, faults.
#include "platform/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/fake_environment.h"
#include "support/file_limit.h"
#include "support/store_fixture.h"

namespace gemtide {
namespace {

namespace fs = std::filesystem;
using testing::Exec;
using testing::InMemory;
using testing::KilledAfter;
using testing::NoFileGrowth;
using testing::ReadBytes;
using testing::ReadRows;
using testing::ReadTable;
using testing::Shape;
using testing::StoreTest;
using testing::Text;
using testing::Values;
using testing::WriteBytes;
using testing::WriteStore;
using testing::Writing;
// The name a damaged store is moved to (not its companions), digits shown as '#' (see Shape).
const std::string kMovedAside = "store.sqlite#.damaged-########T######Z";

// Nothing here makes the folders a and b, so the first open has to create both levels before the
// file. Leaving a block closes its store, and the next open must then find its values in the file.
TEST_F(StoreTest, ValuesAndTheirDeletionSurviveReopen) {
  path_ = folder_ / "a" / "b" / "store.sqlite3";
  {
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->path(), path_);
    EXPECT_TRUE(store->Set("HighScore", 1200).ok());
    EXPECT_TRUE(store->Set("HighLevel", 7).ok());
    EXPECT_TRUE(store->Set("HighScore", 1500).ok());
    EXPECT_EQ(store->Get("HighScore"), 1500);
  }
  {
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(InMemory(*store), (Values{{"HighLevel", 7}, {"HighScore", 1500}}));
    EXPECT_TRUE(store->DeleteAll().ok());
    EXPECT_TRUE(store->Values().empty());
    EXPECT_TRUE(store->Set("LastScore", 3).ok());
  }
  auto store = OpenStore();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(InMemory(*store), (Values{{"LastScore", 3}}));
  EXPECT_EQ(ReadTable(path_), (Values{{"LastScore", 3}}));
  std::string journal;
  // SQLite keeps WAL mode in the database file itself, so a connection of the test's own can ask
  // for it and see what the store set up.
  ReadRows(path_, "PRAGMA journal_mode", [&](sqlite3_stmt* row) { journal = Text(row, 0); });
  EXPECT_EQ(journal, "wal");
  EXPECT_TRUE(lines_.empty());
}

// The same checks run on a store with a file and on one in memory, which must behave alike. The
// value 5 is saved first, so that a lookup that ignored case or matched a prefix would return 5
// instead of 0.
TEST_F(StoreTest, AbsentKeysReadZero) {
  auto opened = OpenStore();
  ASSERT_NE(opened, nullptr);
  auto memory = Store::InMemory();
  EXPECT_TRUE(memory->path().empty());
  for (Store* store : {opened.get(), memory.get()}) {
    EXPECT_EQ(store->Get("HighScore"), 0);
    ASSERT_TRUE(store->Set("HighScore", 5).ok());
    EXPECT_EQ(store->Get("highscore"), 0);
    EXPECT_EQ(store->Get("HighScor"), 0);
    EXPECT_EQ(store->Get(""), 0);
  }
}

// The keys hold quotes, SQL, LIKE and GLOB wildcards, non-ASCII letters and nothing at all; any of
// them pasted into a statement or used as a pattern would break or match wrongly. The key with a
// NUL gives its length, 3 + 1 + 6 = 10, since a plain literal would end after "nul". The values
// reach both ends of int.
TEST_F(StoreTest, KeysAndValuesAreStoredLiterally) {
  const Values expected = {{"x'); DROP TABLE kv; --", INT_MIN},
                           {"it's", INT_MAX},
                           {"say \"hi\"", -1},
                           {"", 0},
                           {"a key with spaces", INT_MIN + 1},
                           {"ключ", INT_MAX - 1},
                           {"%_*?", -42},
                           {std::string("nul\0inside", 10), 1}};
  WriteStore(path_, expected);
  auto store = OpenStore();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(InMemory(*store), expected);
  EXPECT_EQ(ReadTable(path_), expected);
}

// What another program, or a later version of the game, may leave under a key.
struct ForeignValue {
  const char* key;
  const char* sql;   // the value as SQL
  const char* type;  // as the warning names it, in brackets
};
// SQLite lets a column hold other types than it declares, but an INTEGER column turns a text such
// as '7' into a number. So the text here is no number and the real has a fraction. The two bounds
// are one past INT_MAX and one below INT_MIN.
const std::vector<ForeignValue> kForeignValues = {
    {"Text", "'many'", "text"},
    {"Real", "2.5", "real"},
    {"Blob", "x'00ff'", "blob"},
    {"AboveInt32", "2147483648", "integer out of range"},
    {"BelowInt32", "-2147483649", "integer out of range"},
    {"AllBitsOfInt32", "4294967295", "integer out of range"},  // its low 32 bits read as -1
};

// Every key's value type and value as SQL text, straight from the file.
Values TypedRows(const fs::path& path, std::map<std::string, std::string>& types) {
  Values rows;
  ReadRows(path, "SELECT key, typeof(value), value FROM kv", [&](sqlite3_stmt* row) {
    // sqlite3_column_int converts whatever it finds, 2.5 to 2 and 4294967295 to -1, so the value
    // alone can't show that an integer was stored. The type is collected beside it for that
    // reason.
    types[Text(row, 0)] = Text(row, 1);
    rows.emplace(Text(row, 0), sqlite3_column_int(row, 2));
  });
  return rows;
}

TEST_F(StoreTest, ValuesOfAnotherTypeReadAsAbsentUntilSavedAgain) {
  WriteStore(path_, {{"LastScore", 40}, {"Tutorial", 1}});
  for (const ForeignValue& foreign : kForeignValues) {
    // These rows go in through SQL, past the store, whose Set takes an int and could not write
    // them.
    Exec(
        path_,
        ("INSERT INTO kv VALUES('" + std::string(foreign.key) + "', " + foreign.sql + ")").c_str());
  }
  // Taken once the rows are in and compared after the store has closed, so a write made while
  // opening, reading or closing would show up as a difference.
  const std::string original = ReadBytes(path_);
  {
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(InMemory(*store), (Values{{"LastScore", 40}, {"Tutorial", 1}}));
    ASSERT_EQ(lines_.size(), kForeignValues.size()) << "each reported once";
    for (const ForeignValue& foreign : kForeignValues) {
      EXPECT_EQ(store->Get(foreign.key), 0) << foreign.key;
      // The key is looked for with its quotes, so that a short key such as Real can't be found by
      // chance inside another word of some other line.
      const std::string key = std::string("\"") + foreign.key + "\"";
      const auto line = std::find_if(lines_.begin(), lines_.end(), [&](const std::string& l) {
        return l.find(key) != std::string::npos;
      });
      ASSERT_NE(line, lines_.end()) << foreign.key;
      EXPECT_TRUE(line->starts_with("warning: ")) << *line;
      EXPECT_NE(line->find(path_.string()), std::string::npos) << *line;
      EXPECT_NE(line->find(std::string("(") + foreign.type + ")"), std::string::npos) << *line;
    }
  }
  EXPECT_FALSE(AnyDamagedFile()) << "the other records are good";
  EXPECT_EQ(ReadBytes(path_), original) << "opening touches nothing";

  // The next save replaces each, a record too: no other type ranks above a number.
  lines_.clear();
  auto store = OpenStore();
  ASSERT_NE(store, nullptr);
  for (const ForeignValue& foreign : kForeignValues) {
    // The value -7 is below 2.5 and 2147483648, and also below the 0 these keys read as. It is
    // kept under KeepHighest only if neither the foreign value nor that 0 counts as a standing
    // record.
    store->KeepHighest(foreign.key);
    ASSERT_TRUE(store->Set(foreign.key, -7).ok()) << foreign.key;
    EXPECT_EQ(store->Get(foreign.key), -7) << foreign.key;
  }
  std::map<std::string, std::string> types;
  Values expected = {{"LastScore", 40}, {"Tutorial", 1}};
  for (const ForeignValue& foreign : kForeignValues) expected[foreign.key] = -7;
  EXPECT_EQ(TypedRows(path_, types), expected);
  for (const auto& [key, type] : types) EXPECT_EQ(type, "integer") << key;
  // The lines were cleared before this second open, so these are its own warnings, one for each
  // key again; the saves after it added none.
  EXPECT_EQ(lines_.size(), kForeignValues.size()) << "reported at each start until saved";
  // The store must close before the lines are cleared and the file is opened again, so that what
  // is checked last comes from a fresh start on the replaced values.
  store.reset();
  lines_.clear();
  ASSERT_NE(OpenStore(), nullptr);
  EXPECT_TRUE(lines_.empty()) << "nothing left to report";
}

TEST_F(StoreTest, ValueSurvivesKillRightAfterSet) {
  // A save that fails makes the callback return false, so a failed write is told apart from a
  // value lost in the kill.
  ASSERT_TRUE(KilledAfter(path_, Writing::kEachAlone, [](Store& store) {
    return store.Set("HighScore", 4321).ok() && store.Set("LastScore", -5).ok();
  }));
  // The store was never closed, so the values are only in the write-ahead log.
  EXPECT_TRUE(fs::exists(path_.string() + "-wal"));
  // SQLite recovers the log a killed process left when the file is next opened. That is an
  // ordinary start, not damage, so no line may be logged for it.
  auto store = OpenStore();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(InMemory(*store), (Values{{"HighScore", 4321}, {"LastScore", -5}}));
  EXPECT_TRUE(lines_.empty());
}

// The first store writes again after the second has committed, so it must cope with a file that
// changed since its own last write. Both are closed before the table is read.
TEST_F(StoreTest, TwoStoresOnOneFileBothWrite) {
  {
    auto first = OpenStore();
    auto second = OpenStore();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->Set("HighScore", 1).ok());
    EXPECT_TRUE(second->Set("HighLevel", 2).ok());
    EXPECT_TRUE(first->Set("LastScore", 3).ok());
  }
  EXPECT_EQ(ReadTable(path_), (Values{{"HighLevel", 2}, {"HighScore", 1}, {"LastScore", 3}}));
}

// SQLite takes a file of zero bytes for a new database, so it must become a store where it lies.
// It has nothing worth moving aside, unlike a database that holds tables but no version.
TEST_F(StoreTest, EmptyFileBecomesStore) {
  WriteBytes(path_, "");
  {
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->Set("Tutorial", 1).ok());
  }
  EXPECT_EQ(ReadTable(path_), (Values{{"Tutorial", 1}}));
  EXPECT_FALSE(AnyDamagedFile());
  EXPECT_TRUE(lines_.empty());
}

// Players' files are marked with format version 1: files of that version open as they are,
// and new ones carry it.
TEST_F(StoreTest, TheFileFormatVersionIsOneOnDiskAndInUse) {
  // The file is made with plain SQL and not by the store. If the store's table or version changed,
  // a file written by the store would change along with it, and this test would no longer notice
  // that old files stop opening.
  Exec(path_,
       "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);"
       "INSERT INTO kv VALUES('HighScore', 3); PRAGMA user_version = 1;");
  {
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->Get("HighScore"), 3);
  }
  EXPECT_FALSE(AnyDamagedFile());

  const fs::path fresh = folder_ / "fresh.sqlite3";
  // The returned store is a temporary and closes at the end of this statement, so the version
  // below is read from a file nobody has open.
  ASSERT_TRUE(Store::Open(fresh, log_).ok());
  // Starts at -1 so that a query that yields no row is told apart from version 0, which SQLite
  // gives a database that was not marked.
  int version = -1;
  ReadRows(fresh, "PRAGMA user_version",
           [&](sqlite3_stmt* row) { version = sqlite3_column_int(row, 0); });
  EXPECT_EQ(version, 1);
}

TEST_F(StoreTest, UncreatableFolderIsNamedInError) {
  WriteBytes(folder_ / "file", "not a folder");
  // In the first case the store's folder is itself a plain file, in the second it would lie
  // beneath one; neither can be created. The colon in the check makes sure the message names this
  // folder and not just a longer path that begins with it.
  for (const fs::path& folder : {folder_ / "file", folder_ / "file" / "sub"}) {
    Result<std::unique_ptr<Store>> store = Store::Open(folder / "store.sqlite3", log_);
    ASSERT_FALSE(store.ok());
    EXPECT_NE(store.error().message.find(folder.string() + ":"), std::string::npos)
        << store.error().message;
  }
  EXPECT_EQ(ReadBytes(folder_ / "file"), "not a folder");
}

TEST_F(StoreTest, FailedRenameLeavesDamagedFileAlone) {
  // Names too long for ".damaged-<timestamp>" (25 more characters) on the file, or only on its
  // log, whose move then fails after the file's.
  for (size_t nameLength : {240, 228}) {
    path_ = folder_ / std::string(nameLength, 'a');
    WriteBytes(path_, "not a store");
    WriteBytes(path_.string() + "-wal", "its log");
    Result<std::unique_ptr<Store>> store = Store::Open(path_, log_);
    ASSERT_FALSE(store.ok());
    EXPECT_NE(store.error().message.find(path_.string()), std::string::npos);
    EXPECT_EQ(ReadBytes(path_), "not a store");
    EXPECT_EQ(ReadBytes(path_.string() + "-wal"), "its log");
    EXPECT_FALSE(AnyDamagedFile());
    // Removing a file that isn't there is no error for fs::remove, so this works whether or not
    // the open left a -shm file.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path_.string() + suffix);
  }
}

TEST_F(StoreTest, ReadOnlyFileReportsFailedWrites) {
  WriteStore(path_, {{"HighScore", 10}});
  fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Permission bits don't hold root back, so the test tries to open the file for writing instead
  // of asking who the user is. If that works, the saves below would not fail.
  if (const int file = open(path_.c_str(), O_WRONLY); file >= 0) {
    close(file);
    GTEST_SKIP() << "this user writes read-only files anyway (root)";
  }
  auto store = OpenStore();
  ASSERT_NE(store, nullptr);
  ExpectFailedButKept(TryWrites(*store));
  EXPECT_EQ(ReadTable(path_), (Values{{"HighScore", 10}}));
}

// The same store object is used before, during and after the full disk, so a failed write must
// leave no open transaction that blocks the next save. The table at the end also shows that the
// failed saves were not written later on.
TEST_F(StoreTest, FullDiskReportsFailedWritesAndRecovers) {
  {
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->Set("HighScore", 10).ok());
    Writes writes;
    {
      // The limit lasts as long as this object, and writes is declared outside its block. The
      // results are therefore checked, and any failure is printed, when files can grow again.
      NoFileGrowth full;
      writes = TryWrites(*store);
    }
    ExpectFailedButKept(writes);
    EXPECT_TRUE(store->Set("LastScore", 5).ok());
  }
  EXPECT_EQ(ReadTable(path_), (Values{{"HighScore", 10}, {"LastScore", 5}}));
}

std::string RandomBytes(size_t count) {
  // The seed is fixed and the standard lays down this generator's output, so the file has the same
  // bytes in each run and a failure can be repeated.
  std::mt19937 generator(7);
  std::string bytes(count, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator());
  return bytes;
}

struct DamageCase {
  const char* name;
  std::function<void(const fs::path&)> make;
  // googletest finds this through the argument's type and prints the case's name in place of the
  // raw bytes of the struct.
  friend void PrintTo(const DamageCase& damage, std::ostream* out) { *out << damage.name; }
};

DamageCase Bytes(const char* name, std::string bytes) {
  // The lambda runs long after this function has returned, so it holds its own copy of the bytes.
  // Sql below copies just the pointer, so its text has to outlive the case, as a string literal
  // does.
  return {name, [bytes](const fs::path& path) { WriteBytes(path, bytes); }};
}

DamageCase Sql(const char* name, const char* sql) {
  return {name, [sql](const fs::path& path) { Exec(path, sql); }};
}

// A foreign database copied while open, so that its last write is only in its write-ahead log.
void WriteForeignWithUnsavedLog(const fs::path& path) {
  // Closing the last connection would write the log into the file and delete it, so both files are
  // copied while the source is open, with automatic checkpoints off. The copied main file has no
  // table yet; it takes the log to show that the database is foreign.
  const fs::path source = path.string() + ".source";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(source.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db,
                         "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                         "CREATE TABLE notes(text TEXT);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  fs::copy_file(source, path);
  fs::copy_file(source.string() + "-wal", path.string() + "-wal");
  sqlite3_close(db);
}

void WriteTruncatedStore(const fs::path& path) {
  Values values;
  // With 500 rows the file has several pages, so halving it cuts off pages that are in use while
  // the start of the file, with its SQLite header, stays as it was.
  for (int i = 0; i < 500; ++i) values["key" + std::to_string(i)] = i;
  WriteStore(path, values);
  fs::resize_file(path, fs::file_size(path) / 2);
}

class StoreDamageTest : public StoreTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(StoreDamageTest, DamagedFileIsMovedAsideIntact) {
  GetParam().make(path_);
  const std::string original = ReadBytes(path_);
  const fs::path log = path_.string() + "-wal";
  // Most cases have no log, and that must stay distinct from an empty one, hence the optional.
  const std::optional<std::string> originalLog =
      fs::exists(log) ? std::optional(ReadBytes(log)) : std::nullopt;
  ASSERT_FALSE(original.empty());
  {
    auto store = OpenStore();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->Values().empty());
    EXPECT_TRUE(store->Set("HighScore", 77).ok());
  }
  const std::vector<fs::path> moved = FilesShaped(kMovedAside);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(ReadBytes(moved[0]), original);
  if (originalLog) {
    // The log has to move under the file's new name plus -wal, since that is where SQLite looks
    // for it; without it the writes it holds would be missing from the copy.
    EXPECT_EQ(ReadBytes(moved[0].string() + "-wal"), *originalLog);
  }
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_TRUE(lines_[0].starts_with("warning: ")) << lines_[0];
  // The space matters: the new name begins with the old path, so the bare path would also be found
  // inside the new one and the check would prove nothing.
  EXPECT_NE(lines_[0].find(path_.string() + " "), std::string::npos) << lines_[0];
  EXPECT_NE(lines_[0].find(moved[0].string()), std::string::npos) << lines_[0];

  // The file made in place of the damaged one must open as a store of its own. The lines were not
  // cleared, so a count still at 1 means that nothing was reported or moved this time.
  auto store = OpenStore();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(InMemory(*store), (Values{{"HighScore", 77}}));
  EXPECT_EQ(lines_.size(), 1u);
}

// The SQL cases each get one thing wrong: another table under version 1, the right table with the
// version left at 0, and the right table name and version with a different second column. Neither
// the version nor the table's name is enough to accept a file.
INSTANTIATE_TEST_SUITE_P(
    Store, StoreDamageTest,
    ::testing::Values(Bytes("RandomBytes", RandomBytes(5000)),
                      Bytes("TextFile", "HighScore=1200\nHighLevel=7\n"),
                      Sql("OtherSchema",
                          "CREATE TABLE scores(name TEXT, points INTEGER);"
                          "INSERT INTO scores VALUES('ann', 3); PRAGMA user_version = 1;"),
                      Sql("OurTableWithoutVersion",
                          "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);"
                          "INSERT INTO kv VALUES('HighScore', 3);"),
                      Sql("OurNamesOtherColumns",
                          "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, points TEXT);"
                          "INSERT INTO kv VALUES('HighScore', 'many'); PRAGMA user_version = 1;"),
                      DamageCase{"OtherSchemaWithUnsavedLog", WriteForeignWithUnsavedLog},
                      DamageCase{"TruncatedStore", WriteTruncatedStore}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST_F(StoreTest, EarlierDamagedCopyIsNotReplaced) {
  // Copies already taken this second and the next, so the new one's name is taken either way.
  std::vector<fs::path> earlier;
  // If the test starts in the second 12:00:05, the names for :05 and :06 are both taken, so the
  // clock may tick once before the open. The stamp is in UTC and has to match the store's own
  // format, or the new name would not collide.
  for (std::time_t second = std::time(nullptr); earlier.size() < 2; ++second) {
    char stamp[32];
    std::tm utc{};
    gmtime_r(&second, &utc);
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    earlier.push_back(path_.string() + ".damaged-" + stamp);
    WriteBytes(earlier.back(), "earlier copy");
  }
  WriteBytes(path_, "damaged again");
  ASSERT_NE(OpenStore(), nullptr);
  for (const fs::path& copy : earlier) EXPECT_EQ(ReadBytes(copy), "earlier copy") << copy;
  // The expected name has a number added after the timestamp, which is how the new copy gets past
  // the one already there.
  const std::vector<fs::path> moved = FilesShaped(kMovedAside + "-#");
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(ReadBytes(moved[0]), "damaged again");
}

TEST(DefaultStorePathTest, FollowsEnvironment) {
  // An unset variable is nullopt and one set to nothing is an empty string; the cases expect both
  // to be passed over.
  struct Case {
    std::optional<std::string> store, dataHome, home;
    fs::path expected;
  };
  const std::string homeStore = "/home/pat/.local/share/gemtide/store.sqlite3";
  // The rows go down in precedence: GEMTIDE_STORE names the file itself, XDG_DATA_HOME names a
  // folder that gemtide/store.sqlite3 is added to, and HOME is the last resort. A relative
  // XDG_DATA_HOME is ignored, as the XDG rules ask, so the store doesn't depend on the working
  // directory.
  const std::vector<Case> cases = {
      {"/games/mine.db", "/data", "/home/pat", "/games/mine.db"},
      {"", "/data", "/home/pat", "/data/gemtide/store.sqlite3"},
      {std::nullopt, "/data", "/home/pat", "/data/gemtide/store.sqlite3"},
      {std::nullopt, "relative/data", "/home/pat", homeStore},
      {std::nullopt, "", "/home/pat", homeStore},
      {std::nullopt, std::nullopt, "/home/pat", homeStore},
  };
  for (const Case& c : cases) {
    testing::FakeEnvironment env;
    env.Put("GEMTIDE_STORE", c.store);
    env.Put("XDG_DATA_HOME", c.dataHome);
    env.Put("HOME", c.home);
    EXPECT_EQ(DefaultStorePath(env.Get()), c.expected)
        << c.store.value_or("(unset)") << " " << c.dataHome.value_or("(unset)");
  }
}

}  // namespace
}  // namespace gemtide
