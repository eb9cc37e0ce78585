// The game's sounds are made at start-up from short recipes (JSON text) rather than shipped as
// audio files. Plain C++: a recipe in, 16-bit PCM out; docs/sound-recipes.md gives the format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace gemtide {

inline constexpr int kSampleRate = 44100;  // of every clip made
// The longest clip: a typo such as "duration": 900 must not eat the memory.
inline constexpr double kMaxClipSeconds = 60;

struct Pcm {
  int rate = kSampleRate;
  int channels = 2;
  std::vector<int16_t> samples;  // interleaved, left first
  bool loop = false;             // made to repeat seamlessly: its tails wrap round to the start

  size_t frames() const { return samples.size() / static_cast<size_t>(channels); }
  double seconds() const { return static_cast<double>(frames()) / rate; }
};

// The same recipe always gives the same samples. A fault names the key, e.g.
// `parts[1].wave: unknown wave "sinus"`.
Result<Pcm> Synthesize(std::string_view recipeJson);

}  // namespace gemtide
