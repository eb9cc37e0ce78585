// The window's sound output: the scene's clips, synthesised once on worker threads, played on
// SDL2_mixer as the audio model's events of each frame ask. Without an audio device it stays
// silent.
#pragma once

#include <array>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "frontend/sdl_subsystem.h"
#include "frontend/worker_pool.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/scene_data.h"

struct Mix_Chunk;

namespace gemtide {

class Mixer {
 public:
  // Clips are made on threads of the mixer's own, in the background (a frame never waits for
  // them), or on `workers`, which must outlive it.
  Mixer();
  explicit Mixer(WorkerPool& workers);
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // Without a device the game runs silent: the log says so once and every later call does
  // nothing. A second Open does nothing either.
  void Open(Log& log);
  bool open() const { return open_; }

  // Starts making the scene's clips and stops what the previous scene's sources played
  // (one-shots ring on). Clips already made from the same recipe are reused; a bad recipe
  // is logged and its clip stays silent. Until a clip is made, a one-shot of it is not heard
  // and a source that plays it starts when it is.
  void StartLoadingClips(const SceneData& scene);
  // The same, but the clips are not started until MakeHeldClips: a window makes a scene's
  // clips once its first frame, the heaviest, is shown, which they would slow down.
  void HoldClips(const SceneData& scene);
  void MakeHeldClips();
  // Waits until every clip of the scene started last is made.
  void WaitForClips();
  // Both: the scene's clips are ready on return.
  void LoadClips(const SceneData& scene);

  // Turns the frame's events into sound. Identical one-shots of one frame sound as one, at
  // the loudest of their volumes; each source plays its own clip on a channel of its own.
  void Play(const AudioModel& audio);

  // The view's own clock tick, made when the device opens: never one of the scene's sounds,
  // so the game's record of what it played does not hold it. False when it did not start.
  static constexpr const char* kTickRecipe =
      R"({"gain": 0.3, "parts": [{"wave": "square", "freq": "E6", "duration": 0.035,)"
      R"( "decay": 0.035, "sustain": 0, "cutoff": 3000},)"
      R"( {"wave": "noise", "duration": 0.02, "decay": 0.02, "sustain": 0, "gain": 0.4}]})";
  bool PlayTick();

  // Silences everything; what plays keeps its place and is heard again on unmuting.
  void SetMuted(bool muted);
  bool muted() const { return muted_; }
  // Scales what plays from now on, and the sources playing: `music` the sources' clips,
  // `effects` the one-shots and the tick; each from 0 to 1.
  void SetVolumes(float music, float effects);

  // For tests: channels started by the last Play, clips synthesised so far, what a source's
  // channel is doing, and a clip of the loaded scene as it is kept: its sides (1 when the two
  // are the same, and it keeps one) and samples; none until it is made, or when it failed.
  int channelsStartedLastFrame() const { return channelsStartedLastFrame_; }
  int clipsSynthesized() const { return clipsSynthesized_; }
  AudioModel::State SourceState(uint32_t source) const;
  int ClipChannels(const std::string& name) const;
  std::span<const int16_t> ClipSamples(const std::string& name) const;

 private:
  static constexpr int kChannels = 32;
  struct ChunkDeleter {
    void operator()(Mix_Chunk* chunk) const;
  };
  using Chunk = std::unique_ptr<Mix_Chunk, ChunkDeleter>;
  // A clip's samples as the device plays them, 16-bit at kSampleRate, kept once: the chunk
  // reads them where they lie. A clip whose two sides are the same (the sounds panned nowhere,
  // most of them) keeps one, and its chunk reads silence that an effect on its channel
  // overwrites with that side, on both.
  struct Sound {
    std::vector<int16_t> samples;  // interleaved, left first, when in stereo
    int channels = 2;
    std::string error;  // why there are none, when the recipe failed
    size_t frames() const { return samples.size() / static_cast<size_t>(channels); }
  };
  // The chunk is made of the worker's sound on the mixer's thread.
  struct Clip {
    std::string name;
    std::future<Sound> making;  // valid until made
    Sound sound;
    Chunk chunk;  // null when the recipe failed
    bool made() const { return !making.valid(); }
  };
  // Where a channel playing a one-sided clip is in it: read by its effect on SDL's audio
  // thread, written only while the channel is halted.
  struct OneSided {
    const int16_t* samples = nullptr;
    size_t frames = 0;
    size_t at = 0;
  };

  static Sound MakeSound(const std::string& name, const std::string& recipe);
  Chunk ChunkOf(const Sound& sound) const;
  static void WriteBothSides(int channel, void* stream, int bytes, void* oneSided);
  // Null when the clip is not among the scene's sounds (warned about once).
  Clip* Find(const std::string& name);
  void Finish(Clip& clip);
  void FinishMadeClips();
  void StartWaitingSources();
  void PlayOneShots(const AudioModel& audio);
  bool PlayOneShot(const Clip& clip, float volume);
  // Plays the clip on the channel from its start, `loops` times more (-1: for ever).
  bool Start(int channel, const Clip& clip, int loops);
  void PlaySource(const AudioModel::Event& event);
  int SourceChannel(uint32_t source);
  void StopSources();
  // Misuse that would repeat every frame is reported the first time only.
  void WarnOnce(const std::string& message);

  Log* log_ = nullptr;
  std::optional<SdlSubsystem> subsystem_;  // released last, once the device is closed
  bool tried_ = false;
  bool open_ = false;
  bool muted_ = false;
  float musicVolume_ = 1, effectsVolume_ = 1;
  // Keyed by clip name and recipe text.
  std::map<std::pair<std::string, std::string>, Clip> cache_;
  std::map<std::string, Clip*> clips_;             // the loaded scene's, by name
  std::map<uint32_t, int> sourceChannels_;         // source slot -> its reserved channel
  std::map<int, float> sourceVolumes_;             // reserved channel -> its play's own volume
  std::map<uint32_t, AudioModel::Event> waiting_;  // sources' plays of clips not made yet
  size_t unfinished_ = 0;                          // clips of cache_ still being made
  std::vector<std::shared_ptr<std::packaged_task<Sound()>>> held_;  // not yet on workers
  std::set<std::string> warned_;
  std::optional<uint64_t> lastFrame_;
  Clip tick_;
  // What one-sided clips' chunks read: as long as the longest clip in stereo, and never
  // written, so every page of it is the system's one page of zeros and none is the game's own.
  void* silence_ = nullptr;
  std::array<OneSided, kChannels> oneSided_{};  // by channel
  int channelsStartedLastFrame_ = 0;
  int clipsSynthesized_ = 0;
  std::unique_ptr<WorkerPool> ownWorkers_;
  WorkerPool* workers_;
};

}  // namespace gemtide
