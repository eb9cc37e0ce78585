// The command line of the gemtide program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/result.h"

namespace gemtide {

struct Options {
  bool help = false;
  bool version = false;
  bool headless = false;
  bool developer = false;          // build the scenes' developer tools
  std::optional<uint64_t> frames;  // run frames 0 to N-1, then stop
  std::optional<uint64_t> seed;    // from the clock when absent
  std::string scene;               // the first scene; the program's own when empty
  std::string store;               // the default path when empty
  std::vector<std::string> sets;   // Behaviour.field=VALUE
  std::string input;               // scripted input
  std::string dump;
  std::string trace;
  std::string frameTimes;  // the window's frame intervals and work, as JSON
  std::string screenshot;
  std::optional<uint64_t> screenshotFrame;
  bool bot = false;                // the bot plays instead of the player
  std::optional<uint64_t> rounds;  // with the bot: stop once it has played N rounds
  bool check = false;              // check the game's invariants after every frame
  bool openSettings = false;       // the settings panel shows from the first frame
  std::string replay;              // a recorded round to watch in the window
  std::string verify;              // a replay to play back headless and check
  std::string recordReplays;       // where each round's replay is kept
};

Result<Options> ParseOptions(const std::vector<std::string>& args);
std::string Usage();
// Prints `message` and the usage to standard error; returns the status of a bad command line.
int ReportUsageError(const std::string& message);

// An error, naming the option, when a file the run would write (--dump, --trace, ...) is one
// of `own` or inside one of its folders, however it is spelt.
Status RefuseOwnPaths(const Options& options, const std::vector<OwnPath>& own);

}  // namespace gemtide
