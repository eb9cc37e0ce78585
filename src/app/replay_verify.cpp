/*
 * Decides whether a replay may be played here, then plays it without a window and compares the
 * outcome with the file's claim. A replay that fails to load or fit is turned away before a
 * session is opened. The session takes its seed, store, sets and presses from the replay, and a
 * listener notes the score board while the run goes. The figures are read from the engine before
 * the session is closed, and the differences are gathered so that one message reports them
 * together.
 */
#include "app/replay_verify.h"

#include <cstdio>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/replay_recorder.h"
#include "app/run.h"
#include "app/session.h"
#include "game/store_keys.h"
#include "platform/paths.h"

namespace gemtide {

namespace {

// The exit status of a replay that plays back to other figures than it claims.
constexpr int kReplayDiffers = 4;

}  // namespace

Status CheckReplayFits(const Replay& replay, const std::filesystem::path& sceneFolder) {
  if (replay.version != GEMTIDE_VERSION)
    return Error{"recorded by gemtide " + replay.version + ", and this is " + GEMTIDE_VERSION +
                 ": another version may play it otherwise"};
  Result<std::string> hash = SceneHash(sceneFolder);
  // Scene files that can't be hashed refuse the replay too, with the hash's own error.
  if (!hash) return hash.error();
  if (replay.sceneHash != *hash)
    return Error{"recorded on other scene files (hash " + replay.sceneHash + ", these are " +
                 *hash + "): they may play it otherwise"};
  return Status::Ok();
}

int VerifyReplay(const Options& options) {
  Result<Replay> replay = LoadReplay(options.verify);
  if (!replay) return ReportFailure(replay.error().message);
  if (Status fits = CheckReplayFits(*replay, SceneFolder(ProcessEnvironment())); !fits)
    return ReportFailure(options.verify + ": refused: " + fits.message());

  // A copy, since the caller's options are const; the replay itself goes to OpenSession
  // separately.
  Options run = options;
  run.headless = true;
  run.frames = replay->frames;  // never past the claim
  Session s;
  s.log.SetQuiet(true);  // what it says is its own verdict; --trace still hears the log
  if (std::optional<int> failed = OpenSession(run, s, &*replay)) return *failed;
  std::optional<uint64_t> boardUp;  // the frame the last score board came up in
  // Added once OpenSession has made the engine and before the first frame runs. A later write
  // replaces an earlier one, so the last board counts. Frames are numbered from zero: a board in
  // the last of 600 frames leaves 599, the frames - 1 tested below.
  s.engine->events.AddListener([&boardUp](const Event& event) {
    if (const auto* written = std::get_if<StoreWritten>(&event.data);
        written && written->key == kLastScore)
      boardUp = event.frame;
  });
  RunHeadless(run, s);

  const uint64_t frames = s.engine->framesRun();
  const std::optional<RoundNow> round = ReadRound(*s.engine);
  // Without a round both figures are 0, so a claimed score of 1200 is listed as a difference
  // besides the missing round.
  const int64_t score = round ? round->score : 0;
  const int level = round ? round->level : 0;
  std::printf("score %lld level %d frames %llu\n", static_cast<long long>(score), level,
              static_cast<unsigned long long>(frames));
  std::vector<std::string> differs;
  if (!round) differs.push_back("no round is playing at its end");
  if (score != replay->score)
    differs.push_back("score " + std::to_string(score) + ", the file claims " +
                      std::to_string(replay->score));
  if (level != replay->level)
    differs.push_back("level " + std::to_string(level) + ", the file claims " +
                      std::to_string(replay->level));
  if (frames != replay->frames)
    differs.push_back("the run ended after " + std::to_string(frames) +
                      " frames, the file claims " + std::to_string(replay->frames));
  // Cut short or drawn out, a round that claims its score board would not end there.
  if (replay->end == Replay::End::ScoreBoard && frames == replay->frames && boardUp != frames - 1)
    differs.push_back(boardUp ? "the score board came up after " + std::to_string(*boardUp + 1) +
                                    " frames, the file claims " + std::to_string(frames)
                              : "no score board came up in the file's " + std::to_string(frames) +
                                    " frames");
  const int closed = CloseSession(run, s);
  // The closing status counts only when the claim holds; a mismatch returns kReplayDiffers
  // whatever closing gave.
  if (differs.empty()) return closed;
  std::string message = options.verify + ": does not verify:";
  for (size_t i = 0; i < differs.size(); ++i) message += (i ? "; " : " ") + differs[i];
  ReportFailure(message);
  return kReplayDiffers;
}

}  // namespace gemtide
