// The score board's offer to watch the round just played: a button of the app's own over the
// board (like the settings gear, never a scene object: the scene and its hash stay as they
// are). It stands between the board's two buttons once they have come to rest, and a press on
// it (the pointer's, or the keyboard cursor's, which visits it after the scene's buttons) is
// its own. The round is watched from the recorder's replay, whether or not its file is
// written yet.
#pragma once

#include <optional>
#include <vector>

#include "app/keyboard_play.h"
#include "app/replay_file.h"
#include "platform/gui.h"
#include "platform/input.h"
#include "platform/scene.h"

namespace gemtide {

class Engine;

class ScoreBoardWatch {
 public:
  explicit ScoreBoardWatch(Vec2 screen = {540, 960}) : screen_(screen) {}

  // A round of `engine`'s has ended with `replay`: when it is the score board's round, it is
  // offered once the board stands still, until the round's scene goes.
  void Offer(const Engine& engine, const Replay& replay);
  // After each frame: a compare, until there is an offer.
  void AfterFrame(const Engine& engine);
  bool shown() const { return at_.has_value(); }

  // Takes a press on the button out of a frame's input; the round it asks to watch.
  std::optional<Replay> Take(Input& input);

  // For the keyboard's cursor: where its press goes and what it rings; none while hidden.
  std::vector<KeyTarget> Targets() const;
  std::vector<Panel> Panels() const;
  std::optional<GuiRect> Rect() const;  // screen pixels from the top left

 private:
  Vec2 screen_;
  std::optional<Vec2> at_;  // the button's centre, screen pixels from the top left
  std::optional<Replay> replay_;
  ObjectRef board_;  // the board controller's object whose round it is
};

}  // namespace gemtide
