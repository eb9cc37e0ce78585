/*
 * Advance drives everything: Round supplies the board controller, the idle count decides whether a
 * hint is due, and Find or Hide sets or clears it. Find turns a board snapshot into a move through
 * FindHintMove and remembers the gems it points at, which Moved later compares with the live
 * board. A set move_ means a hint is showing, and pointed_ matches its cells index by index, so
 * these are filled and cleared together.
 */
#include "presentation/hint.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "board/Main.h"
#include "game/game.h"
#include "platform/engine.h"

namespace gemtide {

namespace {

// Fired only when nothing else is left: they hinder, though they change the board too.
constexpr TemplateRef Main::*kHinderingGems[] = {&Main::_theFreezeGem, &Main::_theIncreasetimeGem,
                                                 &Main::_theBlindnessGem};

bool Hinders(const Main& main, const ObjectRef& gem) {
  return std::ranges::any_of(kHinderingGems, [&](TemplateRef Main::*kind) {
    return gem->name == InstanceName(main.*kind);
  });
}

}  // namespace

std::optional<HintMove> FindHintMove(const Main& main, const BoardView& board) {
  if (!std::ranges::all_of(board.cells, &CellView::IsGem)) return std::nullopt;
  // A cell's place in reading order.
  const auto reading = [&](BoardCell c) { return (board.height - 1 - c.y) * board.width + c.x; };
  const std::vector<SwapMove> swaps = ValidSwaps(board, main._canTransitDiagonally);
  if (!swaps.empty()) {
    // Puts the earlier cell first, so the choice does not depend on the order within a swap. On a
    // board 8 wide and 9 high, (0, 8) reads as 0 and (0, 7) as 8.
    const auto inReading = [&](const SwapMove& s) {
      return reading(s.a) < reading(s.b) ? std::pair(s.a, s.b) : std::pair(s.b, s.a);
    };
    const auto first = inReading(*std::ranges::min_element(swaps, {}, [&](const SwapMove& s) {
      const auto [a, b] = inReading(s);
      return std::pair(reading(a), reading(b));
    }));
    return HintMove{HintMove::Kind::Swap, {first.first, first.second}};
  }
  std::optional<BoardCell> hindering;
  for (int y = board.height - 1; y >= 0; --y) {
    for (int x = 0; x < board.width; ++x) {
      if (!board.At(x, y).special) continue;
      if (!Hinders(main, main._arrayOfShapes[x][y]))
        return HintMove{HintMove::Kind::Special, {{x, y}}};
      // Only remembered: the scan goes on, since a helpful gem further down still wins.
      if (!hindering) hindering = BoardCell{x, y};
    }
  }
  if (hindering) return HintMove{HintMove::Kind::Special, {*hindering}};
  return HintMove{};
}

void Hint::Advance(const Engine& engine) {
  const Main* main = Round(engine);
  if (!main) {
    Hide();
    return;
  }
  const bool playing = main->InPlay() && !main->isPaused;
  // A press resets the count even while paused; paused frames without one leave it as it was.
  if (engine.input.Pressed())
    idleFrames_ = 0;
  else if (playing)
    ++idleFrames_;
  const int delay = engine.settings.current().hintSeconds;
  // The delay is turned into whole frames: at 0.02 seconds a frame, 5 seconds would be 250. A
  // delay of 0 turns hints off.
  const bool due = delay > 0 && idleFrames_ >= std::lround(delay / kFrameSeconds);
  const bool shows = due && playing && !main->IsBoardBusy();
  // After a gem has moved, the code falls through to Find, so a stale hint is replaced in the same
  // call.
  if (!shows || Moved(*main)) Hide();
  if (!shows) return;
  if (move_) {
    seconds_ += static_cast<float>(kFrameSeconds);
    return;
  }
  Find(*main);
}

const Main* Hint::Round(const Engine& engine) {
  // main_ is a raw pointer, used only while round_ still refers to its object.
  if (round_) return main_;
  main_ = nullptr;  // the round's scene has gone, if there was one
  const bool started =
      !looked_ || std::ranges::any_of(engine.events.Frame(), [](const Event& event) {
        return std::holds_alternative<SceneStarted>(event.data);
      });
  if (!started) return nullptr;
  looked_ = true;
  main_ = FindBehaviour<Main>(engine.world);
  round_ = main_ ? main_->object : ObjectRef();
  // A new round: nothing of the last one's counts.
  idleFrames_ = 0;
  told_.reset();
  Hide();
  return main_;
}

void Hint::Find(const Main& main) {
  BoardView board = main.ViewOf(main._arrayOfShapes);
  move_ = FindHintMove(main, board);
  if (!move_) return;
  for (const BoardCell& cell : move_->cells) {
    const ObjectRef& gem = main._arrayOfShapes[cell.x][cell.y];
    pointed_.push_back(gem);
    gems_.push_back(gem->Position());
  }
  seconds_ = 0;
  if (move_->kind != HintMove::Kind::NoMoves) return;
  // An empty told_ differs from every board, so a round's first dead end is announced.
  saying_ = told_ != board;
  // Cells sit at whole coordinates, so 8 columns have their middle at 3.5.
  sayAt_ = {static_cast<float>(board.width - 1) / 2, static_cast<float>(board.height - 1) / 2, 0};
  told_ = std::move(board);
}

bool Hint::Moved(const Main& main) const {
  if (!move_) return false;
  for (size_t i = 0; i < pointed_.size(); ++i) {
    const BoardCell& cell = move_->cells[i];
    if (!(main._arrayOfShapes[cell.x][cell.y] == pointed_[i])) return true;
  }
  return false;
}

// told_ and idleFrames_ are kept: clearing told_ here would repeat the message for the same board.
void Hint::Hide() {
  move_.reset();
  pointed_.clear();
  gems_.clear();
  saying_ = false;
  seconds_ = 0;
}

}  // namespace gemtide
