// The desktop's own advertising service: the game's house adverts (tips on playing, the
// player's best score) after a short load delay counted in frames and drawn from a seeded
// source of its own, so that "not loaded yet" is a real state and the game's random draws
// are untouched. A shown interstitial closes on its close button or the back key.
//
// The house interstitial counts as loaded at most once a run, and only once the player has
// finished a round in it, so that the menu met on starting the program is never covered. A
// real advertising SDK behind the same interface keeps its own rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ads.h"
#include "platform/events.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/store.h"

namespace gemtide {

class HouseAds : public AdService {
 public:
  struct Banner {
    AdService::Id id;
    AdSize size;
    AdPosition position;
    int framesToLoad = -1;  // -1: no load asked; 0: loaded
    bool destroyed = false;
    std::string text;
  };
  struct Interstitial {
    AdService::Id id;
    int framesToLoad = -1;
    bool shown = false;  // has been shown (and perhaps closed)
    std::string title;
    std::vector<std::string> lines;
  };
  static constexpr int kMinLoadFrames = 20, kMaxLoadFrames = 80;
  static constexpr float kCloseSize = 64;  // the close button, screen pixels, at the top right

  // `screenWidth` x `screenHeight` is the logical screen, for the close button.
  HouseAds(AdSettings settings, uint64_t seed, const Store& store, Log& log, float screenWidth,
           float screenHeight);

  const AdSettings& Settings() const override { return settings_; }
  void Initialize(const std::string& appId) override;
  Id CreateBanner(const std::string& adUnitId, AdSize size, AdPosition position) override;
  void LoadBanner(Id banner, const AdRequest& request) override;
  void DestroyBanner(Id banner) override;
  Id CreateInterstitial(const std::string& adUnitId) override;
  void LoadInterstitial(Id interstitial, const AdRequest& request) override;
  bool IsLoaded(Id interstitial) const override;
  void Show(Id interstitial) override;
  void Frame(Input& input) override;
  void Clear() override;
  std::vector<Panel> Overlay() const override;

  // Hears of finished rounds from `events`: the score board's write of the round's score
  // (LastScore) is the one signal, so the service reads nothing of the game's own state.
  // `events` must outlive this service's use of it.
  void Listen(Events& events);

  // The player's switch: off, no banner shows and no interstitial counts as loaded (as when
  // an advertising SDK has nothing to show), and one covering the screen closes. Loading
  // goes on unseen, so that turning them on again finds what loaded meanwhile.
  void SetEnabled(bool enabled);
  bool enabled() const { return enabled_; }

  // What the window draws: loaded banners, and the interstitial covering the screen, if any.
  std::vector<const Banner*> VisibleBanners() const;
  const Interstitial* Covering() const;
  bool Initialized() const { return initialized_; }

 private:
  Banner* FindBanner(Id id);
  Interstitial* FindInterstitial(Id id);
  const Interstitial* FindInterstitial(Id id) const;
  std::string Tip();
  // Whether this run lets an interstitial count as loaded at all.
  bool InterstitialAllowed() const { return enabled_ && roundFinished_ && !shownInRun_; }

  AdSettings settings_;
  Random random_;
  const Store& store_;
  Log& log_;
  float screenWidth_, screenHeight_;
  bool initialized_ = false;
  bool enabled_ = true;
  Id next_ = 1;
  Id covering_ = 0;
  bool roundFinished_ = false;  // a round ended in this run
  bool shownInRun_ = false;     // an interstitial has been shown in this run
  std::vector<Banner> banners_;
  std::vector<Interstitial> interstitials_;
};

}  // namespace gemtide
