#include "frontend/svg_art.h"

#include "frontend/art_disk_cache.h"

#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace gemtide {

namespace {

bool Opaque(const SDL_Surface* argb) {
  for (int y = 0; y < argb->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                        y * argb->pitch);
    for (int x = 0; x < argb->w; ++x)
      if (row[x] >> 24 != 0xff) return false;
  }
  return true;
}

}  // namespace

Result<Raster> RasteriseSvg(const std::string& svg, int width) {
  SDL_RWops* source = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
  SurfacePtr drawn(IMG_LoadSizedSVG_RW(source, width, 0));
  SDL_RWclose(source);
  // SDL keeps its error message per thread: it is read here, on the thread that failed.
  if (!drawn || drawn->w <= 0 || drawn->h <= 0) return Error{IMG_GetError()};
  Raster raster;
  raster.surface.reset(SDL_ConvertSurfaceFormat(drawn.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  if (!raster.surface) return Error{SDL_GetError()};
  raster.opaque = Opaque(raster.surface.get());
  return raster;
}

Result<Raster> RasteriseSvg(const std::string& svg, int width, ArtDiskCache* disk) {
  return disk ? disk->Rasterise(svg, width) : RasteriseSvg(svg, width);
}

Result<SvgArt> LoadSvgArt(const std::filesystem::path& path, ArtDiskCache* disk) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return Error{"sprite art missing: " + path.string()};
  std::ostringstream text;
  text << file.rdbuf();
  SvgArt art{.svg = text.str(), .width = 0, .height = 0, .natural = {}};
  if (disk)
    if (std::optional<ArtDiskCache::Size> kept = disk->Peek(art.svg, 0)) {
      art.width = kept->width;
      art.height = kept->height;
      return art;
    }
  Result<Raster> natural = RasteriseSvg(art.svg, 0);
  if (!natural)
    return Error{"sprite art unreadable: " + path.string() + ": " + natural.error().message};
  art.width = natural->surface->w;
  art.height = natural->surface->h;
  // Kept on disk, it is read back when first drawn rather than held until then.
  if (!disk || !disk->Keep(art.svg, 0, *natural)) art.natural = std::move(*natural);
  return art;
}

ArtPrefetch::SharedSdlState::SharedSdlState()
    : drawn(SDL_AllocFormat(SDL_PIXELFORMAT_RGBA32)),
      converted(SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888)) {
  // A drawing of one pixel takes the workers' path through SDL once, and the blits that
  // draw frames need the CPU's features.
  (void)RasteriseSvg(
      "<svg xmlns='http://www.w3.org/2000/svg' width='1' height='1'><rect width='1' "
      "height='1'/></svg>",
      0);
  (void)SDL_HasSSE();
}

ArtPrefetch::SharedSdlState::~SharedSdlState() {
  if (drawn) SDL_FreeFormat(drawn);
  if (converted) SDL_FreeFormat(converted);
}

ArtPrefetch::ArtPrefetch(const std::filesystem::path& folder, unsigned threads, ArtDiskCache* disk)
    : disk_(disk), workers_(threads) {
  std::vector<std::pair<uintmax_t, std::filesystem::path>> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::error_code sizeError;
    const uintmax_t size = entry.file_size(sizeError);
    if (entry.path().extension() == ".svg" && !sizeError) files.emplace_back(size, entry.path());
  }
  // The longest to draw bounds the wait; a file's size is a fair guess at it.
  std::ranges::sort(files, std::greater{});
  // A named capture: clang 14 cannot capture a structured binding.
  for (const auto& [size, file] : files)
    pending_.emplace(file.stem().string(),
                     workers_.Submit([path = file, disk] { return LoadSvgArt(path, disk); }));
}

ArtPrefetch::~ArtPrefetch() = default;

std::optional<Result<SvgArt>> ArtPrefetch::Take(const std::string& name) {
  const auto found = pending_.find(name);
  if (found == pending_.end()) return std::nullopt;
  Result<SvgArt> art = found->second.get();
  pending_.erase(found);
  return art;
}

bool ArtPrefetch::Ready(const std::string& name) const {
  const auto found = pending_.find(name);
  return found == pending_.end() ||
         found->second.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

std::future<Result<Raster>> ArtPrefetch::Rasterise(std::string svg, int width) {
  return workers_.Submit(
      [svg = std::move(svg), width, disk = disk_] { return RasteriseSvg(svg, width, disk); });
}

}  // namespace gemtide
