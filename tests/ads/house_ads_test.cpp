/*
 * Drives the house advert service frame by frame, without an engine or a scene, and checks when
 * its banners and interstitials load, show and close. Time passes only through calls of Frame,
 * which also take or leave the presses in the Input they are given. A finished round is a
 * store-write event with the last score's key, posted on the buffer the service listens to, so
 * Make has to come before FinishRound. The parameterised part plays whole runs against one rule:
 * an interstitial covers the screen only after a finished round, and once in a service's life.
 */
#include "ads/house_ads.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/store_keys.h"

namespace gemtide {
namespace {

class HouseAdsTest : public ::testing::Test {
 protected:
  // Each Make replaces the event buffer, so FinishRound reaches the service made last; called
  // before Make it would go through a null pointer.
  HouseAdsTest() { log_.SetQuiet(true); }
  // A service listening to an event buffer of its own, as the program's listens to the engine's.
  std::unique_ptr<HouseAds> Make(uint64_t seed) {
    // The 540 by 960 screen is what the close button's position is reckoned from further down, so
    // the two must change together.
    auto ads = std::make_unique<HouseAds>(AdSettings{}, seed, *store_, log_, 540, 960);
    events_ = std::make_unique<Events>();
    ads->Listen(*events_);
    return ads;
  }
  // What the score board writes at the end of each round.
  void FinishRound() { events_->Post(StoreWritten{std::string(kLastScore), 250}); }
  // Frames until the interstitial counts as loaded.
  static int FramesToLoad(HouseAds& ads, AdService::Id id) {
    Input input;
    int frames = 0;
    // The check comes before the frame, so an advert already loaded gives 0. The bound of 1000
    // ends the loop for one that never loads, and the caller's range check then fails instead of
    // the test hanging.
    while (!ads.IsLoaded(id) && frames < 1000) {
      ads.Frame(input);
      ++frames;
    }
    return frames;
  }
  Log log_;
  std::unique_ptr<Store> store_ = Store::InMemory();
  std::unique_ptr<Events> events_;
};

TEST_F(HouseAdsTest, LoadingTakesAShortSeededDelay) {
  std::vector<int> delays;
  // Seed 1 comes twice, so that the first two delays can be compared. Different seeds are not
  // required to give different delays, only ones within the range.
  for (uint64_t seed : {1, 1, 2, 3, 4}) {
    std::unique_ptr<HouseAds> ads = Make(seed);
    FinishRound();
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
  FinishRound();
  const AdService::Id id = ads->CreateInterstitial("unit");
  ads->Show(id);
  EXPECT_EQ(ads->Covering(), nullptr);
  Input input;
  // The round has finished and frames go by, so the missing LoadInterstitial is what keeps the
  // advert unloaded.
  for (int i = 0; i < 200; ++i) ads->Frame(input);
  EXPECT_FALSE(ads->IsLoaded(id)) << "nothing loads without a request";
}

TEST_F(HouseAdsTest, ACoveringAdvertTakesEveryPressAndClosesOnItsButton) {
  // The record is stored before the advert is made, because the advert's last line quotes it.
  ASSERT_TRUE(store_->Set("HighScore", 4321));
  std::unique_ptr<HouseAds> ads = Make(1);
  FinishRound();
  const AdService::Id id = ads->CreateInterstitial("unit");
  ads->LoadInterstitial(id, AdRequest{});
  FramesToLoad(*ads, id);
  ads->Show(id);
  ASSERT_NE(ads->Covering(), nullptr);
  EXPECT_EQ(ads->Covering()->lines.back(), "Your best score: 4321");

  Input elsewhere;
  elsewhere.fire1Down = elsewhere.mouse0Down = true;
  // The middle of the screen, well away from the close button: the press is swallowed but closes
  // nothing.
  elsewhere.pointer = {270, 480};
  ads->Frame(elsewhere);
  EXPECT_FALSE(elsewhere.fire1Down || elsewhere.mouse0Down) << "taken from the scene";
  EXPECT_NE(ads->Covering(), nullptr);

  // Frame has cleared the press flags in `elsewhere`, so the copy needs its press set again.
  Input close = elsewhere;
  close.fire1Down = true;
  // The centre of the button's square in the top right corner; the pointer's y grows upwards, so
  // the top edge is at 960.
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
  // No round is finished in this test: banners do not wait for one, unlike the interstitial.
  ads->LoadBanner(top, AdRequest{});
  ads->LoadBanner(bottom, AdRequest{});
  EXPECT_TRUE(ads->VisibleBanners().empty());
  Input input;
  // The longest delay there is, so both banners are up whatever the seed drew for them.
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

TEST_F(HouseAdsTest, SwitchedOffNothingShowsAndWhatLoadedMeanwhileShowsWhenOnAgain) {
  std::unique_ptr<HouseAds> ads = Make(1);
  FinishRound();
  const AdService::Id banner = ads->CreateBanner("b", AdSize::Banner(), AdPosition::Bottom);
  const AdService::Id covering = ads->CreateInterstitial("unit");
  ads->LoadBanner(banner, AdRequest{});
  ads->LoadInterstitial(covering, AdRequest{});
  FramesToLoad(*ads, covering);
  ads->Show(covering);
  ASSERT_NE(ads->Covering(), nullptr);

  // The interstitial is on screen at this point, so switching off has to close it and not just
  // prevent the next one.
  ads->SetEnabled(false);
  EXPECT_EQ(ads->Covering(), nullptr) << "switching off closes what covers the screen";
  // Two rules hold this one back: the service is off, and the run's one interstitial has been
  // shown. The second still applies after switching on again.
  const AdService::Id later = ads->CreateInterstitial("unit");
  ads->LoadInterstitial(later, AdRequest{});
  Input input;
  for (int i = 0; i < HouseAds::kMaxLoadFrames; ++i) ads->Frame(input);
  EXPECT_TRUE(ads->VisibleBanners().empty());
  EXPECT_FALSE(ads->IsLoaded(later));
  ads->Show(later);
  EXPECT_EQ(ads->Covering(), nullptr);
  EXPECT_TRUE(ads->Overlay().empty());

  ads->SetEnabled(true);
  // The banner comes back without a second LoadBanner, so a request outlives the time the service
  // is off.
  EXPECT_EQ(ads->VisibleBanners().size(), 1u) << "the banner loaded while off";
  EXPECT_FALSE(ads->IsLoaded(later)) << "the run's one interstitial was shown before";
}

// A run of the program as the service meets it, one step a letter:
//   M  the main menu opens: its two banners and its interstitial load, and the interstitial
//      is shown in the first frame it counts as loaded (as Fullad asks), then closed;
//   T  the score board's tips button is pressed once its advert had time to load;
//   R  a round finishes (the score board writes LastScore);
//   W  another store write (a record, the tutorial flag), which is no finished round.
// `covered` has one letter for each M or T: 1 when an interstitial covered the screen.
struct RunCase {
  // Becomes the end of the test's name, so it takes letters and digits only and no two cases may
  // share one.
  const char* name;
  const char* steps;
  const char* covered;
};

class InterstitialRuleTest : public HouseAdsTest, public ::testing::WithParamInterface<RunCase> {
 protected:
  // Plays the steps on one service; returns what was covered and checks the banners on the way.
  std::string Play(const std::string& steps) {
    // One service plays the whole string, since what it remembers from earlier steps is the thing
    // under test.
    std::unique_ptr<HouseAds> ads = Make(7);
    std::string covered;
    for (const char step : steps) {
      if (step == 'R') FinishRound();
      // The same kind of event as a finished round with another key, so the service has to tell
      // them apart by the key.
      if (step == 'W') events_->Post(StoreWritten{"HighScore", 250});
      if (step != 'M' && step != 'T') continue;
      // Stands for the change of scene. Without it the banners of the step before would stay, and
      // the count below would be 4 instead of 2.
      ads->Clear();
      const AdService::Id top = ads->CreateBanner("t", AdSize::Banner(), AdPosition::Top);
      const AdService::Id bottom = ads->CreateBanner("b", AdSize::Banner(), AdPosition::Bottom);
      ads->LoadBanner(top, AdRequest{});
      ads->LoadBanner(bottom, AdRequest{});
      const AdService::Id advert = ads->CreateInterstitial("unit");
      ads->LoadInterstitial(advert, AdRequest{});
      bool shown = false;
      Input input;
      // For M the loop ends in the frame the advert covers the screen. For T nothing is shown
      // inside it, so it runs its full length and just gives the advert time to load.
      for (int frame = 0; frame <= 2 * HouseAds::kMaxLoadFrames && !shown; ++frame) {
        ads->Frame(input);
        if (step == 'M' && ads->IsLoaded(advert)) ads->Show(advert);
        shown = ads->Covering() != nullptr;
      }
      // T does not ask IsLoaded first, so a refusal has to come from Show itself. In "TRT" the
      // first T calls Show with no round finished and gives 0, the second gives 1.
      if (step == 'T') {
        ads->Show(advert);
        shown = ads->Covering() != nullptr;
      }
      EXPECT_EQ(ads->VisibleBanners().size(), 2u) << "the banners stay, step " << covered.size();
      // R and W add no letter: "MRM" gives 0 for the first M, nothing for R and 1 for the second
      // M, hence "01".
      covered += shown ? '1' : '0';
      Input back;
      // Closes whatever covers the screen, so that the next step starts uncovered; with nothing
      // covering, it changes nothing the test looks at.
      back.escapeDown = true;
      ads->Frame(back);
      EXPECT_EQ(ads->Covering(), nullptr);
    }
    return covered;
  }
};

TEST_P(InterstitialRuleTest, CoversOnlyAfterAFinishedRoundAndOnceARun) {
  EXPECT_EQ(Play(GetParam().steps), GetParam().covered);
}

// "RMRMRM" gives "100" because later rounds do not earn another advert, and "RRRMM" gives "10"
// because rounds do not add up. In "RTM" the tips button uses up the one showing, so the menu
// after it stays uncovered.
INSTANTIATE_TEST_SUITE_P(Runs, InterstitialRuleTest,
                         ::testing::Values(RunCase{"MenuAtStart", "MMM", "000"},
                                           RunCase{"MenuAfterARound", "RM", "1"},
                                           RunCase{"RoundAfterTheFirstMenu", "MRM", "01"},
                                           RunCase{"NeverTwice", "RMRMRM", "100"},
                                           RunCase{"NotTheMenuAfterTheTipsButton", "RTM", "10"},
                                           RunCase{"TipsButtonOnlyAfterARound", "TRT", "01"},
                                           RunCase{"OtherWritesAreNoRound", "WMWT", "00"},
                                           RunCase{"SeveralRoundsStillOnce", "RRRMM", "10"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HouseAdsTest, ALoadedAdvertStopsCountingOnceTheRunHasShownOne) {
  std::unique_ptr<HouseAds> ads = Make(3);
  FinishRound();
  const AdService::Id first = ads->CreateInterstitial("unit");
  const AdService::Id second = ads->CreateInterstitial("unit");
  ads->LoadInterstitial(first, AdRequest{});
  ads->LoadInterstitial(second, AdRequest{});
  Input input;
  // Enough frames for both delays, so both adverts count as loaded before either is shown.
  for (int i = 0; i < HouseAds::kMaxLoadFrames; ++i) ads->Frame(input);
  ASSERT_TRUE(ads->IsLoaded(first) && ads->IsLoaded(second));
  ads->Show(first);
  // The first advert is closed here so that Covering is null again; the last check then fails if
  // Show(second) covers the screen.
  Input back;
  back.escapeDown = true;
  ads->Frame(back);
  EXPECT_FALSE(ads->IsLoaded(second)) << "loaded in the same scene, but the run had its one";
  ads->Show(second);
  EXPECT_EQ(ads->Covering(), nullptr);
}

}  // namespace
}  // namespace gemtide
