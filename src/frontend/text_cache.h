// Label text on SDL2_ttf: each string is rasterised once, white and large, and drawn scaled and
// tinted, so font size and colour tweens never rasterise again. Strings not drawn for a while
// are let go, so a changing score does not pile up textures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/components.h"
#include "platform/result.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace gemtide {

class TextCache {
 public:
  struct Entry {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;  // pixels at kPoints
    int lineHeight = 0;         // pixels of one line at kPoints
    uint64_t lastUsed = 0;      // the frame it was last asked for
  };

  // DejaVu Sans and DejaVu Sans Bold from `fontFolder`; an error names a missing file.
  static Result<std::unique_ptr<TextCache>> Open(SDL_Renderer* renderer,
                                                 const std::filesystem::path& fontFolder);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // The string's texture, or nullptr for empty text or one that cannot be rasterised.
  // Alignment matters only between the lines of a text with line breaks.
  const Entry* Get(const std::string& text, bool bold, TextAlign alignment);
  // Ends a drawn frame: strings not asked for in the last kKeepFrames frames are let go.
  void EndFrame();
  size_t Count() const { return entries_.size(); }
  uint64_t LetGo() const { return letGo_; }  // how many textures were let go, ever
  void ReleaseTextures();

  static constexpr int kPoints = 96;
  static constexpr uint64_t kKeepFrames = 300;  // 5 s at 60 frames per second

 private:
  TextCache(SDL_Renderer* renderer, TTF_Font* regular, TTF_Font* bold);

  SDL_Renderer* renderer_;
  TTF_Font* regular_;
  TTF_Font* bold_;
  std::unordered_map<std::string, Entry> entries_;
  uint64_t frame_ = 0;
  uint64_t letGo_ = 0;
};

}  // namespace gemtide
