/*
 * Checks the board and the scene's objects against a set of rules after a frame and reports the
 * first one broken. AfterFrame finds the board controller, begins a round when its object has
 * changed, then runs the checks in a fixed order. CheckCells must come first: it proves the grid's
 * shape and marks its objects, and the later checks index, dereference and look up those marks
 * without testing again. Marks are pass numbers kept by object slot, so raising the pass number
 * clears them all at once. The score, the object count of the first round and the times objects
 * were first seen carry over between frames.
 */
#include "game/invariants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "board/Main.h"
#include "game/game.h"

namespace gemtide {

namespace {

std::string CellText(int x, int y) {
  return "cell [" + std::to_string(x) + ", " + std::to_string(y) + "]";
}

// Depth is left out, and snprintf cuts a text that would overrun the buffer.
std::string At(Vec3 p) {
  char text[48];
  std::snprintf(text, sizeof text, "(%.2f, %.2f)", p.x, p.y);
  return text;
}

bool Live(const ObjectRef& r) {
  const GameObject* o = r.Get();
  return o && !o->removed();
}

}  // namespace

const char* NameOf(Invariant invariant) {
  switch (invariant) {
    case Invariant::OneLiveObjectPerCell:
      return "one live object per cell";
    case Invariant::BoardAtRestInPlace:
      return "a board at rest stands in place";
    case Invariant::NoStrayMarker:
      return "no stray empty cell marker";
    case Invariant::ObjectsReturnToLevel:
      return "scene objects return to their level";
    case Invariant::ScoreNeverFalls:
      return "the score never falls";
    case Invariant::OneMessageAtATime:
      return "one announcement at a time";
  }
  // Reached only by a value outside the enumerators; with no default case, a compiler can warn
  // when a new one is left out.
  return "?";
}

std::string Breach::Message() const {
  return "frame " + std::to_string(frame) + ": " + NameOf(invariant) + ": " + where;
}

// Stops at the first breach, so later checks do not run that frame. Without a board it forgets the
// last one, and the next board found begins a round.
std::optional<Breach> InvariantChecker::AfterFrame(const Engine& engine) {
  const Main* main = FindBehaviour<Main>(engine.world);
  if (!main) {
    board_ = {};
    return std::nullopt;
  }
  // Done before the checks, so that a new board's score is not compared with the old board's.
  if (!board_.SameHandle(main->object)) BeginRound(*main);
  ++pass_;

  auto breach = [&](Invariant invariant, std::string where) {
    return Breach{engine.frame(), invariant, std::move(where)};
  };
  if (auto where = CheckCells(*main)) return breach(Invariant::OneLiveObjectPerCell, *where);
  if (auto where = CheckAtRest(*main)) return breach(Invariant::BoardAtRestInPlace, *where);
  if (auto where = CheckStrayMarkers(engine)) return breach(Invariant::NoStrayMarker, *where);
  if (auto where = CheckRoundStart(engine)) return breach(Invariant::ObjectsReturnToLevel, *where);
  if (auto where = CheckLifetimes(engine, *main))
    return breach(Invariant::ObjectsReturnToLevel, *where);
  if (main->_scoreTotal < lastScore_) {
    return breach(Invariant::ScoreNeverFalls, "the score went from " + std::to_string(lastScore_) +
                                                  " to " + std::to_string(main->_scoreTotal));
  }
  // Reached only when the score has not fallen; after a fall the higher score stays the mark to
  // beat, and the breach repeats until the score is back up to it.
  lastScore_ = main->_scoreTotal;
  if (main->ListOfMessages.size() > 1) {
    std::string list = "ListOfMessages holds";
    for (size_t i = 0; i < main->ListOfMessages.size(); ++i)
      list.append(i ? ", \"" : " \"").append(main->ListOfMessages[i]).append("\"");
    return breach(Invariant::OneMessageAtATime, list);
  }
  return std::nullopt;
}

// Rereads from the new board what the checks compare against. firstRoundStart_ is left alone on
// purpose: later rounds are measured against the first.
void InvariantChecker::BeginRound(const Main& main) {
  board_ = main.object;
  ++rounds_;
  countedStart_ = false;
  lastScore_ = main._scoreTotal;
  markerName_ = InstanceName(main._emptyGameobject);
  countdownName_ = InstanceName(main._CountDown);
  cellNames_ = {markerName_, InstanceName(main._theJokerGem)};
  for (const TemplateRef* t : SpecialGemTemplates(main)) cellNames_.push_back(InstanceName(*t));
  for (const TemplateRef& gem : main._listOfGems) cellNames_.push_back(InstanceName(gem));
  // The freeze and blindness times are fields of the board, so the limit is worked out anew for
  // each round: the longest of the three times plus the margin.
  lifetimeLimit_ = std::max({kLongestEffectSeconds, double(main._theFreezeTimeToStay),
                             double(main._theBlindnessTimeToStay)}) +
                   kLifetimeMarginSeconds;
}

// With pass_ at 12, marking slot 7 grows a shorter vector to 8 entries and stores 12 there; on
// pass 13 that entry no longer matches. The generation is not stored, so a mark means something
// only within the pass that made it.
void InvariantChecker::Mark(std::vector<uint64_t>& marks, const ObjectRef& object) {
  if (!object) return;
  if (object.slot() >= marks.size()) marks.resize(object.slot() + 1);
  marks[object.slot()] = pass_;
}

bool InvariantChecker::Marked(const std::vector<uint64_t>& marks, const ObjectRef& object) const {
  return object.slot() < marks.size() && marks[object.slot()] == pass_;
}

std::optional<std::string> InvariantChecker::CheckCells(const Main& main) {
  const Grid& grid = main._arrayOfShapes;
  // Settled before any cell is read, as the loops here and in CheckAtRest index by the board's
  // width and height.
  const bool sized = static_cast<int>(grid.size()) == main._gridWidth &&
                     std::all_of(grid.begin(), grid.end(), [&](const auto& column) {
                       return static_cast<int>(column.size()) == main._gridHeight;
                     });
  if (!sized) {
    return "the grid is not " + std::to_string(main._gridWidth) + " columns of " +
           std::to_string(main._gridHeight) + " cells";
  }
  for (int x = 0; x < main._gridWidth; ++x) {
    for (int y = 0; y < main._gridHeight; ++y) {
      const ObjectRef& cell = grid[x][y];
      if (!Live(cell)) return CellText(x, y) + " holds no live object";
      // The mark left by an earlier cell of this pass gives away an object held twice; the second
      // cell is the one reported.
      if (Marked(inGrid_, cell))
        return CellText(x, y) + " holds " + cell->name + ", as another cell does";
      Mark(inGrid_, cell);
    }
  }
  return std::nullopt;
}

// Relies on CheckCells having passed this frame, since cells are dereferenced untested. Cell [3,
// 5] must stand at x 3, y 5 within the tolerance; depth is not compared.
std::optional<std::string> InvariantChecker::CheckAtRest(const Main& main) const {
  if (main.IsBoardBusy()) return std::nullopt;  // judged once at rest
  const Grid& grid = main._arrayOfShapes;
  for (int x = 0; x < main._gridWidth; ++x) {
    for (int y = 0; y < main._gridHeight; ++y) {
      const GameObject& o = *grid[x][y];
      if (std::find(cellNames_.begin(), cellNames_.end(), o.name) == cellNames_.end())
        return CellText(x, y) + " holds " + o.name + ", neither a gem nor an empty cell marker";
      const Vec3 p = o.Position();
      if (std::abs(p.x - float(x)) > kAtCellTolerance ||
          std::abs(p.y - float(y)) > kAtCellTolerance)
        return CellText(x, y) + " holds " + o.name + " standing at " + At(p);
    }
  }
  return std::nullopt;
}

// Uses the marks CheckCells made this pass to pass over markers the grid holds. Unlike
// CheckAtRest, it also judges a busy board.
std::optional<std::string> InvariantChecker::CheckStrayMarkers(const Engine& engine) const {
  for (const ObjectRef& r : engine.world.Objects()) {
    // One switched off is on its way out at its remover's time, and takes no press.
    if (!Live(r) || r->name != markerName_ || Marked(inGrid_, r) || !r->ActiveInHierarchy())
      continue;
    return "an empty cell marker at " + At(r->Position()) + " is not in the grid";
  }
  return std::nullopt;
}

std::optional<std::string> InvariantChecker::CheckRoundStart(const Engine& engine) {
  if (countedStart_) return std::nullopt;
  const std::vector<ObjectRef>& objects = engine.world.Objects();
  // The round's first countdown label marks its start; without one, the scene's start does.
  const bool counting = countdownName_.empty() ||
                        std::any_of(objects.begin(), objects.end(), [&](const ObjectRef& r) {
                          return Live(r) && r->name == countdownName_;
                        });
  if (!counting) return std::nullopt;
  // Set before the comparison, so a round's start is judged once and a bad count is not reported
  // again each frame.
  countedStart_ = true;
  const size_t count = engine.world.Count();
  // The first start counted becomes the yardstick and cannot itself be a breach.
  if (!firstRoundStart_) {
    firstRoundStart_ = count;
    return std::nullopt;
  }
  const size_t first = *firstRoundStart_;
  // The counts are unsigned, so the smaller is taken from the larger: 118 against 120 gives 2,
  // where 118 - 120 would wrap to a huge number.
  if (std::max(count, first) - std::min(count, first) <= kRoundStartTolerance) return std::nullopt;
  return "round " + std::to_string(rounds_) + " started with " + std::to_string(count) +
         " objects, the first round with " + std::to_string(first);
}

std::optional<std::string> InvariantChecker::CheckLifetimes(const Engine& engine,
                                                            const Main& main) {
  // Marked afresh every pass, so an object the board lets go of loses its exemption and begins to
  // be timed.
  for (const ObjectRef& r : engine.PlacedObjects()) Mark(kept_, r);
  Mark(kept_, main._currentIndicator);
  Mark(kept_, main._currentFlappyBirdCharacter);
  for (const ObjectRef& r : main._currentParticleEffets) Mark(kept_, r);

  const double now = engine.time();
  for (const ObjectRef& r : engine.world.Objects()) {
    const GameObject* o = r.Get();
    // Children go with their parent; only what stands on its own is timed.
    if (!o || o->Parent()) continue;
    if (r.slot() >= transient_.size()) transient_.resize(r.slot() + 1);
    Since& since = transient_[r.slot()];
    if (Marked(kept_, r) || Marked(inGrid_, r)) {
      // Makes the clock start again from the frame the object is no longer exempt, which relies on
      // no object in the scene having generation 0.
      since.generation = 0;
      continue;
    }
    // A slot reused by another object has a new generation, so the newcomer starts its own clock
    // instead of inheriting the old age. One first timed at 10.0 is reported once the time passes
    // 10.0 plus the limit.
    if (since.generation != r.generation()) since = {r.generation(), now};
    if (now - since.time > lifetimeLimit_) {
      char age[32];
      std::snprintf(age, sizeof age, "%.1f s", now - since.time);
      return o->name + " at " + At(o->Position()) + " has stood " + age +
             " outside the board, longer than any effect lasts";
    }
  }
  return std::nullopt;
}

}  // namespace gemtide
