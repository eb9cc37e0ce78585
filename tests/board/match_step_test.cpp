#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>

#include "support/board_fixture.h"

namespace gemtide {
namespace {

class MatchStepTest : public testing::BoardFixture {
 protected:
  void SetUp() override {
    // Records out of reach: only the match step announces here.
    ASSERT_TRUE(store_->Set("HighScore", 1000000));
    ASSERT_TRUE(store_->Set("HighLevel", 1000));
    StartGame();
  }
  int Count(const std::vector<std::string>& list, const std::string& item) {
    return static_cast<int>(std::count(list.begin(), list.end(), item));
  }
};

struct PraiseCase {
  const char* name;
  std::vector<std::string> rows;
  int cleared;
  std::vector<std::string> shown;
};

class PraiseTest : public MatchStepTest, public ::testing::WithParamInterface<PraiseCase> {};

TEST_P(PraiseTest, CountsEveryRunOfTheFrameTogether) {
  Layout(GetParam().rows);
  Step();
  EXPECT_EQ(main->_scoreTotal, GetParam().cleared * 10);
  EXPECT_EQ(notes_, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, PraiseTest,
    ::testing::Values(PraiseCase{"Three", {"GBG", "BGB", "RRR"}, 3, {}},
                      PraiseCase{"Four", {"GBGB", "BGBG", "RRRR"}, 4, {"Superb!!"}},
                      PraiseCase{"Five", {"GBGBG", "BGBGB", "RRRRR"}, 5, {"Outstanding!!"}},
                      PraiseCase{"TwoRunsOfThree", {"GBG", "YYY", "RRR"}, 6, {"Marvelous!!"}},
                      PraiseCase{
                          "SevenInAnL", {"RGBG", "RBGB", "RGBG", "RRRR"}, 7, {"Marvelous!!"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct PointsCase {
  const char* name;
  std::vector<std::string> rows;
  int points;
  Vec3 centre;  // of the cleared gems
};

class PointsTest : public MatchStepTest, public ::testing::WithParamInterface<PointsCase> {};

TEST_P(PointsTest, APassPostsItsPointsOnceAtTheCentreOfItsGems) {
  Layout(GetParam().rows);
  Step();
  const std::vector<PointsScored> scored = PointsPosted();
  ASSERT_EQ(scored.size(), 1u) << "one post for every run of the pass";
  EXPECT_EQ(scored[0].points, GetParam().points);
  EXPECT_EQ(main->_scoreTotal, GetParam().points) << "what the score gained";
  EXPECT_NEAR(scored[0].position.x, GetParam().centre.x, 1e-5);
  EXPECT_NEAR(scored[0].position.y, GetParam().centre.y, 1e-5);
  EXPECT_EQ(scored[0].position.z, GetParam().centre.z);
  Step();
  EXPECT_TRUE(PointsPosted().empty()) << "the falling gems keep the board busy: nothing scored";
}

INSTANTIATE_TEST_SUITE_P(
    Passes, PointsTest,
    ::testing::Values(
        PointsCase{"Row", {"GBG", "BGB", "RRR"}, 30, {1, 0, -1}},
        PointsCase{"Column", {"RGB", "RBG", "RGB"}, 30, {0, 1, -1}},
        PointsCase{"TwoRows", {"GBG", "YYY", "RRR"}, 60, {1, 0.5f, -1}},
        PointsCase{"SevenInAnL", {"RGBG", "RBGB", "RGBG", "RRRR"}, 70, {6.0f / 7, 6.0f / 7, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

constexpr int kMost = std::numeric_limits<int>::max();
constexpr int kLeast = std::numeric_limits<int>::min();

// Every place that adds points, at increments whose sums and products pass the 32-bit limits.
struct SaturationCase {
  const char* name;
  int increment;
  std::vector<std::string> sets;  // further overrides
  std::vector<std::string> rows;
  std::optional<std::pair<int, int>> tap;  // the cell tapped, if any
  int frames;                              // stepped after the first frame
  int score;                               // the score, and the points of every post
  std::optional<int> level;
};

void PrintTo(const SaturationCase& c, std::ostream* out) {
  *out << c.name;
}

class ScoreSaturationTest : public testing::BoardFixture,
                            public ::testing::WithParamInterface<SaturationCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(store_->Set("HighScore", 1000000));
    ASSERT_TRUE(store_->Set("HighLevel", 1000));
  }
};

TEST_P(ScoreSaturationTest, PointsStopAtTheLimitsOfA32BitScore) {
  const SaturationCase& c = GetParam();
  std::vector<std::string> sets = c.sets;
  sets.push_back("Main._scoreIncrement=" + std::to_string(c.increment));
  StartGame(sets);
  Layout(c.rows);
  std::vector<PointsScored> posted;
  auto collect = [&] {
    const std::vector<PointsScored> frame = PointsPosted();
    posted.insert(posted.end(), frame.begin(), frame.end());
  };
  if (c.tap) {
    Tap(static_cast<float>(c.tap->first), static_cast<float>(c.tap->second));
  } else {
    Step();
  }
  collect();
  for (int i = 0; i < c.frames; ++i) {
    Step();
    collect();
  }
  EXPECT_EQ(main->_scoreTotal, c.score);
  ASSERT_FALSE(posted.empty());
  for (const PointsScored& points : posted) EXPECT_EQ(points.points, c.score);
  if (c.level) {
    EXPECT_EQ(main->level, *c.level) << "the level bar got the saturated points too";
  }
}

// Five by five, no runs anywhere, a special gem in the middle.
std::vector<std::string> WithSpecial(char special) {
  std::vector<std::string> rows = {"RBGYP", "BGYPR", "GYPRB", "YPRBG", "PRBGY"};
  rows[2][2] = special;
  return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Places, ScoreSaturationTest,
    ::testing::Values(
        SaturationCase{"MatchStep", kMost, {}, {"GBG", "BGB", "RRR"}, {}, 0, kMost, {}},
        // Three times 1e9 wraps to a negative sum: the score and the level bar would fall.
        SaturationCase{
            "MatchStepPastTheLimit", 1000000000, {}, {"GBG", "BGB", "RRR"}, {}, 0, kMost, 1},
        // Four times the least wraps to 0.
        SaturationCase{
            "MatchStepNegative", kLeast, {}, {"GBGB", "BGBG", "RRRR"}, {}, 0, kLeast, {}},
        SaturationCase{"ChangeFate", kMost, {}, WithSpecial('c'), std::pair{2, 2}, 0, kMost, {}},
        // The own cell four times: the second and later adds pass the limit.
        SaturationCase{"Bomb",
                       kMost,
                       {"Main._theBombNumberOfGemsToExplode=0"},
                       WithSpecial('b'),
                       std::pair{2, 2},
                       0,
                       kMost,
                       {}},
        SaturationCase{"BombNegative",
                       kLeast,
                       {"Main._theBombNumberOfGemsToExplode=0"},
                       WithSpecial('b'),
                       std::pair{2, 2},
                       0,
                       kLeast,
                       {}},
        SaturationCase{"BlackHole",
                       kMost,
                       {"Main._theBlackNumberOfGemsToAspire=0"},
                       WithSpecial('h'),
                       std::pair{2, 2},
                       22,
                       kMost,
                       {}},
        SaturationCase{"BlackHoleNegative",
                       kLeast,
                       {"Main._theBlackNumberOfGemsToAspire=0"},
                       WithSpecial('h'),
                       std::pair{2, 2},
                       22,
                       kLeast,
                       {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MatchStepTest, PlainGemsPlayTheirSoundAndShowTheirEffectForOneSecond) {
  Layout({"GBG", "BGB", "RRR"});
  Step();
  const std::vector<std::string> sounds = TakeSounds();
  EXPECT_EQ(Count(sounds, "MatchSound"), 3);
  ASSERT_EQ(CountNamed("MatchEffect(Clone)"), 3);
  for (const ObjectRef& r : engine_->world.Objects()) {
    if (r->name == "MatchEffect(Clone)") {
      EXPECT_EQ(r->Position().z, -2);
    }
  }
  Step(59);
  EXPECT_EQ(CountNamed("MatchEffect(Clone)"), 3);
  Step();
  EXPECT_EQ(CountNamed("MatchEffect(Clone)"), 0);
}

TEST_F(MatchStepTest, JokersAndSpecialGemsTakeTheirOwnRow) {
  // The joker starts a run up its column (J b G) and along its row (J R R); the bombs
  // make a run of their own.
  Layout({"GBG", "bbb", "JRR"});
  Step();
  EXPECT_EQ(main->_scoreTotal, 70);
  const std::vector<std::string> sounds = TakeSounds();
  EXPECT_EQ(Count(sounds, "JokerMatchSound"), 4) << "the joker and three bombs";
  EXPECT_EQ(Count(sounds, "MatchSound"), 3);
  EXPECT_EQ(CountNamed("MatchEffect(Clone)"), 3);
  EXPECT_EQ(CountNamed("JokerEffect(Clone)"), 1);
  EXPECT_EQ(CountNamed("BombEffect(Clone)"), 3);
  Step(179);
  EXPECT_EQ(CountNamed("BombEffect(Clone)"), 3);
  Step();
  EXPECT_EQ(CountNamed("BombEffect(Clone)"), 0) << "special effects stay 3 s";
}

struct TagCase {
  const char* tag;
  const char* shown;  // the effect its row shows, or null
};

class TagRowTest : public MatchStepTest, public ::testing::WithParamInterface<TagCase> {};

// A plain gem carrying a kind's tag is cleared as that kind.
TEST_P(TagRowTest, ATaggedPlainGemTakesItsKindsRow) {
  Layout({"GBG", "BGB", "RRR"});
  Cell(1, 0)->tag = GetParam().tag;
  Step();
  const std::vector<std::string> sounds = TakeSounds();
  EXPECT_EQ(Count(sounds, "JokerMatchSound"), 1);
  EXPECT_EQ(Count(sounds, "MatchSound"), 2);
  EXPECT_EQ(CountNamed("MatchEffect(Clone)"), 2);
  if (GetParam().shown) {
    EXPECT_EQ(CountNamed(std::string(GetParam().shown) + "(Clone)"), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Tags, TagRowTest,
                         ::testing::Values(TagCase{"RandomizeMatch", "RandomizeEffect"},
                                           TagCase{"ChangeFateMatch", nullptr},
                                           TagCase{"FlappyBirdCollision", "FlappyEffect"},
                                           TagCase{"ResetTime", "ResetTimeEffect"},
                                           TagCase{"BlackHole", "BlackHoleEffect"},
                                           TagCase{"Bomb", "BombEffect"},
                                           TagCase{"IncreaseTime", "IncreaseTimeEffect"},
                                           TagCase{"Blindness", "BlindnessEffect"}),
                         [](const auto& info) { return std::string(info.param.tag); });

TEST_F(MatchStepTest, UnderAPlayingEffectEarlierRowsKeepTheirKinds) {
  // Blindness plays in the frame its gem fires; its row comes last, so the joker and the
  // black holes keep their own rows and only the plain gems take the blindness row.
  Layout({"GRRJ", "hhhB", "BGlG"});
  Tap(2, 0);
  EXPECT_EQ(main->EffectOfLastFrame(), thePlayingEffect::Blindness);
  EXPECT_EQ(CountNamed("JokerEffect(Clone)"), 1);
  EXPECT_EQ(CountNamed("BlackHoleEffect(Clone)"), 3);
  EXPECT_EQ(CountNamed("BlindnessEffect(Clone)"), 3) << "the fired gem and the two reds";
  EXPECT_EQ(CountNamed("MatchEffect(Clone)"), 0);
  const std::vector<std::string> sounds = TakeSounds();
  EXPECT_EQ(Count(sounds, "JokerMatchSound"), 7);
  EXPECT_EQ(Count(sounds, "MatchSound"), 0);
}

TEST_F(MatchStepTest, AFrozenGemScoresAndCountsButStays) {
  Layout({"GBGB", "BGBG", "RRRR"});
  const ObjectRef frozen = Cell(2, 0);
  frozen->tag = "Freeze";
  Step();
  EXPECT_EQ(main->_scoreTotal, 40);
  EXPECT_EQ(notes_, (std::vector<std::string>{"Superb!!"}));
  Step();
  EXPECT_TRUE(frozen) << "skipped, untouched";
  EXPECT_EQ(Count(logLines_, "Freeze"), 1);
  EXPECT_EQ(Count(logLines_, "Untagged"), 3) << "every entry's tag is logged";
}

TEST_F(MatchStepTest, ClearedCellsGetMarkersThenTheRefillFillsThem) {
  Layout({"GBG", "BGB", "RRR"});
  const ObjectRef red = Cell(0, 0);
  Step();
  EXPECT_FALSE(red) << "removed at the end of the frame that cleared it";
  for (const std::string& row : Rows()) EXPECT_EQ(row.find('.'), std::string::npos);
  EXPECT_EQ(CountNamed("Empty(Clone)"), 0) << "the refill of the same frame took every marker";
  EXPECT_GT(Cell(0, 2)->Position().y, 3) << "new gems drop from above the board";
}

// The first tap looks every gem's cell up; the swap then moves two of them. The gem cleared
// must give up the cell it stands in now, and the other keep the cell it came to.
TEST_F(MatchStepTest, AGemMovedSinceItsCellWasLookedUpIsClearedWhereItStands) {
  Layout({"GBGB", "BGBG", "RBRR"});
  const ObjectRef red = Cell(0, 0), blue = Cell(1, 0);
  Tap(0, 0);
  Tap(1, 0);  // the bottom row becomes B R R R
  Settle();
  Step();
  EXPECT_EQ(main->_scoreTotal, 30);
  EXPECT_FALSE(red);
  EXPECT_TRUE(Cell(0, 0) == blue) << "the gem swapped out of the run keeps its new cell";
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 3; ++y) EXPECT_TRUE(Cell(x, y)) << x << "," << y;
  EXPECT_EQ(CountNamed("Empty(Clone)"), 0) << "no marker left behind";
}

// Cleared gems' slots go to the refill's new gems, under new generations: a tap on one of them
// must find its cell, not the cell the slot's old gem had.
TEST_F(MatchStepTest, AGemOfTheRefillIsFoundInItsCell) {
  Layout({"GBG", "BGB", "RRR"});
  Tap(2, 2);  // every gem's cell is looked up before the match
  Step();
  Settle();
  ASSERT_EQ(main->_scoreTotal, 30);
  main->_FirstObject = {};
  const ObjectRef fresh = Cell(0, 2);  // fell in from above
  Tap(0, 2);
  EXPECT_TRUE(main->_FirstObject == fresh);
}

TEST_F(MatchStepTest, ACascadeIsASeparateResolution) {
  // Two rows go at once; the three blues of the first column then fall together.
  Layout({"BYO", "GGG", "BYP", "BGY", "RRR"});
  Step();
  EXPECT_EQ(main->_scoreTotal, 60);
  EXPECT_EQ(notes_, (std::vector<std::string>{"Marvelous!!"}));
  Step(23);
  EXPECT_EQ(main->_scoreTotal, 60) << "the falling gems keep the board busy";
  Settle();
  Step();
  EXPECT_GE(main->_scoreTotal, 90) << "the cascade is scored in a later frame";
}

TEST_F(MatchStepTest, AnUnmatchedSwapWaitsForTheBoardThenGoesBack) {
  Layout({"RBG", "GRB", "BGR"});
  main->_FirstObject = Cell(0, 0);
  main->_SecondObject = Cell(1, 0);
  engine_->tweens.Play(TweenSpec::LocalScale(Cell(2, 2), {1, 1, 1}, 0.1f, Ease::Linear));
  Step();
  EXPECT_TRUE(main->_FirstObject) << "busy: the pair waits";
  Settle();
  Step();
  EXPECT_FALSE(main->_FirstObject);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"RBG", "GRB", "GBR"}));
  EXPECT_TRUE(TakeSounds().empty()) << "no sound for the swap back";
}

TEST_F(MatchStepTest, OneSelectedGemAloneWaits) {
  Layout({"RBG", "GRB", "BGR"});
  main->_FirstObject = Cell(0, 0);
  Step(3);
  EXPECT_TRUE(main->_FirstObject == Cell(0, 0));
}

TEST_F(MatchStepTest, TweensOutsideTheGridDoNotHoldTheBoard) {
  Layout({"GBG", "BGB", "RRR"});
  engine_->tweens.Play(TweenSpec::LocalScale(main->_PauseButton, {2, 2, 1}, 5, Ease::Linear));
  Step();
  EXPECT_EQ(main->_scoreTotal, 30);
}

TEST_F(MatchStepTest, TheStepRaisesANegativeClockWhenItResolves) {
  Layout({"RBG", "GRB", "BGR"});
  main->timing = -0.5f;
  Step();
  EXPECT_FLOAT_EQ(main->timing, -0.499f) << "no resolution: only the clock's own step";
  Layout({"GBG", "BGB", "RRR"});
  Step();
  EXPECT_FLOAT_EQ(main->timing, 0.001f) << "raised to 0, then the clock's step";
}

}  // namespace
}  // namespace gemtide
