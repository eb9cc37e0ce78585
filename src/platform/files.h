// Files the program reads or writes on its own, done so that an odd one (a folder, a FIFO, a
// device, a huge file) or a failed write is said, never hung on, crashed on or passed over.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace gemtide {

// A settings file holds a few hundred bytes: anything near this is not one.
inline constexpr uintmax_t kMaxSettingsFileBytes = uintmax_t{1} << 20;

// The bytes of a file that may be absent: nothing when it does not exist; an error naming the
// path when it is not a regular file (after links), holds more than `maxBytes` or cannot be
// read. Never blocks: the type is checked before the file is opened, and the open itself does
// not wait, should a FIFO take the file's place in between.
Result<std::optional<std::string>> ReadOptionalFile(const std::filesystem::path& path,
                                                    uintmax_t maxBytes);

// A file the program writes piece by piece. The first failure is kept, and Close gives it
// with the path, what the file is ("the trace") and the reason; the flush and the close are
// checked too, since a full disk often fails only there.
class OutputFile {
 public:
  static Result<OutputFile> Open(const std::filesystem::path& path, std::string_view what);
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) = delete;
  ~OutputFile();  // closes without a word if Close was not called

  void Write(std::string_view text);
  Status Close();

 private:
  OutputFile(std::FILE* file, std::filesystem::path path, std::string_view what)
      : file_(file), path_(std::move(path)), what_(what) {}
  Error Failed(int error) const;

  std::FILE* file_;
  std::filesystem::path path_;
  std::string what_;
  int error_ = 0;  // the first failure's errno
};

// Replaces `path` with `text`, as OutputFile writes it.
Status WriteWholeFile(const std::filesystem::path& path, std::string_view text,
                      std::string_view what);

// Whether writing `path` writes `file`: the same file by device and inode when both exist,
// else the same absolute path once links and dots are resolved, a link that names a file not
// yet made included.
bool SameFile(const std::filesystem::path& path, const std::filesystem::path& file);
// Whether writing `path` writes a file inside `folder`, at any depth, by the same rules.
bool InsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace gemtide
