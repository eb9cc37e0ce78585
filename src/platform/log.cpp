#include "platform/log.h"

#include <system_error>

#include "platform/events.h"

namespace gemtide {

Log::~Log() {
  if (file_) std::fclose(file_);
}

void Log::OpenFile(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::FILE* f = std::fopen(path.c_str(), "a");
  if (!f) {
    if (quiet_) return;
    std::fprintf(stderr, "gemtide: cannot write the log %s; logging to standard error\n",
                 path.c_str());
    return;
  }
  if (file_) std::fclose(file_);
  file_ = f;
}

void Log::Write(std::string_view text) {
  std::FILE* out = file_ ? file_ : stderr;
  if (out == stderr && quiet_) return;
  std::fprintf(out, "%.*s\n", static_cast<int>(text.size()), text.data());
  std::fflush(out);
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
