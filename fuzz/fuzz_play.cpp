// A fuzzed scene, or the game scene with fuzzed field values, loaded as the game loads it and
// played headless for a few hundred frames with the bot pressing; every invariant is checked
// after each frame.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "fuzz_mutator.h"
#include "fuzz_run.h"

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned seed) {
  return gemtide::fuzz::MutateShape(data, size, maxSize, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gemtide::fuzz;
  const std::unique_ptr<FuzzedRun> run =
      FuzzedRun::Open(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!run) return 0;
  for (int frame = 0; frame < kPlayFrames; ++frame)
    if (!run->Step()) break;
  return 0;
}
