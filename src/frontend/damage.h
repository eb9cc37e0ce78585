// What changed between two frames, for drawing only that: the pixel rectangles to repaint, and
// which drawing commands two frames share in the same order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gemtide {

// Output pixels, half-open: x0 <= x < x1.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  bool Empty() const { return x1 <= x0 || y1 <= y0; }
  int64_t Area() const { return Empty() ? 0 : int64_t{x1 - x0} * (y1 - y0); }
  bool Intersects(const PixelRect& o) const {
    return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
  }
  bool Contains(const PixelRect& o) const {
    return x0 <= o.x0 && y0 <= o.y0 && o.x1 <= x1 && o.y1 <= y1;
  }
  PixelRect Union(const PixelRect& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
  }
  PixelRect Intersection(const PixelRect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
  bool operator==(const PixelRect&) const = default;
};

// A few rectangles covering every pixel added. Rectangles are joined where that adds few pixels
// (they may overlap: a pixel painted twice comes out the same); past `kMaxRects` a new one
// joins the one it grows least.
class Damage {
 public:
  static constexpr size_t kMaxRects = 24;

  void Clear() { rects_.clear(); }
  void Add(PixelRect rect);
  const std::vector<PixelRect>& Rects() const { return rects_; }
  bool Intersects(const PixelRect& rect) const;
  // Only one rectangle reaches `rect`, and it holds all of it: whatever is drawn there is drawn
  // whole and once.
  bool HoldsAlone(const PixelRect& rect) const;
  // Joins `rect` and every rectangle it reaches into one, so that it comes to hold it alone.
  void Absorb(PixelRect rect);
  int64_t Area() const;

 private:
  std::vector<PixelRect> rects_;
};

// Pairs the commands of two frames that are equal and in the same order: a common subsequence,
// found greedily by looking up to `window` commands ahead in `before` for each of `after`.
// Whatever is not kept has changed, appeared or gone.
template <class T>
void MatchInOrder(const std::vector<T>& before, const std::vector<T>& after, size_t window,
                  std::vector<uint8_t>& keptBefore, std::vector<uint8_t>& keptAfter) {
  keptBefore.assign(before.size(), 0);
  keptAfter.assign(after.size(), 0);
  size_t next = 0;  // the first command of `before` not yet passed
  for (size_t i = 0; i < after.size(); ++i) {
    const size_t end = std::min(before.size(), next + window);
    for (size_t j = next; j < end; ++j) {
      if (before[j] == after[i]) {
        keptBefore[j] = keptAfter[i] = 1;
        next = j + 1;
        break;
      }
    }
  }
}

}  // namespace gemtide
