#include "ads/house_ads.h"

#include <gtest/gtest.h>

#include <memory>

namespace gemtide {
namespace {

class HouseAdsTest : public ::testing::Test {
 protected:
  HouseAdsTest() { log_.SetQuiet(true); }
  std::unique_ptr<HouseAds> Make(uint64_t seed) {
    return std::make_unique<HouseAds>(AdSettings{}, seed, *store_, log_, 540, 960);
  }
  // Frames until the interstitial counts as loaded.
  static int FramesToLoad(HouseAds& ads, AdService::Id id) {
    Input input;
    int frames = 0;
    while (!ads.IsLoaded(id) && frames < 1000) {
      ads.Frame(input);
      ++frames;
    }
    return frames;
  }
  Log log_;
  std::unique_ptr<Store> store_ = Store::InMemory();
};

TEST_F(HouseAdsTest, LoadingTakesAShortSeededDelay) {
  std::vector<int> delays;
  for (uint64_t seed : {1, 1, 2, 3, 4}) {
    std::unique_ptr<HouseAds> ads = Make(seed);
    const AdService::Id id = ads->CreateInterstitial("unit");
    EXPECT_FALSE(ads->IsLoaded(id));
    ads->LoadInterstitial(id, AdRequest{});
    EXPECT_FALSE(ads->IsLoaded(id)) << "never at once";
    delays.push_back(FramesToLoad(*ads, id));
    EXPECT_GE(delays.back(), HouseAds::kMinLoadFrames);
    EXPECT_LE(delays.back(), HouseAds::kMaxLoadFrames);
  }
  EXPECT_EQ(delays[0], delays[1]) << "one seed, one delay";
}

TEST_F(HouseAdsTest, AnInterstitialNotLoadedIsNeverShown) {
  std::unique_ptr<HouseAds> ads = Make(1);
  const AdService::Id id = ads->CreateInterstitial("unit");
  ads->Show(id);
  EXPECT_EQ(ads->Covering(), nullptr);
  Input input;
  for (int i = 0; i < 200; ++i) ads->Frame(input);
  EXPECT_FALSE(ads->IsLoaded(id)) << "nothing loads without a request";
}

TEST_F(HouseAdsTest, ACoveringAdvertTakesEveryPressAndClosesOnItsButton) {
  ASSERT_TRUE(store_->Set("HighScore", 4321));
  std::unique_ptr<HouseAds> ads = Make(1);
  const AdService::Id id = ads->CreateInterstitial("unit");
  ads->LoadInterstitial(id, AdRequest{});
  FramesToLoad(*ads, id);
  ads->Show(id);
  ASSERT_NE(ads->Covering(), nullptr);
  EXPECT_EQ(ads->Covering()->lines.back(), "Your best score: 4321");

  Input elsewhere;
  elsewhere.fire1Down = elsewhere.mouse0Down = true;
  elsewhere.pointer = {270, 480};
  ads->Frame(elsewhere);
  EXPECT_FALSE(elsewhere.fire1Down || elsewhere.mouse0Down) << "taken from the scene";
  EXPECT_NE(ads->Covering(), nullptr);

  Input close = elsewhere;
  close.fire1Down = true;
  close.pointer = {540 - HouseAds::kCloseSize / 2, 960 - HouseAds::kCloseSize / 2};
  ads->Frame(close);
  EXPECT_FALSE(close.fire1Down);
  EXPECT_EQ(ads->Covering(), nullptr);

  Input later = elsewhere;
  later.fire1Down = true;
  ads->Frame(later);
  EXPECT_TRUE(later.fire1Down) << "presses reach the scene again";
}

TEST_F(HouseAdsTest, BannersShowOnceLoadedUntilDestroyedOrTheSceneEnds) {
  std::unique_ptr<HouseAds> ads = Make(1);
  const AdService::Id top = ads->CreateBanner("t", AdSize::Banner(), AdPosition::Top);
  const AdService::Id bottom = ads->CreateBanner("b", AdSize::Banner(), AdPosition::Bottom);
  ads->LoadBanner(top, AdRequest{});
  ads->LoadBanner(bottom, AdRequest{});
  EXPECT_TRUE(ads->VisibleBanners().empty());
  Input input;
  for (int i = 0; i < HouseAds::kMaxLoadFrames; ++i) ads->Frame(input);
  ASSERT_EQ(ads->VisibleBanners().size(), 2u);
  EXPECT_EQ(ads->VisibleBanners()[0]->size.width, 320);
  EXPECT_FALSE(ads->VisibleBanners()[0]->text.empty());
  ads->DestroyBanner(top);
  ASSERT_EQ(ads->VisibleBanners().size(), 1u);
  EXPECT_EQ(ads->VisibleBanners()[0]->position, AdPosition::Bottom);
  ads->Clear();
  EXPECT_TRUE(ads->VisibleBanners().empty());
}

}  // namespace
}  // namespace gemtide
