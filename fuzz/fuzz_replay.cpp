// Replay files. One that parses keeps the parser's promises (events in frame order and before
// the claimed end, the round starting before it) and is written back to text that parses to
// the same replay: what the window keeps must read back as it was.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/replay_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gemtide;
  Result<Replay> replay =
      ParseReplay(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.replay");
  if (!replay) {
    const std::string& message = replay.error().message;
    fuzz::Require(message.starts_with("fuzz.replay"), "errors name the file");
    fuzz::Require(message.size() < 400, "errors are short");
    return 0;
  }
  fuzz::Require(replay->roundStart < replay->frames, "the round starts before its end");
  uint64_t last = 0;
  for (const ScriptEvent& e : replay->events) {
    fuzz::Require(e.frame >= last && e.frame < replay->frames, "events in order, before the end");
    fuzz::Require(std::isfinite(e.at.x) && std::isfinite(e.at.y), "taps at finite places");
    last = e.frame;
  }
  const std::string text = FormatReplay(*replay);
  Result<Replay> again = ParseReplay(text, "fuzz.replay");
  fuzz::Require(again.ok(), "a parsed replay's text parses");
  fuzz::Require(FormatReplay(*again) == text, "and reads back as it was");
  return 0;
}
