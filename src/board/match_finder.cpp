// The match finder: every gem in a straight run of three or more of one kind, with the
// joker standing in for any kind.
#include "board/Main.h"

namespace gemtide {

namespace {

// The board as the finder sees it: one read of each cell, then plain comparisons.
struct BoardView {
  int width = 0, height = 0;
  std::vector<const std::string*> names;  // by cell, x * height + y; null for a marker
  std::vector<char> joker;

  int Index(int x, int y) const { return x * height + y; }
  // A following cell continues the run when it is a gem and matches the start cell, or
  // either of the two is a joker. Each follower is compared with the start, never with
  // its predecessor.
  bool Continues(int start, int next) const {
    if (!names[next]) return false;
    return joker[start] || joker[next] || *names[next] == *names[start];
  }
};

}  // namespace

std::vector<ObjectRef> Main::FindMatch(const Grid& cells) {
  BoardView board;
  board.width = static_cast<int>(cells.size());
  board.height = board.width > 0 ? static_cast<int>(cells[0].size()) : 0;
  board.names.resize(board.width * board.height);
  board.joker.resize(board.width * board.height);
  for (int x = 0; x < board.width; ++x) {
    for (int y = 0; y < board.height; ++y) {
      const std::string& name = cells[x][y]->name;
      const int i = board.Index(x, y);
      board.names[i] = name == emptyName_ ? nullptr : &name;
      board.joker[i] = name == jokerName_;
    }
  }

  std::vector<ObjectRef> result;
  std::vector<char> inResult(board.names.size());  // each grid object stands in one cell
  auto add = [&](int x, int y) {
    const int i = board.Index(x, y);
    if (inResult[i]) return;
    inResult[i] = true;
    result.push_back(cells[x][y]);
  };
  // Runs of three or more from the start cell, one step of (dx, dy) at a time.
  auto run = [&](int x, int y, int dx, int dy) {
    const int start = board.Index(x, y);
    int k = 0;
    for (int nx = x + dx, ny = y + dy; nx < board.width && ny < board.height;
         nx += dx, ny += dy, ++k) {
      if (!board.Continues(start, board.Index(nx, ny))) break;
    }
    if (k < 2) return;
    for (int i = 0; i <= k; ++i) add(x + i * dx, y + i * dy);
  };

  GameObject* bird = _currentFlappyBirdCharacter.Get();
  for (int x = 0; x < board.width; ++x) {
    for (int y = 0; y < board.height; ++y) {
      if (!board.names[board.Index(x, y)]) continue;
      const ObjectRef& s = cells[x][y];
      if (_thePlayingEffect == thePlayingEffect::ChangeFate) {
        if (!inResult[board.Index(x, y)]) {
          s->tag = "ChangeFateMatch";
          add(x, y);
        }
      } else if (bird) {
        const Vec3 p = s->Position();
        const ObjectRef hit = engine->physics.PointQuery({p.x, p.y});
        if (hit && hit->name == bird->name && !inResult[board.Index(x, y)]) {
          s->tag = "FlappyBirdCollision";
          add(x, y);
        }
      }
      run(x, y, 0, 1);
    }
  }
  for (int y = 0; y < board.height; ++y) {
    for (int x = 0; x < board.width; ++x) {
      if (board.names[board.Index(x, y)]) run(x, y, 1, 0);
    }
  }
  return result;
}

}  // namespace gemtide
