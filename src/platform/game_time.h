// How close two moments of game time must be to count as one. Game time is a sum of frame
// steps, so a moment meant to fall on a frame lands a rounding error either side of it; these
// absorb that error so that, say, a 0.7 s wait is exactly 42 frames.
#pragma once

namespace gemtide {

// Game time against a wake time in double seconds: routines' waits, repeating calls and
// delayed removals.
inline constexpr double kWakeTolerance = 1e-7;
// A tween's elapsed time against its duration. Larger, since elapsed time sums float frame
// steps: a 0.6 s tween ends in exactly 36 frames.
inline constexpr double kTweenEndTolerance = 1e-6;

}  // namespace gemtide
