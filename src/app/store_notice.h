// The notice drawn over the scene while records cannot be saved: for the first seconds of
// every scene, and again whenever the reason changes (a write that newly fails, say).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui.h"
#include "platform/math.h"
#include "platform/store.h"

namespace gemtide {

// A notice's look: a red card low on the screen, between the board and a bottom banner, its
// title over the reason.
std::vector<Panel> NoticePanels(const std::string& title, const std::string& reason, Vec2 screen);

class StoreNotice {
 public:
  static constexpr uint64_t kShownFrames = 300;  // five seconds at 60 frames a second

  // `screen` is the engine's screen size; the notice sits low, between the board and a bottom
  // banner, clear of both.
  StoreNotice(const Store& store, Vec2 screen)
      : store_(store), screen_(screen), told_(store.failure()) {}

  // A scene starts at `frame`: the notice shows again from there.
  void SceneStarted(uint64_t frame) { from_ = frame; }
  // The panels to draw over `frame`: none while the store saves, or once the notice's time is
  // up. The title says what is wrong, the line below it why.
  std::vector<Panel> Panels(uint64_t frame);

 private:
  const Store& store_;
  Vec2 screen_;
  std::string told_;  // the reason last seen; a new one brings the notice back
  std::optional<uint64_t> from_;
};

}  // namespace gemtide
