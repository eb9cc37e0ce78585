// Makes a file or folder immutable for as long as a guard lives: the Linux attribute that stops
// every write, root's too, where a read-only mode would not.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

namespace gemtide::testing {

class Immutable {
 public:
  explicit Immutable(const std::filesystem::path& path) : path_(path) { ok_ = Mark(true); }
  ~Immutable() {
    if (ok_) Mark(false);
  }
  Immutable(const Immutable&) = delete;
  Immutable& operator=(const Immutable&) = delete;

  // False where the file system or the user's capabilities do not allow the attribute.
  bool ok() const { return ok_; }

 private:
  bool Mark(bool on) const {
    const int file = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) return false;
    int flags = 0;
    bool done = ioctl(file, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ioctl(file, FS_IOC_SETFLAGS, &flags) == 0;
    close(file);
    return done;
  }

  std::filesystem::path path_;
  bool ok_ = false;
};

}  // namespace gemtide::testing
