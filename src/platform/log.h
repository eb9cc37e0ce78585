// The diagnostic log: lines to a file beside the store, or to standard error.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gemtide {

class Events;

class Log {
 public:
  Log() = default;  // writes to standard error
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // Appends to `path`; on failure keeps writing to standard error and says why there.
  void OpenFile(const std::filesystem::path& path);
  void Line(std::string_view text);
  // Warnings go to standard error as well, since the player may need to act on them.
  void Warn(std::string_view text);
  // Listeners see every line.
  void AddListener(std::function<void(std::string_view)> listener);
  void SetQuiet(bool quiet) { quiet_ = quiet; }  // tests keep standard error clean

  // Where every line is posted as well: the buffer of the engine that runs over this log, set
  // by it and cleared when it goes, since the log outlives it.
  Events* events = nullptr;

 private:
  void Write(std::string_view text);

  std::FILE* file_ = nullptr;
  bool quiet_ = false;
  std::vector<std::function<void(std::string_view)>> listeners_;
};

}  // namespace gemtide
