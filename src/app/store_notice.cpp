/*
 * Turns the store's failure text into a three-panel card, shown for a limited run of frames that
 * restarts when a scene starts or the text changes.
 */
#include "app/store_notice.h"

namespace gemtide {

std::vector<Panel> NoticePanels(const std::string& title, const std::string& reason, Vec2 screen) {
  constexpr Color kFill{0.42f, 0.06f, 0.1f, 0.94f}, kBorder{1, 0.8f, 0.35f, 1};
  constexpr Color kWhite{1, 1, 1, 1}, kNone{0, 0, 0, 0};
  const float width = screen.x * 0.92f, height = screen.y * 0.075f;
  const float x = (screen.x - width) / 2, y = screen.y * 0.866f;
  return {
      {{x, y, width, height}, "", kFill, kBorder, kWhite, 0, 0.25f},
      {{x, y + height * 0.08f, width, height * 0.46f}, title, kNone, kNone, kWhite, 0.8f},
      {{x, y + height * 0.52f, width, height * 0.4f}, reason, kNone, kNone, kWhite, 0.7f},
  };
}

std::vector<Panel> StoreNotice::Panels(uint64_t frame) {
  const std::string& reason = store_.failure();
  if (reason != told_) {
    told_ = reason;
    from_ = frame;
  }
  // The test for an earlier frame comes before the subtraction, which is unsigned and would wrap.
  // Started at frame 100, the card shows through frame 399.
  if (reason.empty() || !from_ || frame < *from_ || frame - *from_ >= kShownFrames) return {};
  return NoticePanels("Records can't be saved", reason, screen_);
}

}  // namespace gemtide
