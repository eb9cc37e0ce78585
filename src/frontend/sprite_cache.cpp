#include "frontend/sprite_cache.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace gemtide {

void SpriteCache::TextureDeleter::operator()(SDL_Texture* texture) const {
  SDL_DestroyTexture(texture);
}

SpriteCache::SpriteCache(SDL_Renderer* renderer, std::filesystem::path folder, Log& log,
                         std::unique_ptr<ArtPrefetch> prefetch)
    : renderer_(renderer), folder_(std::move(folder)), log_(log), prefetch_(std::move(prefetch)) {}

SpriteCache::~SpriteCache() = default;

SpriteCache::Picture SpriteCache::Get(const std::string& name, float width, float height) {
  if (!(width > 0) || !(height > 0)) return {};
  if (!waiting_ && prefetch_ && !assets_.contains(name) && !prefetch_->Ready(name)) {
    ++skipped_;
    return {};
  }
  Asset& asset = Load(name);
  if (asset.svg.empty()) return {};
  // Shrinking art (a particle fading to nothing) stops at the smallest picture, rather than
  // making one for every size on its way to zero.
  const float needed = std::max({width / asset.width, height / asset.height,
                                 kMinPixels / std::max(asset.width, asset.height)});
  // The small allowance keeps a size that is exactly a step from rounding up past it.
  const int step = static_cast<int>(std::ceil(std::log(needed) / std::log(kSizeStep) - 1e-4f));
  if (auto found = asset.bySize.find(step); found != asset.bySize.end())
    return {found->second.texture.get(), found->second.opaque};
  return Rasterise(name, asset, step);
}

void SpriteCache::SetWaiting(bool waiting) {
  waiting_ = waiting;
  if (!waiting) skipped_ = 0;
}

size_t SpriteCache::TextureCount() const {
  size_t count = 0;
  for (const auto& [name, asset] : assets_)
    for (const auto& [step, stored] : asset.bySize) count += stored.texture ? 1 : 0;
  return count;
}

void SpriteCache::ReleaseTextures() {
  for (auto& [name, asset] : assets_) asset.bySize.clear();
}

SpriteCache::Asset& SpriteCache::Load(const std::string& name) {
  auto [it, inserted] = assets_.try_emplace(name);
  Asset& asset = it->second;
  if (!inserted) return asset;

  std::optional<Result<SvgArt>> prefetched = prefetch_ ? prefetch_->Take(name) : std::nullopt;
  Result<SvgArt> art = prefetched ? std::move(*prefetched) : LoadSvgArt(folder_ / (name + ".svg"));
  if (!art) {
    log_.Warn(art.error().message);
    return asset;
  }
  asset.svg = std::move(art->svg);
  asset.width = static_cast<float>(art->natural.surface->w);
  asset.height = static_cast<float>(art->natural.surface->h);
  asset.natural = std::move(art->natural);
  return asset;
}

SpriteCache::Picture SpriteCache::Rasterise(const std::string& name, Asset& asset, int step) {
  const float largest = std::max(asset.width, asset.height);
  const float scale = std::min(std::pow(kSizeStep, static_cast<float>(step)), kMaxPixels / largest);
  // At scale 1 the drawing is rasterised at its own size, which loading made already.
  const int width =
      scale == 1 ? 0 : std::max(1, static_cast<int>(std::lround(asset.width * scale)));
  Result<Raster> raster = width == 0 && asset.natural.surface ? std::move(asset.natural)
                                                              : RasteriseSvg(asset.svg, width);
  Stored& stored = asset.bySize[step];
  if (raster) {
    stored.texture.reset(SDL_CreateTextureFromSurface(renderer_, raster->surface.get()));
    stored.opaque = raster->opaque;
  }
  if (!stored.texture) {
    // Kept as an empty entry, so a failing size is warned about once, not every frame.
    log_.Warn("sprite art " + name + " could not be drawn at " +
              std::to_string(width == 0 ? static_cast<int>(asset.width) : width) +
              " px: " + (raster ? SDL_GetError() : raster.error().message));
    return {};
  }
  SDL_SetTextureBlendMode(stored.texture.get(), SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(stored.texture.get(), SDL_ScaleModeLinear);
  return {stored.texture.get(), stored.opaque};
}

}  // namespace gemtide
