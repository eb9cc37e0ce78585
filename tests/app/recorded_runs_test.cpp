// Recorded runs: a seed with scripted or bot input must play the same game from one version to
// the next. Each run in tests/app/recorded/ has its arguments (NAME.args), the trace it wrote
// when it was recorded (NAME.trace.jsonl) and the simulation's state at its end
// (NAME.state.json): score, level, board, tags, clock and flags, never object counts or where
// placed objects stand, so that new scene dressing keeps the records valid.
//
// A change that means to play differently records again: GEMTIDE_RECORD=1 rewrites the files.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/program.h"

namespace gemtide {
namespace {

using testing::FreshFolder;
using testing::ReadFile;
using testing::RunProgram;
using Json = nlohmann::json;

const std::filesystem::path kRecorded = GEMTIDE_SOURCE_DIR "/tests/app/recorded";

// What of the end-of-run dump is the simulation's, not the scene dressing's.
Json SimulationState(const Json& dump) {
  Json state{{"frame", dump["frame"]}, {"scene", dump["scene"]}, {"store", dump["store"]}};
  if (!dump.contains("main")) return state;
  const Json& main = dump["main"];
  for (const char* field : {"grid", "tags", "score", "level", "timing", "progress", "isPaused",
                            "isEnded", "isCountingDown", "first", "second", "messages",
                            "playingEffect", "frozen", "timeScale", "pauseMenuShown"})
    state["main"][field] = main[field];
  state["main"]["birdFlying"] = !main["bird"].is_null();
  return state;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The first line where two traces part, with what each has there.
std::string FirstDifference(const std::vector<std::string>& want,
                            const std::vector<std::string>& got) {
  for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    const std::string w = i < want.size() ? want[i] : "(the end)";
    const std::string g = i < got.size() ? got[i] : "(the end)";
    if (w != g) return "line " + std::to_string(i + 1) + ":\n  recorded " + w + "\n  now      " + g;
  }
  return {};
}

class RecordedRunTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RecordedRunTest, PlaysAsRecorded) {
  const std::string name = GetParam();
  const auto dir = FreshFolder(std::string("recorded-") + name);
  std::string args = ReadFile(kRecorded / (name + ".args"));
  ASSERT_FALSE(args.empty()) << name << ".args is missing";
  while (!args.empty() && args.back() == '\n') args.pop_back();
  if (const auto input = kRecorded / (name + ".input"); std::filesystem::exists(input))
    std::filesystem::copy_file(input, dir / input.filename());
  // Hermetic: a fresh store, no advert settings of the machine's.
  std::filesystem::create_directories(dir / "config");
  const testing::ProgramRun run = RunProgram(
      "--headless " + args + " --store store.sqlite3 --dump dump.json --trace trace.jsonl", dir,
      "XDG_CONFIG_HOME='" + (dir / "config").string() + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  // Paths in log lines name this run's folder.
  std::string trace = ReadFile(dir / "trace.jsonl");
  for (size_t at; (at = trace.find(dir.string())) != std::string::npos;)
    trace.replace(at, dir.string().size(), "RUN");
  const Json state = SimulationState(Json::parse(ReadFile(dir / "dump.json")));

  if (const char* record = std::getenv("GEMTIDE_RECORD"); record && std::string(record) == "1") {
    std::ofstream(kRecorded / (name + ".trace.jsonl"), std::ios::binary) << trace;
    std::ofstream(kRecorded / (name + ".state.json")) << state.dump(1) << "\n";
    GTEST_SKIP() << "recorded " << name;
  }
  const std::string recordedTrace = ReadFile(kRecorded / (name + ".trace.jsonl"));
  ASSERT_FALSE(recordedTrace.empty()) << name << " has no recorded trace";
  EXPECT_EQ(FirstDifference(Lines(recordedTrace), Lines(trace)), "");
  const Json recordedState = Json::parse(ReadFile(kRecorded / (name + ".state.json")));
  EXPECT_EQ(recordedState, state) << "recorded:\n"
                                  << recordedState.dump(1) << "\nnow:\n"
                                  << state.dump(1);
}

INSTANTIATE_TEST_SUITE_P(Runs, RecordedRunTest,
                         ::testing::Values("first-round", "specials", "bot-rounds"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
}  // namespace gemtide
