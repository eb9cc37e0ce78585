/*
 * Checks the rule for runs of gems and the search for swaps that make one, on boards written as
 * text and without a running game. Tables of small boards pin down RunFollowers, then SwapRun,
 * then ValidSwaps, each of which can be read in terms of the one before. A plain but slow reading
 * of the swap rule, built on RunFollowers alone, then serves as the reference for SwapRun and
 * ValidSwaps on random boards. Since that reference trusts RunFollowers, a change to the basic
 * rule has to be caught by the first table.
 */
#include "board/run_rule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/random.h"

namespace gemtide {
namespace {

// A board from a few lines of text, the top row first: a capital letter is a plain gem of
// that kind, J the joker, . an empty cell marker, a small letter a special gem of that kind.
BoardView ViewFrom(const std::vector<std::string>& rowsTopDown) {
  BoardView board;
  board.height = static_cast<int>(rowsTopDown.size());
  // The first row sets the width, so there must be at least one row and all rows must be equally
  // long.
  board.width = static_cast<int>(rowsTopDown[0].size());
  board.cells.resize(board.width * board.height);
  for (int row = 0; row < board.height; ++row) {
    for (int x = 0; x < board.width; ++x) {
      const char letter = rowsTopDown[row][x];
      // A cell left as the resize made it is the empty marker.
      if (letter == '.') continue;
      const bool special = letter >= 'a' && letter <= 'z';
      // Text runs from the top down while y counts from the floor up, so the first of three rows
      // lands at y = 2. The letter itself is the kind, which makes a small h and a capital H
      // different kinds.
      board.cells[board.Index(x, board.height - 1 - row)] = {letter, letter == 'J', special};
    }
  }
  return board;
}

std::string CellText(BoardCell c) {
  return std::to_string(c.x) + "," + std::to_string(c.y);
}

struct FollowersCase {
  const char* name;
  std::vector<std::string> rows;
  BoardCell start;
  bool up;  // else to the right
  int followers;
};

// GoogleTest finds this overload by the argument's type and prints the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const FollowersCase& c, std::ostream* os) {
  *os << c.name;
}

class RunFollowersTest : public ::testing::TestWithParam<FollowersCase> {};

TEST_P(RunFollowersTest, CountsTheCellsThatContinueTheRun) {
  const FollowersCase& c = GetParam();
  const BoardView board = ViewFrom(c.rows);
  // The step is (0, 1) for up and (1, 0) for right. The result leaves out the starting cell, so a
  // run of three has 2 followers.
  EXPECT_EQ(RunFollowers(board, c.start.x, c.start.y, c.up ? 0 : 1, c.up ? 1 : 0), c.followers);
}

// Counting goes one way only: from the second cell of RRRR it gives 2, and the R behind the start
// is not seen. In JRBG.Y the joker takes R, B and G and stops at the marker, so Y is never
// reached. In BJR the joker continues the B, but R is then compared with B and ends the run at 1.
INSTANTIATE_TEST_SUITE_P(
    Rule, RunFollowersTest,
    ::testing::Values(FollowersCase{"ThreeAlike", {"RRR"}, {0, 0}, false, 2},
                      FollowersCase{"FromTheSecondOfFour", {"RRRR"}, {1, 0}, false, 2},
                      FollowersCase{"UpAColumn", {"B", "R", "R", "R"}, {0, 0}, true, 2},
                      FollowersCase{"AnotherKindEndsIt", {"RRBR"}, {0, 0}, false, 1},
                      FollowersCase{"AMarkerEndsIt", {"R.RR"}, {0, 0}, false, 0},
                      FollowersCase{"AMarkerStartsNothing", {".RRR"}, {0, 0}, false, 0},
                      FollowersCase{"TheEdgeEndsIt", {"RRR"}, {2, 0}, false, 0},
                      FollowersCase{"TheTopEndsIt", {"R", "R", "R"}, {0, 2}, true, 0},
                      // A joker that starts a run takes any followers, up to a marker or the edge.
                      FollowersCase{"AJokerFirstTakesAnyKinds", {"JRBG.Y"}, {0, 0}, false, 3},
                      FollowersCase{"AJokerFirstRunsToTheEdge", {"JJRB"}, {0, 0}, false, 3},
                      // Followers are compared with the start, never with their predecessor.
                      FollowersCase{"AJokerInsideNeedsTheStartKind", {"BJR"}, {0, 0}, false, 1},
                      FollowersCase{"AJokerInsideBetweenTwoAlike", {"RJRR"}, {0, 0}, false, 3},
                      FollowersCase{"SpecialGemsMatchTheirOwnKind", {"hhh"}, {0, 0}, false, 2},
                      FollowersCase{"MixedSpecialsDoNotMatch", {"hbh"}, {0, 0}, false, 0},
                      FollowersCase{"AJokerContinuesASpecialRun", {"hJh"}, {0, 0}, false, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The run is the length in cells, the start included, and 0 when the swap makes no run or is not
// allowed.
struct SwapRunCase {
  const char* name;
  std::vector<std::string> rows;
  BoardCell a, b;
  int run;
};

void PrintTo(const SwapRunCase& c, std::ostream* os) {
  *os << c.name;
}

class SwapRunTest : public ::testing::TestWithParam<SwapRunCase> {};

TEST_P(SwapRunTest, IsTheLongestRunThroughEitherCell) {
  const SwapRunCase& c = GetParam();
  const BoardView board = ViewFrom(c.rows);
  EXPECT_EQ(SwapRun(board, c.a, c.b), c.run);
  // The order of the two cells must not matter, since a player may pick either one first.
  EXPECT_EQ(SwapRun(board, c.b, c.a), c.run) << "either way round";
}

// In the first case the top row RRGR becomes RRRG, a run of 3. A joker's place in the run matters:
// BJRG becomes JBRG, where the joker comes first and takes all the rest, giving 4, while RRBJ
// becomes RRJB, where the run starts with R and ends before B, giving 3.
INSTANTIATE_TEST_SUITE_P(
    Swaps, SwapRunTest,
    ::testing::Values(
        SwapRunCase{"MakesARow", {"RRGR", "BYBG"}, {2, 1}, {3, 1}, 3},
        SwapRunCase{"MakesAColumn", {"R", "B", "R", "R"}, {0, 2}, {0, 3}, 3},
        SwapRunCase{"MakesNone", {"RGRG", "GYBY"}, {0, 0}, {1, 0}, 0},
        // A column of four beside a row of two: the longer counts.
        SwapRunCase{"TheLongerOfTheRunsItMakes", {"GRB", "BRG", "RBR", "GRB"}, {0, 1}, {1, 1}, 4},
        // The top row is a run of four already: only what the swap makes counts.
        SwapRunCase{"ARunElsewhereCountsForNothing", {"RRRR", "GBGG", "BGBY"}, {0, 1}, {1, 1}, 3},
        SwapRunCase{"NorWhenTheSwapMakesNone", {"RRRR", "GBGY"}, {0, 0}, {1, 0}, 0},
        SwapRunCase{"AJokerSwappedIntoARow", {"RRBJ"}, {2, 0}, {3, 0}, 3},
        SwapRunCase{"AJokerSwappedToTheFront", {"BJRG"}, {0, 0}, {1, 0}, 4},
        // Each would make a run, but a special gem fires when tapped, a marker is no gem, and
        // two of one kind change nothing.
        SwapRunCase{"ASpecialGemIsNeverSwapped", {"hhRh"}, {2, 0}, {3, 0}, 0},
        SwapRunCase{"AMarkerIsNeverSwapped", {"RR.R"}, {2, 0}, {3, 0}, 0},
        SwapRunCase{"TwoOfOneKind", {"RRR"}, {0, 0}, {1, 0}, 0},
        SwapRunCase{"TwoJokers", {"JJRB"}, {0, 0}, {1, 0}, 0},
        SwapRunCase{"ACellOffTheBoard", {"RRGR"}, {3, 0}, {4, 0}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A swap is listed once, from its left cell or, within a column, from its lower one. The order of
// the list is part of what is checked.
struct ValidSwapsCase {
  const char* name;
  std::vector<std::string> rows;
  bool diagonal;
  std::vector<std::string> valid;  // "x,y-x,y=run", in board order
};

void PrintTo(const ValidSwapsCase& c, std::ostream* os) {
  *os << c.name;
}

class ValidSwapsTest : public ::testing::TestWithParam<ValidSwapsCase> {};

TEST_P(ValidSwapsTest, ListsEverySwapThatMakesARunInBoardOrder) {
  const ValidSwapsCase& c = GetParam();
  const BoardView board = ViewFrom(c.rows);
  std::vector<std::string> valid;
  for (const SwapMove& m : ValidSwaps(board, c.diagonal)) {
    valid.push_back(CellText(m.a) + "-" + CellText(m.b) + "=" + std::to_string(m.run));
    // The list and the single query have to agree on the length as well as on which swaps count.
    EXPECT_EQ(m.run, SwapRun(board, m.a, m.b)) << valid.back();
  }
  EXPECT_EQ(valid, c.valid);
}

// In the first board, 0,1-1,1 turns the top row RGRR into GRRR, a run of 3, and 1,0-1,1 brings the
// lower R up for RRRR, a run of 4. The swap from column 0 comes first although its cell lies
// higher, because the search finishes a column before it goes to the next.
INSTANTIATE_TEST_SUITE_P(
    Boards, ValidSwapsTest,
    ::testing::Values(
        ValidSwapsCase{"ColumnByColumn", {"RGRR", "GRBB"}, false, {"0,1-1,1=3", "1,0-1,1=4"}},
        ValidSwapsCase{"TheRightNeighbourBeforeTheUpper",
                       {"BRY", "GRR", "RBY"},
                       false,
                       {"0,0-1,0=3", "0,0-0,1=3"}},
        ValidSwapsCase{"AJokerOnEitherSide", {"BJRG"}, false, {"0,0-1,0=4", "2,0-3,0=3"}},
        ValidSwapsCase{"DiagonalsOnlyWhenAllowed", {"BRG", "RRG"}, false, {}},
        ValidSwapsCase{"DownAndToTheRight", {"BRG", "RRG"}, true, {"1,1-2,0=3"}},
        ValidSwapsCase{"UpAndToTheRight", {"RRG", "BRG"}, true, {"1,0-2,1=3"}},
        ValidSwapsCase{"NothingOnAnEmptyBoard", {"...", "..."}, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The rule as written down, on a copy of the board with the two cells exchanged: every run of
// three or more, from every start, that holds either cell. The swap search reads only the cells
// around a swap, which this checks it against.
int SwapRunOnACopy(const BoardView& board, BoardCell a, BoardCell b) {
  auto inside = [&](BoardCell c) {
    return c.x >= 0 && c.x < board.width && c.y >= 0 && c.y < board.height;
  };
  // This test has to come before the cells are read: the random boards also ask about neighbours
  // beyond the edge, which have no entry in the cell list.
  if (!inside(a) || !inside(b)) return 0;
  const CellView &first = board.At(a.x, a.y), &second = board.At(b.x, b.y);
  auto swappable = [](const CellView& c) { return c.IsGem() && !c.special; };
  // Two gems of one kind leave the board as it was, so a run already there must not be credited to
  // the swap.
  if (!swappable(first) || !swappable(second) || first.kind == second.kind) return 0;
  BoardView swapped = board;
  std::swap(swapped.cells[board.Index(a.x, a.y)], swapped.cells[board.Index(b.x, b.y)]);
  int longest = 0;
  for (int x = 0; x < board.width; ++x) {
    for (int y = 0; y < board.height; ++y) {
      // Up and right are the only directions in which runs are read. Reading them backwards would
      // be a different rule, because a joker at the start takes any kind but a joker at the end
      // does not.
      for (const auto& [dx, dy] : {std::pair{0, 1}, std::pair{1, 0}}) {
        const int k = RunFollowers(swapped, x, y, dx, dy);
        if (k + 1 < kShortestRun) continue;
        // From 0 to k inclusive covers the start and its k followers, k + 1 cells in all.
        for (int i = 0; i <= k; ++i) {
          const BoardCell c{x + i * dx, y + i * dy};
          if (c == a || c == b) longest = std::max(longest, k + 1);
        }
      }
    }
  }
  return longest;
}

// The marker and joker shares are parts of all cells; the special share applies only to the gems
// that are neither.
struct RandomBoardCase {
  const char* name;
  int kinds;
  float jokerShare, markerShare, specialShare;
};

void PrintTo(const RandomBoardCase& c, std::ostream* os) {
  *os << c.name;
}

class SwapRunOnRandomBoardsTest : public ::testing::TestWithParam<RandomBoardCase> {};

TEST_P(SwapRunOnRandomBoardsTest, EqualsTheRuleReadOnACopy) {
  const RandomBoardCase& c = GetParam();
  // The fixed seed gives the same 300 boards in every run, so the round number in a failure
  // message is enough to find the board again.
  Random random(7);
  for (int round = 0; round < 300; ++round) {
    BoardView board;
    // The upper bound is left out, so the sides run from 1 to 9 and include boards too narrow for
    // a run in one direction.
    board.width = random.Range(1, 10);
    board.height = random.Range(1, 10);
    board.cells.resize(board.width * board.height);
    for (CellView& cell : board.cells) {
      // One draw settles marker, joker or other gem. With a marker share of 0.2 and a joker share
      // of 0.1, a draw below 0.2 leaves a marker, one from there to 0.3 makes a joker, and the
      // rest are gems of a numbered kind.
      const float draw = random.Range(0.0f, 1.0f);
      if (draw < c.markerShare) continue;
      cell.kind = random.Range(0, c.kinds);
      cell.joker = draw < c.markerShare + c.jokerShare;
      // The numbered kinds end at c.kinds - 1, so this value cannot match one of them.
      if (cell.joker) cell.kind = c.kinds;  // the joker is a kind of its own
      // Here a special gem keeps its number, unlike in the text boards, so it can stand in a run
      // with plain gems of the same kind although it may not be swapped itself.
      cell.special = !cell.joker && random.Range(0.0f, 1.0f) < c.specialShare;
    }
    std::vector<std::string> expected;
    for (int x = 0; x < board.width; ++x) {
      for (int y = 0; y < board.height; ++y) {
        // Right, up, up-right, down-right is the order in which ValidSwaps lists the swaps of a
        // cell, so changing it breaks the comparison below. The step to the left is there for
        // SwapRun alone.
        for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1},
                                     std::pair{1, -1}, std::pair{-1, 0}}) {
          const BoardCell a{x, y}, b{x + dx, y + dy};
          const int run = SwapRunOnACopy(board, a, b);
          ASSERT_EQ(SwapRun(board, a, b), run)
              << "round " << round << ", " << CellText(a) << "-" << CellText(b);
          // A pair to the left is a pair to the right seen from the other cell, so listing it too
          // would count the swap twice.
          if (run && dx >= 0 && b.x < board.width && b.y >= 0 && b.y < board.height)
            expected.push_back(CellText(a) + "-" + CellText(b) + "=" + std::to_string(run));
        }
      }
    }
    std::vector<std::string> listed;
    for (const SwapMove& m : ValidSwaps(board, true))
      listed.push_back(CellText(m.a) + "-" + CellText(m.b) + "=" + std::to_string(m.run));
    // Comparing whole lists also catches a swap that is missing, listed twice or out of order.
    ASSERT_EQ(listed, expected) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boards, SwapRunOnRandomBoardsTest,
    ::testing::Values(RandomBoardCase{"PlainGemsOfThreeKinds", 3, 0, 0, 0},
                      RandomBoardCase{"TwoKindsMakeLongRuns", 2, 0, 0, 0},
                      RandomBoardCase{"ManyJokers", 3, 0.3f, 0, 0},
                      RandomBoardCase{"MarkersBreakingTheLines", 3, 0.1f, 0.2f, 0},
                      RandomBoardCase{"SpecialGemsAmongThem", 4, 0.05f, 0.05f, 0.2f},
                      RandomBoardCase{"OneKindAndJokers", 1, 0.5f, 0.05f, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// With no cells at all the searches must come back empty without reading a cell.
TEST(RunRuleTest, AnEmptyBoardHasNoRunAndNoSwap) {
  const BoardView board;
  EXPECT_EQ(LongestRun(board), 0);
  EXPECT_TRUE(ValidSwaps(board, true).empty());
}

}  // namespace
}  // namespace gemtide
