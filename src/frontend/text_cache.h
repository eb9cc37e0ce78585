// Label text on SDL2_ttf: each string is rasterised white at one of a few sizes and drawn
// scaled and tinted, so colour tweens never rasterise again and size tweens a few times at
// most. Strings not drawn for a while are let go, so a changing score does not pile up textures,
// and past a byte budget the least recently drawn go sooner; their texture ids then resolve to
// nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "frontend/texture_slots.h"
#include "platform/components.h"
#include "platform/paths.h"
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
    int capitalShift = 0;       // pixels a capital's middle lies below its line's middle
    uint64_t lastUsed = 0;      // the frame it was last asked for
  };

  // The regular and bold faces of `fonts`; an error names a missing file.
  static Result<std::unique_ptr<TextCache>> Open(SDL_Renderer* renderer, const FontFiles& fonts,
                                                 size_t budgetBytes = kBudgetBytes);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // The string's entry for lines drawn `linePixels` high, or nullptr for empty text or one
  // that cannot be rasterised. Alignment matters only between the lines of a text with line
  // breaks. With an `outline` (a share of the font size) the entry is the glyphs' outline
  // alone, as wide as that on every side: drawn centred under the plain entry, it rims it.
  const Entry* Get(const std::string& text, bool bold, TextAlign alignment, float linePixels,
                   float outline = 0);
  // Counts the string's entry as asked for in this frame without making it: false when there
  // is none (never made, or let go).
  bool Refresh(const std::string& text, bool bold, TextAlign alignment, float linePixels,
               float outline = 0);
  // Ends a drawn frame: strings not asked for in the last kKeepFrames frames are let go, and
  // past the budget those not asked for in this frame, least recently asked for first.
  void EndFrame();
  // The texture of an entry handed out, or nullptr once it has been let go.
  SDL_Texture* Resolve(TextureId id) const { return textures_.Resolve(id); }
  size_t Count() const { return entries_.size(); }
  size_t TextureBytes() const { return bytes_; }  // four a pixel, over every entry
  void ReleaseTextures();

  // Each size is twice the one before. A string is rasterised at the smallest whose line is
  // as high as it is drawn (or the largest), so it is never shrunk to less than half: small
  // text is sharp, and costs a sixteenth of the largest size to make. The points are DejaVu
  // Sans's for those lines; another face is opened at the points that make the same lines.
  static constexpr std::array<int, 3> kPoints{24, 48, 96};
  static constexpr std::array<int, 3> kLinePixels{28, 56, 112};
  using Fonts = std::array<TTF_Font*, kPoints.size()>;  // one font at each size
  static constexpr uint64_t kKeepFrames = 300;          // 5 s at 60 frames per second
  // The most pixels a picture of text is wide or high, whatever size it is drawn at: beyond
  // the largest size the view scales it, and a string too long for this at the smallest size
  // is not made.
  static constexpr int kMaxRasterPixels = 4096;
  // A frame of any screen at 540 x 960 draws under 0.9 MB of labels and rims (half a megabyte
  // mostly): what the last screen drew goes as soon as the next one's fill the budget, which
  // costs a few labels made again a minute, not the 2 MB more that three screens' worth held.
  static constexpr size_t kBudgetBytes = 1u << 20;

 private:
  TextCache(SDL_Renderer* renderer, Fonts regular, Fonts bold, size_t budgetBytes);
  // The entry's key and the size index its lines are asked for at.
  std::string KeyOf(const std::string& text, bool bold, TextAlign alignment, float linePixels,
                    float outline, size_t& size) const;

  SDL_Renderer* renderer_;
  Fonts regular_, bold_;
  TextureSlots textures_{TextureSource::Text};
  std::unordered_map<std::string, Entry> entries_;
  uint64_t frame_ = 0;
  size_t budget_;
  size_t bytes_ = 0;
};

}  // namespace gemtide
