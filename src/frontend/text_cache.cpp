#include "frontend/text_cache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace gemtide {

namespace {

void Close(const TextCache::Fonts& fonts) {
  for (TTF_Font* font : fonts)
    if (font) TTF_CloseFont(font);
}

// The font at every size; closed again if one size fails.
Result<TextCache::Fonts> OpenFonts(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error))
    return Error{"font missing: " + path.string() +
                 " (DejaVu Sans, from the Debian package fonts-dejavu-core)"};
  TextCache::Fonts fonts{};
  for (size_t i = 0; i < fonts.size(); ++i) {
    fonts[i] = TTF_OpenFont(path.string().c_str(), TextCache::kPoints[i]);
    if (!fonts[i]) {
      const std::string why = TTF_GetError();
      Close(fonts);
      return Error{"font " + path.string() + " could not be opened: " + why};
    }
    // Faces differ in how high a line is at one point size: each is made to the same lines.
    const int height = TTF_FontHeight(fonts[i]);
    if (height > 0 && height != TextCache::kLinePixels[i])
      TTF_SetFontSize(fonts[i],
                      static_cast<int>(std::lround(
                          static_cast<float>(TextCache::kPoints[i] * TextCache::kLinePixels[i]) /
                          static_cast<float>(height))));
  }
  return fonts;
}

// How far below the line's middle a capital's middle lies (negative: above it).
int CapitalShift(TTF_Font* font) {
  int minX = 0, maxX = 0, minY = 0, capital = 0, advance = 0;
  if (TTF_GlyphMetrics32(font, 'H', &minX, &maxX, &minY, &capital, &advance) != 0) return 0;
  return TTF_FontAscent(font) - capital / 2 - TTF_FontHeight(font) / 2;
}

// Whether the string's picture in `font` stays within kMaxRasterPixels either way, with room
// for the thickest outline: measured line by line, before anything is made.
bool Fits(TTF_Font* font, std::string_view text, int points) {
  const int rim = 2 * static_cast<int>(std::ceil(TextLabel::kMaxOutline * points));
  const int most = TextCache::kMaxRasterPixels - rim;
  int64_t height = 0;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    int width = 0, lineHeight = 0;
    const std::string line(text.substr(start, end - start));
    if (TTF_SizeUTF8(font, line.c_str(), &width, &lineHeight) != 0 || width > most) return false;
    height += TTF_FontLineSkip(font);
    if (height > most) return false;
    start = end + 1;
  }
  return true;
}

int WrappedAlign(TextAlign alignment) {
  switch (alignment) {
    case TextAlign::Left:
      return TTF_WRAPPED_ALIGN_LEFT;
    case TextAlign::Right:
      return TTF_WRAPPED_ALIGN_RIGHT;
    case TextAlign::Center:
      break;
  }
  return TTF_WRAPPED_ALIGN_CENTER;
}

size_t Bytes(const TextCache::Entry& entry) {
  return static_cast<size_t>(entry.width) * static_cast<size_t>(entry.height) * 4;
}

// Whole pixels at a size; an outline asked for is never thinner than one.
int OutlineAt(float outline, size_t size) {
  return outline > 0
             ? std::max(1, static_cast<int>(std::lround(outline * TextCache::kPoints[size])))
             : 0;
}

}  // namespace

Result<std::unique_ptr<TextCache>> TextCache::Open(SDL_Renderer* renderer, const FontFiles& files,
                                                   size_t budgetBytes) {
  if (TTF_Init() != 0) return Error{std::string("SDL_ttf: ") + TTF_GetError()};
  Result<Fonts> regular = OpenFonts(files.regular);
  Result<Fonts> bold = regular ? OpenFonts(files.bold) : regular;
  if (!regular || !bold) {
    if (regular) Close(*regular);
    TTF_Quit();
    return (regular ? bold : regular).error();
  }
  return std::unique_ptr<TextCache>(new TextCache(renderer, *regular, *bold, budgetBytes));
}

TextCache::TextCache(SDL_Renderer* renderer, Fonts regular, Fonts bold, size_t budgetBytes)
    : renderer_(renderer), regular_(regular), bold_(bold), budget_(budgetBytes) {}

TextCache::~TextCache() {
  ReleaseTextures();
  Close(regular_);
  Close(bold_);
  TTF_Quit();
}

std::string TextCache::KeyOf(const std::string& text, bool bold, TextAlign alignment,
                             float linePixels, float outline, size_t& size) const {
  const Fonts& fonts = bold ? bold_ : regular_;
  size = 0;
  while (size + 1 < fonts.size() && static_cast<float>(TTF_FontHeight(fonts[size])) < linePixels)
    ++size;
  std::string key;
  key.reserve(text.size() + 8);
  key += bold ? 'b' : 'r';
  key += static_cast<char>('0' + static_cast<int>(alignment));
  key += static_cast<char>('0' + size);
  key += std::to_string(OutlineAt(outline, size));
  key += ':';
  key += text;
  return key;
}

bool TextCache::Refresh(const std::string& text, bool bold, TextAlign alignment, float linePixels,
                        float outline) {
  size_t size = 0;
  const auto found = entries_.find(KeyOf(text, bold, alignment, linePixels, outline, size));
  if (found == entries_.end()) return false;
  found->second.lastUsed = frame_;
  return true;
}

const TextCache::Entry* TextCache::Get(const std::string& text, bool bold, TextAlign alignment,
                                       float linePixels, float outline) {
  if (text.empty()) return nullptr;
  const Fonts& fonts = bold ? bold_ : regular_;
  size_t size = 0;
  auto [it, inserted] =
      entries_.try_emplace(KeyOf(text, bold, alignment, linePixels, outline, size));
  Entry& entry = it->second;
  entry.lastUsed = frame_;
  if (inserted) {
    // A failure is kept as an empty entry, so it is not retried every frame. A string too
    // long or with too many lines for its size is made smaller, and drawn scaled up; the rim
    // and the glyphs of a label come out at the same size.
    bool fits = Fits(fonts[size], text, kPoints[size]);
    while (!fits && size > 0) {
      --size;
      fits = Fits(fonts[size], text, kPoints[size]);
    }
    TTF_Font* font = fonts[size];
    const int madeOutline = OutlineAt(outline, size);
    SDL_Surface* surface = nullptr;
    if (fits) {
      TTF_SetFontWrappedAlign(font, WrappedAlign(alignment));
      // The outline is the font's state, set for this string only; setting it empties the
      // font's glyph cache, so a string without one leaves it alone.
      if (madeOutline > 0) TTF_SetFontOutline(font, madeOutline);
      surface = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), {255, 255, 255, 255}, 0);
      if (madeOutline > 0) TTF_SetFontOutline(font, 0);
    }
    if (surface) {
      entry.texture = textures_.Add(SDL_CreateTextureFromSurface(renderer_, surface));
      entry.width = surface->w;
      entry.height = surface->h;
      // A glyph may reach a pixel past the font's line: one line is then the whole picture.
      const int lines = 1 + static_cast<int>(std::ranges::count(text, '\n'));
      entry.lineHeight = std::max(TTF_FontHeight(font), (surface->h - 2 * madeOutline) / lines);
      entry.capitalShift = CapitalShift(font);
      if (entry.texture) bytes_ += Bytes(entry);
      SDL_FreeSurface(surface);
    }
    if (SDL_Texture* texture = textures_.Resolve(entry.texture)) {
      SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    }
  }
  return entry.texture ? &entry : nullptr;
}

void TextCache::EndFrame() {
  // Within the budget, only what was not asked for in kKeepFrames frames goes; past it, what
  // was not asked for in this one, the oldest first, until the rest fits.
  uint64_t keptSince = frame_ + 1 >= kKeepFrames ? frame_ + 1 - kKeepFrames : 0;
  if (bytes_ > budget_) {
    std::vector<std::pair<uint64_t, size_t>> byAge;  // when last asked for, bytes
    for (const auto& [key, entry] : entries_)
      if (entry.lastUsed < frame_) byAge.emplace_back(entry.lastUsed, Bytes(entry));
    std::ranges::sort(byAge);
    size_t bytes = bytes_;
    for (const auto& [lastUsed, entryBytes] : byAge) {
      if (bytes <= budget_) break;
      keptSince = std::max(keptSince, lastUsed + 1);
      bytes -= entryBytes;
    }
  }
  ++frame_;
  std::erase_if(entries_, [&](auto& item) {
    if (item.second.lastUsed >= keptSince) return false;
    if (textures_.Resolve(item.second.texture)) bytes_ -= Bytes(item.second);
    textures_.Release(item.second.texture);
    return true;
  });
}

void TextCache::ReleaseTextures() {
  textures_.ReleaseAll();
  entries_.clear();
  bytes_ = 0;
}

}  // namespace gemtide
