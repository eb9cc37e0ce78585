// The players' fuzz harness: what it takes from an input, what it refuses to play, where its
// mutations write, and that every seed it starts from still plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../../fuzz/fuzz_mutator.h"
#include "../../fuzz/fuzz_run.h"
#include "support/program.h"

namespace gemtide::fuzz {
namespace {

// Joins each override back into the form of a set line, so that a test can compare plain strings.
std::vector<std::string> Texts(const std::vector<FieldOverride>& overrides) {
  std::vector<std::string> texts;
  for (const FieldOverride& o : overrides)
    texts.push_back(o.behaviour + "." + o.field + "=" + o.value);
  return texts;
}

// Each pair is an offset and a length, not a start and an end. An empty span comes back as "", so
// it still counts in a comparison.
std::vector<std::string> Spans(std::string_view text,
                               const std::vector<std::pair<size_t, size_t>>& spans) {
  std::vector<std::string> found;
  for (const auto& [at, length] : spans) found.emplace_back(text.substr(at, length));
  return found;
}

// The kept lines stay in input order, and the last one counts although no newline ends it.
TEST(FuzzRunTest, KeepsTheSetLinesTheGameTakesAndDropsTheOthers) {
  const std::string input =
      "Main._timerCoef=40\n"
      "Main._noSuchField=1\n"
      "not an option\n"
      "\n"
      "Main._gridWidth=-3\n"  // below the field's least value
      "Bird.tapForce=2\n"
      "Main._scoreIncrement=20";
  EXPECT_EQ(Texts(AcceptedOverrides(input, GameRegistry())),
            (std::vector<std::string>{"Main._timerCoef=40", "Bird.tapForce=2",
                                      "Main._scoreIncrement=20"}));
}

TEST(FuzzRunTest, TriesNoMoreThanTheCapOfSetLines) {
  std::string input;
  // Values count from 1, so the value of the last line kept equals the number of lines kept. That
  // shows the first kMaxSetLines lines are taken and the four after them are not.
  for (int i = 0; i < kMaxSetLines + 4; ++i)
    input += "Main._scoreIncrement=" + std::to_string(i + 1) + "\n";
  const std::vector<FieldOverride> accepted = AcceptedOverrides(input, GameRegistry());
  ASSERT_EQ(accepted.size(), static_cast<size_t>(kMaxSetLines));
  EXPECT_EQ(accepted.back().value, std::to_string(kMaxSetLines));
}

// Open answers null for an empty input, for one whose only set line is refused, and for JSON that
// breaks off before its closing brace.
TEST(FuzzRunTest, OpensNothingTheGameWouldNotLoad) {
  EXPECT_EQ(FuzzedRun::Open(""), nullptr);
  EXPECT_EQ(FuzzedRun::Open("Main._noSuchField=1\n"), nullptr);
  EXPECT_EQ(FuzzedRun::Open("{\"name\": \"Broken\""), nullptr);
}

TEST(FuzzRunTest, PlaysNoBoardLargerThanTheCap) {
  // 32 * 32 = 1024 cells still open and 33 * 32 = 1056 do not, so the cap counts cells, not the
  // length of a side.
  EXPECT_NE(FuzzedRun::Open("Main._gridWidth=32\nMain._gridHeight=32\n"), nullptr);
  EXPECT_EQ(FuzzedRun::Open("Main._gridWidth=33\nMain._gridHeight=32\n"), nullptr);
  // A board controller on a template's child counts as much as a placed one.
  auto board = std::make_shared<Main>();
  // The scene has no placed objects, so the 2000 * 3 = 6000 cells can only be found by going
  // through the templates and down to their children.
  board->_gridWidth = 2000;
  board->_gridHeight = 3;
  ObjectDesc child;
  child.behaviours.push_back({GameRegistry().Find("Main"), board, {}});
  auto holder = std::make_shared<Template>();
  holder->root.children.push_back(std::move(child));
  SceneData scene;
  scene.templates.emplace("Holder", holder);
  EXPECT_EQ(LargestBoard(scene), 6000);
}

TEST(FuzzRunTest, EverySeedOfThePlayersOpensAndPlays) {
  const std::filesystem::path corpus =
      std::filesystem::path(GEMTIDE_SOURCE_DIR) / "fuzz/corpus/play";
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    SCOPED_TRACE(entry.path().filename().string());
    const std::unique_ptr<FuzzedRun> run = FuzzedRun::Open(testing::ReadFile(entry.path()));
    ASSERT_NE(run, nullptr);
    // A run may end before kPlayFrames; Step returning false is no failure here.
    for (int frame = 0; frame < kPlayFrames; ++frame)
      if (!run->Step()) break;
    ++seeds;
  }
  // Without this, a corpus folder with no files in it would pass.
  EXPECT_GE(seeds, 2);
}

// The 6 of "E6" and the -2 of "gem-2" belong to words and are skipped. A sign, a fraction and an
// exponent are part of the number's span.
TEST(FuzzMutatorTest, FindsTheNumbersButNotTheTailsOfWords) {
  const std::string text =
      R"({"freq": "E6", "sprite": "gem-2", "at": [-1, 2.5e3, 0.25], "n": 40, "v": 1.0})";
  EXPECT_EQ(Spans(text, Numbers(text)),
            (std::vector<std::string>{"-1", "2.5e3", "0.25", "40", "1.0"}));
}

// With true SetParts gives the values, with false the names. "Bird.tapForce=" yields an empty
// value rather than none, so both lists have three entries and match by index; a line without "="
// is in neither.
TEST(FuzzMutatorTest, FindsTheValuesAndWhatTheSetLinesSet) {
  const std::string text = "Main._timerCoef=40\nno option\nBird.tapForce=\nMain._CountDown=Time";
  EXPECT_EQ(Spans(text, SetParts(text, true)), (std::vector<std::string>{"40", "", "Time"}));
  EXPECT_EQ(Spans(text, SetParts(text, false)),
            (std::vector<std::string>{"Main._timerCoef", "Bird.tapForce", "Main._CountDown"}));
}

// Only membership is checked, so the list may grow or change its order.
TEST(FuzzMutatorTest, NamesTheGameScenesObjectsAndTemplates) {
  const std::vector<std::string>& names = GameSceneNames();
  for (const char* name : {"CountDown", "TimeBar", "Red"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

}  // namespace
}  // namespace gemtide::fuzz
