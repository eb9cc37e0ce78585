// Rasterised art kept on disk between runs, so that a start reads its pictures instead of
// drawing them again. A file is keyed by the drawing's bytes, the width asked for and the
// program's version, holds the pixels exactly as rasterised, and is checked (magic, sizes, a
// checksum) when read: a damaged one is removed and drawn again. Files are written whole
// (a temporary file renamed over), and the oldest used go when the folder passes its bound.
// Any thread may use one cache.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "frontend/svg_art.h"
#include "platform/log.h"

namespace gemtide {

class ArtDiskCache {
 public:
  // A folder that cannot be made or written is warned about once, here; the cache then only
  // rasterises. `version` is the program's: another version's files are never read.
  ArtDiskCache(std::filesystem::path folder, std::string version, Log& log,
               std::uintmax_t maxBytes = kMaxBytes);

  // The drawing at `width` (as RasteriseSvg): read when a sound file is kept, else
  // rasterised and kept.
  Result<Raster> Rasterise(const std::string& svg, int width);
  // The picture's size when a file is kept for it, reading its header alone.
  struct Size {
    int width = 0, height = 0;
  };
  std::optional<Size> Peek(const std::string& svg, int width) const;
  // Makes sure a file is kept for `svg` at `width`, rasterising it when there is none, so that
  // its first draw reads it: false when none could be kept. A file kept already is not read.
  bool Ensure(const std::string& svg, int width);
  // Keeps a raster made of `svg` at `width`; false when it could not be written.
  bool Keep(const std::string& svg, int width, const Raster& raster);
  // The kept raster, or nothing when there is none or it was damaged (then it is removed).
  std::optional<Raster> Find(const std::string& svg, int width) const;

  bool writable() const { return writable_; }
  const std::filesystem::path& folder() const { return folder_; }
  // The file that holds `svg` at `width`.
  std::filesystem::path FileFor(const std::string& svg, int width) const;

  // Every size of every drawing the game shows at 540 x 960 takes some 12 MB.
  static constexpr std::uintmax_t kMaxBytes = 32u << 20;

 private:
  void Bound();

  std::filesystem::path folder_;
  uint64_t versionKey_;
  std::uintmax_t maxBytes_;
  bool writable_ = false;
  std::mutex bounding_;  // one worker at a time trims the folder
};

}  // namespace gemtide
