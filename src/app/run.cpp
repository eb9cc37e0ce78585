#include "app/run.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/house_ads.h"
#include "app/ad_settings.h"
#include "app/input_script.h"
#include "app/input_source.h"
#include "app/replay_file.h"
#include "app/replay_recorder.h"
#include "app/replay_source.h"
#include "app/replay_verify.h"
#include "app/replay_watch.h"
#include "app/session.h"
#include "game/game.h"
#include "game/store_keys.h"
#include "platform/engine.h"
#include "platform/paths.h"

namespace gemtide {

namespace {

// The bot's random source is its own, drawn from the run's seed.
constexpr uint64_t kBotSeedMix = 0xb07;

std::filesystem::path StorePath(const Options& options) {
  return options.store.empty() ? DefaultStorePath(ProcessEnvironment())
                               : std::filesystem::path(options.store);
}

// Before anything is opened: an output given the store's name would destroy it.
Status RefuseOutputsOverOwnFiles(const Options& options) {
  return RefuseOwnPaths(options, OwnPaths(StorePath(options), ProcessEnvironment()));
}

std::unique_ptr<Store> OpenStore(const Options& options, Log& log) {
  // A file size limit then fails the write, as a full disk does, instead of ending the game.
  std::signal(SIGXFSZ, SIG_IGN);
  // Play on whatever happens: the player is told over the scene when records are not saved.
  std::unique_ptr<Store> store = Store::OpenOrKeepInMemory(StorePath(options), log);
  // Another copy of the game may share the file: neither may lower what the other stored.
  for (const std::string_view record : kRecords) store->KeepHighest(std::string(record));
  return store;
}

// A replay's store: what the file says the player's held when its run started.
std::unique_ptr<Store> SeededStore(const Replay& replay) {
  std::unique_ptr<Store> store = Store::InMemory();
  for (const auto& [key, value] : replay.stored) (void)store->Set(key, value);
  for (const std::string_view record : kRecords) store->KeepHighest(std::string(record));
  return store;
}

std::string FirstScene(const Options& options, const std::filesystem::path& sceneFolder) {
  if (!options.scene.empty()) return options.scene;
  return std::filesystem::exists(sceneFolder / "MainMenu.json") ? "MainMenu" : "Game";
}

// The first scene, once every scene that switches can reach from it has loaded too.
Status LoadScenes(const std::string& name, const EngineConfig& config, Engine& engine) {
  Result<SceneData> first = LoadScene(config.sceneFolder, name, engine.registry, config.overrides);
  if (!first) return first.error();
  if (Status reachable =
          CheckReachableScenes(*first, config.sceneFolder, engine.registry, config.overrides);
      !reachable)
    return reachable;
  engine.LoadSceneData(std::move(*first));
  return Status::Ok();
}

std::unique_ptr<HouseAds> OpenHouseAds(uint64_t seed, Store& store, Log& log) {
  const Environment& env = ProcessEnvironment();
  const Vec2 screen = Camera{}.screen;
  return std::make_unique<HouseAds>(LoadAdSettings(env, DefaultAdSettingsFile(env), log), seed,
                                    store, log, screen.x, screen.y);
}

// The run's one input source: a replay, a script, the bot, or else the player at the window.
Status OpenInputSource(const Options& options, uint64_t seed, const Replay* replay, Session& s) {
  if (replay) {
    s.input = std::make_unique<ReplaySource>(*replay, *s.ads);
  } else if (!options.input.empty()) {
    Result<std::vector<ScriptEvent>> events = LoadInputScript(options.input);
    if (!events) return events.error();
    s.input = std::make_unique<ScriptSource>(InputScript(std::move(*events)));
  } else if (options.bot) {
    s.bot.emplace(BotConfig{.seed = seed ^ kBotSeedMix});
    s.input = std::make_unique<BotSource>(*s.bot);
  } else {
    s.input = std::make_unique<WindowSource>();
  }
  return Status::Ok();
}

// The window and its sound, or the offscreen picture of a headless screenshot.
Status OpenOutputs(const Options& options, Session& s) {
  if (!options.headless || !options.screenshot.empty()) {
    ViewOptions viewOptions;
    viewOptions.window = !options.headless;
    // Only a player's window keeps settings: a headless run plays the same whoever runs it.
    if (!options.headless) {
      s.settingsFile = DefaultSettingsFile(ProcessEnvironment());
      s.saved = LoadSettings(s.settingsFile, s.log);
      viewOptions.fitDisplay = true;
      viewOptions.remembered = s.saved.window;
    }
    viewOptions.artCacheFolder = UserFolder(UserFolderKind::Cache, ProcessEnvironment()) / "art";
    viewOptions.artCacheVersion = GEMTIDE_VERSION;
    Result<std::unique_ptr<View>> opened = View::Open(viewOptions, s.log);
    if (!opened) return opened.error();
    s.view = std::move(*opened);
    s.engine->events.postRemovals = true;  // the view's effects pop what goes
    s.panel.emplace(Camera{}.screen);
    s.panel->SetOpen(options.openSettings);
    if (options.headless)
      s.input->TakeFirst([&s](Input& input) { s.panel->Take(input, s.engine->settings); });
  }
  if (!options.headless) {
    s.mixer = std::make_unique<Mixer>();
    s.mixer->Open(s.log);
    Mixer* mixer = s.mixer.get();
    // No frame waits for the sounds: each is heard once it is made. They are made once the
    // scene's first frame is shown, so as not to slow it down.
    s.engine->AddSceneListener([mixer](const SceneData& scene) { mixer->HoldClips(scene); });
  }
  return Status::Ok();
}

// Where the run keeps its rounds' replays: the window's in the player's folder unless told
// otherwise, a headless run's only where told. A replay played back is not kept again.
std::filesystem::path ReplaysKeptIn(const Options& options, const Replay* replay) {
  if (replay) return {};
  if (!options.recordReplays.empty()) return options.recordReplays;
  return options.headless ? std::filesystem::path() : ReplayFolder(ProcessEnvironment());
}

// The run's own facts, which every replay of its rounds starts from.
Result<Replay> RunFacts(const std::string& firstScene, const EngineConfig& config,
                        const std::vector<std::string>& sets, const Store& store) {
  Replay run;
  run.version = GEMTIDE_VERSION;
  run.scene = firstScene;
  Result<std::string> hash = SceneHash(config.sceneFolder);
  if (!hash) return hash.error();
  run.sceneHash = *hash;
  run.seed = config.seed;
  run.developer = config.developer;
  run.sets = sets;
  run.stored = store.Values();
  return run;
}

// A window makes ahead what the scenes it can switch to will show (the scene files read again
// on a worker, as they were checked at the start).
void StartLookAhead(const EngineConfig& config, Session& s) {
  s.lookAhead = std::make_unique<LookAhead>();
  LookAhead* lookAhead = s.lookAhead.get();
  const BehaviourRegistry& registry = s.engine->registry;
  s.engine->AddSceneListener([lookAhead, &registry, folder = config.sceneFolder,
                              overrides = config.overrides](const SceneData& scene) {
    lookAhead->SceneStarted(scene, [&registry, folder, overrides, next = ScenesReachedFrom(scene),
                                    current = scene.name] {
      std::vector<SceneData> loaded;
      for (const std::string& name : next)
        if (name != current)
          if (Result<SceneData> data = LoadScene(folder, name, registry, overrides))
            loaded.push_back(std::move(*data));
      return loaded;
    });
  });
}

}  // namespace

std::optional<int> OpenSession(const Options& options, Session& s, const Replay* replay) {
  if (const Result<std::filesystem::path>& data = ProcessDataFolder(); !data)
    return ReportFailure(data.error().message);
  // A replay plays on its own store, which nothing of it reaches the player's.
  s.store = replay ? SeededStore(*replay) : OpenStore(options, s.log);
  if (!s.store->path().empty()) s.log.OpenFile(LogFile(s.store->path()));
  s.playingBack = replay != nullptr;

  EngineConfig config;
  config.sceneFolder = SceneFolder(ProcessEnvironment());
  config.developer = replay ? replay->developer : options.developer;
  config.seed =
      replay ? replay->seed
      : options.seed
          ? *options.seed
          : static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  const std::vector<std::string>& sets = replay ? replay->sets : options.sets;
  for (const std::string& set : sets) {
    Result<FieldOverride> o = ParseFieldOverride(set);
    if (!o) return ReportUsageError(o.error().message);
    config.overrides.push_back(*o);
  }
  s.ads = OpenHouseAds(config.seed, *s.store, s.log);
  config.ads = s.ads.get();
  if (Status opened = OpenInputSource(options, config.seed, replay, s); !opened)
    return ReportFailure(opened.message());
  if (options.check || kInvariantsAlwaysOn) s.checker.emplace();

  BehaviourRegistry registry;
  RegisterGameBehaviours(registry);
  s.engine = std::make_unique<Engine>(config, std::move(registry), *s.store, s.log);
  Engine& engine = *s.engine;
  s.ads->Listen(engine.events);
  if (!options.trace.empty()) {
    Result<std::unique_ptr<Trace>> trace = Trace::Open(options.trace, engine);
    if (!trace) return ReportFailure(trace.error().message);
    s.trace = std::move(*trace);
  }
  s.log.Line("seed " + std::to_string(config.seed));
  const std::string firstScene = replay ? replay->scene : FirstScene(options, config.sceneFolder);
  if (Status loaded = LoadScenes(firstScene, config, engine); !loaded)
    return ReportFailure(loaded.message());
  if (const std::filesystem::path kept = ReplaysKeptIn(options, replay); !kept.empty()) {
    Result<Replay> facts = RunFacts(firstScene, config, sets, *s.store);
    if (!facts) return ReportFailure(facts.error().message);
    s.recorder.emplace(std::move(*facts), engine);
    s.saver.emplace(kept, s.log);
  }

  s.notice.emplace(*s.store, Camera{}.screen);
  StoreNotice& notice = *s.notice;
  engine.AddSceneListener(
      [&notice, &engine](const SceneData&) { notice.SceneStarted(engine.frame()); });
  if (Status opened = OpenOutputs(options, s); !opened) return ReportFailure(opened.message());
  if (s.panel && !options.headless) {
    // The window offers its rounds to be watched again: the panel any kept, and the score
    // board the round the player just played.
    s.panel->SetReplayFolder(ReplaysKeptIn(options, nullptr));
    if (s.recorder && !options.bot && options.input.empty())
      s.scoreBoardWatch.emplace(Camera{}.screen);
  }
  if (!options.headless) StartLookAhead(config, s);
  ApplyFirstSettings(s, s.saved.settings);
  return std::nullopt;
}

int Run(const Options& options) {
  const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  if (Status refused = RefuseOutputsOverOwnFiles(options); !refused)
    return ReportUsageError(refused.message());
  if (!options.verify.empty()) return VerifyReplay(options);
  if (!options.replay.empty()) return WatchFromCommandLine(options);
  Session s;
  if (std::optional<int> failed = OpenSession(options, s)) return *failed;
  if (options.headless) {
    RunHeadless(options, s);
    return CloseSession(options, s);
  }
  const Status windowed = RunWindow(options, s, started);
  return CloseSession(options, s, windowed);
}

}  // namespace gemtide
