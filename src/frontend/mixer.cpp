// Sound output on SDL2_mixer. The first channels are reserved for the sources' own clips, one
// each; one-shots share the rest, and the oldest gives way when all are busy.
#include "frontend/mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <sys/mman.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "frontend/synth.h"

namespace gemtide {
namespace {

constexpr int kSourceChannels = 8;
constexpr int kOneShotGroup = 1;
// A one-sided clip's chunk reads as many bytes as it would hold in stereo.
constexpr size_t kSilenceBytes =
    static_cast<size_t>(kMaxClipSeconds * kSampleRate) * 2 * sizeof(int16_t);

int MixVolume(float volume) {
  return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

// Exactly when the two sides are the same: the clip then sounds the same from one of them.
bool BothSidesSame(const Pcm& pcm) {
  for (size_t at = 0; at < pcm.samples.size(); at += 2)
    if (pcm.samples[at] != pcm.samples[at + 1]) return false;
  return true;
}

}  // namespace

// Runs on a worker: touches nothing but its arguments.
Mixer::Sound Mixer::MakeSound(const std::string& name, const std::string& recipe) {
  Result<Pcm> pcm = Synthesize(recipe);
  Sound sound;
  if (!pcm) {
    sound.error = "sound \"" + name + "\" stays silent: " + pcm.error().message;
    return sound;
  }
  assert(pcm->rate == kSampleRate && pcm->channels == 2);
  if (BothSidesSame(*pcm)) {
    sound.channels = 1;
    sound.samples.resize(pcm->frames());
    for (size_t frame = 0; frame < sound.samples.size(); ++frame)
      sound.samples[frame] = pcm->samples[2 * frame];
  } else {
    sound.samples = std::move(pcm->samples);
  }
  return sound;
}

// The chunk reads the samples where they are, or silence, and never frees them.
Mixer::Chunk Mixer::ChunkOf(const Sound& sound) const {
  const size_t bytes = sound.frames() * 2 * sizeof(int16_t);
  void* samples = sound.channels == 1 ? silence_ : const_cast<int16_t*>(sound.samples.data());
  return Chunk(Mix_QuickLoad_RAW(static_cast<Uint8*>(samples), static_cast<Uint32>(bytes)));
}

// SDL's audio thread hands it what the channel's chunk gave, silence, to write over.
void Mixer::WriteBothSides(int, void* stream, int bytes, void* oneSided) {
  OneSided& play = *static_cast<OneSided*>(oneSided);
  int16_t* out = static_cast<int16_t*>(stream);
  const size_t frames = static_cast<size_t>(bytes) / (2 * sizeof(int16_t));
  for (size_t frame = 0; frame < frames; ++frame) {
    out[2 * frame] = out[2 * frame + 1] = play.samples[play.at];
    // A looping clip goes on from its start, as its chunk does.
    if (++play.at == play.frames) play.at = 0;
  }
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
  tick_.chunk.reset();
  clips_.clear();
  cache_.clear();
  Mix_CloseAudio();
  munmap(silence_, kSilenceBytes);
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
  // Clips are kept as the device plays them: SDL converts what it mixes to whatever the
  // hardware takes.
  if (Mix_OpenAudioDevice(kSampleRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0)
    return silent(std::string("SDL_mixer: ") + Mix_GetError());
  // Reading pages never written maps the system's page of zeros: no memory of the game's own.
  silence_ =
      mmap(nullptr, kSilenceBytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (silence_ == MAP_FAILED) {
    silence_ = nullptr;
    Mix_CloseAudio();
    return silent(std::string("no room for the clips: ") + std::strerror(errno));
  }
  subsystem_ = std::move(audio.value());
  Mix_AllocateChannels(kChannels);
  Mix_ReserveChannels(kSourceChannels);
  Mix_GroupChannels(kSourceChannels, kChannels - 1, kOneShotGroup);
  Mix_MasterVolume(muted_ ? 0 : MIX_MAX_VOLUME);
  open_ = true;
  // A few milliseconds of samples: made at once rather than on a worker.
  tick_.sound = MakeSound("tick", kTickRecipe);
  if (!tick_.sound.error.empty()) return log.Warn(tick_.sound.error);
  tick_.chunk = ChunkOf(tick_.sound);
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
    auto task = std::make_shared<std::packaged_task<Sound()>>(
        [name = clip->name, recipe = *recipe] { return MakeSound(name, recipe); });
    clip->making = task->get_future();
    held_.push_back(std::move(task));
  }
}

void Mixer::MakeHeldClips() {
  for (std::shared_ptr<std::packaged_task<Sound()>>& task : held_)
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
  clip.sound = clip.making.get();
  --unfinished_;
  if (!clip.sound.error.empty()) {
    log_->Warn(clip.sound.error);
    return;
  }
  clip.chunk = ChunkOf(clip.sound);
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

int Mixer::ClipChannels(const std::string& name) const {
  const auto found = clips_.find(name);
  return found != clips_.end() && found->second->chunk ? found->second->sound.channels : 0;
}

std::span<const int16_t> Mixer::ClipSamples(const std::string& name) const {
  const auto found = clips_.find(name);
  if (found == clips_.end() || !found->second->chunk) return {};
  return found->second->sound.samples;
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
    if (PlayOneShot(*clip, volume)) ++channelsStartedLastFrame_;
  }
}

bool Mixer::PlayOneShot(const Clip& clip, float volume) {
  int channel = Mix_GroupAvailable(kOneShotGroup);
  if (channel == -1) channel = Mix_GroupOldest(kOneShotGroup);
  // The volume goes first, so no buffer is mixed at the channel's previous one.
  Mix_Volume(channel, MixVolume(volume * effectsVolume_));
  return Start(channel, clip, 0);
}

bool Mixer::Start(int channel, const Clip& clip, int loops) {
  // Halted, the channel lets go of its last clip's effect, and SDL's audio thread of it.
  Mix_HaltChannel(channel);
  if (clip.sound.channels == 1) {
    oneSided_[static_cast<size_t>(channel)] = {clip.sound.samples.data(), clip.sound.frames(), 0};
    if (!Mix_RegisterEffect(channel, WriteBothSides, nullptr,
                            &oneSided_[static_cast<size_t>(channel)]))
      return false;
  }
  return Mix_PlayChannel(channel, clip.chunk.get(), loops) != -1;
}

bool Mixer::PlayTick() {
  return open_ && tick_.chunk && PlayOneShot(tick_, 1);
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
  if (Start(channel, *clip, event.loop ? -1 : 0)) ++channelsStartedLastFrame_;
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
