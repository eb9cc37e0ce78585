/*
 * Records two short bot rounds by running the program itself, then replays the better one in this
 * process and checks that it ends the same however it is watched. The base fixture loads that
 * replay and keeps its path; the derived one adds a host session of its own, which lends its
 * window to the watching and must come back unchanged. Other cases check the overlay's labels and
 * places, and how unfit replays are refused, inside a session and on the command line. A session
 * has to be opened with the replay and then prepared before its first poll or frame.
 */
#include "app/replay_watch.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "app/dump.h"
#include "app/replay_file.h"
#include "app/replay_recorder.h"
#include "app/run.h"
#include "app/session.h"
#include "game/game.h"
#include "support/program.h"

namespace gemtide {
namespace {

// CTest runs the cases side by side: each its own folder.
std::string OwnName(const std::string& name) {
  // current_test_info() is null while no test is running, so call this from SetUp or a test body,
  // not from a static initialiser.
  return name + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

using testing::FreshFolder;
using testing::ReadFile;
using testing::RunProgram;

KeySet Keys(std::initializer_list<Key> keys) {
  KeySet set;
  for (const Key key : keys) set.Add(key);
  return set;
}

// Two short rounds the bot plays from the game scene: the second starts at a reload, so its
// replay runs the first round again, unseen, before the round it shows.
class ReplayWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path dir = FreshFolder(OwnName("replay-watch"));
    const testing::ProgramRun run = RunProgram(
        "--headless --scene Game --seed 13 --frames 900 --bot --set Main._timerCoef=10 "
        "--store store.sqlite3 --record-replays replays",
        dir, testing::OwnPlayerFolders(dir));
    ASSERT_EQ(run.status, 0) << run.err;
    // The limit of ten is above the two rounds expected, so a third replay would fail the count
    // below and not be cut off unseen.
    const std::vector<ReplayEntry> best = BestReplays(dir / "replays", 10);
    ASSERT_EQ(best.size(), 2u);
    Result<Replay> second = LoadReplay(best.front().path);
    ASSERT_TRUE(second) << second.error().message;
    // Which round scores best follows from seed 13 and the bot's play. A change to either can make
    // the first round the best, with roundStart 0, and then nothing here would cover the unseen
    // run-up.
    ASSERT_GT(second->roundStart, 0u) << "the best round is the second";
    replay_ = std::move(*second);
    file_ = best.front().path;
  }

  // A session watching the replay, without a window.
  void Open(Session& s, const Replay& replay) {
    Options options;
    options.headless = true;
    s.log.SetQuiet(true);
    ASSERT_FALSE(OpenSession(options, s, &replay));
    // Preparing comes second because it works on the opened engine: afterwards framesRun() stands
    // at replay.roundStart, with the earlier round already run.
    PrepareToWatch(s, replay);
  }

  Replay replay_;
  std::filesystem::path file_;
};

// What a watched run ended with: its frames, the round's figures, and the whole dump.
struct Ending {
  // Counted from the replay's first frame, not the round's, so it compares directly with
  // Replay::frames.
  uint64_t frames;
  int64_t score;
  int level;
  std::string dump;
};

// Window frames, each with the keys polled before it, as the window's loop runs them; the
// last key schedule's entry repeats until the replay is over (or a long while has gone by).
Ending Watch(Session& s, const std::vector<Input>& polls) {
  // The cap of 20000 wakes ends a run that stays paused or stuck; the frame count then falls short
  // and the test fails instead of hanging.
  for (size_t wake = 0; wake < 20000 && s.watching->FramesLeft(s.engine->framesRun()) > 0; ++wake) {
    // With {plus, plus, plus, none}, wakes 0 to 2 get plus and each later one gets none. polls
    // needs at least one entry, since size() - 1 wraps round on an empty list.
    s.input->FromWindow(polls[std::min(wake, polls.size() - 1)]);
    const Options none;
    // The number due is worked out once per wake, and may be zero while paused or slowed down. It
    // is given the frames left so that a fast speed stops exactly at the end.
    for (int n = s.watching->controls.FramesDue(s.watching->FramesLeft(s.engine->framesRun()));
         n > 0; --n)
      RunFrame(none, s);
  }
  const std::optional<RoundNow> round = ReadRound(*s.engine);
  // Where no round can be read, -1 goes into the comparison with the replay's figures, so the case
  // fails there and no empty optional is read.
  return {s.engine->framesRun(), round ? round->score : -1, round ? round->level : -1,
          Dump(*s.engine, GameDumpSections()).dump()};
}

Input Polled(KeySet keys, bool press = false, bool escape = false) {
  Input input;
  input.keysDown = keys;
  if (press) input.Press({520, 930});  // where the pause button is
  input.escapeDown = escape;
  return input;
}

TEST_F(ReplayWatchTest, TheRoundEndsTheSameAtEverySpeedAndWithPausesAndSteps) {
  const Input none;
  const Input plus = Polled(Keys({Key::Plus})), minus = Polled(Keys({Key::Minus}));
  const Input space = Polled(Keys({Key::Space})), right = Polled(Keys({Key::Right}));
  struct Case {
    const char* what;
    std::vector<Input> polls;
  };
  // Each list ends in none because Watch repeats the last entry. The pausing case has four presses
  // of Space, two pauses and two resumes; an odd number would leave the replay paused until the
  // wake cap.
  const std::vector<Case> cases{
      {"at normal speed", {none}},
      {"at eight times", {plus, plus, plus, none}},
      {"at a quarter, then eight times",
       {minus, minus, none, none, none, none, none, plus, plus, plus, plus, plus, none}},
      {"paused, stepped, resumed",
       {none, space, none, right, right, none, right, space, none, space, right, space, none}},
      {"the window's presses and keys of play go nowhere",
       {Polled(Keys({Key::Up, Key::Tab, Key::P}), true), Polled({}, true), none}},
  };
  // The replay records frames, score and level but no dump to compare with, so the first case's
  // dump, at normal speed, is the reference for the others.
  std::optional<Ending> first;
  for (const Case& c : cases) {
    // A watched session has moved on from the round's start, so each case opens a new one.
    Session s;
    Open(s, replay_);
    ASSERT_EQ(s.engine->framesRun(), replay_.roundStart) << c.what << ": the round's start";
    const Ending ending = Watch(s, c.polls);
    EXPECT_EQ(ending.frames, replay_.frames) << c.what << ": never past the end";
    EXPECT_EQ(ending.score, replay_.score) << c.what;
    EXPECT_EQ(ending.level, replay_.level) << c.what;
    if (!first) {
      first = ending;
      continue;
    }
    EXPECT_EQ(ending.dump, first->dump) << c.what << ": the board, the clock and the flags";
  }
}

TEST_F(ReplayWatchTest, TheBackKeyLeavesAndNeverReachesTheGame) {
  Session s;
  Open(s, replay_);
  const uint64_t at = s.engine->framesRun();
  s.input->FromWindow(Polled({}, false, true));
  EXPECT_TRUE(s.watching->left);
  EXPECT_TRUE(Done(Options{}, s));
  // Next() gives what the coming frame would be fed. Neither it nor FromWindow runs a frame, so
  // the count below stays where it was.
  const Input next = s.input->Next(*s.engine);
  EXPECT_FALSE(next.escapeDown) << "the replayed game never hears it";
  EXPECT_EQ(s.engine->framesRun(), at);
}

TEST(ReplayWatchOverlayTest, SaysReplayTheSpeedOrPauseOrEndAndTheClock) {
  Watching watching;
  watching.roundStart = 100;
  watching.end = 10000;
  // Panels without text are skipped, so the indices used below count labelled panels: the title,
  // then the state, then the clock.
  const auto labels = [&](uint64_t framesRun) {
    std::vector<std::string> shown;
    for (const Panel& p : WatchPanels(watching, framesRun, {540, 960}))
      if (!p.label.empty()) shown.push_back(p.label);
    return shown;
  };
  // The clock names the last frame run, one less than framesRun: 101 gives frame 100, which is the
  // round's start and so 0:00.
  EXPECT_EQ(labels(101), (std::vector<std::string>{"REPLAY", "1x", "0:00   frame 100"}));
  watching.controls.Take(Keys({Key::Plus}));
  // 100 + 3900 + 1 frames run makes 4000 the last one; that is 3900 frames into the round, or 65
  // seconds at 60 a second, shown as 1:05.
  EXPECT_EQ(labels(100 + 60 * 65 + 1),
            (std::vector<std::string>{"REPLAY", "2x", "1:05   frame 4000"}));
  watching.controls.Take(Keys({Key::Space}));
  EXPECT_EQ(labels(200)[1], "PAUSED");
  // The controls are still paused here, so this also shows that the end takes precedence over the
  // pause.
  EXPECT_EQ(labels(10000)[1], "END");
  for (const Panel& p : WatchPanels(watching, 200, {540, 960})) {
    EXPECT_GE(p.rect.x, 56) << p.label << ": clear of the gear";
    EXPECT_LE(p.rect.x + p.rect.width, 540 - 56) << p.label << ": clear of the speaker";
    EXPECT_LE(p.rect.y + p.rect.height, 960) << p.label;
  }
}

// The player's run, with an offscreen view, as the window's own would be.
class WatchFromGameTest : public ReplayWatchTest {
 protected:
  void SetUp() override {
    // The base goes first: it records the rounds and fills replay_ and file_, which the tests hand
    // to the host.
    ReplayWatchTest::SetUp();
    dir_ = FreshFolder(OwnName("watch-from-game"));
    Options options;
    options.headless = true;
    options.scene = "Game";
    options.seed = 5;
    options.store = (dir_ / "store.sqlite3").string();
    // Asking for a screenshot gives this headless host its view, which the tests need to see lent
    // and returned. Frame 1u << 30 is far beyond what runs here, so no picture is written.
    options.screenshot = (dir_ / "never.png").string();
    options.screenshotFrame = 1u << 30;
    host_.log.SetQuiet(true);
    ASSERT_FALSE(OpenSession(options, host_));
    // Some play first, so that the state compared later is that of a round under way and not of a
    // fresh start.
    for (int i = 0; i < 300; ++i) RunFrame(options, host_);
  }

  // Escape, waiting for the watching's first poll.
  static void PressEscapeSoon() {
    // WatchFromGame returns only when the watching is over, so the key has to be in SDL's queue
    // before the call. SDL_PushEvent copies the event and returns 1 when it was queued.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }

  struct State {
    uint64_t frames;
    std::string dump;
    std::vector<std::pair<std::string, int>> stored;
    // Compares all three members, so a single extra frame or stored value shows up as a
    // difference.
    bool operator==(const State&) const = default;
  };
  State Now() const {
    return {host_.engine->framesRun(), Dump(*host_.engine, GameDumpSections()).dump(),
            host_.store->Values()};
  }

  std::filesystem::path dir_;
  Session host_;
};

TEST_F(WatchFromGameTest, LeavingComesBackToTheSuspendedSessionUnchanged) {
  const State before = Now();
  PressEscapeSoon();
  WatchFromGame(host_, file_);
  EXPECT_EQ(Now(), before) << "its engine, clock and store as they were";
  ASSERT_TRUE(host_.view && host_.panel) << "the window is back";
  EXPECT_FALSE(host_.closed);
  EXPECT_TRUE(host_.watchNotice.Panels(host_.engine->frame()).empty()) << "nothing to say";
  // The watching ran in the window it borrowed, from the round's start, and said so.
  const std::string log = ReadFile(dir_ / "gemtide.log");
  // Escape is met at the first poll, before any frame of the round is shown, so the frame logged
  // is the round's start itself.
  EXPECT_NE(log.find("replay: left at frame " + std::to_string(replay_.roundStart)),
            std::string::npos)
      << log;
  // The host plays on from where it was.
  RunFrame(Options{}, host_);
  EXPECT_EQ(host_.engine->framesRun(), before.frames + 1);
}

TEST_F(WatchFromGameTest, AForeignOrDamagedReplayIsSaidAndRefused) {
  Replay foreign = replay_;
  // Each copy differs from the good replay in one field, so the reason given can come from that
  // check alone.
  foreign.version = "0.0.1";
  Replay otherScenes = replay_;
  otherScenes.sceneHash = "0123456789abcdef";
  const std::filesystem::path damaged = dir_ / "damaged.replay";
  {
    // The inner scope closes the stream, so the text is on disk before the file is read.
    std::ofstream out(damaged);
    out << "gemtide replay 1\nversion 0.1.0\nscore lots\n";
  }
  struct Case {
    const char* what;
    // Empty where the case goes through the overload that takes a path, which also has to cope
    // with reading the file.
    std::optional<Replay> replay;
    std::filesystem::path file;
    const char* said;
  };
  const std::vector<Case> cases{
      {"another version", foreign, {}, "recorded by gemtide 0.0.1"},
      {"other scene files", otherScenes, {}, "recorded on other scene files"},
      {"a damaged file", std::nullopt, damaged, "damaged.replay"},
      {"no file", std::nullopt, dir_ / "gone.replay", "gone.replay"},
  };
  for (const Case& c : cases) {
    const State before = Now();
    // A new notice for each case, or the words left by the one before could satisfy the checks.
    host_.watchNotice = WatchNotice(Camera{}.screen);
    if (c.replay)
      WatchFromGame(host_, *c.replay);
    else
      WatchFromGame(host_, c.file);
    EXPECT_EQ(Now(), before) << c.what;
    std::string said;
    for (const Panel& p : host_.watchNotice.Panels(host_.engine->frame())) said += p.label + "|";
    EXPECT_NE(said.find("This round can't be watched"), std::string::npos) << c.what << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << c.what << ": " << said;
    EXPECT_TRUE(host_.view) << c.what << ": the window stays the host's";
  }
}

TEST_F(ReplayWatchTest, TheCommandLineRefusesAForeignReplay) {
  const std::filesystem::path dir = FreshFolder(OwnName("replay-refused"));
  Replay foreign = replay_;
  foreign.version = "9.9.9";
  {
    std::ofstream out(dir / "foreign.replay");
    // Written by the program's own formatter, so the file is well formed and the version is what
    // gets it refused.
    out << FormatReplay(foreign);
  }
  const testing::ProgramRun run = RunProgram("--replay foreign.replay --store store.sqlite3", dir,
                                             testing::OwnPlayerFolders(dir));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("foreign.replay: refused: recorded by gemtide 9.9.9"), std::string::npos)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "store.sqlite3")) << "no player's store opened";
}

}  // namespace
}  // namespace gemtide
