#include <gtest/gtest.h>

#include "ads/adverts.h"
#include "board/Main.h"
#include "game/store_keys.h"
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
  // The menu met after a finished round: the first one of a run is never covered.
  void SetUp() override {
    house_ = std::make_unique<HouseAds>(AdSettings{}, 5, *store_, log_, 540, 960);
    Open(house_.get());
    house_->Listen(engine_->events);
    ASSERT_TRUE(engine_->store.Set(kLastScore, 120));
    Load("MainMenu");
  }
  Fullad* fullad() const { return Find<Fullad>("Adverts"); }
  std::unique_ptr<HouseAds> house_;
};

TEST_F(HouseAdvertsTest, TheMainMenuShowsTwoBannersAndAnInterstitialOnceLoaded) {
  ASSERT_NE(fullad(), nullptr);
  int frames = 0;
  // Once shown it no longer counts as loaded (the run has had its one), so what is checked is
  // that no frame ends with it loaded and not yet shown.
  while (!house_->Covering()) {
    ASSERT_FALSE(fullad()->interstitial.IsLoaded()) << "shown in the frame it loaded";
    Step();
    ASSERT_LE(++frames, HouseAds::kMaxLoadFrames);
  }
  EXPECT_FALSE(fullad()->interstitial.IsLoaded()) << "once a run";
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

// The program's own wiring (the fixture's house service hears the engine's events), played
// through the real scenes: the menu at start, a whole round, the menu after it, another round.
class InterstitialInPlayTest : public testing::SceneFixture {
 protected:
  // Frames the current scene runs before it is covered, up to `frames`.
  bool CoveredWithin(int frames) {
    for (int i = 0; i < frames && !house_->Covering(); ++i) Step();
    return house_->Covering() != nullptr;
  }
  void TapObject(const std::string& name) {
    const Vec3 at = engine_->world.Find(name)->Position();
    Tap(at.x, at.y);
    Step();
  }
  // From the main menu: plays nothing until the clock runs out and the score board is up.
  void PlayARoundToTheScoreBoard() {
    TapObject("PlayButton");
    ASSERT_EQ(engine_->SceneName(), "Game");
    Main* main = Find<Main>("Board");
    ASSERT_NE(main, nullptr);
    main->_timerCoef = 40;  // a short round
    const int ended = roundsEnded_;
    for (int i = 0; i < 20000 && roundsEnded_ == ended; ++i) Step();
    ASSERT_EQ(roundsEnded_, ended + 1) << "the round never ended";
    Step(120);  // the board's buttons slide in
  }
  void OpenListening() {
    Open();
    engine_->events.AddListener([this](const Event& e) {
      const auto* written = std::get_if<StoreWritten>(&e.data);
      if (written && written->key == kLastScore) ++roundsEnded_;
    });
  }
  int roundsEnded_ = 0;
};

TEST_F(InterstitialInPlayTest, TheMenuIsCoveredOnlyOnceAfterAFinishedRound) {
  OpenListening();
  ASSERT_TRUE(store_->Set("Tutorial", 1));
  Load("MainMenu");
  EXPECT_FALSE(CoveredWithin(4 * HouseAds::kMaxLoadFrames)) << "the menu at start";
  EXPECT_EQ(house_->VisibleBanners().size(), 2u);

  PlayARoundToTheScoreBoard();
  TapObject("MenuButton");
  ASSERT_EQ(engine_->SceneName(), "MainMenu");
  EXPECT_TRUE(CoveredWithin(HouseAds::kMaxLoadFrames + 1)) << "the menu after a round";
  Input back;
  back.escapeDown = true;
  engine_->Step(back);
  ASSERT_EQ(house_->Covering(), nullptr);
  EXPECT_EQ(house_->VisibleBanners().size(), 2u);

  PlayARoundToTheScoreBoard();
  TapObject("MenuButton");
  ASSERT_EQ(engine_->SceneName(), "MainMenu");
  EXPECT_FALSE(CoveredWithin(4 * HouseAds::kMaxLoadFrames)) << "never twice in a run";
  EXPECT_EQ(house_->VisibleBanners().size(), 2u);
}

}  // namespace
}  // namespace gemtide
