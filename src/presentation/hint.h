// A hint for a player stuck in a round: after some seconds of play without a press, the two
// gems of a swap that makes a run; else a special gem to fire; else word, once, that no move
// is left. Read off the round after each frame through Main's public face, for the view to
// draw. It is no behaviour of the scene and changes nothing of the game, its random source
// or its input, so a round plays the same with hints or without.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "board/run_rule.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace gemtide {

class Engine;
class Main;

struct HintMove {
  enum class Kind { Swap, Special, NoMoves };
  Kind kind = Kind::NoMoves;
  std::vector<BoardCell> cells;  // a swap's two in reading order, or the special gem to tap
  bool operator==(const HintMove&) const = default;
};

// What to hint on `board`, the round's board as Main::ViewOf reads it: the first swap in
// reading order (the top row first, each row from the left) that makes a run; else the first
// special gem in reading order, one that helps before one that hinders; else NoMoves. None
// while a cell holds an empty cell marker: the board is about to change, and a tap there
// refills it anyway. The same board always hints the same move.
std::optional<HintMove> FindHintMove(const Main& main, const BoardView& board);

class Hint {
 public:
  // After each frame. Frames of play (the round in play and not paused) without a press are
  // counted; once the settings' delay has gone by, the hint shows while the board is at rest,
  // and a press, the board moving or the round pausing takes it away.
  void Advance(const Engine& engine);

  // Where the gems pointed at stand: a swap's two, or the special gem to tap (ToTap); none
  // while no hint shows.
  const std::vector<Vec3>& Gems() const { return gems_; }
  bool ToTap() const { return move_ && move_->kind == HintMove::Kind::Special; }
  // The middle of the board (z 0: the view chooses the depth), while the hint is to say that
  // no move is left: said once for a board, however long it stays.
  std::optional<Vec3> SayNoMovesAt() const { return saying_ ? sayAt_ : std::optional<Vec3>(); }
  // How long the hint has shown.
  float Seconds() const { return seconds_; }
  int idleFrames() const { return idleFrames_; }

 private:
  // The round's board controller; looked for again only when a scene starts.
  const Main* Round(const Engine& engine);
  void Find(const Main& main);
  // A gem pointed at left its cell.
  bool Moved(const Main& main) const;
  void Hide();

  ObjectRef round_;  // the object carrying main_
  const Main* main_ = nullptr;
  bool looked_ = false;
  int idleFrames_ = 0;
  std::optional<HintMove> move_;  // found once due, for the board at rest
  std::vector<ObjectRef> pointed_;
  std::vector<Vec3> gems_;
  bool saying_ = false;
  Vec3 sayAt_;
  std::optional<BoardView> told_;  // the board last told that no move is left
  float seconds_ = 0;
};

}  // namespace gemtide
