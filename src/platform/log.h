// The diagnostic log: lines to a file beside the store, or to standard error. The file is
// rotated: past a size it becomes gemtide.log.1 (replacing the one before) and starts again.
#pragma once

#include <cstdint>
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
  // A round writes about 15 KB (a line for every cleared gem): some seventy rounds a file, and
  // the log and its previous file together never take more than 2 MB.
  static constexpr std::uintmax_t kRotateBytes = 1 << 20;

  Log() = default;  // writes to standard error
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // Appends to `path`; on failure keeps writing to standard error and says why there. A line
  // that would take the file past `rotateAt` bytes first moves it to `path` + ".1".
  void OpenFile(const std::filesystem::path& path, std::uintmax_t rotateAt = kRotateBytes);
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
  void Rotate();
  void SayStandardErrorInstead(const std::filesystem::path& path) const;

  std::FILE* file_ = nullptr;
  std::filesystem::path path_;
  std::uintmax_t bytes_ = 0;  // in the file: counted as written, so a line costs no file query
  std::uintmax_t rotateAt_ = kRotateBytes;
  bool quiet_ = false;
  std::vector<std::function<void(std::string_view)>> listeners_;
};

}  // namespace gemtide
