// An advertising service with no adverts, for the core's own tests: it counts what the engine
// asks of it, and takes every press while `covering`.
#pragma once

#include "platform/ads.h"
#include "platform/engine.h"

namespace gemtide::testing {

class StubAds : public AdService {
 public:
  const AdSettings& Settings() const override { return settings_; }
  void Initialize(const std::string&) override {}
  Id CreateBanner(const std::string&, AdSize, AdPosition) override { return 0; }
  void LoadBanner(Id, const AdRequest&) override {}
  void DestroyBanner(Id) override {}
  Id CreateInterstitial(const std::string&) override { return 0; }
  void LoadInterstitial(Id, const AdRequest&) override {}
  bool IsLoaded(Id) const override { return false; }
  void Show(Id) override {}
  void Frame(Input& input) override {
    ++frames;
    if (covering) input = {};
  }
  void Clear() override { ++clears; }

  bool covering = false;
  int frames = 0;  // Frame calls
  int clears = 0;  // Clear calls

 private:
  AdSettings settings_;
};

// A default engine configuration with `ads` handed in.
inline EngineConfig ConfigWith(AdService& ads) {
  EngineConfig config;
  config.ads = &ads;
  return config;
}

}  // namespace gemtide::testing
