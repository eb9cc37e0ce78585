#include "ads/adverts.h"

namespace gemtide {

namespace {
BannerView LoadBanner(Engine& engine, std::string AdSettings::*unit, AdPosition position) {
  AdService& ads = *engine.ads;
  BannerView banner(ads, ads.Settings().*unit, AdSize::Banner(), position);
  banner.LoadAd(AdRequest{});
  return banner;
}
}  // namespace

void AdButton::Start() {
  AdService& ads = *engine->ads;
  interstitial = InterstitialAd(ads, ads.Settings().interstitialUnitId);
  interstitial.LoadAd(AdRequest{});
}

// Not loaded yet: nothing happens and nothing is kept for later.
void AdButton::RequestInterstitial() {
  if (interstitial.IsLoaded()) interstitial.Show();
}

void Fullad::Start() {
  AdService& ads = *engine->ads;
  interstitial = InterstitialAd(ads, ads.Settings().interstitialUnitId);
  interstitial.LoadAd(AdRequest{});
  engine->StartRoutine(*this, RequestInterstitial());
}

// The first check runs inside Start; the rest once a frame until it has loaded.
Routine Fullad::RequestInterstitial() {
  while (!interstitial.IsLoaded()) co_await WaitFrame{};
  interstitial.Show();
}

// Both banners initialise the service with the one application id.
void Googlead::Start() {
  engine->ads->Initialize(engine->ads->Settings().appId);
  RequestBanner();
}

void Googlead::RequestBanner() {
  bannerView = LoadBanner(*engine, &AdSettings::bottomBannerUnitId, AdPosition::Bottom);
}

void Googlead::DestroyBanner() {
  bannerView.Destroy();
}

void TopAd::Start() {
  engine->ads->Initialize(engine->ads->Settings().appId);
  RequestBanner();
}

void TopAd::RequestBanner() {
  bannerView = LoadBanner(*engine, &AdSettings::topBannerUnitId, AdPosition::Top);
}

void TopAd::DestroyBanner() {
  bannerView.Destroy();
}

}  // namespace gemtide
