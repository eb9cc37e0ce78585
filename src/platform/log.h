// The diagnostic log: lines to a file beside the store, or to standard error.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gemtide {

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
  // Listeners see every line (the trace records them).
  void AddListener(std::function<void(std::string_view)> listener);
  void SetQuiet(bool quiet) { quiet_ = quiet; }  // tests keep standard error clean

 private:
  void Write(std::string_view text);

  std::FILE* file_ = nullptr;
  bool quiet_ = false;
  std::vector<std::function<void(std::string_view)>> listeners_;
};

}  // namespace gemtide
