// The match finder: every gem in a straight run of three or more of one kind, with the
// joker standing in for any kind; and the one read of the board that the run rule judges.
#include <algorithm>
#include <cassert>
#include <utility>

#include "board/Main.h"
#include "board/run_rule.h"
#include "game/game.h"

namespace gemtide {

CellView Main::Judge(const ObjectRef& cell) const {
  const GameObject* o = cell.Get();
  if (!o || o->name == emptyName_) return {};  // a marker
  const std::string& name = o->name;
  // The first letter tells most kinds apart before a whole compare.
  auto known = std::find_if(cellKinds_.begin(), cellKinds_.end(), [&](const auto& kind) {
    return kind.first[0] == name[0] && kind.first == name;
  });
  if (known == cellKinds_.end()) {
    CellView kind{static_cast<int>(cellKinds_.size()), name == jokerName_, false};
    for (const TemplateRef* t : SpecialGemTemplates(*this)) kind.special |= IsInstanceOf(cell, *t);
    known = cellKinds_.insert(cellKinds_.end(), {name, kind});
  }
  return known->second;
}

BoardView Main::ViewOf(const Grid& cells) const {
  assert(!emptyName_.empty() && "a kind judged before the scene starts would stay misjudged");
  BoardView board;
  board.width = static_cast<int>(cells.size());
  board.height = board.width > 0 ? static_cast<int>(cells[0].size()) : 0;
  board.cells.resize(board.width * board.height);
  cellsRead_.resize(board.cells.size());
  for (int x = 0; x < board.width; ++x) {
    for (int y = 0; y < board.height; ++y) {
      const int i = board.Index(x, y);
      const ObjectRef& cell = cells[x][y];
      if (!cell || !cellsRead_[i].first.SameHandle(cell)) cellsRead_[i] = {cell, Judge(cell)};
      board.cells[i] = cellsRead_[i].second;
    }
  }
  return board;
}

std::vector<ObjectRef> Main::FindMatch(const Grid& cells) {
  const BoardView board = ViewOf(cells);

  std::vector<ObjectRef> result;
  std::vector<char> inResult(board.cells.size());  // each grid object stands in one cell
  auto add = [&](int x, int y) {
    const int i = board.Index(x, y);
    if (inResult[i]) return;
    inResult[i] = true;
    result.push_back(cells[x][y]);
  };
  // A run of three or more from the start cell enters the result from the start outwards.
  auto run = [&](int x, int y, int dx, int dy) {
    const int k = RunFollowers(board, x, y, dx, dy);
    if (k + 1 < kShortestRun) return;
    for (int i = 0; i <= k; ++i) add(x + i * dx, y + i * dy);
  };

  GameObject* bird = _currentFlappyBirdCharacter.Get();
  // What the bird may have hit: the collider at every gem's centre, asked at once, since
  // nothing in this pass moves.
  const bool changeFate = _thePlayingEffect == thePlayingEffect::ChangeFate;
  std::vector<ObjectRef> hits;
  if (bird && !changeFate) {
    std::vector<Vec2> points;
    for (int x = 0; x < board.width; ++x) {
      for (int y = 0; y < board.height; ++y) {
        if (!board.At(x, y).IsGem()) continue;
        const Vec3 p = cells[x][y]->Position();
        points.push_back({p.x, p.y});
      }
    }
    hits = engine->physics.PointQueries(points);
  }
  auto nextHit = hits.begin();
  for (int x = 0; x < board.width; ++x) {
    for (int y = 0; y < board.height; ++y) {
      if (!board.At(x, y).IsGem()) continue;
      const ObjectRef& s = cells[x][y];
      if (changeFate) {
        if (!inResult[board.Index(x, y)]) {
          s->tag = "ChangeFateMatch";
          add(x, y);
        }
      } else if (bird) {
        const ObjectRef hit = *nextHit++;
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
      if (board.At(x, y).IsGem()) run(x, y, 1, 0);
    }
  }
  return result;
}

}  // namespace gemtide
