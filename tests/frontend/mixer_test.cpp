// The mixer on SDL's dummy audio driver, and on a driver that cannot open, which must leave
// the game silent with one warning; clips made on worker threads, asked for before they are
// made.
#include "frontend/mixer.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "frontend/synth.h"
#include "frontend/worker_pool.h"

namespace gemtide {
namespace {

using Kind = AudioModel::EventKind;
using State = AudioModel::State;

// Chime and Ping have a duration of 3 so they are still ringing when a later frame of the same
// test counts channels. A clip short enough to end between two frames would make the Mix_Playing
// counts depend on timing.
constexpr const char* kChime = R"({"parts": [{"wave": "sine", "freq": 880, "duration": 3}]})";
constexpr const char* kPing = R"({"parts": [{"wave": "square", "freq": 440, "duration": 3}]})";
// It loops, so a source playing it leaves the Playing state only through a Pause, a Stop or a
// scene change, not by running out.
constexpr const char* kTune =
    R"({"loop": true, "parts": [{"wave": "triangle", "notes": ["C4", "E4"], "step": 0.5,
        "duration": 0.5}]})";
// "sinus" is not a wave the synthesiser knows. The recipe is valid JSON but fails when made, with
// the "unknown wave" warning that the tests look for.
constexpr const char* kBroken = R"({"parts": [{"wave": "sinus", "freq": 1, "duration": 1}]})";

// Holds one mixer that stays closed until a test calls Open. Tests that need their own worker pool
// build a second Mixer and pass it to Frame, sharing the log, the event model and the frame
// counter.
class MixerTest : public ::testing::Test {
 protected:
  void Open(const char* driver) {
    // Set before the mixer opens, because SDL reads this variable when its audio starts.
    setenv("SDL_AUDIODRIVER", driver, 1);
    log_.SetQuiet(true);
    // Added before mixer_.Open so that a warning about the device itself is caught too. Only lines
    // starting with "warning: " are kept, which lets tests compare exact counts.
    log_.AddListener([this](std::string_view line) {
      if (line.starts_with("warning: ")) warnings_.emplace_back(line);
    });
    mixer_.Open(log_);
    // Only fills the scene; nothing is made until a test loads, starts or holds the clips. Loading
    // all of it counts four clips made and gives one warning, from Broken.
    scene_.sounds = {{"Chime", kChime}, {"Ping", kPing}, {"Tune", kTune}, {"Broken", kBroken}};
  }
  // The environment belongs to the whole process, so the driver's name would otherwise carry over
  // into the next test.
  ~MixerTest() override { unsetenv("SDL_AUDIODRIVER"); }

  // Runs one frame whose events are `events`, and hands it to the mixer.
  void Frame(const std::vector<AudioModel::Event>& events) { Frame(events, mixer_); }
  // The counter rises before use, so the first frame is 1. Each event is copied and stamped with
  // that number, replacing the 0 that OneShot and Source put there. A new number is what makes the
  // mixer treat the events as new sounds.
  void Frame(const std::vector<AudioModel::Event>& events, Mixer& mixer) {
    audio_.BeginFrame(++frame_);
    for (AudioModel::Event event : events) {
      event.frame = frame_;
      audio_.Record(std::move(event));
    }
    mixer.Play(audio_);
  }
  static AudioModel::Event OneShot(const char* clip, float volume = 1) {
    return {0, Kind::OneShot, clip, 1, false, volume};
  }
  // The source number ties events together across frames: a Pause or Stop acts on whatever an
  // earlier Play with the same number started.
  static AudioModel::Event Source(Kind kind, uint32_t source, const char* clip = "Tune") {
    return {0, kind, clip, source, true, 1};
  }
  // Volumes of the channels now sounding.
  static std::vector<int> PlayingVolumes() {
    std::vector<int> volumes;
    // Passing -1 to Mix_AllocateChannels and Mix_Volume asks for the present value and changes
    // nothing. Volumes come out in channel order, not in the order sounds were started, and the
    // expected lists below rely on that.
    for (int channel = 0; channel < Mix_AllocateChannels(-1); ++channel)
      if (Mix_Playing(channel)) volumes.push_back(Mix_Volume(channel, -1));
    return volumes;
  }

  Log log_;  // outlives the mixer, which writes to it
  // Declared before the mixer, so it is destroyed after it: a warning logged while the mixer
  // closes still has somewhere to go.
  std::vector<std::string> warnings_;
  Mixer mixer_;
  SceneData scene_;
  AudioModel audio_;
  uint64_t frame_ = 0;
};

TEST_F(MixerTest, IdenticalOneShotsOfAFrameSoundOnceAtTheLoudestVolume) {
  Open("dummy");
  ASSERT_TRUE(mixer_.open()) << (warnings_.empty() ? "" : warnings_[0]);
  mixer_.LoadClips(scene_);
  EXPECT_EQ(warnings_.size(), 1u) << "only the broken recipe is reported";

  // Ten chimes at half volume, one of them raised to full, and a ping at a quarter. The chimes
  // merge into one channel at the loudest, 128, and the ping gets 128 / 4 = 32, so eleven events
  // start two channels.
  std::vector<AudioModel::Event> clear(10, OneShot("Chime", 0.5f));
  clear[3].volume = 1;
  clear.push_back(OneShot("Ping", 0.25f));
  Frame(clear);
  EXPECT_EQ(mixer_.channelsStartedLastFrame(), 2);
  EXPECT_EQ(Mix_Playing(-1), 2);
  EXPECT_EQ(PlayingVolumes(), (std::vector<int>{MIX_MAX_VOLUME, MIX_MAX_VOLUME / 4}));

  // The model still holds the same frame number, so nothing starts, and the count drops to 0
  // instead of keeping the 2 of the call before.
  mixer_.Play(audio_);
  EXPECT_EQ(mixer_.channelsStartedLastFrame(), 0) << "a frame handed over twice sounds once";
  Frame({OneShot("Chime")});
  EXPECT_EQ(mixer_.channelsStartedLastFrame(), 1) << "the next frame's chime is a new sound";
  // Two still ringing from the first frame and the new chime.
  EXPECT_EQ(Mix_Playing(-1), 3);
}

TEST_F(MixerTest, SourcesPauseResumeAndStopTheirOwnClip) {
  Open("dummy");
  ASSERT_TRUE(mixer_.open());
  mixer_.LoadClips(scene_);
  EXPECT_EQ(mixer_.SourceState(7), State::Stopped);

  Frame({Source(Kind::Play, 7)});
  EXPECT_EQ(mixer_.channelsStartedLastFrame(), 1);
  EXPECT_EQ(mixer_.SourceState(7), State::Playing);
  Frame({Source(Kind::Pause, 7)});
  EXPECT_EQ(mixer_.SourceState(7), State::Paused);
  // The state would read Playing after a restart as well. Only the count of channels started, 0
  // here, tells a resume from a new start.
  Frame({Source(Kind::Play, 7)});
  EXPECT_EQ(mixer_.SourceState(7), State::Playing);
  EXPECT_EQ(mixer_.channelsStartedLastFrame(), 0) << "resumed where it was, not started over";

  Frame({Source(Kind::Play, 9, "Chime"), OneShot("Ping")});
  EXPECT_EQ(mixer_.SourceState(7), State::Playing) << "each source has a channel of its own";
  EXPECT_EQ(mixer_.SourceState(9), State::Playing);
  // The tune of source 7, the chime of source 9 and the ping.
  EXPECT_EQ(Mix_Playing(-1), 3);

  Frame({Source(Kind::Stop, 7)});
  EXPECT_EQ(mixer_.SourceState(7), State::Stopped);
  EXPECT_EQ(mixer_.SourceState(9), State::Playing);
  Frame({Source(Kind::Pause, 7)});
  EXPECT_EQ(mixer_.SourceState(7), State::Stopped) << "pausing a stopped source keeps it stopped";
  // After a Stop there is no place to resume from, so this Play starts a channel, unlike the one
  // that followed a Pause.
  Frame({Source(Kind::Play, 7)});
  EXPECT_EQ(mixer_.channelsStartedLastFrame(), 1);

  // The next scene's sources start silent; the old one-shots ring on.
  mixer_.LoadClips(scene_);
  EXPECT_EQ(mixer_.SourceState(7), State::Stopped);
  EXPECT_EQ(mixer_.SourceState(9), State::Stopped);
  // The one left is the ping; the chime of source 9 was halted although it is the same kind of
  // clip, because a source was playing it.
  EXPECT_EQ(Mix_Playing(-1), 1);
}

TEST_F(MixerTest, ClipsAreMadeOnceAndBadOnesStaySilent) {
  Open("dummy");
  ASSERT_TRUE(mixer_.open());
  mixer_.LoadClips(scene_);
  // Four, not three: a recipe that fails is counted as well.
  EXPECT_EQ(mixer_.clipsSynthesized(), 4);
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("\"Broken\""), std::string::npos) << warnings_[0];
  EXPECT_NE(warnings_[0].find("unknown wave"), std::string::npos) << warnings_[0];

  Frame({OneShot("Broken"), Source(Kind::Play, 2, "Broken")});
  EXPECT_EQ(mixer_.channelsStartedLastFrame(), 0);
  EXPECT_EQ(Mix_Playing(-1), 0);

  mixer_.LoadClips(scene_);
  EXPECT_EQ(mixer_.clipsSynthesized(), 4) << "a reload reuses what was made";
  EXPECT_EQ(warnings_.size(), 1u);
  // Chime now has the very text Ping has, and that was made already, yet the count rises to 5.
  // Reuse goes by a clip's name together with its recipe, not by the recipe alone.
  scene_.sounds["Chime"] = kPing;
  mixer_.LoadClips(scene_);
  EXPECT_EQ(mixer_.clipsSynthesized(), 5) << "a changed recipe is made afresh";

  // Asked for in two separate frames, since equal one-shots within one frame would be merged
  // anyway and prove nothing about the warning.
  Frame({OneShot("Nowhere")});
  Frame({OneShot("Nowhere")});
  ASSERT_EQ(warnings_.size(), 2u) << "an unknown clip is reported once";
  EXPECT_NE(warnings_[1].find("\"Nowhere\""), std::string::npos) << warnings_[1];
}

TEST_F(MixerTest, MutingSilencesWithoutLosingWhatPlays) {
  Open("dummy");
  ASSERT_TRUE(mixer_.open());
  mixer_.LoadClips(scene_);
  Frame({Source(Kind::Play, 1)});
  // Muting sets the master volume and leaves the channels alone, so their own volumes and
  // positions are intact when the sound returns.
  mixer_.SetMuted(true);
  EXPECT_TRUE(mixer_.muted());
  EXPECT_EQ(Mix_MasterVolume(-1), 0);
  Frame({OneShot("Chime")});
  EXPECT_EQ(mixer_.channelsStartedLastFrame(), 1) << "sounds go on, unheard";
  EXPECT_EQ(mixer_.SourceState(1), State::Playing);
  mixer_.SetMuted(false);
  EXPECT_FALSE(mixer_.muted());
  EXPECT_EQ(Mix_MasterVolume(-1), MIX_MAX_VOLUME);
  EXPECT_EQ(mixer_.SourceState(1), State::Playing);
}

TEST_F(MixerTest, MusicAndEffectsVolumesScaleTheirOwnChannelsOnly) {
  Open("dummy");
  ASSERT_TRUE(mixer_.open());
  mixer_.LoadClips(scene_);
  AudioModel::Event tune = Source(Kind::Play, 1);
  tune.volume = 0.5f;
  Frame({tune});
  // The first number scales sources, the second one-shots. The tune's own 0.5 times 0.5 gives 128
  // / 4 = 32.
  mixer_.SetVolumes(0.5f, 1);
  EXPECT_EQ(PlayingVolumes(), (std::vector<int>{MIX_MAX_VOLUME / 4}))
      << "a playing source is scaled at once, from its own volume";
  Frame({OneShot("Chime")});
  EXPECT_EQ(PlayingVolumes(), (std::vector<int>{MIX_MAX_VOLUME / 4, MIX_MAX_VOLUME}))
      << "the music's volume leaves the one-shots alone";

  // The tune returns to 0.5 x 1 x 128 = 64. The chime keeps the 128 it started with, because the
  // effects volume is applied when a one-shot starts, and the new ping gets 0.5 x 0.25 x 128 = 16.
  mixer_.SetVolumes(1, 0.25f);
  Frame({OneShot("Ping", 0.5f)});
  EXPECT_EQ(PlayingVolumes(),
            (std::vector<int>{MIX_MAX_VOLUME / 2, MIX_MAX_VOLUME, MIX_MAX_VOLUME / 8}))
      << "the source back to its own volume; a ringing one-shot keeps its; the new one scaled";
  mixer_.SetVolumes(0, 0);
  Frame({Source(Kind::Play, 2, "Chime")});
  EXPECT_EQ(mixer_.SourceState(2), State::Playing) << "silent, not stopped";
  // Two one-shots started before this source, yet channel 1 was still free for it: one-shots are
  // kept off the channels reserved for sources.
  EXPECT_EQ(Mix_Volume(1, -1), 0) << "the second source's reserved channel";
  EXPECT_TRUE(mixer_.PlayTick());
  EXPECT_EQ(PlayingVolumes().back(), 0) << "the view's tick is an effect too";
}

TEST_F(MixerTest, WithoutADeviceTheGameRunsSilentAndSaysSoOnce) {
  Open("nosuchdriver");
  EXPECT_FALSE(mixer_.open());
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("no sound"), std::string::npos) << warnings_[0];

  // Opening again fails again, but the count at the end of the test is still one warning.
  mixer_.Open(log_);
  mixer_.LoadClips(scene_);
  // Nowhere would be reported by an open mixer. Without a device, clips are neither looked up nor
  // made, so no warning comes.
  Frame({OneShot("Chime"), OneShot("Nowhere"), Source(Kind::Play, 1)});
  mixer_.SetMuted(true);
  EXPECT_TRUE(mixer_.muted());
  EXPECT_EQ(mixer_.channelsStartedLastFrame(), 0);
  EXPECT_EQ(mixer_.clipsSynthesized(), 0);
  EXPECT_EQ(mixer_.SourceState(1), State::Stopped);
  EXPECT_EQ(warnings_.size(), 1u);
}

// What the device mixes, from a postmix hook on SDL's audio thread, for as long as it is set.
class Capture {
 public:
  // SDL_mixer has a single postmix hook, so only one Capture can be listening at a time.
  Capture() { Mix_SetPostMix(Take, this); }
  // Runs before the mutex and the samples are destroyed, so the audio thread loses its pointer to
  // them while they still exist.
  ~Capture() { Mix_SetPostMix(nullptr, nullptr); }
  // Waits until `frames` frames more than now have been mixed.
  void WaitFor(size_t frames) {
    const size_t until = Frames() + frames;
    // Gives up after 2000 waits of 5 ms, about ten seconds, without failing by itself; the
    // caller's Find then comes back with npos.
    for (int wait = 0; wait < 2000 && Frames() < until; ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Where `expected` (interleaved stereo) starts in what was mixed; npos when nowhere.
  size_t Find(const std::vector<int16_t>& expected) {
    std::lock_guard lock(mutex_);
    if (expected.empty() || mixed_.size() < expected.size()) return std::string::npos;
    // Steps by two samples so that a match begins on a left sample, and returns a frame index. The
    // match is exact, so anything else sounding at the same time would spoil it.
    for (size_t at = 0; at + expected.size() <= mixed_.size(); at += 2)
      if (std::equal(expected.begin(), expected.end(), mixed_.begin() + at)) return at / 2;
    return std::string::npos;
  }

 private:
  // Static because the hook is a plain function pointer; the object comes back through the user
  // data. The byte count is halved since each sample takes two bytes.
  static void Take(void* capture, Uint8* stream, int bytes) {
    Capture& self = *static_cast<Capture*>(capture);
    std::lock_guard lock(self.mutex_);
    const int16_t* samples = reinterpret_cast<const int16_t*>(stream);
    self.mixed_.insert(self.mixed_.end(), samples, samples + bytes / 2);
  }
  size_t Frames() {
    std::lock_guard lock(mutex_);
    return mixed_.size() / 2;
  }
  std::mutex mutex_;
  std::vector<int16_t> mixed_;
};

// A clip whose two sides are the same keeps one and is heard on both; one panned keeps both;
// each sounds sample for sample as the synthesiser made it, and a looping one goes round again.
TEST_F(MixerTest, AClipKeepsOneSideWhenBothAreTheSameAndSoundsAsMade) {
  Open("dummy");
  ASSERT_TRUE(mixer_.open());
  const std::map<std::string, std::string> recipes = {
      {"Centred", R"({"parts": [{"wave": "square", "freq": 440, "duration": 0.04}]})"},
      {"Panned", R"({"parts": [{"wave": "saw", "freq": 300, "duration": 0.04, "pan": 0.5}]})"},
      {"Round", R"({"loop": true, "parts": [{"wave": "sine", "freq": 500, "duration": 0.02,
                    "release": 0.01}]})"}};
  // Replaces the fixture's recipes altogether, which is why Broken has no channels below.
  scene_.sounds = recipes;
  mixer_.LoadClips(scene_);
  EXPECT_EQ(mixer_.ClipChannels("Centred"), 1);
  EXPECT_EQ(mixer_.ClipChannels("Panned"), 2);
  EXPECT_EQ(mixer_.ClipChannels("Round"), 1);
  EXPECT_EQ(mixer_.ClipChannels("Broken"), 0) << "not in this scene";

  for (const auto& [name, recipe] : recipes) {
    Result<Pcm> made = Synthesize(recipe);
    ASSERT_TRUE(made.ok()) << name;
    const std::vector<int16_t>& stereo = made->samples;
    // A clip that keeps one side holds half the samples of the stereo original; a panned one holds
    // them all.
    EXPECT_EQ(mixer_.ClipSamples(name).size(), stereo.size() / 2 * mixer_.ClipChannels(name))
        << name;
    std::vector<int16_t> expected = stereo;
    // Listening starts before the clip does, so its first samples are not lost.
    Capture capture;
    if (made->loop) {
      // Twice round, from the start: what a source hears.
      expected.insert(expected.end(), stereo.begin(), stereo.end());
      Frame({Source(Kind::Play, 1, name.c_str())});
      // Two rounds are looked for; the third and the 2048 frames are slack for the clip starting
      // some way into what is mixed.
      capture.WaitFor(3 * made->frames() + 2048);
      Frame({Source(Kind::Stop, 1, name.c_str())});
    } else {
      Frame({OneShot(name.c_str())});
      capture.WaitFor(made->frames() + 2048);
    }
    EXPECT_NE(capture.Find(expected), std::string::npos) << name << " is heard as made";
  }
}

// The game's own recipes, as the scene gives them.
std::map<std::string, std::string> GameSounds() {
  std::ifstream file(std::filesystem::path(GEMTIDE_SOURCE_DIR) / "scenes" / "Game.json");
  // A file that cannot be read or has no sounds throws here, so the test fails instead of
  // comparing nothing. Each recipe is turned back into text, the form in which SceneData carries
  // it.
  const nlohmann::json scene = nlohmann::json::parse(file);
  std::map<std::string, std::string> sounds;
  for (const auto& [name, recipe] : scene.at("sounds").items()) sounds[name] = recipe.dump();
  return sounds;
}

// Every clip of the scene that sounds, as the mixer keeps it, by name: its sides and samples.
std::map<std::string, std::pair<int, std::vector<int16_t>>> ClipsOf(WorkerPool& workers,
                                                                    const SceneData& scene) {
  Log log;
  log.SetQuiet(true);
  Mixer mixer(workers);
  mixer.Open(log);
  EXPECT_TRUE(mixer.open());
  mixer.LoadClips(scene);
  std::map<std::string, std::pair<int, std::vector<int16_t>>> clips;
  AudioModel audio;
  uint64_t frame = 0;
  for (const auto& [name, recipe] : scene.sounds) {
    // Silences the clip before, so that a count of exactly 1 below means this clip sounds. One
    // that does not is left out of the map.
    Mix_HaltChannel(-1);
    audio.BeginFrame(++frame);
    audio.Record({frame, Kind::OneShot, name, 1, false, 1});
    mixer.Play(audio);
    if (Mix_Playing(-1) == 1) {
      const std::span<const int16_t> samples = mixer.ClipSamples(name);
      // The samples are copied, since the span only points into the mixer, which is gone when this
      // function returns.
      clips[name] = {mixer.ClipChannels(name), {samples.begin(), samples.end()}};
    }
  }
  return clips;
}

TEST_F(MixerTest, ClipsMadeOnWorkerThreadsAreTheOnesMadeOneByOne) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SceneData scene;
  scene.sounds = GameSounds();
  ASSERT_GT(scene.sounds.size(), 10u);
  // With no threads the pool makes each clip as it is submitted, one after another, which gives
  // the reference for the four threads.
  WorkerPool serial(0), parallel(4);
  const auto one = ClipsOf(serial, scene);
  const auto many = ClipsOf(parallel, scene);
  ASSERT_EQ(one.size(), scene.sounds.size()) << "every clip sounds";
  for (const auto& [name, clip] : one) {
    ASSERT_TRUE(many.contains(name)) << name;
    EXPECT_FALSE(clip.second.empty()) << name;
    EXPECT_TRUE(many.at(name) == clip) << name;
  }
  EXPECT_EQ(one.at("Music").first, 2) << "the music's parts are panned apart";
  EXPECT_EQ(one.at("MatchSound").first, 1) << "an effect panned nowhere keeps one side";
}

TEST_F(MixerTest, AClipAskedForBeforeItIsMadeIsNotHeardUntilItIs) {
  // The pool's one thread is held, so nothing is made until the test lets it go.
  WorkerPool workers(1);
  std::latch hold(1);
  std::future<void> holding = workers.Submit([&hold] { hold.wait(); });
  {
    Mixer mixer(workers);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    log_.SetQuiet(true);
    log_.AddListener([this](std::string_view line) {
      if (line.starts_with("warning: ")) warnings_.emplace_back(line);
    });
    mixer.Open(log_);
    ASSERT_TRUE(mixer.open());
    scene_.sounds = {{"Chime", kChime}, {"Tune", kTune}, {"Broken", kBroken}};
    // Returns while the worker is still held. LoadClips would wait for the clips and never come
    // back. The count of 3 that follows is of clips asked for, not finished.
    mixer.StartLoadingClips(scene_);
    EXPECT_EQ(mixer.clipsSynthesized(), 3);

    Frame({OneShot("Chime"), Source(Kind::Play, 7), Source(Kind::Play, 8, "Chime"),
           Source(Kind::Play, 9, "Broken")},
          mixer);
    EXPECT_EQ(mixer.channelsStartedLastFrame(), 0);
    EXPECT_EQ(Mix_Playing(-1), 0);
    EXPECT_EQ(mixer.SourceState(7), State::Stopped);
    Frame({Source(Kind::Stop, 8)}, mixer);
    EXPECT_TRUE(warnings_.empty()) << "clips on their way are not unknown ones";

    hold.count_down();
    // Must follow the count_down, or it would wait for a thread that is itself waiting.
    mixer.WaitForClips();
    ASSERT_EQ(warnings_.size(), 1u) << "the broken recipe, once made";
    EXPECT_NE(warnings_[0].find("\"Broken\""), std::string::npos) << warnings_[0];
    // A frame without events is enough: each Play call also looks for waiting sources whose clips
    // have arrived. Of the four events only source 7 is left to start.
    Frame({}, mixer);
    EXPECT_EQ(mixer.channelsStartedLastFrame(), 1) << "the waiting play starts, late";
    EXPECT_EQ(mixer.SourceState(7), State::Playing);
    EXPECT_EQ(mixer.SourceState(8), State::Stopped) << "stopped while it waited";
    EXPECT_EQ(mixer.SourceState(9), State::Stopped);
    EXPECT_EQ(Mix_Playing(-1), 1) << "a one-shot is not heard late";
    Frame({OneShot("Chime")}, mixer);
    EXPECT_EQ(mixer.channelsStartedLastFrame(), 1);
  }
  // Waits for the held job to finish, so the latch is not destroyed while the worker is still
  // using it.
  holding.get();
}

// Held clips are not made, even by a pool that makes each job at once, until they are let go.
TEST_F(MixerTest, HeldClipsAreMadeOnceLetGoAndTheirPlaysWaitMeanwhile) {
  // Such a pool has no delay of its own, so any silence below comes from the holding.
  WorkerPool atOnce(0);
  Mixer mixer(atOnce);
  Open("dummy");
  mixer.Open(log_);
  ASSERT_TRUE(mixer.open());
  mixer.HoldClips(scene_);
  Frame({OneShot("Chime"), Source(Kind::Play, 7)}, mixer);
  EXPECT_EQ(mixer.channelsStartedLastFrame(), 0);
  EXPECT_EQ(mixer.SourceState(7), State::Stopped);
  Frame({}, mixer);
  EXPECT_EQ(mixer.SourceState(7), State::Stopped) << "still held";
  EXPECT_TRUE(warnings_.empty()) << "held clips are not unknown ones";

  mixer.MakeHeldClips();
  // Two start: source 7, waiting since the first frame, and this chime. The chime of the first
  // frame was dropped, not queued.
  Frame({OneShot("Chime")}, mixer);
  EXPECT_EQ(mixer.channelsStartedLastFrame(), 2) << "the waiting play and the new one-shot";
  EXPECT_EQ(mixer.SourceState(7), State::Playing);
  mixer.MakeHeldClips();
  EXPECT_EQ(mixer.clipsSynthesized(), 4) << "each made once";

  SceneData next;
  next.sounds = {{"Other", kPing}};
  // Waiting has to release held clips itself, since nobody else here asks for them to be made.
  mixer.HoldClips(next);
  mixer.WaitForClips();
  Frame({OneShot("Other")}, mixer);
  EXPECT_EQ(mixer.channelsStartedLastFrame(), 1) << "waiting for clips lets held ones go";
}

TEST_F(MixerTest, AMixerGoneOrOnAnotherSceneBeforeItsClipsAreMadeLeavesNothingBehind) {
  WorkerPool workers(1);
  std::latch hold(1);
  std::future<void> holding = workers.Submit([&hold] { hold.wait(); });
  Open("dummy");
  {
    Mixer early(workers);
    early.Open(log_);
    early.StartLoadingClips(scene_);
    SceneData next;
    next.sounds = {{"Chime", kChime}, {"Other", kPing}};
    // A second scene is asked for while the first one's clips are still queued, and then a source
    // waits on a clip that this mixer will not live to play.
    early.StartLoadingClips(next);
    audio_.BeginFrame(++frame_);
    audio_.Record({frame_, Kind::Play, "Other", 3, true, 1});
    early.Play(audio_);
    EXPECT_EQ(early.SourceState(3), State::Stopped);
  }
  // Let go only after the mixer is gone: a destructor that waited for its clips would hang the
  // test before this line.
  hold.count_down();
  holding.get();
  // The pool made the dropped mixer's clips for nobody; a mixer of its own still works.
  mixer_.LoadClips(scene_);
  Frame({OneShot("Ping")});
  EXPECT_EQ(mixer_.channelsStartedLastFrame(), 1);
}

}  // namespace
}  // namespace gemtide
