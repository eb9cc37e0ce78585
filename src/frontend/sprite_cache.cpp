#include "frontend/sprite_cache.h"

#include <SDL.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace gemtide {

namespace {

void ReleaseFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace

SpriteCache::SpriteCache(SDL_Renderer* renderer, std::filesystem::path folder, Log& log,
                         std::unique_ptr<ArtPrefetch> prefetch, bool resizeAhead,
                         ArtDiskCache* disk, size_t budgetBytes)
    : renderer_(renderer),
      folder_(std::move(folder)),
      log_(log),
      prefetch_(std::move(prefetch)),
      resizeAhead_(resizeAhead && prefetch_),
      disk_(disk),
      budget_(budgetBytes) {}

SpriteCache::~SpriteCache() = default;

SpriteCache::Picture SpriteCache::Get(const std::string& name, float width, float height,
                                      Pending pending) {
  if (!(width > 0) || !(height > 0)) return {};
  if (pending == Pending::Skip && prefetch_ && !assets_.contains(name) && !prefetch_->Ready(name))
    return {.texture = {}, .opaque = false, .pending = true};
  Asset& asset = Load(name);
  if (asset.svg.empty()) return {};
  const int step = StepFor(asset, width, height);
  if (auto found = asset.bySize.find(step); found != asset.bySize.end()) {
    found->second.lastDrawn = frame_;
    return {found->second.texture, found->second.opaque};
  }
  if (resizeAhead_)
    if (std::optional<Picture> picture = ResizeAhead(name, asset, step)) return *picture;
  return Rasterise(name, asset, step);
}

bool SpriteCache::KeepOnDisk(const std::string& name, float width, float height,
                             WorkerPool& workers) {
  if (!disk_ || !(width > 0) || !(height > 0)) return true;
  if (prefetch_ && !assets_.contains(name) && !prefetch_->Ready(name)) return false;
  const Asset& asset = Load(name);
  if (asset.svg.empty()) return true;
  const int step = StepFor(asset, width, height);
  if (asset.bySize.contains(step) || asset.making.contains(step)) return true;
  // What the job captures is its own: the cache may be gone by the time it runs.
  (void)workers.Submit([disk = disk_, svg = asset.svg, width = WidthAt(asset, step)] {
    (void)disk->Ensure(svg, width);
  });
  return true;
}

void SpriteCache::EndFrame() {
  // A frame that draws more than the budget keeps all it draws: the look for what to let go
  // is then made now and then, not every frame.
  if (bytes_ > budget_ && frame_ >= nextEviction_) {
    nextEviction_ = frame_ + kEvictionFrames;
    struct Drawn {
      uint64_t lastDrawn;
      Asset* asset;
      int step;
    };
    std::vector<Drawn> old;
    for (auto& [name, asset] : assets_)
      for (const auto& [step, stored] : asset.bySize)
        // What this frame drew stays: its commands hold the ids.
        if (stored.texture && stored.lastDrawn < frame_)
          old.push_back({stored.lastDrawn, &asset, step});
    std::ranges::sort(old, std::less{}, &Drawn::lastDrawn);
    for (const Drawn& drawn : old) {
      if (bytes_ <= budget_) break;
      const auto stored = drawn.asset->bySize.find(drawn.step);
      textures_.Release(stored->second.texture);
      bytes_ -= stored->second.bytes;
      drawn.asset->bySize.erase(stored);
    }
    // The pictures were large and made at different times: their pages are handed back
    // rather than kept for a malloc that may never come.
    if (!old.empty()) ReleaseFreedMemory();
  }
  ++frame_;
}

void SpriteCache::ReleaseTextures() {
  textures_.ReleaseAll();
  for (auto& [name, asset] : assets_) asset.bySize.clear();
  bytes_ = 0;
}

SpriteCache::Asset& SpriteCache::Load(const std::string& name) {
  auto [it, inserted] = assets_.try_emplace(name);
  Asset& asset = it->second;
  if (!inserted) return asset;

  std::optional<Result<SvgArt>> prefetched = prefetch_ ? prefetch_->Take(name) : std::nullopt;
  Result<SvgArt> art =
      prefetched ? std::move(*prefetched) : LoadSvgArt(folder_ / (name + ".svg"), disk_);
  if (!art) {
    log_.Warn(art.error().message);
    return asset;
  }
  asset.svg = std::move(art->svg);
  asset.width = static_cast<float>(art->width);
  asset.height = static_cast<float>(art->height);
  asset.natural = std::move(art->natural);
  return asset;
}

int SpriteCache::StepFor(const Asset& asset, float width, float height) {
  // Shrinking art (a particle fading to nothing) stops at the smallest picture, rather than
  // making one for every size on its way to zero.
  const float needed = std::max({width / asset.width, height / asset.height,
                                 kMinPixels / std::max(asset.width, asset.height)});
  // The small allowance keeps a size that is exactly a step from rounding up past it.
  return static_cast<int>(std::ceil(std::log(needed) / std::log(kSizeStep) - 1e-4f));
}

int SpriteCache::WidthAt(const Asset& asset, int step) {
  const float largest = std::max(asset.width, asset.height);
  const float scale = std::min(std::pow(kSizeStep, static_cast<float>(step)), kMaxPixels / largest);
  return scale == 1 ? 0 : std::max(1, static_cast<int>(std::lround(asset.width * scale)));
}

SpriteCache::Picture SpriteCache::Rasterise(const std::string& name, Asset& asset, int step) {
  const int width = WidthAt(asset, step);
  // At its own size the drawing was rasterised by loading it already.
  Result<Raster> raster = width == 0 && asset.natural.surface
                              ? std::move(asset.natural)
                              : RasteriseSvg(asset.svg, width, disk_);
  return Keep(name, asset, step, width, std::move(raster));
}

// A scale tween crossing a size step, or art first shown at another size than its own, would
// otherwise hold its frame up for the rasterising; the stand-in is drawn scaled to the size
// asked for. Nothing when there is no other size, or this one needs no rasterising.
std::optional<SpriteCache::Picture> SpriteCache::ResizeAhead(const std::string& name, Asset& asset,
                                                             int step) {
  const int width = WidthAt(asset, step);
  // Nor does a size on disk wait long: reading it is the cost of a copy.
  if (width == 0 && (asset.natural.surface || disk_)) return std::nullopt;
  // The drawing's own size was rasterised by loading it: it costs a texture only.
  if (asset.natural.surface) Rasterise(name, asset, 0);
  Stored* nearest = nullptr;
  int distance = 0;
  for (auto& [made, stored] : asset.bySize) {
    // Ascending: of two as near, the larger stands in.
    if (stored.texture && (!nearest || std::abs(made - step) <= distance)) {
      nearest = &stored;
      distance = std::abs(made - step);
    }
  }
  if (!nearest) return std::nullopt;
  auto [job, posted] = asset.making.try_emplace(step);
  if (posted) job->second = prefetch_->Rasterise(asset.svg, width);
  if (job->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    nearest->lastDrawn = frame_;
    return Picture{nearest->texture, nearest->opaque};
  }
  Result<Raster> raster = job->second.get();
  asset.making.erase(job);
  return Keep(name, asset, step, width, std::move(raster));
}

SpriteCache::Picture SpriteCache::Keep(const std::string& name, Asset& asset, int step, int width,
                                       Result<Raster> raster) {
  Stored& stored = asset.bySize[step];
  if (raster) {
    // A picture made again is a new one: what drew the old must not take it for the same.
    if (textures_.Resolve(stored.texture)) bytes_ -= stored.bytes;
    textures_.Release(stored.texture);
    stored.texture = textures_.Add(SDL_CreateTextureFromSurface(renderer_, raster->surface.get()));
    stored.opaque = raster->opaque;
    stored.bytes = stored.texture ? static_cast<size_t>(raster->surface->w) *
                                        static_cast<size_t>(raster->surface->h) * 4
                                  : 0;
    bytes_ += stored.bytes;
  }
  stored.lastDrawn = frame_;
  if (!stored.texture) {
    // Kept as an empty entry, so a failing size is warned about once, not every frame.
    log_.Warn("sprite art " + name + " could not be drawn at " +
              std::to_string(width == 0 ? static_cast<int>(asset.width) : width) +
              " px: " + (raster ? SDL_GetError() : raster.error().message));
    return {};
  }
  SDL_Texture* texture = textures_.Resolve(stored.texture);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  return {stored.texture, stored.opaque};
}

}  // namespace gemtide
