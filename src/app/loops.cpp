/*
 * Runs a session's frames until Done says to stop. In the window each wake reads the events, runs
 * as many frames as the pacer finds due, shows at most one picture for them and sleeps until the
 * pacer's next wake. The pacer's times are all seconds since `started`, on a steady clock that a
 * change of the system's time does not move.
 */
#include "app/loops.h"

#include <optional>
#include <string>
#include <thread>

#include "app/apply_settings.h"
#include "app/frame_pacer.h"
#include "app/frame_times.h"

namespace gemtide {

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

Clock::time_point At(Clock::time_point started, double seconds) {
  return started +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Draws the frames just simulated and shows them when the pacer says.
void Show(Session& s, const FramePacer& pacer, Clock::time_point started, Clock::time_point woke,
          std::optional<FrameTimes>& frameTimes) {
  const Engine& engine = *s.engine;
  s.view->Draw(engine, s.notice->Panels(engine.frame()));
  const Clock::time_point drawn = Clock::now();
  // A moment already past returns at once, so a late picture waits no longer.
  std::this_thread::sleep_until(At(started, pacer.PresentAt(s.view->vsync(), engine.framesRun())));
  const Clock::time_point presenting = Clock::now();
  s.view->Present();
  const Clock::time_point shown = Clock::now();
  s.mixer->MakeHeldClips();
  // The work leaves out the sleep between: 3 ms to the end of drawing and 1 ms to present count as
  // 4.
  if (frameTimes)
    frameTimes->Shown(Seconds(shown - started),
                      Seconds(drawn - woke) + Seconds(shown - presenting));
  if (engine.framesRun() == 1) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(shown - started);
    s.log.Line("first frame shown " + std::to_string(ms.count()) + " ms after start");
  }
}

}  // namespace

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
    const Polled polled = s.view->PollEvents();
    // Leaves the loop, not the function, so the frame times are still written.
    if (polled.quit) break;
    RequestFromWindowKeys(polled.input.keysDown, s.engine->settings);
    s.input->Polled(polled.input);
    // Done is asked again before each frame, so a catch-up of several does not run past the end.
    for (; pacer.StepDue() && !Done(options, s); pacer.Stepped()) RunFrame(options, s);
    // The picture changes only with the simulation: drawing it again would only cost time.
    if (pacer.steps() > 0) Show(s, pacer, started, woke, frameTimes);
    const double ahead = pacer.SleepBeforeNextWake(Seconds(Clock::now() - started));
    if (ahead > 0) std::this_thread::sleep_for(std::chrono::duration<double>(ahead));
  }
  if (!frameTimes) return Status::Ok();
  s.log.Line("frame times: " + frameTimes->Summarise().Describe());
  return frameTimes->Write(options.frameTimes);
}

}  // namespace gemtide
