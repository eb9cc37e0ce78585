#include "app/options.h"

#include <charconv>

namespace gemtide {

namespace {
Result<uint64_t> ParseCount(const std::string& option, const std::string& text) {
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty())
    return Error{option + ": expected a whole number, got \"" + text + "\""};
  return value;
}
}  // namespace

std::string Usage() {
  return "usage: gemtide [--headless] [--frames N] [--seed S] [--scene NAME] [--store PATH]\n"
         "               [--set Behaviour.field=VALUE ...] [--help] [--version]\n"
         "  --headless     run without a window (the only mode of this build)\n"
         "  --frames N     run frames 0 to N-1 and stop\n"
         "  --seed S       the random seed (default: from the clock, written to the log)\n"
         "  --scene NAME   start in scene NAME (default Game)\n"
         "  --store PATH   the persistent store file (default $GEMTIDE_STORE or\n"
         "                 $XDG_DATA_HOME/gemtide/store.sqlite3)\n"
         "  --set B.f=V    override field f of behaviour B in every scene (repeatable)\n"
         "  --help         print this help\n"
         "  --version      print the version\n";
}

Result<Options> ParseOptions(const std::vector<std::string>& args) {
  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&]() -> Result<std::string> {
      if (i + 1 >= args.size()) return Error{arg + ": missing value"};
      return args[++i];
    };
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--headless") {
      // The window comes with the desktop front end; this build always runs headless.
    } else if (arg == "--frames" || arg == "--seed") {
      Result<std::string> text = value();
      if (!text) return text.error();
      Result<uint64_t> n = ParseCount(arg, *text);
      if (!n) return n.error();
      (arg == "--frames" ? options.frames : options.seed) = *n;
    } else if (arg == "--scene" || arg == "--store" || arg == "--set") {
      Result<std::string> text = value();
      if (!text) return text.error();
      if (arg == "--scene") options.scene = *text;
      if (arg == "--store") options.store = *text;
      if (arg == "--set") options.sets.push_back(*text);
    } else {
      return Error{"unknown option: " + arg};
    }
  }
  return options;
}

}  // namespace gemtide
