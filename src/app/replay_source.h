// A replay's presses handed out again, frame by frame, as the engine first received them, and
// the house adverts' switch set as it was at each frame: a session that plays a replay back
// takes its input from nothing else.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "ads/house_ads.h"
#include "app/input_source.h"
#include "app/replay_file.h"

namespace gemtide {

class ReplaySource final : public InputSource {
 public:
  // `ads` is the session's and outlives the source.
  ReplaySource(const Replay& replay, HouseAds& ads);
  void FromWindow(const Input&) override {}
  Input Next(const Engine& engine) override;

 private:
  InputScript script_;
  std::vector<std::pair<uint64_t, bool>> adverts_;
  size_t nextAdverts_ = 0;
  HouseAds& ads_;
};

}  // namespace gemtide
