// Runs the game: the window with sound at a steady 60 frames per second, or headless as fast
// as it goes. Both run the same simulation; the window is only its view and input.
#pragma once

#include "app/options.h"

namespace gemtide {

// Returns the process exit status.
int Run(const Options& options);

}  // namespace gemtide
