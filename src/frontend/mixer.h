// The window's sound output: the scene's clips, synthesised once, played on SDL2_mixer as
// the audio model's events of each frame ask. Without an audio device it stays silent.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "frontend/sdl_subsystem.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/scene_data.h"

struct Mix_Chunk;

namespace gemtide {

class Mixer {
 public:
  Mixer() = default;
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // Without a device the game runs silent: the log says so once and every later call does
  // nothing. A second Open does nothing either.
  void Open(Log& log);
  bool open() const { return open_; }

  // Makes the scene's clips ready and stops what the previous scene's sources played
  // (one-shots ring on). Clips already made from the same recipe are reused; a bad recipe
  // is logged and its clip stays silent.
  void LoadClips(const SceneData& scene);

  // Turns the frame's events into sound. Identical one-shots of one frame sound as one, at
  // the loudest of their volumes; each source plays its own clip on a channel of its own.
  void Play(const AudioModel& audio);

  // Silences everything; what plays keeps its place and is heard again on unmuting.
  void SetMuted(bool muted);
  bool muted() const { return muted_; }

  // For tests: channels started by the last Play, clips synthesised so far, and what a
  // source's channel is doing.
  int channelsStartedLastFrame() const { return channelsStartedLastFrame_; }
  int clipsSynthesized() const { return clipsSynthesized_; }
  AudioModel::State SourceState(uint32_t source) const;

 private:
  struct ChunkDeleter {
    void operator()(Mix_Chunk* chunk) const;
  };
  using Chunk = std::unique_ptr<Mix_Chunk, ChunkDeleter>;

  Mix_Chunk* Clip(const std::string& name);
  void PlayOneShots(const AudioModel& audio);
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
  // Keyed by clip name and recipe text: a null chunk is a recipe that failed.
  std::map<std::pair<std::string, std::string>, Chunk> cache_;
  std::map<std::string, Mix_Chunk*> clips_;  // the loaded scene's, by name
  std::map<uint32_t, int> sourceChannels_;   // source slot -> its reserved channel
  std::set<std::string> warned_;
  std::optional<uint64_t> lastFrame_;
  int channelsStartedLastFrame_ = 0;
  int clipsSynthesized_ = 0;
};

}  // namespace gemtide
