// The advertising service as the game sees it: initialised with an application id, banners
// of a standard size at the top or bottom of the screen, interstitials that load and then
// cover the screen until the player closes them. Every request is the default one.
//
// AdService is the seam: a phone build puts a real advertising SDK behind it. HouseAds is
// the desktop's own service, serving the game's house adverts (tips, the player's best
// score) after a short load delay counted in frames and drawn from its own seeded source,
// so that "not loaded yet" is a real state and the game's random draws are untouched.
// While an interstitial is shown, presses go to it and not to the scene: its close button
// or the back key closes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/store.h"

namespace gemtide {

// The four identifiers of the advertising account: settings, never built into the code.
struct AdSettings {
  std::string appId;
  std::string interstitialUnitId;
  std::string bottomBannerUnitId;
  std::string topBannerUnitId;
};

struct AdRequest {};  // the default request: no options

struct AdSize {
  int width = 320, height = 50;  // screen points
  static constexpr AdSize Banner() { return {320, 50}; }
};

enum class AdPosition { Top, Bottom };

class AdService {
 public:
  using Id = uint32_t;  // 0 names nothing

  virtual ~AdService() = default;
  virtual const AdSettings& Settings() const = 0;
  virtual void Initialize(const std::string& appId) = 0;
  virtual Id CreateBanner(const std::string& adUnitId, AdSize size, AdPosition position) = 0;
  virtual void LoadBanner(Id banner, const AdRequest& request) = 0;
  virtual void DestroyBanner(Id banner) = 0;
  virtual Id CreateInterstitial(const std::string& adUnitId) = 0;
  virtual void LoadInterstitial(Id interstitial, const AdRequest& request) = 0;
  virtual bool IsLoaded(Id interstitial) const = 0;
  virtual void Show(Id interstitial) = 0;
  // Once a frame, before the scene sees the input: an advert covering the screen takes it.
  virtual void Frame(Input& input) = 0;
  // A scene change ends the scene's adverts.
  virtual void Clear() = 0;
  // What the window draws over the scene; an SDK that shows its own views draws nothing here.
  virtual std::vector<Panel> Overlay() const { return {}; }
};

// A banner as a behaviour holds it.
class BannerView {
 public:
  BannerView() = default;
  BannerView(AdService& service, const std::string& adUnitId, AdSize size, AdPosition position)
      : service_(&service), id_(service.CreateBanner(adUnitId, size, position)) {}
  void LoadAd(const AdRequest& request) {
    if (service_) service_->LoadBanner(id_, request);
  }
  void Destroy() {
    if (service_) service_->DestroyBanner(id_);
  }

 private:
  AdService* service_ = nullptr;
  AdService::Id id_ = 0;
};

// An interstitial as a behaviour holds it.
class InterstitialAd {
 public:
  InterstitialAd() = default;
  InterstitialAd(AdService& service, const std::string& adUnitId)
      : service_(&service), id_(service.CreateInterstitial(adUnitId)) {}
  void LoadAd(const AdRequest& request) {
    if (service_) service_->LoadInterstitial(id_, request);
  }
  bool IsLoaded() const { return service_ && service_->IsLoaded(id_); }
  void Show() {
    if (service_) service_->Show(id_);
  }

 private:
  AdService* service_ = nullptr;
  AdService::Id id_ = 0;
};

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

  // What the window draws: loaded banners, and the interstitial covering the screen, if any.
  std::vector<const Banner*> VisibleBanners() const;
  const Interstitial* Covering() const;
  bool Initialized() const { return initialized_; }

 private:
  Banner* FindBanner(Id id);
  Interstitial* FindInterstitial(Id id);
  const Interstitial* FindInterstitial(Id id) const;
  std::string Tip();

  AdSettings settings_;
  Random random_;
  const Store& store_;
  Log& log_;
  float screenWidth_, screenHeight_;
  bool initialized_ = false;
  Id next_ = 1;
  Id covering_ = 0;
  std::vector<Banner> banners_;
  std::vector<Interstitial> interstitials_;
};

}  // namespace gemtide
