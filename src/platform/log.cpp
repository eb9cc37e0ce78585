#include "platform/log.h"

#include <system_error>

#include "platform/events.h"

namespace gemtide {

void Log::SayStandardErrorInstead(const std::filesystem::path& path) const {
  if (quiet_) return;
  std::fprintf(stderr, "gemtide: cannot write the log %s; logging to standard error\n",
               path.c_str());
}

Log::~Log() {
  if (file_) std::fclose(file_);
}

void Log::OpenFile(const std::filesystem::path& path, std::uintmax_t rotateAt) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::FILE* f = std::fopen(path.c_str(), "a");
  if (!f) {
    SayStandardErrorInstead(path);
    return;
  }
  if (file_) std::fclose(file_);
  file_ = f;
  path_ = path;
  rotateAt_ = rotateAt;
  // Earlier runs' lines count towards the limit too.
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  bytes_ = size > 0 ? static_cast<std::uintmax_t>(size) : 0;
}

void Log::Rotate() {
  std::fclose(file_);
  std::filesystem::path previous = path_;
  previous += ".1";
  std::error_code ec;
  std::filesystem::rename(path_, previous, ec);
  // Where the rename failed the file starts again all the same: its lines are lost, but the
  // log stays within its bound.
  file_ = std::fopen(path_.c_str(), "w");
  bytes_ = 0;
  if (!file_) SayStandardErrorInstead(path_);
  if (ec) {
    Warn("cannot move the log " + path_.string() + " to " + previous.string() + " (" +
         ec.message() + "); it starts again");
  }
}

void Log::Write(std::string_view text) {
  const std::uintmax_t size = text.size() + 1;
  // A line longer than the limit still goes whole into a file of its own.
  if (file_ && bytes_ > 0 && bytes_ + size > rotateAt_) Rotate();
  std::FILE* out = file_ ? file_ : stderr;
  if (out == stderr && quiet_) return;
  const int written = std::fprintf(out, "%.*s\n", static_cast<int>(text.size()), text.data());
  std::fflush(out);
  if (out == file_ && written > 0) bytes_ += static_cast<std::uintmax_t>(written);
}

void Log::Line(std::string_view text) {
  Write(text);
  for (auto& listener : listeners_) listener(text);
  if (events) events->Post(LogLine{std::string(text)});
}

void Log::Warn(std::string_view text) {
  const std::string line = "warning: " + std::string(text);
  Line(line);
  if (file_ && !quiet_) std::fprintf(stderr, "gemtide: %s\n", line.c_str());
}

void Log::AddListener(std::function<void(std::string_view)> listener) {
  listeners_.push_back(std::move(listener));
}

}  // namespace gemtide
