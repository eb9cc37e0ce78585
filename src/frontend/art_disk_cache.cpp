/*
 * Keeps rasterised drawings as files named by a hash, so a lookup needs no index: the same
 * version, drawing and width lead straight to one path. Rasterise tries Find first and falls back
 * to drawing and Keep; Ensure makes do with Peek, which stops after the header. Keep writes and
 * renames a file, then has Bound trim the folder, using the file times that Find refreshes on each
 * hit. Failures to read or write cost only a redraw, never an error to the caller of Rasterise.
 */
#include "frontend/art_disk_cache.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace gemtide {

namespace fs = std::filesystem;

namespace {

constexpr std::array<char, 8> kMagic{'G', 'E', 'M', 'A', 'R', 'T', '0', '1'};
constexpr const char* kExtension = ".argb";

// Written and read as raw memory, so the field order and sizes are the file format. A change to
// them needs a new magic, or old files would be read with the wrong layout.
struct FileHeader {
  std::array<char, 8> magic;
  uint64_t key;
  int32_t width, height;
  uint32_t opaque;
  uint32_t unused;
  uint64_t checksum;  // of the pixels and the fields above
};
// 8 + 8 + 4 + 4 + 4 + 4 + 8: the fields fill the struct with no padding, so no undefined bytes
// reach the file.
static_assert(sizeof(FileHeader) == 40);

// A fast 64-bit mix over whole words, to tell a damaged file from a sound one; not a
// cryptographic hash.
uint64_t Mix(uint64_t hash, uint64_t word) {
  hash ^= word * 0x9e3779b97f4a7c15ull;
  hash = (hash << 31) | (hash >> 33);
  return hash * 0xbf58476d1ce4e5b9ull;
}

// Takes whole words, then the rest padded with zeros, then the size. For 11 bytes that is one
// word, a tail of 3 bytes and the number 11; the size tells data ending in zero bytes from shorter
// data. memcpy allows any alignment.
uint64_t HashBytes(uint64_t hash, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    hash = Mix(hash, word);
  }
  uint64_t tail = 0;
  std::memcpy(&tail, bytes + i, size - i);
  return Mix(Mix(hash, tail), size);
}

// Hashes row by row and only the w * 4 bytes in use, since a surface's pitch may add padding that
// is not kept in the file.
uint64_t Checksum(const FileHeader& header, const SDL_Surface* surface) {
  uint64_t hash = Mix(
      header.key, static_cast<uint64_t>(header.width) << 32 | static_cast<uint32_t>(header.height));
  hash = Mix(hash, header.opaque);
  for (int y = 0; y < surface->h; ++y)
    hash = HashBytes(hash, static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch,
                     static_cast<size_t>(surface->w) * 4);
  return hash;
}

uint64_t KeyOf(uint64_t versionKey, const std::string& svg, int width) {
  return Mix(HashBytes(versionKey, svg.data(), svg.size()), static_cast<uint32_t>(width));
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Reads the header of a kept file; nothing when the file is missing or not one of ours.
std::optional<FileHeader> ReadHeader(std::FILE* file, uint64_t key) {
  FileHeader header;
  if (std::fread(&header, sizeof header, 1, file) != 1) return std::nullopt;
  // The sizes are checked before Find allocates a surface from them; 16384 is the largest side
  // accepted.
  if (header.magic != kMagic || header.key != key || header.width <= 0 || header.height <= 0 ||
      header.width > 1 << 14 || header.height > 1 << 14)
    return std::nullopt;
  return header;
}

}  // namespace

ArtDiskCache::ArtDiskCache(fs::path folder, std::string version, Log& log, std::uintmax_t maxBytes)
    : folder_(std::move(folder)),
      versionKey_(HashBytes(0x6a09e667f3bcc908ull, version.data(), version.size())),
      maxBytes_(maxBytes) {
  std::error_code error;
  fs::create_directories(folder_, error);
  // Adding, renaming and removing entries in a folder takes both write and search permission.
  writable_ = !error && ::access(folder_.c_str(), W_OK | X_OK) == 0;
  if (!writable_)
    log.Warn("art cache " + folder_.string() + " cannot be written" +
             (error ? ": " + error.message() : std::string()) + "; art is drawn at every start");
}

fs::path ArtDiskCache::FileFor(const std::string& svg, int width) const {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx",
                static_cast<unsigned long long>(KeyOf(versionKey_, svg, width)));
  return folder_ / (std::string(name) + kExtension);
}

Result<Raster> ArtDiskCache::Rasterise(const std::string& svg, int width) {
  if (std::optional<Raster> kept = Find(svg, width)) return std::move(*kept);
  Result<Raster> raster = RasteriseSvg(svg, width);
  // A failed write is ignored on purpose: the picture in hand is still good.
  if (raster) (void)Keep(svg, width, *raster);
  return raster;
}

bool ArtDiskCache::Ensure(const std::string& svg, int width) {
  if (!writable_) return false;
  if (Peek(svg, width)) return true;
  Result<Raster> raster = RasteriseSvg(svg, width);
  return raster && Keep(svg, width, *raster);
}

std::optional<ArtDiskCache::Size> ArtDiskCache::Peek(const std::string& svg, int width) const {
  FilePtr file(std::fopen(FileFor(svg, width).c_str(), "rb"));
  if (!file) return std::nullopt;
  const std::optional<FileHeader> header = ReadHeader(file.get(), KeyOf(versionKey_, svg, width));
  if (!header) return std::nullopt;
  return Size{header->width, header->height};
}

std::optional<Raster> ArtDiskCache::Find(const std::string& svg, int width) const {
  const fs::path path = FileFor(svg, width);
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  const std::optional<FileHeader> header = ReadHeader(file.get(), KeyOf(versionKey_, svg, width));
  Raster raster;
  if (header)
    raster.surface.reset(SDL_CreateRGBSurfaceWithFormat(0, header->width, header->height, 32,
                                                        SDL_PIXELFORMAT_ARGB8888));
  // Without a valid header there is no surface, so this starts false and the short-circuits below
  // never touch the empty header.
  bool sound = raster.surface != nullptr;
  for (int y = 0; sound && y < header->height; ++y)
    sound = std::fread(static_cast<uint8_t*>(raster.surface->pixels) + y * raster.surface->pitch,
                       static_cast<size_t>(header->width) * 4, 1, file.get()) == 1;
  // Nothing may follow the pixels: a longer file is not the one written.
  sound = sound && std::fgetc(file.get()) == EOF &&
          Checksum(*header, raster.surface.get()) == header->checksum;
  file.reset();
  std::error_code error;
  if (!sound) {
    // Drawn again by the caller, and kept again over it.
    fs::remove(path, error);
    return std::nullopt;
  }
  raster.opaque = header->opaque != 0;
  // Its time is when it was last used, which decides what goes first when the folder is full.
  fs::last_write_time(path, fs::file_time_type::clock::now(), error);
  return raster;
}

bool ArtDiskCache::Keep(const std::string& svg, int width, const Raster& raster) {
  const SDL_Surface* surface = raster.surface.get();
  if (!writable_ || !surface || surface->format->format != SDL_PIXELFORMAT_ARGB8888) return false;
  // The checksum starts at 0 and is filled in next; Checksum does not read that field.
  FileHeader header{kMagic,     KeyOf(versionKey_, svg, width), surface->w,
                    surface->h, raster.opaque ? 1u : 0u,        0,
                    0};
  header.checksum = Checksum(header, surface);

  // A name of its own for each writer, so two threads keeping the same picture never share one.
  static std::atomic<uint64_t> written{0};
  const fs::path path = FileFor(svg, width);
  fs::path temporary = path;
  // The suffix follows ".argb", so the temporary's extension is not kExtension and Bound passes
  // over it. Being in the same folder, it can be renamed without a copy.
  temporary += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(written++);
  FilePtr file(std::fopen(temporary.c_str(), "wb"));
  bool ok = file && std::fwrite(&header, sizeof header, 1, file.get()) == 1;
  for (int y = 0; ok && y < surface->h; ++y)
    ok = std::fwrite(static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch,
                     static_cast<size_t>(surface->w) * 4, 1, file.get()) == 1;
  // Buffered data may fail to reach the disk only at the close, so its result counts too. `ok`
  // comes last so that the file is closed even after a failed write.
  ok = file && std::fclose(file.release()) == 0 && ok;
  std::error_code error;
  if (ok) fs::rename(temporary, path, error);
  if (!ok || error) {
    fs::remove(temporary, error);
    return false;
  }
  Bound();
  return true;
}

void ArtDiskCache::Bound() {
  std::lock_guard lock(bounding_);
  struct Kept {
    fs::file_time_type used;
    std::uintmax_t bytes;
    fs::path path;
  };
  std::vector<Kept> files;
  std::uintmax_t total = 0;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_, error)) {
    std::error_code statError;
    const std::uintmax_t bytes = entry.file_size(statError);
    const fs::file_time_type used = entry.last_write_time(statError);
    if (statError || entry.path().extension() != kExtension) continue;
    files.push_back({used, bytes, entry.path()});
    total += bytes;
  }
  if (total <= maxBytes_) return;
  std::ranges::sort(files, std::less{}, &Kept::used);
  // Oldest use first, until the rest fits: with a bound of 100 and files of 40, 50 and 30,
  // removing the first leaves 80 and the loop stops. Only a removal that succeeded lowers the
  // total.
  for (const Kept& file : files) {
    if (total <= maxBytes_) break;
    if (fs::remove(file.path, error)) total -= file.bytes;
  }
}

}  // namespace gemtide
