/*
 * Attaches a trace to a running engine, makes things happen in it and compares the file with the
 * expected JSON lines, byte for byte. Log lines, scene loads, store writes, sounds, announcements
 * and the quit reach the trace through the engine and the fixture's log and store, without a call
 * from the test for each. The file is read only after the trace is closed, either by dropping it
 * or by Close, which also reports a failed write.
 */
#include "app/trace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

#include "support/engine_fixture.h"
#include "support/program.h"

namespace gemtide {
namespace {

using testing::FreshFolder;
using testing::ReadFile;

class TraceTest : public testing::EngineFixture {
 protected:
  TraceTest() : path_(FreshFolder("trace") / "trace.jsonl") {}

  void Open() {
    Result<std::unique_ptr<Trace>> opened = Trace::Open(path_, engine());
    ASSERT_TRUE(opened) << opened.error().message;
    trace_ = std::move(*opened);
  }
  std::string Written() {
    // Ends the recording too, so a test calls this last: trace_ is null afterwards.
    trace_.reset();  // closes the file
    return ReadFile(path_);
  }

  std::filesystem::path path_;
  std::unique_ptr<Trace> trace_;
};

// Each line as the recorded runs hold them: keys in order, the frame each happened in.
TEST_F(TraceTest, WritesEachEventAsItHappensWithItsFrame) {
  Open();
  log_.Line("seed 3");
  SceneData scene;
  scene.name = "Game";
  engine().LoadSceneData(std::move(scene));
  // One step here and four below make five, numbered from 0, so what follows them is written with
  // frame 4. The last Step makes the quit's frame 5.
  Step();
  ObjectRef board = engine().world.Create("Board");
  AudioSource& source = board->AddAudioSource();
  // Play names this clip in its line, while PlayOneShot names the sound it is given, so one source
  // writes two different clips.
  source.clip = "Music";
  Step(4);
  ASSERT_TRUE(store_->Set("Tutorial", 1));
  source.PlayOneShot(Sound{"MatchSound"});
  source.Play();
  source.Pause();
  source.Stop();
  engine().events.Post(Announcement{"Superb!!"});
  engine().events.Post(PointsScored{30, {1, 0, -1}});
  engine().Destroy(board);
  // The byte ff cannot occur in UTF-8. The trace writes the replacement character, bytes ef bf bd,
  // in its place, so the line stays valid JSON.
  log_.Line("bad \xff byte");
  Step();
  trace_->Quit();

  EXPECT_EQ(Written(),
            "{\"event\":\"log\",\"frame\":0,\"line\":\"seed 3\"}\n"
            "{\"event\":\"scene\",\"frame\":0,\"name\":\"Game\"}\n"
            "{\"event\":\"store\",\"frame\":4,\"key\":\"Tutorial\",\"value\":1}\n"
            "{\"clip\":\"MatchSound\",\"event\":\"sound\",\"frame\":4}\n"
            "{\"clip\":\"Music\",\"event\":\"sound\",\"frame\":4}\n"
            "{\"event\":\"message\",\"frame\":4,\"text\":\"Superb!!\"}\n"
            "{\"event\":\"log\",\"frame\":4,\"line\":\"bad \xef\xbf\xbd byte\"}\n"
            "{\"event\":\"quit\",\"frame\":5}\n")
      << "pauses, stops, points and removals are not written";
}

TEST_F(TraceTest, AFileThatCannotBeWrittenIsAnError) {
  // Folders cannot be made under /proc, so opening fails whoever runs the test.
  Result<std::unique_ptr<Trace>> opened = Trace::Open("/proc/no-such-dir/trace.jsonl", engine());
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.error().message.find("/proc/no-such-dir/trace.jsonl"), std::string::npos);
}

TEST_F(TraceTest, ClosingSaysWhetherEveryLineReachedTheFile) {
  Open();
  log_.Line("seed 3");
  EXPECT_TRUE(trace_->Close());
  // The trace object still exists here, only closed, so this line shows that Close itself ends the
  // recording.
  log_.Line("after the close");
  EXPECT_EQ(ReadFile(path_), "{\"event\":\"log\",\"frame\":0,\"line\":\"seed 3\"}\n")
      << "nothing is written once it is closed";
}

// A full disk takes the lines it is given and fails when they are flushed.
TEST_F(TraceTest, ClosingOnAFullDiskSaysSo) {
  path_ = "/dev/full";
  Open();
  log_.Line("seed 3");
  const Status closed = trace_->Close();
  ASSERT_FALSE(closed);
  // The reason is the system's own text for ENOSPC, looked up here so that the test does not
  // depend on its wording.
  EXPECT_EQ(closed.message(),
            "/dev/full: cannot write the trace: " + std::generic_category().message(ENOSPC));
}

}  // namespace
}  // namespace gemtide
