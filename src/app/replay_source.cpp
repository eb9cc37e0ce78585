#include "app/replay_source.h"

namespace gemtide {

ReplaySource::ReplaySource(const Replay& replay, HouseAds& ads)
    : script_(replay.events), adverts_(replay.adverts), ads_(ads) {}

Input ReplaySource::Next(const Engine& engine) {
  const uint64_t frame = engine.framesRun();
  for (; nextAdverts_ < adverts_.size() && adverts_[nextAdverts_].first <= frame; ++nextAdverts_)
    ads_.SetEnabled(adverts_[nextAdverts_].second);
  // As the engine first received them: the keys move no cursor of the replay's own.
  return script_.For(frame, engine.camera);
}

}  // namespace gemtide
