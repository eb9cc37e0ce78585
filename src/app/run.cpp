#include "app/run.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/ad_settings.h"
#include "app/bot.h"
#include "app/dump.h"
#include "app/frame_times.h"
#include "app/input_script.h"
#include "app/store_notice.h"
#include "app/trace.h"
#include "frontend/mixer.h"
#include "frontend/view.h"
#include "game/game.h"
#include "game/invariants.h"
#include "platform/engine.h"

namespace gemtide {

namespace {

using Clock = std::chrono::steady_clock;

// A long stall (a dragged window, a debugger) is not caught up frame by frame.
constexpr double kMaxCatchUpSeconds = 0.25;
constexpr int kMaxStepsPerDraw = 4;
// Without vsync, how long after its wake a frame is shown.
constexpr auto kPresentDelay =
    std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrameSeconds / 2));
// The exit status of a run stopped by a broken invariant.
constexpr int kBrokenInvariant = 3;
// The bot's random source is its own, drawn from the run's seed.
constexpr uint64_t kBotSeedMix = 0xb07;

int Fail(const std::string& message) {
  std::fprintf(stderr, "gemtide: %s\n", message.c_str());
  return 1;
}

std::unique_ptr<Store> OpenStore(const Options& options, Log& log) {
  // A file size limit then fails the write, as a full disk does, instead of ending the game.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::filesystem::path path =
      options.store.empty() ? DefaultStorePath() : std::filesystem::path(options.store);
  // Play on whatever happens: the player is told over the scene when records are not saved.
  std::unique_ptr<Store> store = Store::OpenOrKeepInMemory(path, log);
  // Another copy of the game may share the file: neither may lower what the other stored.
  for (const char* record : {"HighScore", "HighLevel"}) store->KeepHighest(record);
  return store;
}

std::string FirstScene(const Options& options) {
  if (!options.scene.empty()) return options.scene;
  return std::filesystem::exists(std::filesystem::path(GEMTIDE_SCENE_DIR) / "MainMenu.json")
             ? "MainMenu"
             : "Game";
}

// What one run holds, in the order it must be torn down (last first).
struct Session {
  Log log;
  std::unique_ptr<Store> store;
  std::unique_ptr<HouseAds> ads;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Trace> trace;
  std::optional<InputScript> script;
  std::optional<Bot> bot;
  std::optional<InvariantChecker> checker;
};

// Presses between two frames are kept until a frame takes them.
void Merge(Input& pending, const Input& polled) {
  pending.escapeDown |= polled.escapeDown;
  if (polled.fire1Down || polled.mouse0Down) {
    pending.fire1Down |= polled.fire1Down;
    pending.mouse0Down |= polled.mouse0Down;
    pending.pointer = polled.pointer;
  } else if (!pending.fire1Down) {
    pending.pointer = polled.pointer;
  }
}

}  // namespace

int Run(const Options& options) {
  const Clock::time_point started = Clock::now();
  Session s;
  s.store = OpenStore(options, s.log);
  if (!s.store->path().empty()) s.log.OpenFile(s.store->path().parent_path() / "gemtide.log");

  EngineConfig config;
  config.sceneFolder = GEMTIDE_SCENE_DIR;
  config.developer = options.developer;
  config.seed =
      options.seed
          ? *options.seed
          : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  for (const std::string& set : options.sets) {
    Result<FieldOverride> o = ParseFieldOverride(set);
    if (!o) {
      std::fprintf(stderr, "gemtide: %s\n%s", o.error().message.c_str(), Usage().c_str());
      return 2;
    }
    config.overrides.push_back(*o);
  }
  if (!options.input.empty()) {
    Result<std::vector<ScriptEvent>> events = LoadInputScript(options.input);
    if (!events) return Fail(events.error().message);
    s.script.emplace(std::move(*events));
  }
  if (options.bot) s.bot.emplace(BotConfig{.seed = config.seed ^ kBotSeedMix});
  if (options.check || kInvariantsAlwaysOn) s.checker.emplace();

  const Environment env = [](const char* name) { return std::getenv(name); };
  const Vec2 screen = Camera{}.screen;
  s.ads = std::make_unique<HouseAds>(LoadAdSettings(env, DefaultAdSettingsFile(env), s.log),
                                     config.seed, *s.store, s.log, screen.x, screen.y);
  config.ads = s.ads.get();

  BehaviourRegistry registry;
  RegisterGameBehaviours(registry);
  s.engine = std::make_unique<Engine>(config, std::move(registry), *s.store, s.log);
  Engine& engine = *s.engine;
  if (!options.trace.empty()) {
    Result<std::unique_ptr<Trace>> trace = Trace::Open(options.trace, engine);
    if (!trace) return Fail(trace.error().message);
    s.trace = std::move(*trace);
  }
  s.log.Line("seed " + std::to_string(config.seed));
  if (Status loaded = engine.LoadFirstScene(FirstScene(options)); !loaded)
    return Fail(loaded.message());

  StoreNotice notice(*s.store, screen);
  engine.AddSceneListener(
      [&notice, &engine](const SceneData&) { notice.SceneStarted(engine.frame()); });
  std::unique_ptr<View> view;
  std::unique_ptr<Mixer> mixer;
  if (!options.headless || !options.screenshot.empty()) {
    ViewOptions viewOptions;
    viewOptions.window = !options.headless;
    Result<std::unique_ptr<View>> opened = View::Open(viewOptions, s.log);
    if (!opened) return Fail(opened.error().message);
    view = std::move(*opened);
  }
  if (!options.headless) {
    mixer = std::make_unique<Mixer>();
    mixer->Open(s.log);
    Mixer* m = mixer.get();
    // No frame waits for the sounds: each is heard once it is made. They are made once the
    // scene's first frame is shown, so as not to slow it down.
    engine.AddSceneListener([m](const SceneData& scene) { m->HoldClips(scene); });
  }

  bool quit = false;
  uint64_t frame = 0;
  std::optional<Breach> breach;
  auto done = [&] {
    return quit || breach || (options.frames && frame >= *options.frames) ||
           (options.rounds && s.bot->stats().rounds >= static_cast<int64_t>(*options.rounds));
  };
  // One simulated frame: input, step, checks, sound, and the picture when it is asked for.
  auto runFrame = [&](Input windowInput) {
    Input input = windowInput;
    if (s.script) input = s.script->For(frame, engine.camera);
    if (s.bot) {
      input = s.bot->Next(engine);
      input.escapeDown |= windowInput.escapeDown;  // the demo still quits on Escape
    }
    engine.Step(input);
    if (s.checker) breach = s.checker->AfterFrame(engine);
    if (mixer) mixer->Play(engine.audio);
    if (engine.QuitRequested()) quit = true;
    if (view && options.screenshotFrame && *options.screenshotFrame == frame) {
      view->Draw(engine, notice.Panels(engine.frame()));
      if (Status saved = view->SavePng(options.screenshot); !saved) s.log.Warn(saved.message());
    }
    ++frame;
  };

  if (options.headless) {
    while (!done()) runFrame({});
  } else {
    // A fixed step: real time accumulates, whole frames are simulated and shown, the rest waits.
    std::optional<FrameTimes> frameTimes;
    if (!options.frameTimes.empty()) frameTimes.emplace(kFrameSeconds);
    auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    Clock::time_point last = Clock::now();
    double behind = kFrameSeconds;  // the first frame runs at once
    Input pending;
    while (!done()) {
      const Clock::time_point woke = Clock::now();
      Polled polled = view->PollEvents();
      if (polled.quit) break;
      if (polled.toggleMute) mixer->SetMuted(!mixer->muted());
      Merge(pending, polled.input);
      behind = std::min(behind + seconds(woke - last), kMaxCatchUpSeconds);
      last = woke;
      int steps = 0;
      for (; steps < kMaxStepsPerDraw && behind >= kFrameSeconds && !done(); ++steps) {
        runFrame(pending);
        pending = Input{};
        pending.pointer = polled.input.pointer;
        behind -= kFrameSeconds;
      }
      // The picture changes only with the simulation: drawing it again would only cost time.
      if (steps > 0) {
        view->Draw(engine, notice.Panels(engine.frame()));
        const Clock::time_point drawn = Clock::now();
        // Without vsync a frame shown as soon as it is drawn would follow the one before by a
        // period plus the difference of their work, which judders. Each is shown half a period
        // after its wake instead, so frames come a period apart while their work fits in half
        // of one, and one that takes longer is late by no more than it overran.
        if (!view->vsync() && frame > 1) std::this_thread::sleep_until(woke + kPresentDelay);
        const Clock::time_point presenting = Clock::now();
        view->Present();
        const Clock::time_point shown = Clock::now();
        mixer->MakeHeldClips();
        if (frameTimes)
          frameTimes->Shown(seconds(shown - started),
                            seconds(drawn - woke) + seconds(shown - presenting));
        if (frame == 1) {
          const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(shown - started);
          s.log.Line("first frame shown " + std::to_string(ms.count()) + " ms after start");
        }
      }
      // Without vsync the loop would spin: sleep until the next frame is due. Sleeping a little
      // long is harmless, the next wake counts it.
      const double ahead = kFrameSeconds - behind - seconds(Clock::now() - last);
      if (ahead > 0) std::this_thread::sleep_for(std::chrono::duration<double>(ahead));
    }
    if (frameTimes) {
      s.log.Line("frame times: " + frameTimes->Summarise().Describe());
      if (Status written = frameTimes->Write(options.frameTimes); !written)
        return Fail(written.message());
    }
  }

  if (s.bot) std::fputs(s.bot->Summary().c_str(), stdout);
  if (s.trace && quit) s.trace->Quit();
  // The dump shows the scene as a broken invariant left it, too.
  if (!options.dump.empty()) {
    if (Status written = WriteDump(options.dump, Dump(engine, GameDumpSections())); !written)
      return Fail(written.message());
  }
  if (breach) {
    std::fprintf(stderr, "gemtide: invariant broken: %s\n", breach->Message().c_str());
    return kBrokenInvariant;
  }
  return 0;
}

}  // namespace gemtide
