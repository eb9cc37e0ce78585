// Input scripts for headless runs. A script that parses keeps the parser's promises (events
// in frame order, taps at finite places) and is played frame by frame.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/input_script.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gemtide;
  Result<std::vector<ScriptEvent>> events =
      ParseInputScript(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.txt");
  if (!events) return 0;
  std::vector<uint64_t> frames;
  for (const ScriptEvent& e : *events) {
    fuzz::Require(frames.empty() || frames.back() <= e.frame, "events in frame order");
    fuzz::Require(std::isfinite(e.at.x) && std::isfinite(e.at.y), "taps at finite places");
    frames.push_back(e.frame);
  }
  InputScript script(std::move(*events));
  const Camera camera;
  for (uint64_t frame : frames) (void)script.For(frame, camera);
  fuzz::Require(script.Done(), "every event handed out");
  return 0;
}
