/*
 * Checks the overlay that a tapped blindness gem puts over the board: where it stands, how it
 * fades and when it goes. Each test starts a game with a chosen stay time, lays out a board
 * without runs, taps, and then steps through frames while reading the overlays out of the world.
 * Times are counted in frames of 1/60 s, with the tap's own frame as the first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/board_fixture.h"

namespace gemtide {
namespace {

// Five by five, no runs anywhere.
const std::vector<std::string> kBoard = {"RBGYP", "BGYPR", "GYPRB", "YPRBG", "PRBGY"};

class BlindnessTest : public testing::BoardFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(store_->Set("HighScore", 1000000));
    ASSERT_TRUE(store_->Set("HighLevel", 1000));
  }
  void StartWithTime(const std::string& seconds) {
    StartGame({"Main._theBlindnessTimeToStay=" + seconds});
  }
  // Rows are listed from the top while y counts upwards, so cell (4, 0) is the last letter of
  // rows[4].
  void LayoutWithBlindness(const std::vector<std::pair<int, int>>& cells) {
    std::vector<std::string> rows = kBoard;
    for (const auto& [x, y] : cells) rows[4 - y][x] = 'l';
    Layout(rows);
  }
  // Gives a snapshot in the world's own order, leaving out objects already marked as removed.
  std::vector<ObjectRef> Overlays() const {
    std::vector<ObjectRef> found;
    for (const ObjectRef& r : engine_->world.Objects())
      if (r && !r->removed() && r->name == "BlindnessCloud(Clone)") found.push_back(r);
    return found;
  }
  Color TemplateColour() const {
    return (*engine_->FindTemplate("BlindnessCloud"))->root.sprite->color;
  }
};

struct PlaceCase {
  const char* name;
  int x, y;       // the cell of the blindness gem
  float offsetX;  // how far the gem stands off its cell's centre
};

class BlindnessPlaceTest : public BlindnessTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(BlindnessPlaceTest, TheOverlayStandsOneInFrontOfTheActivationCellsObject) {
  const PlaceCase& c = GetParam();
  StartWithTime("1");
  LayoutWithBlindness({{c.x, c.y}});
  // Only the object moves, to x = 1.4 in the last case; its grid cell stays 1, so an overlay
  // placed by the gem itself would miss the expected x.
  Cell(c.x, c.y)->SetPosition({c.x + c.offsetX, float(c.y), -1});

  Tap(c.x + c.offsetX, c.y);
  ASSERT_EQ(main->EffectOfLastFrame(), thePlayingEffect::Blindness);
  const std::vector<ObjectRef> overlays = Overlays();
  ASSERT_EQ(overlays.size(), 1u);
  // The cell's fresh empty cell marker stands at -1, centred on the cell.
  EXPECT_EQ(overlays[0]->Position(), (Vec3{float(c.x), float(c.y), -2}));
}

INSTANTIATE_TEST_SUITE_P(Blindness, BlindnessPlaceTest,
                         ::testing::Values(PlaceCase{"Centre", 2, 2, 0},
                                           PlaceCase{"Corner", 0, 4, 0},
                                           PlaceCase{"GemOffItsCentre", 1, 2, 0.4f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BlindnessTest, TheOverlayFadesWithEaseInQuartAndGoesAfterItsTime) {
  StartWithTime("1");
  LayoutWithBlindness({{2, 2}});
  Tap(2, 2);
  const ObjectRef overlay = Overlays().at(0);
  const Color start = TemplateColour();

  for (int frame = 1; frame < 60; ++frame) {
    const double t = frame / 60.0;
    const Color c = overlay->sprite->color;
    // At frame 30 t is 0.5, so 1 - 0.5^4 leaves 93.75 % of the template's alpha.
    EXPECT_NEAR(c.a, start.a * (1 - std::pow(t, 4)), 1e-4) << "frame " << frame;
    EXPECT_EQ(c.r, start.r);
    EXPECT_EQ(c.g, start.g);
    EXPECT_EQ(c.b, start.b);
    if (frame == 30) {
      // Stopped game time holds the fade and the removal alike.
      engine_->timeScale = 0;
      // Twice the overlay's whole stay, so a timer that ignored timeScale would have removed it by
      // now.
      Step(120);
      EXPECT_EQ(overlay->sprite->color.a, c.a);
      engine_->timeScale = 1;
    }
    Step();
  }
  // The tap and the loop's 59 steps make 60 frames; the removal comes with the 61st.
  EXPECT_TRUE(overlay) << "there for the whole second";
  Step();
  EXPECT_FALSE(overlay);
}

TEST_F(BlindnessTest, AZeroTimeRemovesTheOverlayAtOnce) {
  StartWithTime("0");
  LayoutWithBlindness({{2, 2}});
  Tap(2, 2);
  // Without this check, a tap that fired nothing would also pass as an empty list.
  ASSERT_EQ(main->EffectOfLastFrame(), thePlayingEffect::Blindness);
  EXPECT_TRUE(Overlays().empty());
}

TEST_F(BlindnessTest, SeveralOverlaysOverlapAndFadeEachOnItsOwn) {
  StartWithTime("1");
  LayoutWithBlindness({{0, 0}, {4, 0}});  // the bottom row: the first refill leaves (4, 0)
  Tap(0, 0);
  const ObjectRef first = Overlays().at(0);
  // Brings the first overlay to its frame 30; the second tap is then its frame 31.
  Step(29);
  Tap(4, 0);
  const std::vector<ObjectRef> overlays = Overlays();
  ASSERT_EQ(overlays.size(), 2u);
  // Picks the newcomer by identity, so the order of the world's objects does not matter.
  const ObjectRef second = overlays[0] == first ? overlays[1] : overlays[0];
  EXPECT_EQ(second->Position(), (Vec3{4, 0, -2}));

  Step(29);
  ASSERT_TRUE(first && second);
  EXPECT_LT(first->sprite->color.a, second->sprite->color.a) << "the older one is further on";
  Step();
  EXPECT_FALSE(first);
  ASSERT_TRUE(second);
  // The first overlay's frame 61 is the second's frame 31, hence 31 / 60.
  EXPECT_NEAR(second->sprite->color.a, TemplateColour().a * (1 - std::pow(31 / 60.0, 4)), 1e-4);
  Step(30);
  EXPECT_FALSE(second);
}

}  // namespace
}  // namespace gemtide
