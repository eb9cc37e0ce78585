#include "frontend/damage.h"

namespace gemtide {

namespace {

// Two rectangles are painted as one when that covers few pixels more than painting both: one
// pass over a few extra pixels costs less than a second pass over every command.
constexpr int64_t kMergeSlack = 256;

bool CheapToJoin(const PixelRect& a, const PixelRect& b) {
  return a.Union(b).Area() <= (a.Area() + b.Area()) * 5 / 4 + kMergeSlack;
}

}  // namespace

void Damage::Add(PixelRect rect) {
  if (rect.Empty()) return;
  // Whatever the new rectangle joins, the union may join others in turn.
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t i = 0; i < rects_.size(); ++i) {
      if (!CheapToJoin(rects_[i], rect)) continue;
      rect = rect.Union(rects_[i]);
      rects_[i] = rects_.back();
      rects_.pop_back();
      joined = true;
      break;
    }
  }
  if (rects_.size() < kMaxRects) {
    rects_.push_back(rect);
    return;
  }
  size_t best = 0;
  int64_t growth = INT64_MAX;
  for (size_t i = 0; i < rects_.size(); ++i) {
    const int64_t g = rects_[i].Union(rect).Area() - rects_[i].Area();
    if (g < growth) {
      growth = g;
      best = i;
    }
  }
  const PixelRect joined = rects_[best].Union(rect);
  rects_[best] = rects_.back();
  rects_.pop_back();
  Add(joined);
}

bool Damage::Intersects(const PixelRect& rect) const {
  return std::any_of(rects_.begin(), rects_.end(),
                     [&](const PixelRect& r) { return r.Intersects(rect); });
}

bool Damage::HoldsAlone(const PixelRect& rect) const {
  int reaching = 0;
  bool held = false;
  for (const PixelRect& r : rects_) {
    if (!r.Intersects(rect)) continue;
    ++reaching;
    held = r.Contains(rect);
  }
  return reaching == 1 && held;
}

void Damage::Absorb(PixelRect rect) {
  for (size_t i = 0; i < rects_.size();) {
    if (rects_[i].Intersects(rect)) {
      rect = rect.Union(rects_[i]);
      rects_[i] = rects_.back();
      rects_.pop_back();
      i = 0;  // the union may reach rectangles passed already
    } else {
      ++i;
    }
  }
  Add(rect);
}

int64_t Damage::Area() const {
  int64_t area = 0;
  for (const PixelRect& r : rects_) area += r.Area();
  return area;
}

}  // namespace gemtide
