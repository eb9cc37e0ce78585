#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gemtide {

namespace fs = std::filesystem;

namespace {

// More links than this in a row are a loop, as the kernel counts them.
constexpr int kMaxLinks = 40;

std::string Reason(int error) {
  return std::generic_category().message(error);
}

// errno after a failed call, which some report without setting it.
int LastError() {
  return errno != 0 ? errno : EIO;
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

Error NotARegularFile(const fs::path& path, mode_t mode) {
  return Error{path.string() + ": " + KindOf(mode) + ", not a regular file"};
}

Error TooLarge(const fs::path& path, uintmax_t maxBytes) {
  return Error{path.string() + ": larger than " + std::to_string(maxBytes) + " bytes"};
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// `path` made absolute, its links followed and its dots resolved as far as it exists. A last
// link that names a file not yet made is followed as well: writing through it makes that file.
fs::path Resolved(const fs::path& path) {
  std::error_code error;
  fs::path at = fs::absolute(path, error);
  if (error) return path.lexically_normal();
  for (int links = 0; links < kMaxLinks; ++links) {
    const fs::path canonical = fs::weakly_canonical(at, error);
    at = error ? at.lexically_normal() : canonical;
    if (!fs::is_symlink(fs::symlink_status(at, error))) break;
    const fs::path target = fs::read_symlink(at, error);
    if (error) break;
    at = at.parent_path() / target;
  }
  // "a/b/" names what "a/b" does.
  return at.has_filename() || !at.has_relative_path() ? at : at.parent_path();
}

}  // namespace

Result<std::optional<std::string>> ReadOptionalFile(const fs::path& path, uintmax_t maxBytes) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<std::string>();
    return Error{path.string() + ": " + Reason(errno)};
  }
  if (!S_ISREG(info.st_mode)) return NotARegularFile(path, info.st_mode);
  if (static_cast<uintmax_t>(info.st_size) > maxBytes) return TooLarge(path, maxBytes);

  const Descriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return Error{path.string() + ": " + Reason(errno)};
  // What was opened may not be what was looked at.
  if (fstat(fd.get(), &info) != 0) return Error{path.string() + ": " + Reason(errno)};
  if (!S_ISREG(info.st_mode)) return NotARegularFile(path, info.st_mode);
  std::string text;
  char buffer[16384];
  while (text.size() <= maxBytes) {
    const ssize_t got = read(fd.get(), buffer, sizeof buffer);
    if (got == 0) return std::optional<std::string>(std::move(text));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Error{path.string() + ": " + Reason(errno)};
    text.append(buffer, static_cast<size_t>(got));
  }
  return TooLarge(path, maxBytes);  // it grew since it was looked at
}

Result<OutputFile> OutputFile::Open(const fs::path& path, std::string_view what) {
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "w");
  OutputFile output(file, path, what);
  if (!file) return output.Failed(LastError());
  return output;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      path_(std::move(other.path_)),
      what_(std::move(other.what_)),
      error_(other.error_) {}

OutputFile::~OutputFile() {
  if (file_) std::fclose(file_);
}

void OutputFile::Write(std::string_view text) {
  if (!file_ || error_ != 0) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) error_ = LastError();
}

Status OutputFile::Close() {
  if (!file_) return Status::Ok();
  errno = 0;
  if (std::fflush(file_) != 0 && error_ == 0) error_ = LastError();
  errno = 0;
  if (std::fclose(std::exchange(file_, nullptr)) != 0 && error_ == 0) error_ = LastError();
  if (error_ != 0) return Failed(error_);
  return Status::Ok();
}

Error OutputFile::Failed(int error) const {
  return Error{path_.string() + ": cannot write " + what_ + ": " + Reason(error)};
}

Status WriteWholeFile(const fs::path& path, std::string_view text, std::string_view what) {
  Result<OutputFile> file = OutputFile::Open(path, what);
  if (!file) return file.error();
  file->Write(text);
  return file->Close();
}

bool SameFile(const fs::path& path, const fs::path& file) {
  std::error_code error;
  // Hard links and mounts of one file under two names too.
  if (fs::equivalent(path, file, error)) return true;
  return Resolved(path) == Resolved(file);
}

bool InsideFolder(const fs::path& path, const fs::path& folder) {
  const fs::path resolvedFolder = Resolved(folder);
  const fs::path resolved = Resolved(path);
  if (std::mismatch(resolvedFolder.begin(), resolvedFolder.end(), resolved.begin(), resolved.end())
          .first == resolvedFolder.end())
    return true;
  // The folder reached by another way than its name (a mount).
  std::error_code error;
  for (fs::path parent = resolved.parent_path(); parent.has_relative_path();
       parent = parent.parent_path()) {
    if (fs::equivalent(parent, resolvedFolder, error)) return true;
  }
  return false;
}

}  // namespace gemtide
