// Playing a replay back headless: whether this program may play it at all, and --verify, which
// plays it as fast as it goes and checks what it ended with against the file's claim.
#pragma once

#include <filesystem>
#include <string>

#include "app/options.h"
#include "app/replay_file.h"
#include "platform/result.h"

namespace gemtide {

// Refuses, saying why, a replay of another version of the program or of other scene files:
// it would not play as it was played.
Status CheckReplayFits(const Replay& replay, const std::filesystem::path& sceneFolder);

// --verify FILE: plays the file's run back, never past the frames it claims, prints the score,
// level and frames it ended with, and says what differs from the claim. Returns the exit
// status: 0 only when all three match.
int VerifyReplay(const Options& options);

}  // namespace gemtide
