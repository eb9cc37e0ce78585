#include "app/session.h"

#include <cstdio>

#include "app/apply_settings.h"
#include "app/dump.h"
#include "game/game.h"

namespace gemtide {

namespace {

// The exit status of a run stopped by a broken invariant.
constexpr int kBrokenInvariant = 3;

}  // namespace

int ReportFailure(const std::string& message) {
  std::fprintf(stderr, "gemtide: %s\n", message.c_str());
  return 1;
}

bool Done(const Options& options, const Session& s) {
  return s.quit || s.breach || (options.frames && s.engine->framesRun() >= *options.frames) ||
         (options.rounds && s.bot->stats().rounds >= static_cast<int64_t>(*options.rounds));
}

void RunFrame(const Options& options, Session& s) {
  Engine& engine = *s.engine;
  engine.Step(s.input->Next(engine));
  if (s.checker) s.breach = s.checker->AfterFrame(engine);
  ApplySettings(engine.settings, s.mixer.get(), s.view.get());
  if (s.mixer) s.mixer->Play(engine.audio);
  if (engine.QuitRequested()) s.quit = true;
  if (s.view && options.screenshotFrame && *options.screenshotFrame == engine.frame()) {
    s.view->Draw(engine, s.notice->Panels(engine.frame()));
    if (Status saved = s.view->SavePng(options.screenshot); !saved) s.log.Warn(saved.message());
  }
}

int CloseSession(const Options& options, Session& s) {
  if (s.bot) std::fputs(s.bot->Summary().c_str(), stdout);
  if (s.trace && s.quit) s.trace->Quit();
  // The dump shows the scene as a broken invariant left it, too.
  if (!options.dump.empty()) {
    if (Status written = WriteDump(options.dump, Dump(*s.engine, GameDumpSections())); !written)
      return ReportFailure(written.message());
  }
  if (s.breach) {
    std::fprintf(stderr, "gemtide: invariant broken: %s\n", s.breach->Message().c_str());
    return kBrokenInvariant;
  }
  return 0;
}

}  // namespace gemtide
