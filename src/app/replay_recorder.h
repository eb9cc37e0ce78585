// Keeps what the engine receives from the run's first frame, and hands out a Replay at each
// round's end: the score board's first frame, or the end of the round's scene (left for the
// menu, or the run closed). The presses are kept for the whole run: a round's replay plays
// the run again up to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/replay_file.h"
#include "platform/engine.h"
#include "platform/input.h"

namespace gemtide {

// What the game's round shows; none when no round is playing.
struct RoundNow {
  int64_t score = 0;
  int level = 0;
  bool ended = false;  // the score board is up
};
std::optional<RoundNow> ReadRound(const Engine& engine);

class ReplayRecorder {
 public:
  // `start`: the run's facts (version, scenes, seed, sets, the store's values), with no
  // events, claim or date yet.
  explicit ReplayRecorder(Replay start);

  // Before each frame: the input it runs with, and whether house adverts are on.
  void Saw(uint64_t frame, const Input& input, const Camera& camera, bool advertsOn);
  // After each frame: a round's replay, when the frame ended one (but its date).
  std::optional<Replay> AfterFrame(const Engine& engine);
  // At the run's end: the replay of the round that was still playing, if any.
  std::optional<Replay> Closing(const Engine& engine);

 private:
  Replay Finished(int64_t score, int level, uint64_t frames) const;

  Replay run_;
  std::optional<uint64_t> roundStart_;  // of the round playing, not yet ended
  RoundNow last_;                       // of the round playing, as its last frame left it
};

}  // namespace gemtide
