#include "app/replay_watch.h"

#include <chrono>
#include <cstdio>
#include <limits>
#include <utility>

#include "app/apply_settings.h"
#include "app/replay_file.h"
#include "app/replay_verify.h"
#include "app/run.h"
#include "app/session.h"
#include "frontend/effects.h"
#include "frontend/particles.h"
#include "platform/paths.h"

namespace gemtide {

namespace {

constexpr Color kNone{0, 0, 0, 0};
constexpr Color kInk{0.05f, 0.03f, 0.16f, 0.82f}, kRed{0.78f, 0.12f, 0.18f, 1};
constexpr Color kGold{1, 0.8f, 0.35f, 1}, kWhite{1, 1, 1, 1}, kDim{0.78f, 0.74f, 0.95f, 1};
// Screen pixels: along the bottom, between the settings gear and the speaker.
constexpr float kBarWidth = 380, kBarHeight = 40, kBarMargin = 14, kTagWidth = 96;
// A frame no run reaches: what the mixer last played is set to it, so that neither the replay's
// frames nor the player's, which count from different starts, are taken for one already heard.
constexpr uint64_t kNoFrame = std::numeric_limits<uint64_t>::max();

// "1:05", the game time of `frames` frames.
std::string Clock(uint64_t frames) {
  const uint64_t seconds = frames / 60;
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                static_cast<unsigned long long>(seconds % 60));
  return text;
}

// The frames before the round: the run's menus and any earlier rounds, run at once without a
// picture or a sound (nothing is heard until the round's own scene is built).
void RunUpToTheRound(Session& s) {
  Engine& engine = *s.engine;
  while (engine.framesRun() < s.watching->roundStart && !engine.QuitRequested())
    engine.Step(s.input->Next(engine));
}

// The window, its sound, the settings panel and the settings file, from one session to the
// other; the settings in force go with them.
void LendWindow(Session& from, Session& to) {
  to.view = std::move(from.view);
  to.mixer = std::move(from.mixer);
  to.panel = std::move(from.panel);
  to.settingsFile = from.settingsFile;
  to.saved = from.saved;
  ApplyFirstSettings(to, from.engine->settings.current());
}

// What the player's scene was playing when the replay took the sound: its clips again, and
// the sources that play started once more. The engine's own audio model is left alone, so the
// record of what the game played does not change.
void ResumeSound(Session& host) {
  if (!host.mixer || !host.engine->Scene()) return;
  host.mixer->LoadClips(*host.engine->Scene());
  AudioModel resumed;
  resumed.BeginFrame(kNoFrame - 1);
  for (const ObjectRef& ref : host.engine->world.Objects()) {
    const GameObject* object = ref.Get();
    if (!object || object->removed() || !object->audio ||
        object->audio->state() != AudioModel::State::Playing)
      continue;
    const AudioSource& source = *object->audio;
    resumed.Record({resumed.frame(), AudioModel::EventKind::Play, source.clip, ref.slot(),
                    source.loop, source.volume});
  }
  host.mixer->Play(resumed);
}

}  // namespace

void PrepareToWatch(Session& s, const Replay& replay) {
  s.watching.emplace();
  s.watching->roundStart = replay.roundStart;
  s.watching->end = replay.frames;
  s.input = std::make_unique<WatchSource>(std::move(s.input), *s.watching, *s.engine, s.log);
  s.engine->events.postRemovals = true;
  if (s.mixer) {
    AudioModel none;
    none.BeginFrame(kNoFrame);
    s.mixer->Play(none);
  }
  RunUpToTheRound(s);
}

namespace {

// The replay if this program can play it as it was played, or why not.
Status Watchable(const std::filesystem::path& file, const Result<Replay>& replay) {
  if (!replay) return replay.error();
  if (Status fits = CheckReplayFits(replay.value(), SceneFolder(ProcessEnvironment())); !fits)
    return Error{file.string() + ": refused: " + fits.message()};
  return Status::Ok();
}

}  // namespace

void WatchSource::FromWindow(const Input& window) {
  const ReplayControls before = watching_.controls;
  watching_.controls.Take(window.keysDown);
  const ReplayControls& now = watching_.controls;
  const std::string at = " at frame " + std::to_string(engine_.framesRun());
  if (now.paused() != before.paused())
    log_.Line((now.paused() ? "replay: paused" : "replay: playing") + at);
  if (now.speed() != before.speed()) log_.Line("replay: " + now.SpeedLabel() + at);
  if (window.keysDown.Has(Key::Right) && now.paused()) log_.Line("replay: a step" + at);
  if (window.escapeDown && !std::exchange(watching_.left, true)) log_.Line("replay: left" + at);
}

std::vector<Panel> WatchPanels(const Watching& watching, uint64_t framesRun, Vec2 screen) {
  const GuiRect bar{std::round((screen.x - kBarWidth) / 2), screen.y - kBarMargin - kBarHeight,
                    kBarWidth, kBarHeight};
  const GuiRect tag{bar.x + 6, bar.y + 6, kTagWidth, bar.height - 12};
  const std::string state = watching.FramesLeft(framesRun) == 0 ? "END"
                            : watching.controls.paused()        ? "PAUSED"
                                                                : watching.controls.SpeedLabel();
  const uint64_t shown = framesRun > 0 ? framesRun - 1 : 0;  // the frame on the screen
  const uint64_t round = shown > watching.roundStart ? shown - watching.roundStart : 0;
  const float rest = bar.x + tag.width + 18, restWidth = bar.x + bar.width - rest - 12;
  return {
      {bar, "", kInk, kGold, kNone, 0, 0.5f},
      {tag, "REPLAY", kRed, kNone, kWhite, 0.6f, 0.5f},
      {{rest, bar.y, 84, bar.height}, state, kNone, kNone, kGold, 0.5f, 0, 0, 0},
      {{rest + 84, bar.y, restWidth - 84, bar.height},
       Clock(round) + "   frame " + std::to_string(shown),
       kNone,
       kNone,
       kDim,
       0.45f,
       0,
       0,
       1},
  };
}

void WatchNotice::Say(std::string why, uint64_t frame) {
  why_ = std::move(why);
  from_ = frame;
}

std::vector<Panel> WatchNotice::Panels(uint64_t frame) const {
  if (!from_ || frame < *from_ || frame - *from_ >= kShownFrames) return {};
  return NoticePanels("This round can't be watched", why_, screen_);
}

int WatchFromCommandLine(const Options& options) {
  const auto started = std::chrono::steady_clock::now();
  const Result<Replay> replay = LoadReplay(options.replay);
  if (Status watchable = Watchable(options.replay, replay); !watchable)
    return ReportFailure(watchable.message());
  Session s;
  // Its store is in memory: its log goes where the player's does.
  s.log.OpenFile(LogFile(options.store.empty() ? DefaultStorePath(ProcessEnvironment())
                                               : std::filesystem::path(options.store)));
  if (std::optional<int> failed = OpenSession(options, s, &replay.value())) return *failed;
  PrepareToWatch(s, replay.value());
  const Status windowed = RunWindow(options, s, started);
  return CloseSession(options, s, windowed);
}

void WatchFromGame(Session& host, const Replay& replay) {
  // Its own run, without a window of its own: it borrows the host's.
  Options run;
  run.headless = true;
  Session s;
  if (!host.store->path().empty()) s.log.OpenFile(LogFile(host.store->path()));
  Status watchable = CheckReplayFits(replay, SceneFolder(ProcessEnvironment()));
  if (watchable && OpenSession(run, s, &replay)) watchable = Error{"the round's run did not open"};
  if (!watchable) {
    host.log.Warn("not watched: " + watchable.message());
    host.watchNotice.Say(watchable.message(), host.engine->frame());
    return;
  }
  LendWindow(host, s);
  if (Mixer* mixer = s.mixer.get())
    s.engine->AddSceneListener([mixer](const SceneData& scene) { mixer->HoldClips(scene); });
  PrepareToWatch(s, replay);
  View::Decoration hostDecoration = s.view->SwapDecoration({});
  const Status windowed = RunWindow(run, s, std::chrono::steady_clock::now());
  if (!windowed) host.log.Warn(windowed.message());
  s.view->SwapDecoration(std::move(hostDecoration));
  LendWindow(s, host);
  host.closed = s.closed;
  ResumeSound(host);
}

void WatchFromGame(Session& host, const std::filesystem::path& file) {
  const Result<Replay> replay = LoadReplay(file);
  if (Status watchable = Watchable(file, replay); !watchable) {
    host.log.Warn("not watched: " + watchable.message());
    // The screen has room for the file's name, not its folder's.
    std::string said = watchable.message();
    if (said.starts_with(file.string()))
      said = file.filename().string() + said.substr(file.string().size());
    host.watchNotice.Say(said, host.engine->frame());
    return;
  }
  WatchFromGame(host, replay.value());
}

}  // namespace gemtide
