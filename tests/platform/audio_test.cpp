/*
 * Drives audio sources through one-shot, play, pause and stop calls and reads back two records of
 * them: the AudioModel's list for the current frame and the Events buffer the model posts to. A
 * source reaches the model through the world's audio pointer, and the model reaches the buffer
 * through its own events pointer, so the first test sets both before it makes any sound.
 */
#include "platform/audio.h"

#include <gtest/gtest.h>

#include "platform/events.h"
#include "platform/scene.h"

namespace gemtide {
namespace {

using Kind = AudioModel::EventKind;

TEST(AudioTest, SourcesRecordWhatIsToBeHeard) {
  AudioModel model;
  World world;
  world.audio = &model;
  Events events;
  model.events = &events;
  model.BeginFrame(7);

  ObjectRef board = world.Create("Board");
  AudioSource& source = board->AddAudioSource();
  source.clip = "Music";
  source.loop = true;
  source.PlayOneShot(Sound{"MatchSound"});
  source.PlayOneShot(Sound{"MatchSound"});
  source.Play();
  source.Pause();
  EXPECT_EQ(source.state(), AudioModel::State::Paused);
  source.Play();
  source.Stop();

  // The six are two one-shots, Play, Pause, Play again and Stop; index 4 is the second Play.
  ASSERT_EQ(model.FrameEvents().size(), 6u);
  EXPECT_EQ(model.FrameEvents()[0].kind, Kind::OneShot);
  EXPECT_EQ(model.FrameEvents()[0].clip, "MatchSound");
  EXPECT_EQ(model.FrameEvents()[0].frame, 7u);
  EXPECT_EQ(model.FrameEvents()[1].clip, "MatchSound") << "repeats are kept, one per call";
  EXPECT_EQ(model.FrameEvents()[2].kind, Kind::Play);
  EXPECT_TRUE(model.FrameEvents()[2].loop);
  EXPECT_EQ(model.FrameEvents()[3].kind, Kind::Pause);
  EXPECT_EQ(model.FrameEvents()[5].kind, Kind::Stop);
  EXPECT_EQ(source.state(), AudioModel::State::Stopped);

  model.BeginFrame(8);
  EXPECT_TRUE(model.FrameEvents().empty());
  // The sounds heard outlast the model's frame in the buffer they were posted to; pauses and
  // stops are not heard.
  std::vector<SoundPlayed> heard;
  for (const Event& e : events.Frame())
    if (const auto* sound = std::get_if<SoundPlayed>(&e.data)) heard.push_back(*sound);
  ASSERT_EQ(heard.size(), 4u);
  const uint32_t slot = board.slot();
  for (size_t i = 0; i < heard.size(); ++i) {
    EXPECT_EQ(heard[i].source, slot) << i;
    EXPECT_EQ(heard[i].oneShot, i < 2) << i;
    EXPECT_EQ(heard[i].loop, i >= 2) << "a one-shot never loops; the source's clip does";
    EXPECT_EQ(heard[i].clip, i < 2 ? "MatchSound" : "Music") << i;
  }
}

// Neither a Pause with nothing playing nor a one-shot of an empty Sound may leave an event in the
// frame's list.
TEST(AudioTest, PausingAStoppedSourceRecordsNothing) {
  AudioModel model;
  World world;
  world.audio = &model;
  ObjectRef o = world.Create("O");
  o->AddAudioSource().Pause();
  o->audio->PlayOneShot(Sound{});
  EXPECT_TRUE(model.FrameEvents().empty());
}

}  // namespace
}  // namespace gemtide
