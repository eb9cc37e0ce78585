// The game's art: assets/<name>.svg rasterised at the size it is shown, in physical pixels.
// Sizes go in steps of 1.25x, so a scale tween rasterises a handful of times, not every frame.
// Art at its own size may come ready-made from a prefetch started before the window opened.
// Pictures are handed out as texture ids: one that was let go resolves to nothing. The
// textures are held to a byte budget: past it, the pictures least recently drawn go at the
// end of a frame, and are made again (read from the disk cache, when there is one) if drawn.
#pragma once

#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "frontend/art_disk_cache.h"
#include "frontend/svg_art.h"
#include "frontend/texture_slots.h"
#include "frontend/worker_pool.h"
#include "platform/log.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace gemtide {

class SpriteCache {
 public:
  struct Picture {
    TextureId texture;     // none when there is nothing to draw, or it was left pending
    bool opaque = false;   // no pixel lets the background through
    bool pending = false;  // left out while being rasterised ahead: ask again waiting
  };
  // What Get does with art that a prefetch is still rasterising.
  enum class Pending { Wait, Skip };

  // The prefetch, when there is one, loads from the same folder. With `resizeAhead` (for a
  // window, whose frames must not wait), a new size of art drawn before at another size is
  // made on the prefetch's workers, and the nearest size made stands in until it is ready.
  // The disk cache, when there is one, outlives this cache.
  SpriteCache(SDL_Renderer* renderer, std::filesystem::path folder, Log& log,
              std::unique_ptr<ArtPrefetch> prefetch = nullptr, bool resizeAhead = false,
              ArtDiskCache* disk = nullptr, size_t budgetBytes = kBudgetBytes);
  ~SpriteCache();
  SpriteCache(const SpriteCache&) = delete;
  SpriteCache& operator=(const SpriteCache&) = delete;

  // The art covering at least width x height pixels; no texture when the asset is missing or
  // broken (warned about once) or the size is empty. Skipping, art still being rasterised
  // ahead is not waited for but marked pending, so a frame can make the rest of its textures
  // meanwhile.
  Picture Get(const std::string& name, float width, float height, Pending pending = Pending::Wait);
  // Makes sure the disk cache holds the art at the size Get would make for width x height,
  // rasterising it on `workers` when it does not, so that the frame that first draws it reads
  // it rather than drawing it. Never waits: false when the drawing is still being loaded (ask
  // again later). Without a disk cache there is nothing to do.
  bool KeepOnDisk(const std::string& name, float width, float height, WorkerPool& workers);
  // The texture of a picture handed out, or nullptr once it has been let go.
  SDL_Texture* Resolve(TextureId id) const { return textures_.Resolve(id); }
  // Every texture held, over all sprites and sizes.
  size_t TextureCount() const { return textures_.Count(); }
  // The pixels of every texture held, four bytes each.
  size_t TextureBytes() const { return bytes_; }
  // Ends a drawn frame: past the budget, pictures not drawn in it go, least recently drawn
  // first.
  void EndFrame();
  // Drops every texture (their contents were lost with the renderer's device); files stay read.
  void ReleaseTextures();

  // A round's frame at 540 x 960 draws some 3.6 MB of sprites (the background alone is 2 MB);
  // what the menu or another screen drew goes once that is drawn instead.
  static constexpr size_t kBudgetBytes = 4u << 20;
  static constexpr uint64_t kEvictionFrames = 30;  // between looks, while over the budget

  static constexpr float kSizeStep = 1.25f;
  static constexpr float kMinPixels = 8;  // the smallest picture made, on its longer side
  static constexpr float kMaxPixels = 4096;

 private:
  struct Stored {
    TextureId texture;  // none when this size could not be made
    bool opaque = false;
    size_t bytes = 0;
    uint64_t lastDrawn = 0;  // the frame
  };
  struct Asset {
    std::string svg;               // empty: missing or unreadable
    float width = 0, height = 0;   // the drawing's own size
    Raster natural;                // at that size, until a texture is made of it
    std::map<int, Stored> bySize;  // by size step
    std::map<int, std::future<Result<Raster>>> making;  // by size step, on the workers
  };

  Asset& Load(const std::string& name);
  static int StepFor(const Asset& asset, float width, float height);
  static int WidthAt(const Asset& asset, int step);  // 0: the drawing's own size
  Picture Rasterise(const std::string& name, Asset& asset, int step);
  std::optional<Picture> ResizeAhead(const std::string& name, Asset& asset, int step);
  Picture Keep(const std::string& name, Asset& asset, int step, int width, Result<Raster> raster);

  SDL_Renderer* renderer_;
  std::filesystem::path folder_;
  Log& log_;
  TextureSlots textures_{TextureSource::Sprite};
  std::unordered_map<std::string, Asset> assets_;
  std::unique_ptr<ArtPrefetch> prefetch_;  // after the assets: its workers stop first
  bool resizeAhead_;
  ArtDiskCache* disk_;
  size_t budget_;
  size_t bytes_ = 0;
  uint64_t frame_ = 0;
  uint64_t nextEviction_ = 0;
};

}  // namespace gemtide
