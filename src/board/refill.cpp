// Gravity and refill: gems fall into the gaps, new gems drop in from above the board.
#include <algorithm>

#include "board/Main.h"
#include "specials/gem_kinds.h"

namespace gemtide {

void Main::DoEmptyDown(Grid& cells) {
  const int width = static_cast<int>(cells.size());
  const int height = width > 0 ? static_cast<int>(cells[0].size()) : 0;

  // Fall: only grid entries move; each column ends with its gems packed at the bottom. Every
  // entry from a swap's gap up to its gem is a marker afterwards, so the search for the next
  // gem goes on from there, and each cell is tested once.
  for (int x = 0; x < width; ++x) {
    int next = 0;  // where the search for a gem to pull down resumes
    for (int y = 0; y < height; ++y) {
      if (!IsEmptyMarker(cells[x][y])) continue;
      next = std::max(next, y + 1);
      while (next < height && IsEmptyMarker(cells[x][next])) ++next;
      if (next == height) break;  // markers only from here up
      std::swap(cells[x][y], cells[x][next]);
    }
  }

  // Refill. The thresholds are compared with one draw in the table's order, so they act as
  // cumulative bounds: a kind is drawn between the largest earlier threshold and its own.
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      if (!IsEmptyMarker(cells[x][y])) continue;
      const float r = engine->random.Range(0.0f, 100.0f);
      engine->Destroy(cells[x][y]);
      const TemplateRef* chosen = nullptr;
      for (const GemKind& kind : kGemKinds) {
        if (r < this->*kind.chance) {
          chosen = &(this->*kind.gem);
          break;
        }
      }
      const TemplateRef& gem =
          chosen ? *chosen
                 : _listOfGems[engine->random.Range(0, static_cast<int>(_listOfGems.size()))];
      cells[x][y] = engine->Instantiate(gem, {float(x), float(height + 1), 0}, Rotation());
    }
  }

  // Motion: every object of the board slides to its cell, moved or not, so the board stays
  // busy until all of it has come to rest. This slide replaces any earlier one: a slide the
  // pause menu held would otherwise resume after this one and drag the object off its cell.
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      engine->tweens.DropTarget(cells[x][y]);
      engine->tweens.Play(
          TweenSpec::Position(cells[x][y], {float(x), float(y), -1}, 0.4f, Ease::OutQuart));
    }
  }
}

}  // namespace gemtide
