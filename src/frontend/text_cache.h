// Label text on SDL2_ttf: each string is rasterised white at one of a few sizes and drawn
// scaled and tinted, so colour tweens never rasterise again and size tweens a few times at
// most. Strings not drawn for a while are let go, so a changing score does not pile up textures;
// their texture ids then resolve to nothing.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "frontend/texture_slots.h"
#include "platform/components.h"
#include "platform/result.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace gemtide {

class TextCache {
 public:
  struct Entry {
    TextureId texture;
    int width = 0, height = 0;  // pixels, as rasterised
    int lineHeight = 0;         // pixels of one line, as rasterised
    uint64_t lastUsed = 0;      // the frame it was last asked for
  };

  // DejaVu Sans and DejaVu Sans Bold from `fontFolder`; an error names a missing file.
  static Result<std::unique_ptr<TextCache>> Open(SDL_Renderer* renderer,
                                                 const std::filesystem::path& fontFolder);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // The string's entry for lines drawn `linePixels` high, or nullptr for empty text or one
  // that cannot be rasterised. Alignment matters only between the lines of a text with line
  // breaks.
  const Entry* Get(const std::string& text, bool bold, TextAlign alignment, float linePixels);
  // Ends a drawn frame: strings not asked for in the last kKeepFrames frames are let go.
  void EndFrame();
  // The texture of an entry handed out, or nullptr once it has been let go.
  SDL_Texture* Resolve(TextureId id) const { return textures_.Resolve(id); }
  size_t Count() const { return entries_.size(); }
  void ReleaseTextures();

  // Each size is twice the one before. A string is rasterised at the smallest whose line is
  // as high as it is drawn (or the largest), so it is never shrunk to less than half: small
  // text is sharp, and costs a sixteenth of the largest size to make.
  static constexpr std::array<int, 3> kPoints{24, 48, 96};
  using Fonts = std::array<TTF_Font*, kPoints.size()>;  // one font at each size
  static constexpr uint64_t kKeepFrames = 300;          // 5 s at 60 frames per second

 private:
  TextCache(SDL_Renderer* renderer, Fonts regular, Fonts bold);

  SDL_Renderer* renderer_;
  Fonts regular_, bold_;
  TextureSlots textures_{TextureSource::Text};
  std::unordered_map<std::string, Entry> entries_;
  uint64_t frame_ = 0;
};

}  // namespace gemtide
