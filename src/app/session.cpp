#include "app/session.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/apply_settings.h"
#include "app/dump.h"
#include "app/frame_pacer.h"
#include "app/frame_times.h"
#include "frontend/effects.h"
#include "game/game.h"

namespace gemtide {

namespace {

// The exit status of a run stopped by a broken invariant.
constexpr int kBrokenInvariant = 3;

using Clock = std::chrono::steady_clock;

// What a frame's wait for the next is left untouched by what is made ahead: room for the
// longest label to be made past its deadline.
constexpr double kLookAheadMargin = 0.004;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

Clock::time_point At(Clock::time_point started, double seconds) {
  return started +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

void Append(std::vector<Panel>& to, const std::vector<Panel>& panels) {
  to.insert(to.end(), panels.begin(), panels.end());
}

// What the app draws over the scene and its adverts, from the bottom: the score board's watch
// button, the keyboard's cursor, the store's notice, the replay's overlay, the settings panel,
// and why a replay was not watched.
std::vector<Panel> Overlay(Session& s) {
  const Engine& engine = *s.engine;
  std::vector<Panel> panels;
  if (s.scoreBoardWatch) Append(panels, s.scoreBoardWatch->Panels());
  if (const KeyboardPlay* keyboard = s.input->Keyboard()) Append(panels, keyboard->Rings(engine));
  if (s.notice) Append(panels, s.notice->Panels(engine.frame()));
  if (s.watching) Append(panels, WatchPanels(*s.watching, engine.framesRun(), Camera{}.screen));
  if (s.panel) Append(panels, s.panel->Panels(engine.settings.wanted(), engine.frame()));
  Append(panels, s.watchNotice.Panels(engine.frame()));  // over the panel it was asked from
  return panels;
}

// The replay frames a window frame runs: one, or what the watching's controls say.
int FramesDue(Session& s) {
  if (!s.watching) return 1;
  return s.watching->controls.FramesDue(s.watching->FramesLeft(s.engine->framesRun()));
}

// Watches the round asked for since the last poll: from the settings panel, which opens again
// as it was once the round has been watched, or from the score board. False when none was.
bool WatchAsked(Session& s) {
  if (std::optional<std::filesystem::path> file = s.panel->TakeWatch()) {
    WatchFromGame(s, *file);
    if (!s.closed) s.panel->SetOpen(true);
    return true;
  }
  if (!s.watchAsked) return false;
  const Replay round = *std::exchange(s.watchAsked, std::nullopt);
  WatchFromGame(s, round);
  return true;
}

// Saves the settings in force and the window's size, when they differ from what was saved.
// A failure is told and the game plays on; the next change tries again.
void Remember(Session& s) {
  if (s.settingsFile.empty()) return;
  SavedSettings now{s.engine->settings.current(), s.view ? s.view->WindowedSize() : std::nullopt};
  if (!now.window) now.window = s.saved.window;
  if (now == s.saved) return;
  if (Status saved = SaveSettings(s.settingsFile, now); !saved) {
    s.log.Warn(saved.message());
    return;
  }
  s.saved = now;
}

// A replay's adverts are switched as the file says, whatever the settings now.
HouseAds* AdsFollowingSettings(Session& s) {
  return s.playingBack ? nullptr : s.ads.get();
}

// After a frame: the settings change asked during it, the speaker shown for a mute, and the
// file.
void ApplyAsked(Session& s) {
  Engine& engine = *s.engine;
  const Settings before = engine.settings.current();
  const std::optional<Settings> now =
      ApplySettings(engine.settings, s.mixer.get(), s.view.get(), AdsFollowingSettings(s));
  if (!now) return;
  if (s.panel) s.panel->Applied(before, *now, engine.frame());
  Remember(s);
}

// Draws the frames just simulated and shows them when the pacer says. A frame whose picture
// the window shows already is neither drawn nor presented; it counts as shown, unchanged, when
// it was due, so that only a period with no frame at all counts as dropped.
void Show(Session& s, const FramePacer& pacer, Clock::time_point started, Clock::time_point woke,
          std::optional<FrameTimes>& frameTimes) {
  const Engine& engine = *s.engine;
  s.view->Draw(engine, Overlay(s));
  const Clock::time_point drawn = Clock::now();
  const Clock::time_point due = At(started, pacer.PresentAt(s.view->vsync(), engine.framesRun()));
  const bool changed = s.view->HasNewPicture();
  Clock::time_point presenting = std::max(due, drawn), shown = presenting;
  if (changed) {
    std::this_thread::sleep_until(due);
    presenting = Clock::now();
    s.view->Present();
    shown = Clock::now();
  }
  // Said before the sounds are started: what follows the first frame is not the start's.
  if (!std::exchange(s.shownFirst, true)) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(shown - started);
    s.log.Line("first frame shown " + std::to_string(ms.count()) + " ms after start");
  }
  if (s.mixer) s.mixer->MakeHeldClips();  // a picture without sound in tests
  if (frameTimes)
    frameTimes->Shown(Seconds(shown - started), Seconds(drawn - woke) + Seconds(shown - presenting),
                      changed);
}

// Whether the screenshot asked for was taken and saved.
Status ScreenshotSaved(const Options& options, const Session& s) {
  if (!options.screenshotFrame) return Status::Ok();
  if (s.screenshot) return *s.screenshot;
  const uint64_t framesRun = s.engine->framesRun();
  return Error{options.screenshot + ": no screenshot: the run ended " +
               (framesRun == 0 ? std::string("before its first frame")
                               : "at frame " + std::to_string(framesRun - 1)) +
               ", before frame " + std::to_string(*options.screenshotFrame)};
}

}  // namespace

int ReportFailure(const std::string& message) {
  std::fprintf(stderr, "gemtide: %s\n", message.c_str());
  return 1;
}

void ApplyFirstSettings(Session& s, const Settings& settings) {
  s.engine->settings.Request(settings);
  ApplySettings(s.engine->settings, s.mixer.get(), s.view.get(), AdsFollowingSettings(s));
}

bool Done(const Options& options, const Session& s) {
  return s.quit || s.breach || (s.watching && s.watching->left) ||
         (options.frames && s.engine->framesRun() >= *options.frames) ||
         (options.rounds && s.bot->stats().rounds >= static_cast<int64_t>(*options.rounds));
}

void RunFrame(const Options& options, Session& s) {
  Engine& engine = *s.engine;
  Input input = s.input->Next(engine);
  if (s.scoreBoardWatch)
    if (std::optional<Replay> round = s.scoreBoardWatch->Take(input))
      s.watchAsked = std::move(round);
  if (s.recorder) s.recorder->Saw(engine, input, s.ads->enabled());
  engine.Step(input);
  if (s.recorder) {
    if (std::optional<Replay> ended = s.recorder->AfterFrame(engine)) {
      if (s.scoreBoardWatch) s.scoreBoardWatch->Offer(engine, *ended);
      s.saver->Save(std::move(*ended));
    }
    s.saver->Poll();
  }
  if (s.scoreBoardWatch) {
    const bool wasShown = s.scoreBoardWatch->shown();
    s.scoreBoardWatch->AfterFrame(engine);
    if (s.scoreBoardWatch->shown() != wasShown) s.input->OwnButtons(s.scoreBoardWatch->Targets());
  }
  if (s.checker) s.breach = s.checker->AfterFrame(engine);
  ApplyAsked(s);
  // Every frame, not only those drawn: a screenshot then shows what the window shows.
  if (s.view) {
    s.hint.Advance(engine);
    s.view->ShowHint({s.hint.Gems(), s.hint.ToTap(), s.hint.SayNoMovesAt(), s.hint.Seconds()});
  }
  const bool tick = s.view && s.view->Advance(engine);
  if (s.mixer) s.mixer->Play(engine.audio);
  if (s.mixer && tick) s.mixer->PlayTick();
  if (engine.QuitRequested()) s.quit = true;
  if (s.view && options.screenshotFrame && *options.screenshotFrame == engine.frame()) {
    s.view->Redraw();  // a window's picture is read before it is shown
    s.view->Draw(engine, Overlay(s));
    s.screenshot = s.view->SavePng(options.screenshot);
  }
}

void TakeWindowInput(Input polled, bool focused, SettingsPanel& panel, SettingsState& settings,
                     InputSource& source) {
  // The window's own keys work whatever shows; the panel's presses and keys go no further.
  RequestFromWindowKeys(polled.keysDown, settings);
  panel.Take(polled, settings);
  source.PlayerAway(!focused || panel.open());
  source.FromWindow(polled);
}

void RunHeadless(const Options& options, Session& s) {
  while (!Done(options, s)) RunFrame(options, s);
}

Status RunWindow(const Options& options, Session& s, Clock::time_point started) {
  std::optional<FrameTimes> frameTimes;
  if (!options.frameTimes.empty()) frameTimes.emplace(kFrameSeconds);
  FramePacer pacer(Seconds(Clock::now() - started));
  while (!Done(options, s)) {
    const Clock::time_point woke = Clock::now();
    pacer.Woke(Seconds(woke - started));
    Polled polled = s.view->PollEvents();
    if (polled.quit) {
      s.closed = true;
      break;
    }
    TakeWindowInput(polled.input, polled.focused, *s.panel, s.engine->settings, *s.input);
    for (const std::string& warning : s.panel->TakeWarnings()) s.log.Warn(warning);
    if (WatchAsked(s)) {
      if (s.closed) break;
      // The time spent watching is not this run's to catch up.
      pacer = FramePacer(Seconds(Clock::now() - started));
      continue;
    }
    for (; pacer.StepDue() && !Done(options, s); pacer.Stepped())
      for (int n = FramesDue(s); n > 0 && !Done(options, s); --n) RunFrame(options, s);
    // The picture changes only with the simulation: drawing it again would only cost time.
    if (pacer.steps() > 0) Show(s, pacer, started, woke, frameTimes);
    double ahead = pacer.SleepBeforeNextWake(Seconds(Clock::now() - started));
    if (s.lookAhead && ahead > kLookAheadMargin && s.engine->framesRun() > 0) {
      s.lookAhead->Use(s.engine->world, s.engine->camera, s.view->Mapping().ViewSize().y,
                       s.engine->framesRun(), s.view->sprites(), s.view->texts(),
                       Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(ahead - kLookAheadMargin)));
      ahead = pacer.SleepBeforeNextWake(Seconds(Clock::now() - started));
    }
    if (ahead > 0) std::this_thread::sleep_for(std::chrono::duration<double>(ahead));
  }
  Remember(s);  // the window's size as the player left it
  if (!frameTimes) return Status::Ok();
  s.log.Line("frame times: " + frameTimes->Summarise().Describe());
  return frameTimes->Write(options.frameTimes);
}

int CloseSession(const Options& options, Session& s, const Status& window) {
  if (s.bot) std::fputs(s.bot->Summary().c_str(), stdout);
  if (s.trace && s.quit) s.trace->Quit();
  if (s.recorder) {
    // A round that --frames cut off was not played to an end: a test's or a measurement's.
    const bool cutOff = options.frames && s.engine->framesRun() >= *options.frames;
    if (std::optional<Replay> ended = s.recorder->Closing(*s.engine); ended && !cutOff)
      s.saver->Save(std::move(*ended));
    s.saver->Finish();
  }
  // Each output is tried whatever became of the others, and each one missing is said.
  std::vector<Status> outputs = {window, ScreenshotSaved(options, s)};
  if (s.trace) outputs.push_back(s.trace->Close());
  // The dump shows the scene as a broken invariant left it, too.
  if (!options.dump.empty())
    outputs.push_back(WriteDump(options.dump, Dump(*s.engine, GameDumpSections())));
  int status = 0;
  for (const Status& written : outputs) {
    if (!written) status = ReportFailure(written.message());
  }
  if (s.breach) {
    std::fprintf(stderr, "gemtide: invariant broken: %s\n", s.breach->Message().c_str());
    return kBrokenInvariant;
  }
  return status;
}

}  // namespace gemtide
