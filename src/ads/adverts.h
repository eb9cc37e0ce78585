// The advert behaviours: banners at the top and bottom of the screen, an interstitial shown
// as soon as it has loaded, and one shown when a control asks for it.
#pragma once

#include "platform/ads.h"
#include "platform/engine.h"

namespace gemtide {

// Loads the interstitial at its start; shows it when RequestInterstitial is called, if loaded.
class AdButton : public Behaviour {
 public:
  static void Fields(FieldList<AdButton>& f) {
    f.Operation("RequestInterstitial", &AdButton::RequestInterstitial);
  }
  void Start() override;
  void RequestInterstitial();

  InterstitialAd interstitial;
};

// Shows the interstitial in the first frame in which it has loaded, once.
class Fullad : public Behaviour {
 public:
  static void Fields(FieldList<Fullad>&) {}
  void Start() override;
  Routine RequestInterstitial();

  InterstitialAd interstitial;
};

// The banner at the bottom of the screen.
class Googlead : public Behaviour {
 public:
  static void Fields(FieldList<Googlead>& f) {
    f.Operation("DestroyBanner", &Googlead::DestroyBanner);
  }
  void Start() override;
  void RequestBanner();
  void DestroyBanner();

  BannerView bannerView;
};

// The banner at the top of the screen.
class TopAd : public Behaviour {
 public:
  static void Fields(FieldList<TopAd>& f) { f.Operation("DestroyBanner", &TopAd::DestroyBanner); }
  void Start() override;
  void RequestBanner();
  void DestroyBanner();

  BannerView bannerView;
};

}  // namespace gemtide
