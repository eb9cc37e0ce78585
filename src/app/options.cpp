/*
 * Turns the command line into Options, or into an error that says what is wrong with it.
 * ParseOptions reads the arguments from left to right and then checks which may go together, so
 * those checks do not depend on the order they were typed in. RefuseOwnPaths is a separate step
 * that holds the output paths against a list its caller brings. Errors are returned as values;
 * only ReportUsageError prints.
 */
#include "app/options.h"

#include <charconv>
#include <cstdio>

#include "platform/files.h"

namespace gemtide {

namespace {

// Every option that names a file the run writes.
struct Output {
  const char* option;
  // A pointer to the member, read as options.*path, so one constant table serves for whichever
  // Options is checked.
  std::string Options::*path;
};
// RefuseOwnPaths looks at these alone: an option that writes a file but is not listed here goes
// unchecked.
constexpr Output kOutputs[] = {
    {"--dump", &Options::dump},
    {"--trace", &Options::trace},
    {"--screenshot", &Options::screenshot},
    {"--frame-times", &Options::frameTimes},
};

// Takes plain decimal digits from end to end. "12x" stops early at the x, "-1" and "+5" do not
// start with a digit, and a number above the 64-bit range sets ec; each is an error, not a cut or
// wrapped value.
Result<uint64_t> ParseCount(const std::string& option, const std::string& text) {
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty())
    return Error{option + ": expected a whole number, got \"" + text + "\""};
  return value;
}

}  // namespace

// Written by hand beside ParseOptions: a new option needs its branch there and its lines here. The
// text must end in a newline, since it is printed as it stands by --help and after a usage error.
std::string Usage() {
  return "usage: gemtide [--headless] [--frames N] [--seed S] [--scene NAME] [--store PATH]\n"
         "               [--set Behaviour.field=VALUE ...] [--input FILE] [--dump FILE]\n"
         "               [--trace FILE] [--screenshot FILE --screenshot-frame N] [--developer]\n"
         "               [--bot [--rounds N]] [--check] [--frame-times FILE] [--open-settings]\n"
         "               [--record-replays FOLDER]\n"
         "       gemtide --replay FILE\n"
         "       gemtide --verify FILE [--dump FILE] [--trace FILE] [--check]\n"
         "  --headless            run without a window or sound, as fast as it goes\n"
         "  --frames N            run frames 0 to N-1 and stop (default: until the game quits)\n"
         "  --seed S              the random seed (default: from the clock, written to the log)\n"
         "  --scene NAME          start in scene NAME (default MainMenu, else Game)\n"
         "  --store PATH          the persistent store file (default $GEMTIDE_STORE, else\n"
         "                        $XDG_DATA_HOME/gemtide/store.sqlite3)\n"
         "  --set B.f=VALUE       override field f of behaviour B in every scene (repeatable)\n"
         "  --input FILE          scripted input: 'FRAME tap X Y', 'FRAME tap-px X Y',\n"
         "                        'FRAME key NAME' (up, down, left, right, enter,\n"
         "                        space, tab, p), 'FRAME escape', one a line; '#'\n"
         "                        starts a comment\n"
         "  --dump FILE           write the state as JSON when the run ends\n"
         "  --trace FILE          write one JSON event a line (sounds, messages, scenes,\n"
         "                        store writes, log lines, quit)\n"
         "  --screenshot FILE     write a PNG of the frame given by --screenshot-frame\n"
         "  --screenshot-frame N  the frame to picture (frames count from 0)\n"
         "  --developer           add the developer tools (a \"Delete\" button in the main\n"
         "                        menu that wipes every stored record and the tutorial flag)\n"
         "  --bot                 a bot plays: from the main menu, swaps, special gems, the\n"
         "                        bird, the pause menu, adverts, replays; as a demo in the\n"
         "                        window, or headless for soaks (its moves follow --seed)\n"
         "  --rounds N            with --bot: stop once it has played N rounds to the end\n"
         "  --check               check the game's invariants after every frame (always on in\n"
         "                        a debug build); a broken one stops the run with status 3\n"
         "  --frame-times FILE    in the window: write each shown frame's interval and work\n"
         "                        (events, simulation, drawing) and their summary as JSON\n"
         "  --open-settings       show the settings panel from the first frame (for pictures\n"
         "                        of it); a headless run uses the default settings\n"
         "  --replay FILE         watch a recorded round in the window: Space pauses, Right\n"
         "                        steps a frame, + and - change the speed, Escape quits; the\n"
         "                        rounds are kept in $XDG_DATA_HOME/gemtide/replays\n"
         "  --record-replays FOLDER\n"
         "                        keep each round's replay in FOLDER (the window keeps them\n"
         "                        in $XDG_DATA_HOME/gemtide/replays without it; a headless\n"
         "                        run only with it): the 50 most recent and the 10 best\n"
         "  --verify FILE         play the replay FILE back headless and check the score,\n"
         "                        level and frames it claims; status 0 only if all match\n"
         "  --help                print this help\n"
         "  --version             print the version\n"
         "In the window: the gear at the bottom left or F1 opens the settings, F11 toggles\n"
         "fullscreen, M mutes, Escape quits. The arrows (or WASD) move a cursor over the\n"
         "board and Tab over the buttons; Enter or Space presses, P pauses. A gamepad:\n"
         "D-pad, A presses, B is Escape, Start pauses. The settings and the window's size\n"
         "are kept in $XDG_CONFIG_HOME/gemtide/settings.json (~/.config/gemtide/settings.json).\n";
}

// Expects the arguments without the program's name. The first bad one ends the parse. A repeated
// count or text keeps the last value, so "--frames 10 --frames 20" runs 20, while each --set is
// added to the list.
Result<Options> ParseOptions(const std::vector<std::string>& args) {
  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    // Bound to this element for the whole pass: value() moves i on, but the messages must still
    // name the option.
    const std::string& arg = args[i];
    auto value = [&]() -> Result<std::string> {
      if (i + 1 >= args.size()) return Error{arg + ": missing value"};
      // Moving i here keeps the loop from reading the value as an option. The next argument is
      // taken whatever it looks like: "--dump --check" names a file "--check" and checks nothing.
      return args[++i];
    };
    auto count = [&](std::optional<uint64_t>& out) -> Status {
      Result<std::string> text = value();
      if (!text) return text.error();
      Result<uint64_t> n = ParseCount(arg, *text);
      if (!n) return n.error();
      // Written only after a good parse. An empty optional means the option was not given, which
      // differs from a given 0.
      out = *n;
      return Status::Ok();
    };
    auto text = [&](std::string& out) -> Status {
      Result<std::string> v = value();
      if (!v) return v.error();
      // The checks further down take an empty string for an option not given, so an empty value
      // would slip past them unnoticed.
      if (v->empty()) return Error{arg + ": empty value"};
      out = *v;
      return Status::Ok();
    };
    // The plain flags never touch it, so they rely on a fresh Status counting as success at the
    // test after the chain.
    Status status;
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on after --help, so an unknown option beside it is still reported as an
      // error.
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--developer") {
      options.developer = true;
    } else if (arg == "--bot") {
      options.bot = true;
    } else if (arg == "--check") {
      options.check = true;
    } else if (arg == "--open-settings") {
      options.openSettings = true;
    } else if (arg == "--rounds") {
      status = count(options.rounds);
    } else if (arg == "--frames") {
      status = count(options.frames);
    } else if (arg == "--seed") {
      status = count(options.seed);
    } else if (arg == "--screenshot-frame") {
      status = count(options.screenshotFrame);
    } else if (arg == "--scene") {
      status = text(options.scene);
    } else if (arg == "--store") {
      status = text(options.store);
    } else if (arg == "--input") {
      status = text(options.input);
    } else if (arg == "--dump") {
      status = text(options.dump);
    } else if (arg == "--trace") {
      status = text(options.trace);
    } else if (arg == "--frame-times") {
      status = text(options.frameTimes);
    } else if (arg == "--screenshot") {
      status = text(options.screenshot);
    } else if (arg == "--replay") {
      status = text(options.replay);
    } else if (arg == "--verify") {
      status = text(options.verify);
    } else if (arg == "--record-replays") {
      status = text(options.recordReplays);
    } else if (arg == "--set") {
      std::string set;
      status = text(set);
      // Only emptiness is refused here; the Behaviour.field=VALUE form is not looked at. If text()
      // failed, the empty string added goes away with the options at the return below.
      options.sets.push_back(set);
    } else {
      return Error{"unknown option: " + arg};
    }
    if (!status) return Error{status.message()};
  }
  // True when just one of the two was given. With a file and no frame, empty() is false and
  // !screenshotFrame is true: they differ, so it is an error. With both or neither the sides
  // agree.
  if (options.screenshot.empty() != !options.screenshotFrame)
    return Error{"--screenshot and --screenshot-frame go together"};
  if (options.bot && !options.input.empty())
    return Error{"--bot and --input cannot go together: both would play"};
  if (options.headless && !options.frameTimes.empty())
    return Error{"--frame-times measures the window: not with --headless"};
  if (options.rounds && !options.bot) return Error{"--rounds goes with --bot"};
  // An empty optional does not equal 0, so this catches a typed 0 and lets a missing --rounds
  // through.
  if (options.rounds == 0u) return Error{"--rounds: expected at least 1"};
  // Only what would change the recorded round or its presses is refused. Others, such as --frames
  // or --store, pass.
  if (!options.replay.empty()) {
    if (!options.verify.empty()) return Error{"--replay and --verify cannot go together"};
    if (options.headless) return Error{"--replay plays in the window: not with --headless"};
    if (options.bot || !options.input.empty())
      return Error{"--replay plays the presses it recorded: not with --bot or --input"};
    // Asks whether a seed was given, not its value, so --seed 0 is refused as well.
    if (options.seed || !options.scene.empty() || !options.sets.empty() || options.developer)
      return Error{
          "--replay starts the round as it was recorded: not with --seed, --scene, --set or "
          "--developer"};
  }
  if (!options.verify.empty()) {
    // The replay says how its run starts and plays; a run of its own would not be it.
    const bool ownRun = options.frames || options.seed || !options.scene.empty() ||
                        !options.store.empty() || !options.sets.empty() || !options.input.empty() ||
                        options.bot || options.developer || !options.frameTimes.empty() ||
                        !options.recordReplays.empty() || options.openSettings;
    // --rounds needs no place in the list: without --bot it was refused above, and --bot is in it.
    // --headless is left out because it asks for what --verify does anyway.
    if (ownRun)
      return Error{
          "--verify takes the run from its file: only --dump, --trace, --check and "
          "--screenshot go with it"};
    // Set for the caller, so that a verified replay needs no --headless of its own.
    options.headless = true;
  }
  return options;
}

// Returns the exit status, 2, which sets a wrong command line apart from the 1 that main gives for
// an unexpected failure. The message goes in as an argument, not as the format, so a percent sign
// in what the player typed prints as it is.
int ReportUsageError(const std::string& message) {
  std::fprintf(stderr, "gemtide: %s\n%s", message.c_str(), Usage().c_str());
  return 2;
}

// Compares each output that was given with each path in `own` and reports the first clash. It only
// reports: the caller has to ask before the outputs are opened, and stop on an error.
Status RefuseOwnPaths(const Options& options, const std::vector<OwnPath>& own) {
  for (const Output& output : kOutputs) {
    const std::string& path = options.*output.path;
    // Empty means the option was not given.
    if (path.empty()) continue;
    for (const OwnPath& kept : own) {
      // A kept folder refuses whatever lies inside it; a kept file refuses only itself. The
      // message follows the same choice, with "is in" for a folder and "is" for a file.
      if (kept.folder ? !InsideFolder(path, kept.path) : !SameFile(path, kept.path)) continue;
      return Error{std::string(output.option) + " " + path + (kept.folder ? ": is in " : ": is ") +
                   kept.what + " " + kept.path.string() + ", which the program keeps for itself"};
    }
  }
  return Status::Ok();
}

}  // namespace gemtide
