// The persistent integer store: one SQLite file per player.
//
// Reads come from an in-memory copy kept in step with every write. Every write is committed
// durably (WAL, synchronous=FULL) before Set returns. Keys and values always travel as bound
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
  // and a fresh store is used. Fails when the folder cannot be created or the file opened. A
  // file that opens read-only gives a store that reads it, says why in `failure()` and warns.
  static Result<std::unique_ptr<Store>> Open(const std::filesystem::path& path, Log& log);
  // Open, or when that fails, a warning naming the path and why, and a store in memory whose
  // `failure()` gives the reason: the game plays on either way.
  static std::unique_ptr<Store> OpenOrKeepInMemory(const std::filesystem::path& path, Log& log);
  // A store that keeps values in memory only, on purpose (tests and benchmarks).
  static std::unique_ptr<Store> InMemory();
  ~Store();

  int Get(std::string_view key) const;  // 0 when absent
  // Writes through to the file, with every earlier value that failed to reach it. On failure
  // the value is still kept in memory for this run (and tried again at the next Set), and the
  // error says why.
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
  // Where every Set is posted, after the write was tried, with the value now held: the buffer
  // of the engine that runs over this store, set by it and cleared when it goes, since the
  // store outlives it.
  Events* events = nullptr;

 private:
  Store() = default;
  struct Db;
  // Open's work; on failure `reason` gets the cause in the player's words.
  static Result<std::unique_ptr<Store>> OpenFile(const std::filesystem::path& path, Log& log,
                                                 std::string& reason);
  ValueList::iterator Find(std::string_view key);
  bool KeptHighest(std::string_view key) const;
  std::string WritePending();

  std::unique_ptr<Db> db_;
  std::filesystem::path path_;
  ValueList values_;
  std::vector<std::string> highest_;  // the keys given to KeepHighest
  std::vector<std::string> pending_;  // keys whose value in memory has not reached the file
  std::string failure_;
};

// $GEMTIDE_STORE, else store.sqlite3 in the player's data folder.
std::filesystem::path DefaultStorePath(const Environment& env);

}  // namespace gemtide
