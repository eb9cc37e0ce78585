#include "frontend/sprite_cache.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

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

void SpriteCache::TextureDeleter::operator()(SDL_Texture* texture) const {
  SDL_DestroyTexture(texture);
}

SpriteCache::SpriteCache(SDL_Renderer* renderer, std::filesystem::path folder, Log& log)
    : renderer_(renderer), folder_(std::move(folder)), log_(log) {}

SpriteCache::~SpriteCache() = default;

SpriteCache::Picture SpriteCache::Get(const std::string& name, float width, float height) {
  if (!(width > 0) || !(height > 0)) return {};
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

  const std::filesystem::path path = folder_ / (name + ".svg");
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    log_.Warn("sprite art missing: " + path.string());
    return asset;
  }
  std::ostringstream text;
  text << file.rdbuf();
  std::string svg = text.str();
  // Rasterising at the drawing's own size tells that size; the picture itself is not kept.
  SDL_RWops* source = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
  SDL_Surface* natural = IMG_LoadSizedSVG_RW(source, 0, 0);
  SDL_RWclose(source);
  if (!natural || natural->w <= 0 || natural->h <= 0) {
    log_.Warn("sprite art unreadable: " + path.string() + ": " + IMG_GetError());
    SDL_FreeSurface(natural);
    return asset;
  }
  asset.width = static_cast<float>(natural->w);
  asset.height = static_cast<float>(natural->h);
  SDL_FreeSurface(natural);
  asset.svg = std::move(svg);
  return asset;
}

SpriteCache::Picture SpriteCache::Rasterise(const std::string& name, Asset& asset, int step) {
  const float largest = std::max(asset.width, asset.height);
  const float scale = std::min(std::pow(kSizeStep, static_cast<float>(step)), kMaxPixels / largest);
  const int width = std::max(1, static_cast<int>(std::lround(asset.width * scale)));

  SDL_RWops* source = SDL_RWFromConstMem(asset.svg.data(), static_cast<int>(asset.svg.size()));
  SDL_Surface* drawn = IMG_LoadSizedSVG_RW(source, width, 0);
  SDL_RWclose(source);
  // The software renderer blends fastest from its own pixel format.
  SDL_Surface* surface =
      drawn ? SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
  SDL_FreeSurface(drawn);
  Stored& stored = asset.bySize[step];
  stored.texture.reset(surface ? SDL_CreateTextureFromSurface(renderer_, surface) : nullptr);
  stored.opaque = surface && Opaque(surface);
  SDL_FreeSurface(surface);
  if (!stored.texture) {
    // Kept as an empty entry, so a failing size is warned about once, not every frame.
    log_.Warn("sprite art " + name + " could not be drawn at " + std::to_string(width) +
              " px: " + SDL_GetError());
    return {};
  }
  SDL_SetTextureBlendMode(stored.texture.get(), SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(stored.texture.get(), SDL_ScaleModeLinear);
  return {stored.texture.get(), stored.opaque};
}

}  // namespace gemtide
