// What one run of the program holds, and how its frames go by: headless as fast as they run,
// or in the window at a steady 60 frames a second. Both loops run the same frame (RunFrame):
// input from the run's one source, the step, the checks, the settings, the sound and a
// screenshot; the window adds its events, the picture and the pacing.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "ads/house_ads.h"
#include "app/bot.h"
#include "app/input_source.h"
#include "app/options.h"
#include "app/replay_recorder.h"
#include "app/replay_watch.h"
#include "app/score_board_watch.h"
#include "app/settings_file.h"
#include "app/settings_panel.h"
#include "app/store_notice.h"
#include "app/trace.h"
#include "frontend/look_ahead.h"
#include "frontend/mixer.h"
#include "frontend/view.h"
#include "game/invariants.h"
#include "platform/engine.h"
#include "presentation/hint.h"

namespace gemtide {

// In the order it must be torn down (last first).
struct Session {
  Log log;
  std::optional<ReplaySaver> saver;  // finishes its saves last
  std::unique_ptr<Store> store;
  std::unique_ptr<HouseAds> ads;
  std::optional<ReplayRecorder> recorder;  // hears the engine's events while it lives
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Trace> trace;
  std::optional<Bot> bot;
  std::unique_ptr<InputSource> input;  // chosen once, when the run opens
  std::optional<InvariantChecker> checker;
  std::optional<StoreNotice> notice;
  std::unique_ptr<View> view;            // in the window, or headless for a screenshot
  std::unique_ptr<Mixer> mixer;          // in the window only
  std::unique_ptr<LookAhead> lookAhead;  // in the window only; before the view goes
  std::optional<SettingsPanel> panel;    // over every scene, wherever there is a view
  // The player's window only: the score board's offer to watch the round, and the round asked
  // to be watched from it.
  std::optional<ScoreBoardWatch> scoreBoardWatch;
  std::optional<Replay> watchAsked;
  WatchNotice watchNotice{Camera{}.screen};
  std::optional<Watching> watching;  // a session that plays a replay in the window
  Hint hint;                         // read off the round wherever there is a view
  // In the window only: where the player's settings are kept, and what was last saved there.
  std::filesystem::path settingsFile;
  SavedSettings saved;

  bool playingBack = false;  // a replay's run: the player's settings never reach its adverts
  bool quit = false;         // the game asked to quit
  bool closed = false;       // the window's close button
  bool shownFirst = false;
  std::optional<Breach> breach;
  std::optional<Status> screenshot;  // how saving it went, once its frame has run
};

// Prints why the run cannot go on and returns the exit status of a failed run.
int ReportFailure(const std::string& message);

// Whether the run is over: the game quit, an invariant broke, or the frames or the bot's
// rounds asked for are done.
bool Done(const Options& options, const Session& session);
// The settings the run opened with, applied as any change is.
void ApplyFirstSettings(Session& session, const Settings& settings);
// Runs the engine's next frame with the source's input, and what follows it.
void RunFrame(const Options& options, Session& session);
// One poll of the window on its way to the run's source: the window's keys ask for their
// settings, the panel takes its own (every key while it is open), and the source hears whether
// the player is away.
void TakeWindowInput(Input polled, bool focused, SettingsPanel& panel, SettingsState& settings,
                     InputSource& source);
void RunHeadless(const Options& options, Session& session);
// `started`: when the program started, which the first frame shown and the frame times count
// from. Fails only when the frame times cannot be written.
Status RunWindow(const Options& options, Session& session,
                 std::chrono::steady_clock::time_point started);
// The end of a run: the bot's summary, the trace's quit, the dump. Every output asked for that
// was not written (`window`: the window's own, the frame times) is said; returns the exit
// status.
int CloseSession(const Options& options, Session& session, const Status& window = Status::Ok());

}  // namespace gemtide
