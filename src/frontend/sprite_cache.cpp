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
                                      Pending pending, float degrees) {
  if (!(width > 0) || !(height > 0)) return {};
  if (pending == Pending::Skip && prefetch_ && !assets_.contains(name) && !prefetch_->Ready(name))
    return {.texture = {}, .opaque = false, .pending = true};
  Asset& asset = Load(name);
  if (asset.svg.empty()) return {};
  const int step = StepFor(asset, width, height);
  auto found = asset.bySize.find(step);
  if (found == asset.bySize.end()) {
    if (resizeAhead_)
      if (std::optional<Picture> picture = ResizeAhead(name, asset, step)) return *picture;
    Rasterise(name, asset, step);
    found = asset.bySize.find(step);
  }
  Stored& upright = found->second;
  upright.lastDrawn = frame_;
  if (degrees != 0 && upright.texture)
    if (std::optional<Picture> turned = Turned(name, asset, step, upright, degrees)) return *turned;
  return {upright.texture, upright.opaque};
}

// Nothing while the turned picture is being made on the workers, or when it cannot be made:
// the upright one is turned as it is drawn meanwhile.
std::optional<SpriteCache::Picture> SpriteCache::Turned(const std::string& name, Asset& asset,
                                                        int step, const Stored& upright,
                                                        float degrees) {
  const int turn =
      (static_cast<int>(std::lround(degrees / 360 * kTurnSteps)) % kTurnSteps + kTurnSteps) %
      kTurnSteps;
  if (turn == 0) return Picture{upright.texture, false, false, 0, upright.width, upright.height};
  const float carried = static_cast<float>(turn) * 360 / kTurnSteps;
  const Turn key{step, turn};
  auto found = asset.turned.find(key);
  if (found == asset.turned.end()) {
    const int width = WidthAt(asset, step);
    Result<Raster> raster = Error{""};
    if (resizeAhead_) {
      auto [job, posted] = asset.turning.try_emplace(key);
      if (posted) job->second = prefetch_->Rasterise(asset.svg, width, carried);
      if (job->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return std::nullopt;
      raster = job->second.get();
      asset.turning.erase(job);
    } else {
      raster = RasteriseTurned(asset.svg, width, carried, disk_);
    }
    found = asset.turned.try_emplace(key).first;
    // Kept as an empty entry when it fails, so that it is warned about once.
    if (!Store(found->second, raster))
      log_.Warn("sprite art " + name +
                " could not be turned: " + (raster ? SDL_GetError() : raster.error().message));
  }
  Stored& stored = found->second;
  stored.lastDrawn = frame_;
  if (!stored.texture) return std::nullopt;
  return Picture{stored.texture, false, false, carried, upright.width, upright.height};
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
      Stored* stored;
    };
    std::vector<Drawn> upright, turned;
    size_t turnedBytes = 0;
    const auto look = [&](std::vector<Drawn>& old, Stored& stored) {
      // What this frame drew stays: its commands hold the ids.
      if (stored.texture && stored.lastDrawn < frame_) old.push_back({stored.lastDrawn, &stored});
    };
    for (auto& [name, asset] : assets_) {
      for (auto& [step, stored] : asset.bySize) look(upright, stored);
      for (auto& [turn, stored] : asset.turned) {
        look(turned, stored);
        turnedBytes += textures_.Resolve(stored.texture) ? stored.bytes : 0;
      }
    }
    const auto letGo = [&](std::vector<Drawn>& old, size_t& counted, size_t most) {
      std::ranges::sort(old, std::less{}, &Drawn::lastDrawn);
      for (const Drawn& drawn : old) {
        if (counted <= most) break;
        textures_.Release(drawn.stored->texture);
        counted -= drawn.stored->bytes;
        if (&counted != &bytes_) bytes_ -= drawn.stored->bytes;
      }
    };
    // Turned pictures are many and small, and the next burst of sparks asks for most of them
    // again: they go only past their share, so that a frame over the budget does not make
    // them all again.
    letGo(turned, turnedBytes, budget_ / kTurnedShare);
    letGo(upright, bytes_, budget_);
    // What went is made again when drawn again; an entry that never had a texture stays, so
    // that its failure is not warned about again.
    const auto gone = [this](const auto& entry) {
      return entry.second.texture && !textures_.Resolve(entry.second.texture);
    };
    for (auto& [name, asset] : assets_) {
      std::erase_if(asset.bySize, gone);
      std::erase_if(asset.turned, gone);
    }
    // The pictures were large and made at different times: their pages are handed back
    // rather than kept for a malloc that may never come.
    if (!upright.empty()) ReleaseFreedMemory();
  }
  ++frame_;
}

void SpriteCache::ReleaseTextures() {
  textures_.ReleaseAll();
  for (auto& [name, asset] : assets_) {
    asset.bySize.clear();
    asset.turned.clear();
  }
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
  Store(stored, raster);
  stored.lastDrawn = frame_;
  if (!stored.texture) {
    // Kept as an empty entry, so a failing size is warned about once, not every frame.
    log_.Warn("sprite art " + name + " could not be drawn at " +
              std::to_string(width == 0 ? static_cast<int>(asset.width) : width) +
              " px: " + (raster ? SDL_GetError() : raster.error().message));
    return {};
  }
  return {stored.texture, stored.opaque};
}

bool SpriteCache::Store(Stored& stored, const Result<Raster>& raster) {
  if (!raster) return false;
  // A picture made again is a new one: what drew the old must not take it for the same.
  if (textures_.Resolve(stored.texture)) bytes_ -= stored.bytes;
  textures_.Release(stored.texture);
  SDL_Surface* surface = raster.value().surface.get();
  stored.texture = textures_.Add(SDL_CreateTextureFromSurface(renderer_, surface));
  stored.opaque = raster.value().opaque;
  stored.width = surface->w;
  stored.height = surface->h;
  stored.bytes =
      stored.texture ? static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h) * 4 : 0;
  bytes_ += stored.bytes;
  SDL_Texture* texture = textures_.Resolve(stored.texture);
  if (!texture) return false;
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  return true;
}

}  // namespace gemtide
