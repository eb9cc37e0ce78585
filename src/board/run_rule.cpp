#include "board/run_rule.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace gemtide {

namespace {

// The board as a swap of cells a and b (none: -1) would leave it, read in place of a copy:
// the swap queries try every neighbouring pair of a board.
struct Exchanged {
  const BoardView& board;
  int a = -1, b = -1;
  const CellView& operator()(int i) const { return board.cells[i == a ? b : i == b ? a : i]; }
};

// The longest run; with `swapped`, only the runs that hold one of its two cells.
int Longest(const Exchanged& cells, std::optional<std::pair<BoardCell, BoardCell>> swapped) {
  const BoardView& board = cells.board;
  // A run that holds a cell starts in that cell's column, or in its row.
  auto inLine = [](BoardCell c, int x, int y, int dx) { return dx == 0 ? c.x == x : c.y == y; };
  int longest = 0;
  for (int x = 0; x < board.width; ++x) {
    for (int y = 0; y < board.height; ++y) {
      for (const auto& [dx, dy] : {std::pair{0, 1}, std::pair{1, 0}}) {
        if (swapped && !inLine(swapped->first, x, y, dx) && !inLine(swapped->second, x, y, dx))
          continue;
        const int k = RunFollowers(board, cells, x, y, dx, dy);
        if (k + 1 < kShortestRun) continue;
        bool holds = !swapped;
        for (int i = 0; i <= k && !holds; ++i) {
          const int cell = board.Index(x + i * dx, y + i * dy);
          holds = cell == cells.a || cell == cells.b;
        }
        if (holds) longest = std::max(longest, k + 1);
      }
    }
  }
  return longest;
}

bool Swappable(const CellView& cell) {
  return cell.IsGem() && !cell.special;
}

bool Inside(const BoardView& board, BoardCell c) {
  return c.x >= 0 && c.x < board.width && c.y >= 0 && c.y < board.height;
}

}  // namespace

int LongestRun(const BoardView& board) {
  return Longest({board}, std::nullopt);
}

int SwapRun(const BoardView& board, BoardCell a, BoardCell b) {
  if (!Inside(board, a) || !Inside(board, b)) return 0;
  const int i = board.Index(a.x, a.y), j = board.Index(b.x, b.y);
  const CellView &first = board.cells[i], &second = board.cells[j];
  if (!Swappable(first) || !Swappable(second) || first.kind == second.kind) return 0;
  return Longest({board, i, j}, std::pair{a, b});
}

std::vector<SwapMove> ValidSwaps(const BoardView& board, bool diagonal) {
  std::vector<std::pair<int, int>> steps = {{1, 0}, {0, 1}};
  if (diagonal) steps.insert(steps.end(), {{1, 1}, {1, -1}});
  std::vector<SwapMove> moves;
  for (int x = 0; x < board.width; ++x) {
    for (int y = 0; y < board.height; ++y) {
      for (const auto& [dx, dy] : steps) {
        const BoardCell a{x, y}, b{x + dx, y + dy};
        if (!Inside(board, b)) continue;
        if (const int run = SwapRun(board, a, b)) moves.push_back({a, b, run});
      }
    }
  }
  return moves;
}

}  // namespace gemtide
