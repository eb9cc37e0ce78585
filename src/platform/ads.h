// The advertising service as the game sees it: initialised with an application id, banners
// of a standard size at the top or bottom of the screen, interstitials that load and then
// cover the screen until the player closes them. Every request is the default one.
//
// AdService is the seam: a phone build puts a real advertising SDK behind it, the desktop
// game its own house adverts, and the engine is handed one. While an interstitial is shown,
// presses go to it and not to the scene.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui.h"
#include "platform/input.h"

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

}  // namespace gemtide
