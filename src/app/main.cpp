// gemtide: the game in a window, or headless for tests, replays and automation.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/run.h"

int main(int argc, char** argv) {
  // The game reads no typed text, but opening X's input method parses the locale's whole
  // compose table, a fifth of the window's start-up: an empty one serves, unless the player
  // named their own.
  setenv("XCOMPOSEFILE", "/dev/null", 0);
  // glibc gives each thread that allocates an arena of its own; the art workers' arenas kept
  // some 10 MB of freed rasters resident, and outlive the workers, which end when idle. The
  // workers allocate a few large rasters each, so one arena costs them no measurable time.
  mallopt(M_ARENA_MAX, 1);
  // Held at its first value: glibc would raise it to the largest block freed (the music's
  // mix, 5 MB), and the trim with it, so that rasters freed later stayed in the heap between
  // live ones. Blocks this large are a few dozen a second, mapped and handed back each.
  mallopt(M_MMAP_THRESHOLD, 128 << 10);
  try {
    gemtide::Result<gemtide::Options> options =
        gemtide::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) return gemtide::ReportUsageError(options.error().message);
    if (options->help) {
      std::fputs(gemtide::Usage().c_str(), stdout);
      return 0;
    }
    if (options->version) {
      std::printf("gemtide %s\n", GEMTIDE_VERSION);
      return 0;
    }
    return gemtide::Run(*options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gemtide: unexpected failure: %s\n", e.what());
    return 1;
  } catch (...) {
    std::fprintf(stderr, "gemtide: unexpected failure\n");
    return 1;
  }
}
