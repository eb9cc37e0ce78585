// The persistent integer store: one SQLite file per player.
//
// Reads come from an in-memory copy kept in step with every write. Every write is committed
// durably (WAL, synchronous=FULL) before Set returns. Keys and values always travel as bound
// parameters. A file that is not a healthy store is moved aside, never overwritten.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/log.h"
#include "platform/result.h"

namespace gemtide {

class Store {
 public:
  // Opens (or creates) the store at `path`, creating its folder. A damaged or foreign file is
  // renamed to "<path>.damaged-<UTC timestamp>", a warning naming both paths goes to `log`,
  // and a fresh store is used. Fails when the folder cannot be created or the file opened.
  static Result<std::unique_ptr<Store>> Open(const std::filesystem::path& path, Log& log);
  // A store that keeps values in memory only (tests, and a run whose file cannot be written).
  static std::unique_ptr<Store> InMemory();
  ~Store();

  int Get(std::string_view key) const;  // 0 when absent
  // Writes through to the file. On failure the value is still kept in memory for this run,
  // and the error says why.
  Status Set(std::string_view key, int value);
  Status DeleteAll();
  // Every stored value, sorted by key. A flat list: the game keeps a handful of keys, and a
  // short binary search beats a tree walk for the reads made every frame.
  using ValueList = std::vector<std::pair<std::string, int>>;
  const ValueList& Values() const { return values_; }
  const std::filesystem::path& path() const { return path_; }
  // Told of every write, after it was made (the trace records them).
  std::function<void(std::string_view key, int value)> onWrite;

 private:
  Store() = default;
  struct Db;
  std::unique_ptr<Db> db_;
  std::filesystem::path path_;
  ValueList::iterator Find(std::string_view key);
  ValueList values_;
};

// $GEMTIDE_STORE, else $XDG_DATA_HOME/gemtide/store.sqlite3, else
// ~/.local/share/gemtide/store.sqlite3.
std::filesystem::path DefaultStorePath();

}  // namespace gemtide
