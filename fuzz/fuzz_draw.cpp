// What fuzz_play plays, drawn: the view follows every frame as the window's does, and draws
// some of them offscreen with the software renderer on a small picture.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "frontend/view.h"
#include "fuzz_mutator.h"
#include "fuzz_run.h"

namespace {

constexpr int kDrawEvery = 40;  // frames, so that ten are drawn

}  // namespace

// Offscreen whatever the environment says: a display driver would need a display.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned seed) {
  return gemtide::fuzz::MutateShape(data, size, maxSize, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gemtide;
  using namespace gemtide::fuzz;
  const std::unique_ptr<FuzzedRun> run =
      FuzzedRun::Open(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!run) return 0;
  Log log;
  log.SetQuiet(true);
  // A quarter of the screen: the scene's numbers still size what is drawn, at less cost.
  ViewOptions options{.window = false, .width = 135, .height = 240, .artThreads = 0};
  Result<std::unique_ptr<View>> view = View::Open(options, log);
  Require(view.ok(), "an offscreen view opens");
  Engine& engine = run->engine();
  engine.events.postRemovals = true;  // the view's effects pop what goes
  for (int frame = 0; frame < kPlayFrames; ++frame) {
    if (!run->Step()) break;
    (*view)->Advance(engine);
    if (frame % kDrawEvery == kDrawEvery - 1) (*view)->Draw(engine);
  }
  return 0;
}
