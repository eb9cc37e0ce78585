// Sound output on SDL2_mixer. The first channels are reserved for the sources' own clips, one
// each; one-shots share the rest, and the oldest gives way when all are busy.
#include "frontend/mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "frontend/synth.h"

namespace gemtide {
namespace {

constexpr int kChannels = 32;
constexpr int kSourceChannels = 8;
constexpr int kOneShotGroup = 1;

int MixVolume(float volume) {
  return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

// A WAV image of the samples: SDL_mixer then converts them to whatever format the device
// took, which may differ from the one asked for.
std::vector<uint8_t> EncodeWav(const Pcm& pcm) {
  const uint32_t dataBytes = static_cast<uint32_t>(pcm.samples.size() * sizeof(int16_t));
  const uint32_t frameBytes = static_cast<uint32_t>(pcm.channels * sizeof(int16_t));
  std::vector<uint8_t> wav(44 + dataBytes);
  size_t at = 0;
  const auto put = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) wav[at++] = static_cast<uint8_t>(value >> (8 * i));
  };
  const auto tag = [&](const char* fourCc) {
    std::memcpy(&wav[at], fourCc, 4);
    at += 4;
  };
  tag("RIFF");
  put(36 + dataBytes, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);  // size of the format block
  put(1, 2);   // integer PCM
  put(static_cast<uint32_t>(pcm.channels), 2);
  put(static_cast<uint32_t>(pcm.rate), 4);
  put(static_cast<uint32_t>(pcm.rate) * frameBytes, 4);
  put(frameBytes, 2);
  put(16, 2);  // bits per sample
  tag("data");
  put(dataBytes, 4);
  for (const int16_t sample : pcm.samples) put(static_cast<uint16_t>(sample), 2);
  return wav;
}

}  // namespace

// Runs on a worker: touches nothing but its arguments.
Mixer::Wav Mixer::MakeWav(const std::string& name, const std::string& recipe) {
  Result<Pcm> pcm = Synthesize(recipe);
  if (!pcm) return {{}, "sound \"" + name + "\" stays silent: " + pcm.error().message};
  return {EncodeWav(*pcm), {}};
}

Mixer::Chunk Mixer::ChunkOf(const Wav& wav) {
  return Chunk(
      Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.bytes.data(), static_cast<int>(wav.bytes.size())), 1));
}

void Mixer::ChunkDeleter::operator()(Mix_Chunk* chunk) const {
  Mix_FreeChunk(chunk);
}

Mixer::Mixer()
    : ownWorkers_(std::make_unique<WorkerPool>(WorkerPool::SpareCores(4), WorkerPool::kIdle,
                                               WorkerPool::Priority::Background)),
      workers_(ownWorkers_.get()) {}

Mixer::Mixer(WorkerPool& workers) : workers_(&workers) {}

Mixer::~Mixer() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  tick_.reset();
  clips_.clear();
  cache_.clear();
  Mix_CloseAudio();
}

void Mixer::Open(Log& log) {
  if (tried_) return;
  tried_ = true;
  log_ = &log;
  const auto silent = [&log](const std::string& why) {
    log.Warn("no sound (" + why + "); the game runs silent");
  };
  Result<SdlSubsystem> audio = SdlSubsystem::Acquire(SDL_INIT_AUDIO);
  if (!audio) return silent(audio.error().message);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0)
    return silent(std::string("SDL_mixer: ") + Mix_GetError());
  subsystem_ = std::move(audio.value());
  Mix_AllocateChannels(kChannels);
  Mix_ReserveChannels(kSourceChannels);
  Mix_GroupChannels(kSourceChannels, kChannels - 1, kOneShotGroup);
  Mix_MasterVolume(muted_ ? 0 : MIX_MAX_VOLUME);
  open_ = true;
  // A few milliseconds of samples: made at once rather than on a worker.
  const Wav tick = MakeWav("tick", kTickRecipe);
  if (!tick.error.empty()) return log.Warn(tick.error);
  tick_ = ChunkOf(tick);
}

void Mixer::StartLoadingClips(const SceneData& scene) {
  HoldClips(scene);
  MakeHeldClips();
}

void Mixer::HoldClips(const SceneData& scene) {
  if (!open_) return;
  StopSources();
  clips_.clear();
  std::vector<std::pair<const std::string*, Clip*>> started;  // recipe, clip
  for (const auto& [name, recipe] : scene.sounds) {
    auto [cached, inserted] = cache_.try_emplace(std::make_pair(name, recipe));
    if (inserted) {
      cached->second.name = name;
      started.emplace_back(&cached->first.second, &cached->second);
    }
    clips_[name] = &cached->second;
  }
  // The longest recipes, the music's above all, take the longest to make: they go first.
  std::ranges::stable_sort(started, std::greater{},
                           [](const auto& item) { return item.first->size(); });
  for (const auto& [recipe, clip] : started) {
    ++clipsSynthesized_;
    ++unfinished_;
    auto task = std::make_shared<std::packaged_task<Wav()>>(
        [name = clip->name, recipe = *recipe] { return MakeWav(name, recipe); });
    clip->making = task->get_future();
    held_.push_back(std::move(task));
  }
}

void Mixer::MakeHeldClips() {
  for (std::shared_ptr<std::packaged_task<Wav()>>& task : held_)
    workers_->Submit([task = std::move(task)] { (*task)(); });
  held_.clear();
}

void Mixer::WaitForClips() {
  MakeHeldClips();
  for (auto& [name, clip] : clips_)
    if (!clip->made()) Finish(*clip);
}

void Mixer::LoadClips(const SceneData& scene) {
  StartLoadingClips(scene);
  WaitForClips();
}

// The chunk is made here rather than on the worker, as SDL_mixer's state is the mixer
// thread's.
void Mixer::Finish(Clip& clip) {
  const Wav wav = clip.making.get();
  --unfinished_;
  if (!wav.error.empty()) {
    log_->Warn(wav.error);
    return;
  }
  clip.chunk = ChunkOf(wav);
  if (!clip.chunk) log_->Warn("sound \"" + clip.name + "\" stays silent: " + Mix_GetError());
}

void Mixer::FinishMadeClips() {
  if (unfinished_ == 0) return;
  for (auto& [key, clip] : cache_)
    if (!clip.made() && clip.making.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
      Finish(clip);
}

// Plays asked for before their clip was made start late rather than never: music matters
// more than its first beat.
void Mixer::StartWaitingSources() {
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    const Clip* clip = Find(it->second.clip);
    if (clip && !clip->made()) {
      ++it;
      continue;
    }
    const AudioModel::Event event = std::move(it->second);
    it = waiting_.erase(it);
    PlaySource(event);
  }
}

void Mixer::Play(const AudioModel& audio) {
  channelsStartedLastFrame_ = 0;
  // A window may draw one engine frame twice; its sounds are heard once.
  if (!open_ || lastFrame_ == audio.frame()) return;
  lastFrame_ = audio.frame();
  FinishMadeClips();
  StartWaitingSources();
  PlayOneShots(audio);
  for (const AudioModel::Event& event : audio.FrameEvents())
    if (event.kind != AudioModel::EventKind::OneShot) PlaySource(event);
}

void Mixer::SetMuted(bool muted) {
  muted_ = muted;
  if (open_) Mix_MasterVolume(muted ? 0 : MIX_MAX_VOLUME);
}

void Mixer::SetVolumes(float music, float effects) {
  musicVolume_ = std::clamp(music, 0.0f, 1.0f);
  effectsVolume_ = std::clamp(effects, 0.0f, 1.0f);
  if (!open_) return;
  for (const auto& [channel, volume] : sourceVolumes_)
    Mix_Volume(channel, MixVolume(volume * musicVolume_));
}

AudioModel::State Mixer::SourceState(uint32_t source) const {
  const auto found = sourceChannels_.find(source);
  if (!open_ || found == sourceChannels_.end() || !Mix_Playing(found->second))
    return AudioModel::State::Stopped;
  return Mix_Paused(found->second) ? AudioModel::State::Paused : AudioModel::State::Playing;
}

Mixer::Clip* Mixer::Find(const std::string& name) {
  const auto found = clips_.find(name);
  if (found != clips_.end()) return found->second;
  if (!name.empty())
    WarnOnce("sound \"" + name + "\" is not among the scene's sounds; it stays silent");
  return nullptr;
}

void Mixer::PlayOneShots(const AudioModel& audio) {
  // A clear of many gems asks for the same clip many times in one frame: once is enough.
  std::vector<std::pair<std::string, float>> loudest;
  for (const AudioModel::Event& event : audio.FrameEvents()) {
    if (event.kind != AudioModel::EventKind::OneShot) continue;
    const auto same = std::ranges::find(loudest, event.clip, &std::pair<std::string, float>::first);
    if (same == loudest.end())
      loudest.emplace_back(event.clip, event.volume);
    else
      same->second = std::max(same->second, event.volume);
  }
  for (const auto& [name, volume] : loudest) {
    const Clip* clip = Find(name);
    // Heard late, a one-shot would no longer match what it marks: it is let go.
    if (!clip || !clip->made() || !clip->chunk) continue;
    if (PlayOneShot(clip->chunk.get(), volume)) ++channelsStartedLastFrame_;
  }
}

bool Mixer::PlayOneShot(Mix_Chunk* chunk, float volume) {
  int channel = Mix_GroupAvailable(kOneShotGroup);
  if (channel == -1) channel = Mix_GroupOldest(kOneShotGroup);
  // The volume goes first, so no buffer is mixed at the channel's previous one.
  Mix_Volume(channel, MixVolume(volume * effectsVolume_));
  return Mix_PlayChannel(channel, chunk, 0) != -1;
}

bool Mixer::PlayTick() {
  return open_ && tick_ && PlayOneShot(tick_.get(), 1);
}

void Mixer::PlaySource(const AudioModel::Event& event) {
  using Kind = AudioModel::EventKind;
  const auto found = sourceChannels_.find(event.source);
  if (event.kind != Kind::Play) {
    waiting_.erase(event.source);
    if (found == sourceChannels_.end()) return;
    if (event.kind == Kind::Pause) Mix_Pause(found->second);
    if (event.kind == Kind::Stop) Mix_HaltChannel(found->second);
    return;
  }
  const Clip* clip = Find(event.clip);
  if (clip && !clip->made()) {
    if (found != sourceChannels_.end()) Mix_HaltChannel(found->second);
    waiting_.insert_or_assign(event.source, event);
    return;
  }
  waiting_.erase(event.source);
  Mix_Chunk* chunk = clip ? clip->chunk.get() : nullptr;
  const int channel = chunk ? SourceChannel(event.source) : -1;
  if (channel == -1) {
    if (found != sourceChannels_.end()) Mix_HaltChannel(found->second);
    return;
  }
  sourceVolumes_[channel] = event.volume;
  Mix_Volume(channel, MixVolume(event.volume * musicVolume_));
  if (Mix_Playing(channel) && Mix_Paused(channel) && Mix_GetChunk(channel) == chunk) {
    Mix_Resume(channel);
    return;
  }
  if (Mix_PlayChannel(channel, chunk, event.loop ? -1 : 0) != -1) ++channelsStartedLastFrame_;
}

int Mixer::SourceChannel(uint32_t source) {
  if (const auto found = sourceChannels_.find(source); found != sourceChannels_.end())
    return found->second;
  const int channel = static_cast<int>(sourceChannels_.size());
  if (channel == kSourceChannels) {
    WarnOnce("more than " + std::to_string(kSourceChannels) +
             " sources play clips of their own; the newest stay silent");
    return -1;
  }
  sourceChannels_.emplace(source, channel);
  return channel;
}

void Mixer::WarnOnce(const std::string& message) {
  if (warned_.insert(message).second) log_->Warn(message);
}

void Mixer::StopSources() {
  for (const auto& [source, channel] : sourceChannels_) Mix_HaltChannel(channel);
  sourceChannels_.clear();
  sourceVolumes_.clear();
  waiting_.clear();
}

}  // namespace gemtide
