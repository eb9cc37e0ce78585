// What must hold of the game scene after every frame, whatever is played: checked by the
// program with --check (always in a debug build), by the soak and by tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace gemtide {

class Main;

#ifdef NDEBUG
inline constexpr bool kInvariantsAlwaysOn = false;
#else
inline constexpr bool kInvariantsAlwaysOn = true;
#endif

enum class Invariant {
  OneLiveObjectPerCell,  // every cell holds one live object, no object holds two cells
  BoardAtRestInPlace,    // at rest, every cell holds a gem or a marker standing on it
  NoStrayMarker,         // a marker pushed out of the grid goes, or is switched off, in its frame
  ObjectsReturnToLevel,  // rounds start with as many objects; effects' objects go
  ScoreNeverFalls,       // within a round
  OneMessageAtATime,     // ListOfMessages holds at most one entry
};
const char* NameOf(Invariant invariant);

struct Breach {
  uint64_t frame;
  Invariant invariant;
  std::string where;
  std::string Message() const;  // "frame F: NAME: WHERE"
};

class InvariantChecker {
 public:
  // Rounds may start with this many objects more or fewer than the first round did.
  static constexpr size_t kRoundStartTolerance = 2;
  // The longest timed removal of an effect (the change fate effect's 10 s); scene data may
  // make the freeze and blindness effects last longer.
  static constexpr double kLongestEffectSeconds = 10;
  static constexpr double kLifetimeMarginSeconds = 1;
  static constexpr float kAtCellTolerance = 1e-3f;

  // Looks at the scene as the frame just run left it; the first broken invariant, if any.
  // Outside the game scene there is nothing to check.
  std::optional<Breach> AfterFrame(const Engine& engine);

  int roundsStarted() const { return rounds_; }

 private:
  struct Since {
    uint32_t generation = 0;  // 0: not timed
    double time = 0;
  };

  void BeginRound(const Main& main);
  std::optional<std::string> CheckCells(const Main& main);
  std::optional<std::string> CheckAtRest(const Main& main) const;
  std::optional<std::string> CheckStrayMarkers(const Engine& engine) const;
  std::optional<std::string> CheckRoundStart(const Engine& engine);
  std::optional<std::string> CheckLifetimes(const Engine& engine, const Main& main);
  void Mark(std::vector<uint64_t>& marks, const ObjectRef& object);
  bool Marked(const std::vector<uint64_t>& marks, const ObjectRef& object) const;

  ObjectRef board_;  // the object carrying the round's Main
  int rounds_ = 0;
  bool countedStart_ = false;
  std::optional<size_t> firstRoundStart_;
  int lastScore_ = 0;
  std::vector<std::string> cellNames_;  // instance names that may stand in a cell
  std::string markerName_;
  std::string countdownName_;
  double lifetimeLimit_ = 0;

  uint64_t pass_ = 0;             // one per frame checked, stamps the marks below
  std::vector<uint64_t> inGrid_;  // by object slot
  std::vector<uint64_t> kept_;    // placed, or held by the board for as long as it likes
  std::vector<Since> transient_;  // by object slot: since when it stands outside both
};

}  // namespace gemtide
