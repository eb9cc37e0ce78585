#include "app/replay_recorder.h"

#include <chrono>
#include <ctime>
#include <utility>
#include <variant>

#include "board/Main.h"
#include "game/game.h"
#include "game/store_keys.h"

namespace gemtide {

namespace {

// The keys an event line can name: those of the keyboard play.
constexpr Key kPlayKeys[] = {Key::Up,    Key::Down,  Key::Left, Key::Right,
                             Key::Enter, Key::Space, Key::Tab,  Key::P};

}  // namespace

std::optional<RoundNow> ReadRound(const Engine& engine) {
  const Main* main = FindBehaviour<Main>(engine.world);
  if (!main) return std::nullopt;
  return RoundNow{main->_scoreTotal, main->level};
}

ReplayRecorder::ReplayRecorder(Replay start, Engine& engine) : run_(std::move(start)) {
  engine.events.AddListener([this](const Event& event) {
    if (std::holds_alternative<SceneStarted>(event.data)) {
      // The old scene is gone: its round ended with the frame before this one.
      if (roundStart_) endedByScene_ = Finished(event.frame, Replay::End::SceneLeft);
      roundStart_.reset();
      main_ = nullptr;
      sceneStart_ = event.frame;
    } else if (const auto* written = std::get_if<StoreWritten>(&event.data)) {
      // The score board's one signal, as the house adverts hear it too.
      if (written->key == kLastScore) boardUp_ = true;
    }
  });
}

void ReplayRecorder::Saw(const Engine& engine, const Input& input, bool advertsOn) {
  const uint64_t frame = engine.framesRun();
  if (run_.adverts.empty() || run_.adverts.back().second != advertsOn)
    run_.adverts.emplace_back(frame, advertsOn);
  if (input.escapeDown) run_.events.push_back({frame, ScriptEvent::Kind::Escape, {}, {}});
  if (!input.keysDown.Empty()) {
    for (const Key key : kPlayKeys)
      if (input.keysDown.Has(key)) run_.events.push_back({frame, ScriptEvent::Kind::Key, {}, key});
  }
  if (input.Pressed()) {
    // World units say where a tap went whatever the window's size, where they give the same
    // pixel back; else the pixel itself, so that the replay presses exactly there.
    const Vec3 world = engine.camera.ScreenToWorld(input.pointer);
    if (engine.camera.WorldToScreen({world.x, world.y, 0}) == input.pointer)
      run_.events.push_back({frame, ScriptEvent::Kind::Tap, {world.x, world.y}, {}});
    else
      run_.events.push_back({frame, ScriptEvent::Kind::TapPixels, input.pointer, {}});
  }
}

std::optional<Replay> ReplayRecorder::AfterFrame(const Engine& engine) {
  std::optional<Replay> ended = std::exchange(endedByScene_, std::nullopt);
  if (sceneStart_) {
    // Once a scene: only a scene with the board controller plays a round.
    main_ = FindBehaviour<Main>(engine.world);
    if (main_) roundStart_ = sceneStart_;
    sceneStart_.reset();
  }
  if (main_) last_ = {main_->_scoreTotal, main_->level};
  if (std::exchange(boardUp_, false) && roundStart_ && !ended) {
    ended = Finished(engine.framesRun(), Replay::End::ScoreBoard);
    roundStart_.reset();
  }
  return ended;
}

std::optional<Replay> ReplayRecorder::Closing(const Engine& engine) {
  if (std::optional<Replay> ended = AfterFrame(engine)) return ended;
  if (!roundStart_ || engine.framesRun() <= *roundStart_) return std::nullopt;
  Replay replay = Finished(engine.framesRun(), Replay::End::RunStopped);
  roundStart_.reset();
  return replay;
}

Replay ReplayRecorder::Finished(uint64_t frames, Replay::End end) const {
  Replay replay = run_;
  // What came after the round's last frame (the new scene's first presses) is not its own.
  std::erase_if(replay.adverts, [frames](const auto& flip) { return flip.first >= frames; });
  std::erase_if(replay.events, [frames](const ScriptEvent& e) { return e.frame >= frames; });
  replay.roundStart = *roundStart_;
  replay.end = end;
  replay.score = last_.score;
  replay.level = last_.level;
  replay.frames = frames;
  return replay;
}

void ReplaySaver::Save(Replay replay) {
  replay.date = UtcNow();
  pending_.push_back(pool_.Submit(
      [folder = folder_, replay = std::move(replay)] { return SaveReplay(folder, replay); }));
}

void ReplaySaver::Poll() {
  Reap(false);
}

void ReplaySaver::Finish() {
  Reap(true);
}

void ReplaySaver::Reap(bool wait) {
  std::erase_if(pending_, [&](std::future<Status>& save) {
    if (!wait && save.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    if (const Status saved = save.get(); !saved) log_.Warn("replay not kept: " + saved.message());
    return true;
  });
}

std::string UtcNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace gemtide
