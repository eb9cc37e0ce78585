// The board as the run rule reads it, and the rule itself: which cells continue a run, the
// runs on the board, and the swaps that would make one. Plain values read once from the scene
// (Main::ViewOf), so that the finder, the bot and the checks judge a board alike.
#pragma once

#include <vector>

namespace gemtide {

inline constexpr int kShortestRun = 3;  // of one kind in a line, to clear

struct CellView {
  static constexpr int kMarker = -1;
  int kind = kMarker;    // equal for gems of one kind; kMarker for an empty cell marker
  bool joker = false;    // stands in for any kind
  bool special = false;  // fires when tapped, so it is never swapped
  bool IsGem() const { return kind != kMarker; }
  bool operator==(const CellView&) const = default;
};

struct BoardView {
  int width = 0, height = 0;
  std::vector<CellView> cells;  // by cell, at Index(x, y)
  int Index(int x, int y) const { return x * height + y; }
  const CellView& At(int x, int y) const { return cells[Index(x, y)]; }
  bool operator==(const BoardView&) const = default;
};

struct BoardCell {
  int x = 0, y = 0;
  bool operator==(const BoardCell&) const = default;
};

struct SwapMove {
  BoardCell a, b;
  int run = 0;  // the longest run the swap makes
};

// How many cells after [x, y], one step of (dx, dy) at a time, continue the run it starts: a
// follower continues while it is a gem that matches the start, or either is a joker. Each
// follower is compared with the start, never with its predecessor. 0 from a marker.
// `cellAt(i)` reads the cell at index i: the board as it stands, or as a swap would leave it.
// Inline, as the finder asks it twice for every cell in each frame at rest.
template <class CellAt>
int RunFollowers(const BoardView& board, const CellAt& cellAt, int x, int y, int dx, int dy) {
  const CellView& start = cellAt(board.Index(x, y));
  if (!start.IsGem()) return 0;
  int k = 0;
  for (int nx = x + dx, ny = y + dy; nx < board.width && ny < board.height;
       nx += dx, ny += dy, ++k) {
    const CellView& next = cellAt(board.Index(nx, ny));
    if (!next.IsGem() || !(start.joker || next.joker || next.kind == start.kind)) break;
  }
  return k;
}
// The same on the board as it stands.
inline int RunFollowers(const BoardView& board, int x, int y, int dx, int dy) {
  return RunFollowers(
      board, [&](int i) -> const CellView& { return board.cells[i]; }, x, y, dx, dy);
}

// The longest run of the board, in a column or a row; 0 when there is none.
int LongestRun(const BoardView& board);
// The longest run that exchanging cells a and b makes through either of them; 0 when it makes
// none, or when the two cannot be swapped (a marker, a special gem, two of one kind, or a cell
// off the board).
int SwapRun(const BoardView& board, BoardCell a, BoardCell b);
// Every swap of two neighbouring cells that makes a run, in board order: column by column,
// bottom to top, each cell with its right neighbour, then the one above (then, where
// diagonal swaps are allowed, the upper right and the lower right ones).
std::vector<SwapMove> ValidSwaps(const BoardView& board, bool diagonal);

}  // namespace gemtide
