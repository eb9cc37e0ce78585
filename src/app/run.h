// Runs the game: the window with sound at a steady 60 frames per second, or headless as fast
// as it goes. Both run the same simulation; the window is only its view and input.
#pragma once

#include <optional>

#include "app/options.h"
#include "app/replay_file.h"
#include "app/session.h"

namespace gemtide {

// Opens what a run holds, in order; returns the exit status of a run that cannot start. With
// `replay` (which outlives the session), the run it recorded instead of the options' own: its
// seed, first scene, --set values and developer tools, a store in memory seeded from its
// stored values, and its presses (ReplaySource); the window, the outputs and the checks are
// the options'. A replay played back records none.
std::optional<int> OpenSession(const Options& options, Session& session,
                               const Replay* replay = nullptr);

// Returns the process exit status.
int Run(const Options& options);

}  // namespace gemtide
