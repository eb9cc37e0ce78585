// A recorded round: what it takes to play it again exactly, and what it ended with. The text
// format is in docs/replay-format.md.
//
// A round is not replayed from its own first frame: what the engine carries from one scene to
// the next (the random source, game time, the physics world, the adverts' state, the store)
// is too much to restore exactly. A replay starts the run again instead, from its seed and
// first scene, and hands out every press the engine received from the run's first frame;
// `roundStart` says where the round itself begins, for a viewer to skip to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/input_script.h"
#include "platform/paths.h"
#include "platform/result.h"

namespace gemtide {

struct Replay {
  std::string version;     // the program's, as --version prints it
  std::string scene;       // the run's first scene ("MainMenu"; "Game" for a run started there)
  std::string sceneHash;   // SceneHash of the scene folder the run played, in hex
  uint64_t seed = 0;       // the run's seed
  bool developer = false;  // the scenes' developer tools were built
  std::vector<std::string> sets;  // --set values in force, as given
  // The store's values when the run started (Tutorial, HighScore, HighLevel, ...), sorted by
  // key: later ones come from the replayed frames themselves.
  std::vector<std::pair<std::string, int>> stored;
  // The house adverts' switch: on or off from a frame on, the first from frame 0.
  std::vector<std::pair<uint64_t, bool>> adverts;
  std::string date;         // when the round ended, UTC, ISO 8601 ("2025-01-31T18:04:05Z")
  uint64_t roundStart = 0;  // the frame the round's scene was built in: its countdown's first
  // How the round ended: its score board came up in the last of its frames (the score
  // written), its scene was left (for the menu), or the run stopped during it.
  enum class End { ScoreBoard, SceneLeft, RunStopped };
  End end = End::ScoreBoard;
  // The claim --verify checks: once `frames` frames have run (the round's last included),
  // its score and level.
  int64_t score = 0;
  int level = 0;
  uint64_t frames = 0;
  // What the engine received from the run's first frame, as it received it: taps (in world
  // units, or pixels where world units would not give the same pixel back), the keys of the
  // keyboard play, the back key. Unlike an input script's, keys move no cursor: the cursor's
  // presses are there as the taps they became.
  std::vector<ScriptEvent> events;
};

// A replay holds a few presses a second of play; what is much larger is not one.
inline constexpr size_t kMaxReplayBytes = size_t{4} << 20;

// Errors name `file` and the line, with the offending word quoted and cut short.
Result<Replay> ParseReplay(std::string_view text, const std::string& file);
// Refuses what is not a regular file or is larger than kMaxReplayBytes.
Result<Replay> LoadReplay(const std::filesystem::path& path);
std::string FormatReplay(const Replay& replay);

// A hash of every scene file's name and bytes, in hex: a replay plays only on the scenes it
// was recorded on.
Result<std::string> SceneHash(const std::filesystem::path& sceneFolder);

// Where the window's rounds are kept: the player's data folder's "replays"
// ($XDG_DATA_HOME/gemtide/replays, ~/.local/share/gemtide/replays without it).
std::filesystem::path ReplayFolder(const Environment& env);

// How many replays a folder keeps: the most recent, and the best by score besides.
inline constexpr size_t kKeptRecentReplays = 50;
inline constexpr size_t kKeptBestReplays = 10;

// Writes `replay` into `folder` (made if missing) under a new name, atomically (a file that
// is there is whole), then removes the replays that are neither among the kKeptRecentReplays
// most recent nor among the kKeptBestReplays best. Files that are no replay, or damaged, are
// left alone. Slow enough (a sync, a read of the folder) to keep off the frame's path.
Status SaveReplay(const std::filesystem::path& folder, const Replay& replay);

struct ReplayEntry {
  std::filesystem::path path;
  int64_t score = 0;
  int level = 0;
  std::string date;
};
// The folder's replays, damaged ones skipped (each with a warning in `warnings`).
// Best: by score, highest first, the more recent first among equal scores.
std::vector<ReplayEntry> BestReplays(const std::filesystem::path& folder, size_t count,
                                     std::vector<std::string>* warnings = nullptr);
// The most recent replay of the folder; none when it holds none.
std::optional<std::filesystem::path> LastReplay(const std::filesystem::path& folder);

}  // namespace gemtide
