// A fuzzed input played as the game plays it, for the fuzzers that play and draw: either a
// scene of its own (JSON text, the first thing in it a brace), or, one a line, --set options
// for the game's real scenes, which then start at the game scene. The bot presses, and every
// invariant of the game scene is checked after each frame: a breach stops the run like a crash.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ads/house_ads.h"
#include "app/bot.h"
#include "board/Main.h"
#include "fuzz_support.h"
#include "game/game.h"
#include "game/invariants.h"
#include "platform/engine.h"

namespace gemtide::fuzz {

// Some seven seconds of play: the first cascades, a few moves, a special gem or two, and a
// round that fuzzed values make short reaches its score board. An input much slower than the
// game's own is a finding of libFuzzer's -timeout.
inline constexpr int kPlayFrames = 400;

// At most this many --set lines are tried: each costs a parse of the game's scene.
inline constexpr int kMaxSetLines = 16;

// The input's --set lines that the game's scene takes, each tried on its own; the others are
// dropped (the game would refuse to start), so that nearly every mutation of them still plays.
inline std::vector<FieldOverride> AcceptedOverrides(std::string_view text,
                                                    const BehaviourRegistry& registry) {
  static const std::string game = SourceFile("scenes/Game.json");
  std::vector<FieldOverride> accepted;
  for (int line = 0; line < kMaxSetLines && !text.empty(); ++line) {
    const size_t end = std::min(text.find('\n'), text.size());
    Result<FieldOverride> set = ParseFieldOverride(text.substr(0, end));
    if (set && ParseScene(game, "scenes/Game.json", registry, {set.value()}).ok())
      accepted.push_back(std::move(set.value()));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return accepted;
}

inline bool IsSceneText(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && text[first] == '{';
}

// A frame costs in proportion to the board's cells, and the first match steps of a board full
// of runs more: a board far larger than the game's is parsed but not played, or nearly every
// mutation of its size would end the run as a timeout.
inline constexpr int64_t kMaxPlayedCells = 32 * 32;

// The most cells of a board controller in the object or below it.
inline int64_t LargestBoard(const ObjectDesc& object) {
  int64_t cells = 0;
  for (const BehaviourDesc& behaviour : object.behaviours)
    if (const auto* main = dynamic_cast<const Main*>(behaviour.prototype.get()))
      cells = std::max(
          cells, int64_t{std::max(main->_gridWidth, 0)} * int64_t{std::max(main->_gridHeight, 0)});
  for (const ObjectDesc& child : object.children) cells = std::max(cells, LargestBoard(child));
  return cells;
}

inline int64_t LargestBoard(const SceneData& scene) {
  int64_t cells = 0;
  for (const ObjectDesc& object : scene.objects) cells = std::max(cells, LargestBoard(object));
  for (const auto& [name, original] : scene.templates)
    cells = std::max(cells, LargestBoard(original->root));
  return cells;
}

class FuzzedRun {
 public:
  // Null when the input holds nothing the game would load, or a board too large to play.
  static std::unique_ptr<FuzzedRun> Open(std::string_view input) {
    const bool scene = IsSceneText(input);
    std::vector<FieldOverride> overrides;
    if (!scene) {
      overrides = AcceptedOverrides(input, GameRegistry());
      if (overrides.empty()) return nullptr;
    }
    std::unique_ptr<FuzzedRun> run(new FuzzedRun(overrides));
    Engine& engine = *run->engine_;
    // The game's own scene is read from its folder, as the game reads it.
    Result<SceneData> data = scene ? ParseScene(input, "fuzz.json", engine.registry)
                                   : LoadScene(kSceneFolder, "Game", engine.registry, overrides);
    if (!data || LargestBoard(data.value()) > kMaxPlayedCells) return nullptr;
    engine.LoadSceneData(std::move(data.value()));
    return run;
  }

  // One frame with the bot's input, then the checks; false once the game quit.
  bool Step() {
    engine_->Step(bot_.Next(*engine_));
    const std::optional<Breach> breach = checker_.AfterFrame(*engine_);
    if (breach && !ScoreFallsByDesign(*breach)) {
      std::fprintf(stderr, "invariant broken: %s\n", breach->Message().c_str());
      std::abort();
    }
    return !engine_->QuitRequested();
  }

  Engine& engine() { return *engine_; }

 private:
  // Points that count down make the score fall, as --check reports; with a negative
  // increment that is the values' doing, not the game's, and the other checks still run first.
  bool ScoreFallsByDesign(const Breach& breach) const {
    const Main* main = FindBehaviour<Main>(engine_->world);
    return breach.invariant == Invariant::ScoreNeverFalls && main && main->_scoreIncrement < 0;
  }

  explicit FuzzedRun(std::vector<FieldOverride> overrides) : store_(Store::InMemory()), bot_(kBot) {
    log_.SetQuiet(true);
    const Vec2 screen = Camera{}.screen;
    ads_ = std::make_unique<HouseAds>(AdSettings{}, kSeed, *store_, log_, screen.x, screen.y);
    EngineConfig config{.seed = kSeed,
                        .sceneFolder = kSceneFolder,
                        .overrides = std::move(overrides),
                        .ads = ads_.get()};
    engine_ = std::make_unique<Engine>(std::move(config), GameRegistry(), *store_, log_);
    ads_->Listen(engine_->events);
  }

  // One seed for every input, so that a finding plays again the same way.
  static constexpr uint64_t kSeed = 1;
  // A bot quicker to act than the soak's, so that a few hundred frames see moves, special
  // gems, a pause and, in a short round, the score board.
  static constexpr BotConfig kBot{
      .seed = kSeed, .specialShare = 0.5f, .pausePerFrame = 1.0f / 300, .maxThinkFrames = 2};
  static constexpr const char* kSceneFolder = GEMTIDE_SOURCE_DIR "/scenes";

  // In the order the run needs them built (and torn down the other way).
  Log log_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<HouseAds> ads_;
  std::unique_ptr<Engine> engine_;
  Bot bot_;
  InvariantChecker checker_;
};

}  // namespace gemtide::fuzz
