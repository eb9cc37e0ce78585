#include "frontend/backdrop.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace gemtide {

namespace {

// Two areas this close in waste (their union's pixels beyond their own) are drawn as one: each
// area apart costs a pass over the command list, a fill and a rectangle shown.
constexpr int64_t kMergeWaste = 48 * 48;
// Unpaired entries: how far ahead the next pair is looked for, past one added, removed or
// moved in the list.
constexpr size_t kLookAhead = 8;

// Pairs equal entries of the two lists in order, looking a few entries ahead past those that
// differ; each entry left unpaired, old or new, changed the picture where it lies. Any pairing
// in order will do: a pixel outside every unpaired entry is drawn by the same entries, in the
// same order, in both.
template <class T, class Same, class WasArea, class NowArea>
void AddUnpaired(std::span<const T> was, std::span<const T> now, const Same& same,
                 const WasArea& wasArea, const NowArea& nowArea, Damage& damage) {
  size_t i = 0, j = 0;
  while (i < was.size() && j < now.size() && !damage.whole()) {
    if (same(was[i], now[j])) {
      ++i;
      ++j;
      continue;
    }
    size_t skipWas = 0, skipNow = 0;
    for (size_t k = 1; k <= kLookAhead && skipWas == 0 && skipNow == 0; ++k) {
      if (i + k < was.size() && same(was[i + k], now[j]))
        skipWas = k;
      else if (j + k < now.size() && same(was[i], now[j + k]))
        skipNow = k;
    }
    if (skipWas == 0 && skipNow == 0) skipWas = skipNow = 1;  // one changed in its place
    for (; skipWas > 0; --skipWas) damage.Add(wasArea(i++));
    for (; skipNow > 0; --skipNow) damage.Add(nowArea(j++));
  }
  for (; i < was.size() && !damage.whole(); ++i) damage.Add(wasArea(i));
  for (; j < now.size() && !damage.whole(); ++j) damage.Add(nowArea(j));
}

bool SameRect(const GuiRect& a, const GuiRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Panels are drawn as triangles, which land between pixels: only equal ones are the same.
bool SamePanel(const Panel& a, const Panel& b) {
  return SameRect(a.rect, b.rect) && a.label == b.label && a.fill == b.fill &&
         a.border == b.border && a.text == b.text && a.labelHeight == b.labelHeight &&
         a.cornerRadius == b.cornerRadius && a.ring == b.ring;
}

}  // namespace

bool SamePixels(const DrawCommand& a, const DrawCommand& b, bool software) {
  if (!software || a.clockwise != 0 || b.clockwise != 0 || a.flip != 0 || b.flip != 0 || a.clip ||
      b.clip)
    return a == b;
  const auto pixel = [](float v) { return static_cast<int>(v); };  // as SDL truncates
  return a.texture == b.texture && a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a &&
         a.blend == b.blend && pixel(a.x) == pixel(b.x) && pixel(a.y) == pixel(b.y) &&
         pixel(a.width) == pixel(b.width) && pixel(a.height) == pixel(b.height);
}

ClipRect Intersection(const ClipRect& a, const ClipRect& b) {
  const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  const int right = std::min(a.x + a.width, b.x + b.width);
  const int bottom = std::min(a.y + a.height, b.y + b.height);
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

ClipRect Union(const ClipRect& a, const ClipRect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  return {left, top, std::max(a.x + a.width, b.x + b.width) - left,
          std::max(a.y + a.height, b.y + b.height) - top};
}

bool Meet(const ClipRect& a, const ClipRect& b) {
  return !Intersection(a, b).empty();
}

ClipRect BoundsOf(const DrawCommand& c) {
  std::array<Vec2, 4> corners{{{0, 0}, {c.width, 0}, {c.width, c.height}, {0, c.height}}};
  if (c.clockwise != 0) {
    const float radians = c.clockwise * std::numbers::pi_v<float> / 180;
    const float cosine = std::cos(radians), sine = std::sin(radians);
    for (Vec2& corner : corners) {
      const float dx = corner.x - c.pivotX, dy = corner.y - c.pivotY;
      corner = {c.pivotX + dx * cosine - dy * sine, c.pivotY + dx * sine + dy * cosine};
    }
  }
  float left = corners[0].x, top = corners[0].y, right = left, bottom = top;
  for (const Vec2& corner : corners) {
    left = std::min(left, corner.x);
    top = std::min(top, corner.y);
    right = std::max(right, corner.x);
    bottom = std::max(bottom, corner.y);
  }
  return PixelsAround(c.x + left, c.y + top, c.x + right, c.y + bottom);
}

ClipRect PixelsAround(float left, float top, float right, float bottom) {
  if (std::isnan(left) || std::isnan(top) || std::isnan(right) || std::isnan(bottom)) return {};
  // Clamped before they become integers: a picture may reach far past any output.
  constexpr float kFar = 1 << 24;
  const auto whole = [&](float v, float (*round)(float), int margin) {
    return static_cast<int>(std::clamp(round(v), -kFar, kFar)) + margin;
  };
  const int x0 = whole(left, std::floor, -1), y0 = whole(top, std::floor, -1);
  const int x1 = whole(right, std::ceil, 1), y1 = whole(bottom, std::ceil, 1);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

ClipRect OutputOf(const Ground& ground) {
  return {0, 0, ground.outputWidth, ground.outputHeight};
}

ClipRect ReachOf(const DrawCommand& c, const Ground& ground) {
  ClipRect drawable{ground.viewX, ground.viewY, ground.viewWidth, ground.viewHeight};
  if (c.clip) drawable = Intersection(drawable, *c.clip);
  return Intersection(BoundsOf(c), drawable);
}

Damage Damage::Whole(const ClipRect& output) {
  Damage damage(output);
  damage.whole_ = true;
  return damage;
}

bool Damage::Touches(const ClipRect& rect) const {
  return std::ranges::any_of(areas(), [&](const ClipRect& area) { return Meet(area, rect); });
}

void Damage::Add(const ClipRect& area) {
  const ClipRect cut = Intersection(area, output_);
  if (whole_ || cut.empty()) return;
  areas_.push_back(cut);
  Settle();
}

void Damage::Add(const Damage& other) {
  output_ = other.output_;  // another size of output is a new ground, drawn whole
  if (other.whole_) {
    whole_ = true;
    areas_.clear();
  }
  for (const ClipRect& area : other.areas_) Add(area);
}

void Damage::Cover(std::span<const ClipRect> wholes) {
  for (bool widened = true; widened && !whole_;) {
    widened = false;
    for (ClipRect& area : areas_)
      for (const ClipRect& held : wholes)
        if (Meet(area, held) && Union(area, held) != area) {
          area = Union(area, held);
          widened = true;
        }
    if (widened) Settle();
  }
}

void Damage::Settle() {
  const auto waste = [](const ClipRect& a, const ClipRect& b) {
    return Union(a, b).area() - a.area() - b.area();
  };
  for (;;) {
    size_t first = 0, second = 0;
    int64_t least = INT64_MAX;
    for (size_t i = 0; i < areas_.size(); ++i)
      for (size_t j = i + 1; j < areas_.size(); ++j)
        if (const int64_t w = waste(areas_[i], areas_[j]); w < least) {
          least = w;
          first = i;
          second = j;
        }
    if (least == INT64_MAX || (least > kMergeWaste && areas_.size() <= kMostAreas)) break;
    areas_[first] = Union(areas_[first], areas_[second]);
    areas_.erase(areas_.begin() + static_cast<std::ptrdiff_t>(second));
  }
  int64_t pixels = 0;
  for (const ClipRect& area : areas_) pixels += area.area();
  if (pixels * 2 > output_.area()) {
    whole_ = true;
    areas_.clear();
  }
}

Damage LastPicture::Changed(const Ground& ground, std::span<const DrawCommand> commands,
                            std::span<const Panel> panels, std::span<const ClipRect> panelAreas) {
  Damage damage(OutputOf(ground));
  if (!known_ || ground != ground_) {
    damage = Damage::Whole(OutputOf(ground));
  } else {
    AddUnpaired<DrawCommand>(
        commands_, commands,
        [&](const DrawCommand& a, const DrawCommand& b) { return SamePixels(a, b, software_); },
        [&](size_t i) { return ReachOf(commands_[i], ground); },
        [&](size_t j) { return ReachOf(commands[j], ground); }, damage);
    AddUnpaired<Panel>(
        panels_, panels, SamePanel, [&](size_t i) { return panelAreas_[i]; },
        [&](size_t j) { return panelAreas[j]; }, damage);
  }
  known_ = true;
  ground_ = ground;
  if (damage.none()) return damage;  // what the window shows, kept already
  commands_.assign(commands.begin(), commands.end());
  panels_.assign(panels.begin(), panels.end());
  panelAreas_.assign(panelAreas.begin(), panelAreas.end());
  return damage;
}

bool KeepTarget(SDL_Renderer* sdl, SDL_Texture*& target, int width, int height) {
  if (target) {
    int w = 0, h = 0;
    SDL_QueryTexture(target, nullptr, nullptr, &w, &h);
    if (w == width && h == height) return true;
    SDL_DestroyTexture(target);
  }
  target =
      SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
  if (target) SDL_SetTextureBlendMode(target, SDL_BLENDMODE_NONE);
  return target != nullptr;
}

Backdrop::Backdrop(SDL_Renderer* sdl, bool keep) : sdl_(sdl), keep_(keep) {}

Backdrop::~Backdrop() {
  Release();
}

void Backdrop::Release() {
  if (picture_) SDL_DestroyTexture(picture_);
  picture_ = nullptr;
  held_ = 0;
  lastCommands_.clear();
}

size_t Backdrop::Draw(const Ground& ground, std::span<const DrawCommand> commands,
                      const Paint& paint) {
  size_t shared = 0;
  if (ground == lastGround_)
    while (shared < commands.size() && shared < lastCommands_.size() &&
           commands[shared] == lastCommands_[shared])
      ++shared;
  const bool settled = shared == lastShared_;
  lastShared_ = shared;
  if (shared < held_) held_ = 0;
  if (keep_ && settled && shared > held_)
    held_ = Redraw(ground, commands.first(shared), paint) ? shared : 0;
  lastCommands_.assign(commands.begin(), commands.end());
  lastGround_ = ground;
  return held_;
}

bool Backdrop::Redraw(const Ground& ground, std::span<const DrawCommand> commands,
                      const Paint& paint) {
  if (!KeepTarget(sdl_, picture_, ground.outputWidth, ground.outputHeight)) return false;
  SDL_Texture* target = SDL_GetRenderTarget(sdl_);
  if (SDL_SetRenderTarget(sdl_, picture_) != 0) return false;
  paint(commands);
  SDL_SetRenderTarget(sdl_, target);
  return true;
}

void Backdrop::Copy(const Ground& ground, const ClipRect& area) const {
  const ClipRect part = Intersection(area, OutputOf(ground));
  if (!picture_ || part.empty()) return;
  SDL_RenderSetClipRect(sdl_, nullptr);
  // SDL copies rows that start on 16 bytes with non-temporal stores, which leave the frame
  // out of the cache just as the sprites blend onto it. The first column is copied apart, so
  // the rest's rows start off that boundary and take the cached copy: some 15% of a moving
  // board's frame.
  const SDL_Rect firstColumn{part.x, part.y, 1, part.height};
  const SDL_Rect rest{part.x + 1, part.y, part.width - 1, part.height};
  SDL_RenderCopy(sdl_, picture_, &firstColumn, &firstColumn);
  if (rest.w > 0) SDL_RenderCopy(sdl_, picture_, &rest, &rest);
  const ClipRect within =
      Intersection(part, {ground.viewX, ground.viewY, ground.viewWidth, ground.viewHeight});
  const SDL_Rect clip{within.x, within.y, within.width, within.height};
  SDL_RenderSetClipRect(sdl_, &clip);
}

}  // namespace gemtide
