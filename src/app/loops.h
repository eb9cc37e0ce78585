// The two ways a run's frames go by: headless as fast as they run, or in the window at a
// steady 60 frames a second. Both run the same frame (RunFrame); the window adds its events,
// the picture and the pacing.
#pragma once

#include <chrono>

#include "app/options.h"
#include "app/session.h"
#include "platform/result.h"

namespace gemtide {

void RunHeadless(const Options& options, Session& session);
// `started`: when the program started, which the first frame shown and the frame times count
// from. Fails only when the frame times cannot be written.
Status RunWindow(const Options& options, Session& session,
                 std::chrono::steady_clock::time_point started);

}  // namespace gemtide
