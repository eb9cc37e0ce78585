// Keeps what the engine receives from the run's first frame, and hands out a Replay at each
// round's end: the score board's first frame, or the end of the round's scene (left for the
// menu, or the run closed). The presses are kept for the whole run: a round's replay plays
// the run again up to it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "app/replay_file.h"
#include "frontend/worker_pool.h"
#include "platform/engine.h"
#include "platform/input.h"

namespace gemtide {

// What the game's round shows; none when no round is playing.
struct RoundNow {
  int64_t score = 0;
  int level = 0;
};
std::optional<RoundNow> ReadRound(const Engine& engine);

class Main;

// Listens to `engine`'s events from its first frame; `engine` outlives the recorder.
class ReplayRecorder {
 public:
  // `start`: the run's facts (version, scenes, seed, sets, the store's values), with no
  // events, claim or date yet.
  ReplayRecorder(Replay start, Engine& engine);
  ReplayRecorder(const ReplayRecorder&) = delete;
  ReplayRecorder& operator=(const ReplayRecorder&) = delete;

  // Before each frame: the input it runs with, and whether house adverts are on.
  void Saw(const Engine& engine, const Input& input, bool advertsOn);
  // After each frame: a round's replay, when the frame ended one (the date left empty).
  std::optional<Replay> AfterFrame(const Engine& engine);
  // At the run's end: the replay of the round still playing, if any.
  std::optional<Replay> Closing(const Engine& engine);

 private:
  Replay Finished(uint64_t frames, Replay::End end) const;

  Replay run_;
  std::optional<uint64_t> sceneStart_;  // a scene started there, not yet looked at
  std::optional<uint64_t> roundStart_;  // of the round playing, not yet ended
  std::optional<Replay> endedByScene_;  // the round that a new scene ended
  const Main* main_ = nullptr;          // of the round playing
  RoundNow last_;                       // of the round playing, as its last frame left it
  bool boardUp_ = false;                // the round's score was written this frame
};

// Saves replays on a worker, so that a frame never waits for the disk. Each failure is
// warned about in `log` from the thread that polls; every save asked for is finished before
// the saver goes.
class ReplaySaver {
 public:
  ReplaySaver(std::filesystem::path folder, Log& log) : folder_(std::move(folder)), log_(log) {}
  ~ReplaySaver() { Finish(); }
  // Dates the replay now, and saves it.
  void Save(Replay replay);
  // Warns of the saves that failed since the last poll; never waits.
  void Poll();
  // Waits for every save asked for.
  void Finish();

 private:
  void Reap(bool wait);

  std::filesystem::path folder_;
  Log& log_;
  WorkerPool pool_{1};
  std::vector<std::future<Status>> pending_;
};

// Now, UTC, ISO 8601 to the second.
std::string UtcNow();

}  // namespace gemtide
