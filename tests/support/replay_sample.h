// Replays for tests: one with every field and every kind of event, and rounds of it that
// differ only in score and date.
#pragma once

#include <cstdint>
#include <cstdio>

#include "app/replay_file.h"

namespace gemtide::testing {

inline Replay SampleReplay() {
  Replay r;
  r.version = "1.2.3";
  r.scene = "MainMenu";
  r.sceneHash = "00ff00ff00ff00ff";
  r.seed = 18446744073709551615ull;
  r.developer = true;
  r.sets = {"Main._timerCoef=10", "Main._Label=two words"};
  r.stored = {{"HighLevel", 3}, {"HighScore", 1200}, {"Tutorial", 1}};
  r.adverts = {{0, true}, {400, false}};
  r.date = "2025-01-31T18:04:05Z";
  r.roundStart = 26;
  r.end = Replay::End::SceneLeft;
  r.score = 1234;
  r.level = 2;
  r.frames = 5000;
  r.events = {{17, ScriptEvent::Kind::Tap, {0.1f, -3.3333333f}, {}},
              {30, ScriptEvent::Kind::TapPixels, {270, 38.399998f}, {}},
              {30, ScriptEvent::Kind::Key, {}, Key::P},
              {31, ScriptEvent::Kind::Escape, {}, {}},
              {4999, ScriptEvent::Kind::Key, {}, Key::Tab}};
  return r;
}

// The sample scoring `score`, ended at `minute` past a fixed hour.
inline Replay SampleRound(int64_t score, int minute) {
  Replay r = SampleReplay();
  r.score = score;
  char date[32];
  std::snprintf(date, sizeof date, "2025-02-01T%02d:%02d:00Z", 10 + minute / 60, minute % 60);
  r.date = date;
  return r;
}

}  // namespace gemtide::testing
