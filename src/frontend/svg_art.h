// The game's SVG art rasterised into plain SDL surfaces, which any thread may do; making
// textures of them is the sprite cache's business, on the renderer's thread.
#pragma once

#include <SDL.h>

#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "frontend/worker_pool.h"
#include "platform/result.h"

namespace gemtide {

class ArtDiskCache;

struct SurfaceDeleter {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// A drawing's pixels in ARGB8888, the format the software renderer blends fastest from.
struct Raster {
  SurfacePtr surface;
  bool opaque = false;  // no pixel lets the background through
};

// `width` pixels wide with the drawing's aspect; 0 for the drawing's own size.
Result<Raster> RasteriseSvg(const std::string& svg, int width);

// As RasteriseSvg, through the disk cache when there is one.
Result<Raster> RasteriseSvg(const std::string& svg, int width, ArtDiskCache* disk);

// A file's drawing and its own size, which rasterising it once at that size tells.
struct SvgArt {
  std::string svg;
  int width = 0, height = 0;
  Raster natural;  // at its own size; none when the disk cache holds it instead
};
// The error is the warning to show: the file is missing, unreadable or not a drawing. With a
// disk cache, the raster at its own size is left there, and read when it is first drawn.
Result<SvgArt> LoadSvgArt(const std::filesystem::path& path, ArtDiskCache* disk = nullptr);

// Loads every drawing of a folder on worker threads, the largest files first, so that art
// is ready by the time the first frame asks for it; later, rasterises other sizes there too.
class ArtPrefetch {
 public:
  // The disk cache, when there is one, outlives the prefetch.
  ArtPrefetch(const std::filesystem::path& folder, unsigned threads, ArtDiskCache* disk = nullptr);
  ~ArtPrefetch();
  ArtPrefetch(const ArtPrefetch&) = delete;
  ArtPrefetch& operator=(const ArtPrefetch&) = delete;

  // Waits for the named drawing and hands it over; nothing when the folder had no such file
  // when the prefetch started, or it was taken already.
  std::optional<Result<SvgArt>> Take(const std::string& name);
  // Whether Take would return at once.
  bool Ready(const std::string& name) const;
  // Rasterises a drawing at `width` (as RasteriseSvg) on the workers, after the loading.
  std::future<Result<Raster>> Rasterise(std::string svg, int width);

 private:
  // SDL state that the workers share with the thread that draws. SDL works out the CPU's
  // features and its blitters on first use, without a lock: a worker caught halfway could
  // make the drawing thread pick a plainer blitter, which rounds differently. And it shares
  // one description of each pixel format, counted under a lock that a race detector cannot
  // see. Both are settled here, before any job runs, and the formats held until the workers
  // stop, so none is made on one thread and freed on another.
  struct SharedSdlState {
    SharedSdlState();
    ~SharedSdlState();
    SharedSdlState(const SharedSdlState&) = delete;
    SharedSdlState& operator=(const SharedSdlState&) = delete;
    SDL_PixelFormat* drawn;      // what SDL_image rasterises into
    SDL_PixelFormat* converted;  // what the rasters are converted to
  };

  SharedSdlState sdl_;
  ArtDiskCache* disk_;
  std::unordered_map<std::string, std::future<Result<SvgArt>>> pending_;
  WorkerPool workers_;  // last: stopped before the futures it fills go
};

}  // namespace gemtide
