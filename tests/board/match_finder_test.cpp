#include <gtest/gtest.h>

#include <cctype>

#include "board/run_rule.h"
#include "support/board_fixture.h"

namespace gemtide {
namespace {

struct FinderCase {
  const char* name;
  std::vector<std::string> rows;   // top row first
  std::vector<std::string> found;  // "x,y" in the finder's order
};

class MatchFinderTest : public testing::BoardFixture,
                        public ::testing::WithParamInterface<FinderCase> {
 protected:
  void SetUp() override { StartGame(); }
  std::vector<std::string> Found() {
    std::vector<std::string> cells;
    for (const ObjectRef& r : main->FindMatch(main->_arrayOfShapes)) {
      const Vec3 p = r->Position();
      cells.push_back(std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
    }
    return cells;
  }
};

TEST_P(MatchFinderTest, FollowsTheRunRule) {
  Layout(GetParam().rows);
  EXPECT_EQ(Found(), GetParam().found);
}

// The bot and the checks ask the rule whether a run is left for the finder to clear.
TEST_P(MatchFinderTest, TheRuleSeesARunWhereTheFinderFindsOne) {
  Layout(GetParam().rows);
  EXPECT_EQ(LongestRun(main->ViewOf(main->_arrayOfShapes)) > 0, !Found().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, MatchFinderTest,
    ::testing::Values(
        FinderCase{"Nothing", {"RBG", "BGR", "GRB"}, {}},
        FinderCase{"ColumnOfThree", {"RBG", "RGB", "RBG"}, {"0,0", "0,1", "0,2"}},
        FinderCase{"RowOfThree", {"BGB", "GBG", "RRR"}, {"0,0", "1,0", "2,0"}},
        FinderCase{"FourInARowOnceEach", {"BGBG", "GBGB", "RRRR"}, {"0,0", "1,0", "2,0", "3,0"}},
        FinderCase{"FiveInAColumn", {"R", "R", "R", "R", "R"}, {"0,0", "0,1", "0,2", "0,3", "0,4"}},
        FinderCase{"MarkerBreaksTheRun", {"R", "R", ".", "R", "R"}, {}},
        FinderCase{"TwoThenMarkerThenOne", {"R", ".", "R", "R"}, {}},
        // The shared gem of an L enters once, at its first finding (the column pass).
        FinderCase{"LShape", {"RBG", "RGB", "RRR"}, {"0,0", "0,1", "0,2", "1,0", "2,0"}},
        FinderCase{"TShape", {"RRR", "BRG", "GRB"}, {"1,0", "1,1", "1,2", "0,2", "2,2"}},
        // A joker that starts a run takes any two followers, up to a marker or the edge.
        FinderCase{"JokerFirstTakesAnyKinds", {"B", "R", "J"}, {"0,0", "0,1", "0,2"}},
        FinderCase{
            "JokerFirstRunsToTheMarker", {".", "G", "B", "R", "J"}, {"0,0", "0,1", "0,2", "0,3"}},
        // Followers are compared with the start, never with their predecessor.
        FinderCase{"JokerInsideNeedsTheStartKind", {"B", "J", "R"}, {}},
        FinderCase{"RedJokerRed", {"R", "J", "R"}, {"0,0", "0,1", "0,2"}},
        FinderCase{"JokerInsideWithBlueAbove", {"B", "B", "J", "R"}, {"0,1", "0,2", "0,3"}},
        FinderCase{"SpecialGemsMatchTheirOwnKind", {"hhh", "RBG", "BGR"}, {"0,2", "1,2", "2,2"}},
        FinderCase{"MixedSpecialsDoNotMatch", {"hbh", "RBG", "BGR"}, {}},
        FinderCase{"DiagonalsNeverMatch", {"RBG", "BRG", "GBR"}, {}},
        // Column pass first, column by column; then what only the rows found.
        FinderCase{"ColumnsBeforeRows",
                   {"BGBB", "GBGG", "RBGB", "RBBB", "RGGG"},
                   {"0,0", "0,1", "0,2", "1,1", "1,2", "1,3", "1,0", "2,0", "3,0", "2,1", "3,1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MatchFinderTest, ChangeFateReturnsEveryGemAndTagsThoseAtTheirOwnVisit) {
  Layout({"GGB", "RBG", "RBR", "RGG"});
  main->_thePlayingEffect = thePlayingEffect::ChangeFate;
  const std::vector<ObjectRef> found = main->FindMatch(main->_arrayOfShapes);
  EXPECT_EQ(found.size(), 12u);
  // Column 0 holds a run of three reds from the bottom: the two above the start enter with
  // the run, before their own visit, and keep their tag.
  EXPECT_EQ(Cell(0, 0)->tag, "ChangeFateMatch");
  EXPECT_EQ(Cell(0, 1)->tag, "Untagged");
  EXPECT_EQ(Cell(0, 2)->tag, "Untagged");
  EXPECT_EQ(Cell(0, 3)->tag, "ChangeFateMatch");
  EXPECT_EQ(Cell(2, 3)->tag, "ChangeFateMatch");
}

TEST_F(MatchFinderTest, ChangeFateLeavesMarkersOut) {
  Layout({"R.", "BG"});
  main->_thePlayingEffect = thePlayingEffect::ChangeFate;
  EXPECT_EQ(main->FindMatch(main->_arrayOfShapes).size(), 3u);
}

// Every letter of the board fixture: the plain gems, the joker, the marker, the nine specials.
TEST_F(MatchFinderTest, TheViewReadsEachCellsKind) {
  Layout({"RBGYPO", "J.rcft", "hbzilR", "BJ.hGr"});
  const BoardView view = main->ViewOf(main->_arrayOfShapes);
  ASSERT_EQ(view.width, 6);
  ASSERT_EQ(view.height, 4);
  const std::vector<std::string> rows = Rows();
  auto letter = [&](int x, int y) { return rows[view.height - 1 - y][x]; };
  for (int x = 0; x < view.width; ++x) {
    for (int y = 0; y < view.height; ++y) {
      const CellView& cell = view.At(x, y);
      const char l = letter(x, y);
      EXPECT_EQ(cell.IsGem(), l != '.') << l;
      EXPECT_EQ(cell.joker, l == 'J') << l;
      EXPECT_EQ(cell.special, std::islower(static_cast<unsigned char>(l)) != 0) << l;
      if (l == '.') continue;
      for (int u = 0; u < view.width; ++u) {
        for (int v = 0; v < view.height; ++v) {
          if (letter(u, v) == '.') continue;
          EXPECT_EQ(cell.kind == view.At(u, v).kind, l == letter(u, v)) << l << letter(u, v);
        }
      }
    }
  }
}

TEST_F(MatchFinderTest, TheViewReadsACellThatHoldsNothingAsAMarker) {
  Layout({"RRR", "BGB"});
  main->_arrayOfShapes[1][1] = {};
  const BoardView view = main->ViewOf(main->_arrayOfShapes);
  EXPECT_FALSE(view.At(1, 1).IsGem());
  EXPECT_EQ(LongestRun(view), 0);
}

// The view remembers how each cell's object read; a new object in the cell, or one gone from
// it, must read afresh even when it takes the old one's slot.
TEST_F(MatchFinderTest, TheViewReadsACellAgainOnceItsObjectChanged) {
  Layout({"RRB", "GBG"});
  ASSERT_EQ(LongestRun(main->ViewOf(main->_arrayOfShapes)), 0);
  Layout({"RRR", "GBG"});
  EXPECT_EQ(LongestRun(main->ViewOf(main->_arrayOfShapes)), 3) << "a new gem in a cell";

  Layout({"RRB", "GBG"});
  ASSERT_TRUE(main->ViewOf(main->_arrayOfShapes).At(2, 1).IsGem());
  engine_->Destroy(Cell(2, 1));
  Step();  // the removal takes effect; the grid still holds the handle
  ASSERT_FALSE(Cell(2, 1)) << Rows()[0] << Rows()[1];
  EXPECT_FALSE(main->ViewOf(main->_arrayOfShapes).At(2, 1).IsGem()) << "a gem gone";
}

TEST_F(MatchFinderTest, FinderChangesNothingButTags) {
  Layout({"RBG", "RGB", "RBG"});
  const std::vector<std::string> before = Rows();
  main->FindMatch(main->_arrayOfShapes);
  EXPECT_EQ(Rows(), before);
  EXPECT_EQ(Cell(0, 0)->tag, "Untagged");
}

}  // namespace
}  // namespace gemtide
