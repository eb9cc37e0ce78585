// Watching a recorded round in the window. The replay plays in a session of its own (the run
// started again from the file, a store in memory seeded from it, the file's presses), which
// borrows the window, its sound and the settings panel. The window's keys only steer it
// (ReplayControls); its presses and the back key never reach the replayed game. The frames
// before the round are run at once, unseen and unheard, and an overlay says what is shown.
//
// Started from the command line, Escape quits. Started from inside the game, the player's
// session waits untouched (its engine, store and clock stand still) and Escape gives the
// window back to it as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/input_source.h"
#include "app/options.h"
#include "app/replay_controls.h"
#include "app/replay_file.h"
#include "platform/gui.h"

namespace gemtide {

struct Session;

// How a session that plays a replay in the window goes by.
struct Watching {
  ReplayControls controls;
  uint64_t roundStart = 0;  // the frame the round's scene was built in: what is shown starts there
  uint64_t end = 0;         // the frames the file claims; the last is the score board's first
  bool left = false;        // Escape: the watching is over

  uint64_t FramesLeft(uint64_t framesRun) const { return framesRun < end ? end - framesRun : 0; }
};

// A replay's presses; of the window's, only what steers the watching. What the steering
// changes is said in `log` with the frame it stands at.
class WatchSource final : public InputSource {
 public:
  WatchSource(std::unique_ptr<InputSource> replay, Watching& watching, const Engine& engine,
              Log& log)
      : replay_(std::move(replay)), watching_(watching), engine_(engine), log_(log) {}
  void FromWindow(const Input& window) override;
  Input Next(const Engine& engine) override { return replay_->Next(engine); }

 private:
  std::unique_ptr<InputSource> replay_;
  Watching& watching_;
  const Engine& engine_;
  Log& log_;
};

// What the overlay shows along the bottom: "REPLAY", the speed (or PAUSED, or END once the
// round is over), the round's clock and the frame.
std::vector<Panel> WatchPanels(const Watching& watching, uint64_t framesRun, Vec2 screen);

// Why a replay could not be watched from inside the game, said over the scene for a while.
class WatchNotice {
 public:
  static constexpr uint64_t kShownFrames = 300;
  explicit WatchNotice(Vec2 screen) : screen_(screen) {}
  void Say(std::string why, uint64_t frame);
  std::vector<Panel> Panels(uint64_t frame) const;

 private:
  Vec2 screen_;
  std::string why_;
  std::optional<uint64_t> from_;
};

// Makes `s`, opened on `replay` (OpenSession), a session to watch it: its presses wrapped in
// the watching's controls, the view's effects fed, and the frames before the round run.
void PrepareToWatch(Session& s, const Replay& replay);

// --replay FILE: returns the exit status; a replay that cannot be watched is an error.
int WatchFromCommandLine(const Options& options);

// Watches `replay` (or the replay in `file`) in the window of the player's `host` until
// Escape. A replay that cannot be watched is said over the host's scene, and nothing else
// happens.
void WatchFromGame(Session& host, const Replay& replay);
void WatchFromGame(Session& host, const std::filesystem::path& file);

}  // namespace gemtide
