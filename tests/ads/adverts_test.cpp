#include <gtest/gtest.h>

#include "ads/adverts.h"
#include "support/scene_fixture.h"

namespace gemtide {
namespace {

// Records what the behaviours ask of the service; the test decides when adverts load.
class RecordingAds : public AdService {
 public:
  const AdSettings& Settings() const override { return settings; }
  void Initialize(const std::string& appId) override { calls.push_back("init " + appId); }
  Id CreateBanner(const std::string& unit, AdSize size, AdPosition position) override {
    calls.push_back("banner " + unit + (position == AdPosition::Top ? " top " : " bottom ") +
                    std::to_string(size.width) + "x" + std::to_string(size.height));
    return ++made;
  }
  void LoadBanner(Id banner, const AdRequest&) override {
    calls.push_back("load banner " + std::to_string(banner));
  }
  void DestroyBanner(Id banner) override {
    calls.push_back("destroy banner " + std::to_string(banner));
  }
  Id CreateInterstitial(const std::string& unit) override {
    calls.push_back("interstitial " + unit);
    return ++made;
  }
  void LoadInterstitial(Id interstitial, const AdRequest&) override {
    calls.push_back("load interstitial " + std::to_string(interstitial));
  }
  bool IsLoaded(Id) const override {
    ++loadedChecks;
    return loaded;
  }
  void Show(Id interstitial) override { shown.push_back(interstitial); }
  void Frame(Input&) override {}
  void Clear() override {}

  AdSettings settings{"app-1", "inter-1", "bottom-1", "top-1"};
  std::vector<std::string> calls;
  std::vector<Id> shown;
  bool loaded = false;
  mutable int loadedChecks = 0;
  Id made = 0;
};

class AdvertsTest : public testing::SceneFixture {
 protected:
  RecordingAds ads_;
};

TEST_F(AdvertsTest, TwoBannersShareOneApplicationIdAndHaveTheirOwnUnits) {
  Open(&ads_);
  LoadText(R"({"name": "S", "objects": [
    {"name": "A", "behaviours": [{"type": "TopAd"}, {"type": "Googlead"}]}]})");
  EXPECT_EQ(ads_.calls, (std::vector<std::string>{
                            "init app-1", "banner top-1 top 320x50", "load banner 1", "init app-1",
                            "banner bottom-1 bottom 320x50", "load banner 2"}));
}

TEST_F(AdvertsTest, FulladChecksAtOnceThenEveryFrameAndShowsOnlyOnce) {
  Open(&ads_);
  LoadText(R"({"name": "S", "objects": [{"name": "A", "behaviours": [{"type": "Fullad"}]}]})");
  EXPECT_EQ(ads_.calls, (std::vector<std::string>{"interstitial inter-1", "load interstitial 1"}));
  EXPECT_EQ(ads_.loadedChecks, 1) << "the first check is made in the scene start";
  Step(5);
  EXPECT_EQ(ads_.loadedChecks, 6);
  EXPECT_TRUE(ads_.shown.empty());
  ads_.loaded = true;
  Step();
  EXPECT_EQ(ads_.shown, std::vector<AdService::Id>{1}) << "in the first frame it has loaded";
  Step(100);
  EXPECT_EQ(ads_.shown.size(), 1u);
  EXPECT_EQ(ads_.loadedChecks, 7) << "no checks once it was shown";
}

TEST_F(AdvertsTest, AdButtonShowsOnlyWhenAskedAfterLoading) {
  Open(&ads_);
  LoadText(R"({"name": "S", "objects": [{"name": "A", "behaviours": [{"type": "AdButton"}]}]})");
  AdButton* button = Find<AdButton>("A");
  ASSERT_NE(button, nullptr);
  button->RequestInterstitial();
  ads_.loaded = true;
  Step(10);
  EXPECT_TRUE(ads_.shown.empty()) << "an early request is not kept";
  button->RequestInterstitial();
  EXPECT_EQ(ads_.shown, std::vector<AdService::Id>{1});
}

TEST_F(AdvertsTest, TheScoreBoardsTipsButtonAsksForTheInterstitial) {
  ASSERT_TRUE(store_->Set("Tutorial", 1));
  Open(&ads_);
  Load("Game");
  ads_.loaded = true;
  const ObjectRef tips = engine_->world.Find("TipsButton");
  ASSERT_TRUE(tips);
  engine_->world.Find("ScoreBoard")->SetPosition({3.5f, 5, -7});  // as at the end of a round
  const Vec3 at = tips->Position();
  Tap(at.x, at.y);
  EXPECT_EQ(ads_.shown.size(), 1u);
}

// The house service behind the real main menu.
class HouseAdvertsTest : public testing::SceneFixture {
 protected:
  void SetUp() override {
    house_ = std::make_unique<HouseAds>(AdSettings{}, 5, *store_, log_, 540, 960);
    Open(house_.get());
    Load("MainMenu");
  }
  Fullad* fullad() const { return Find<Fullad>("Adverts"); }
  std::unique_ptr<HouseAds> house_;
};

TEST_F(HouseAdvertsTest, TheMainMenuShowsTwoBannersAndAnInterstitialOnceLoaded) {
  ASSERT_NE(fullad(), nullptr);
  int frames = 0;
  while (!fullad()->interstitial.IsLoaded()) {
    ASSERT_EQ(house_->Covering(), nullptr);
    Step();
    ASSERT_LE(++frames, HouseAds::kMaxLoadFrames);
  }
  EXPECT_NE(house_->Covering(), nullptr) << "shown in the frame it loaded";
  EXPECT_TRUE(house_->Initialized());
  const std::vector<const HouseAds::Banner*> banners = house_->VisibleBanners();
  ASSERT_EQ(banners.size(), 2u);
  EXPECT_NE(banners[0]->position, banners[1]->position);
}

TEST_F(HouseAdvertsTest, WhileCoveredPressesDoNotReachTheSceneUntilClosed) {
  while (!house_->Covering()) Step();
  const Vec3 play = engine_->world.Find("PlayButton")->Position();
  Tap(play.x, play.y);
  Step();
  EXPECT_EQ(engine_->SceneName(), "MainMenu");
  Input close;
  close.fire1Down = close.mouse0Down = true;
  close.pointer = {530, 950};  // the close button, top right
  engine_->Step(close);
  EXPECT_EQ(house_->Covering(), nullptr);
  Step(300);
  EXPECT_EQ(house_->Covering(), nullptr) << "shown once";
  Tap(play.x, play.y);
  Step();
  EXPECT_EQ(engine_->SceneName(), "Game");
}

TEST_F(HouseAdvertsTest, TheBackKeyClosesTheAdvertAndDoesNotQuit) {
  while (!house_->Covering()) Step();
  Input back;
  back.escapeDown = true;
  engine_->Step(back);
  EXPECT_EQ(house_->Covering(), nullptr);
  EXPECT_FALSE(engine_->QuitRequested());
}

}  // namespace
}  // namespace gemtide
