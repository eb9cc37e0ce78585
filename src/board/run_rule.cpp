#include "board/run_rule.h"

#include <algorithm>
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

bool IsJoker(const CellView& cell) {
  return cell.IsGem() && cell.joker;
}

// One direction's lines of a board, read once for all the swaps tried on it. A swap exchanges
// two gems, so it leaves every stretch of gems where it was; only the jokers may move.
struct Lines {
  int dx = 0, dy = 0;
  int length = 0;  // cells in a line
  // By cell index, in steps along the cell's line: the first and the last cell of its stretch
  // of gems, and the first joker at or after it (`length`: none).
  std::vector<int> first, last, nextJoker;

  Lines(const BoardView& board, int dx, int dy)
      : dx(dx), dy(dy), length(dx ? board.width : board.height) {
    const size_t n = board.cells.size();
    first.resize(n);
    last.resize(n);
    nextJoker.resize(n);
    const int lines = dx ? board.height : board.width;
    for (int line = 0; line < lines; ++line) {
      int begin = 0;
      for (int t = 0; t < length; ++t) {
        const int i = Index(board, line, t);
        if (!board.cells[i].IsGem()) begin = t + 1;
        first[i] = begin;
      }
      int end = length - 1, joker = length;
      for (int t = length - 1; t >= 0; --t) {
        const int i = Index(board, line, t);
        if (!board.cells[i].IsGem()) end = t - 1;
        if (IsJoker(board.cells[i])) joker = t;
        last[i] = end;
        nextJoker[i] = joker;
      }
    }
  }
  // The cell `t` steps along the line `line` (a column's x, or a row's y).
  int Index(const BoardView& board, int line, int t) const {
    return dx ? board.Index(t, line) : board.Index(line, t);
  }
};

// The longest run of `kShortestRun` or more that holds cell p, in p's line of `lines`; 0 when
// none does. Such a run starts at p or before it, within p's stretch of gems. A start that is
// no joker reaches p only if every cell after it up to p continues it, so the search goes
// back only while those cells hold one kind (jokers aside): most swaps look at a few cells.
int LongestThrough(const Exchanged& cells, const Lines& lines, BoardCell p) {
  const BoardView& board = cells.board;
  const int line = lines.dx ? p.y : p.x;
  const int at = lines.dx ? p.x : p.y;
  const int ip = lines.Index(board, line, at);
  if (!cells(ip).IsGem()) return 0;
  const int first = lines.first[ip], last = lines.last[ip];
  int longest = 0;
  auto consider = [&](int runLength) {
    if (runLength >= kShortestRun) longest = std::max(longest, runLength);
  };
  // A joker's run takes every gem up to the end of its stretch.
  auto considerJoker = [&](int start) { consider(last - start + 1); };

  int kind = CellView::kMarker;  // of the cells after the start up to p, jokers aside
  int runLast = -1;              // where the run of that kind's starts ends, once read
  int t = at;
  for (; t >= first; --t) {
    const CellView& cell = cells(lines.Index(board, line, t));
    if (IsJoker(cell)) {
      considerJoker(t);
      continue;
    }
    if (kind != CellView::kMarker && kind != cell.kind) break;
    // Every start of this kind that reaches p continues through the same cells past it.
    const int x = lines.dx ? t : line, y = lines.dx ? line : t;
    if (runLast < 0) runLast = t + RunFollowers(board, cells, x, y, lines.dx, lines.dy);
    consider(runLast - t + 1);
    kind = cell.kind;
  }
  if (t < first) return longest;

  // No start before t reaches p but a joker, and the first joker of the stretch runs the
  // farthest. The swapped cells are judged as they would stand; the others as they stand.
  auto swapped = [&](int step) {
    const int i = lines.Index(board, line, step);
    return i == cells.a || i == cells.b;
  };
  int joker = lines.nextJoker[lines.Index(board, line, first)];
  while (joker < t && swapped(joker))
    joker = joker + 1 < lines.length ? lines.nextJoker[lines.Index(board, line, joker + 1)]
                                     : lines.length;
  for (const int i : {cells.a, cells.b}) {
    if (i < 0 || !IsJoker(cells(i))) continue;
    const int x = i / board.height, y = i % board.height;
    const int step = lines.dx ? x : y;
    if ((lines.dx ? y : x) == line && step >= first && step < t) joker = std::min(joker, step);
  }
  if (joker < t) considerJoker(joker);
  return longest;
}

bool Swappable(const CellView& cell) {
  return cell.IsGem() && !cell.special;
}

bool Inside(const BoardView& board, BoardCell c) {
  return c.x >= 0 && c.x < board.width && c.y >= 0 && c.y < board.height;
}

// SwapRun on lines already read.
int SwapRunOn(const BoardView& board, const Lines& columns, const Lines& rows, BoardCell a,
              BoardCell b) {
  if (!Inside(board, a) || !Inside(board, b)) return 0;
  const int i = board.Index(a.x, a.y), j = board.Index(b.x, b.y);
  const CellView &first = board.cells[i], &second = board.cells[j];
  if (!Swappable(first) || !Swappable(second) || first.kind == second.kind) return 0;
  // A run that holds a cell lies in that cell's column or in its row.
  const Exchanged cells{board, i, j};
  int longest = 0;
  for (const BoardCell p : {a, b})
    for (const Lines* lines : {&columns, &rows})
      longest = std::max(longest, LongestThrough(cells, *lines, p));
  return longest;
}

}  // namespace

int LongestRun(const BoardView& board) {
  int longest = 0;
  for (int x = 0; x < board.width; ++x) {
    for (int y = 0; y < board.height; ++y) {
      for (const auto& [dx, dy] : {std::pair{0, 1}, std::pair{1, 0}}) {
        const int k = RunFollowers(board, x, y, dx, dy);
        if (k + 1 >= kShortestRun) longest = std::max(longest, k + 1);
      }
    }
  }
  return longest;
}

int SwapRun(const BoardView& board, BoardCell a, BoardCell b) {
  return SwapRunOn(board, Lines(board, 0, 1), Lines(board, 1, 0), a, b);
}

std::vector<SwapMove> ValidSwaps(const BoardView& board, bool diagonal) {
  std::vector<std::pair<int, int>> steps = {{1, 0}, {0, 1}};
  if (diagonal) steps.insert(steps.end(), {{1, 1}, {1, -1}});
  const Lines columns(board, 0, 1), rows(board, 1, 0);
  std::vector<SwapMove> moves;
  for (int x = 0; x < board.width; ++x) {
    for (int y = 0; y < board.height; ++y) {
      for (const auto& [dx, dy] : steps) {
        const BoardCell a{x, y}, b{x + dx, y + dy};
        if (!Inside(board, b)) continue;
        if (const int run = SwapRunOn(board, columns, rows, a, b)) moves.push_back({a, b, run});
      }
    }
  }
  return moves;
}

}  // namespace gemtide
