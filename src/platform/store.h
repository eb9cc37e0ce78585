// The persistent integer store: one SQLite file per player.
//
// Reads come from an in-memory copy kept in step with every write. Every write is committed
// before Set returns, or, inside a Batch, before the batch ends: atomically, into the file's
// write-ahead log, so that it survives the game being killed at any moment. The log is made
// durable when a store opens (what a killed run left) and when it closes, so that only a power
// loss or a crash of the system may lose the commits made since. A commit waits for no sync to
// the disk, except the first into a new log (a run's first save, once the store was closed or
// its log checkpointed), which syncs the log's header. Keys and values always travel as bound
// parameters. A file that is not a healthy store is moved aside, never overwritten.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/log.h"
#include "platform/paths.h"
#include "platform/result.h"

namespace gemtide {

class Events;

class Store {
 public:
  // Opens (or creates) the store at `path`, creating its folder. A damaged or foreign file is
  // renamed to "<path>.damaged-<UTC timestamp>", a warning naming both paths goes to `log`,
  // and a fresh store is used. A file that can be read but not written (a read-only file or
  // folder, a full disk) gives a store that reads it, says why in `failure()` and warns. Fails
  // when the file can be neither written nor read. A value the game cannot read as a 32-bit
  // integer is reported by key and reads as absent until a Set replaces it. `log` outlives
  // the store.
  static Result<std::unique_ptr<Store>> Open(const std::filesystem::path& path, Log& log);
  // Open, or when that fails, a warning naming the path and why, and a store in memory whose
  // `failure()` gives the reason: the game plays on either way, and each save tries the file
  // again.
  static std::unique_ptr<Store> OpenOrKeepInMemory(const std::filesystem::path& path, Log& log);
  // A store that keeps values in memory only, on purpose (tests and benchmarks).
  static std::unique_ptr<Store> InMemory();
  ~Store();

  // Holds back the file writes of the Sets made while it is open and makes them at its end in
  // one transaction: a kill in between leaves all of them in the file or none. Reads and the
  // posted StoreWritten events are as without it. One batch at a time.
  class Batch {
   public:
    explicit Batch(Store& store);
    ~Batch();  // commits, unless Commit did
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    // Writes the batch's values, as Set writes one.
    Status Commit();

   private:
    Store& store_;
    bool open_ = true;
  };

  int Get(std::string_view key) const;  // 0 when absent
  // Writes through to the file, with every earlier value that failed to reach it; a store that
  // could not be written so far first tries to open the file for writing again. On failure the
  // value is still kept in memory for this run (and tried again at the next Set), and the error
  // says why. Inside a batch it only keeps the value, and succeeds.
  Status Set(std::string_view key, int value);
  // A failed deletion is not tried again.
  Status DeleteAll();
  // `key` holds a record: a Set never lowers it, in memory or in the file, which another copy
  // of the game may have raised since this one read it; this run then reads the file's value.
  void KeepHighest(std::string key);
  // Every stored value, sorted by key. A flat list: the game keeps a handful of keys, and a
  // short binary search beats a tree walk for the reads made every frame.
  using ValueList = std::vector<std::pair<std::string, int>>;
  const ValueList& Values() const { return values_; }
  const std::filesystem::path& path() const { return path_; }
  // Why this run's values are not reaching the file, in a few words for the player (the file
  // could not be opened or is read-only, or the last write failed); empty while they do.
  const std::string& failure() const { return failure_; }
  // Where every Set is posted, after the write was tried (or held back by a batch), with the
  // value now held: the buffer of the engine that runs over this store, set by it and cleared
  // when it goes, since the store outlives it.
  Events* events = nullptr;

 private:
  explicit Store(Log* log);
  struct Db;
  // Open's work: reads the file, opened for writing if it can be; fails when nothing was read.
  Status OpenFile();
  // Opens the file for writing, moving a damaged one aside; on failure `failure_` gets the
  // cause in the player's words.
  Status Connect();
  // Reads the values of a file that cannot be written, as they are.
  Status ReadWithoutWriting();
  // Brings the file up to date with every pending value.
  void Save();
  ValueList::iterator Find(std::string_view key);
  bool KeptHighest(std::string_view key) const;
  std::string WritePending();

  Log* log_;  // none for a store in memory on purpose
  std::unique_ptr<Db> db_;
  std::filesystem::path path_;
  ValueList values_;
  std::vector<std::string> highest_;  // the keys given to KeepHighest
  std::vector<std::string> pending_;  // keys whose value in memory has not reached the file
  std::string failure_;
  bool batching_ = false;
};

// $GEMTIDE_STORE, else store.sqlite3 in the player's data folder.
std::filesystem::path DefaultStorePath(const Environment& env);

}  // namespace gemtide
