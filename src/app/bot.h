// A player for soaks and the window's demo mode: it reads the scene the last frame left and
// decides the next frame's input, as a person would tap. Deterministic from its seed; it
// draws from a random source of its own, never from the engine's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/run_rule.h"
#include "platform/engine.h"
#include "platform/random.h"

namespace gemtide {

class Main;

struct BotConfig {
  uint64_t seed = 1;
  float bestSwapShare = 0.75f;       // the other swaps are drawn among the valid ones
  float specialShare = 0.2f;         // of the moves, taps on a special gem
  float pausePerFrame = 1.0f / 900;  // the chance, in a frame of play, to open the pause menu
  float restartShare = 0.1f;         // of the pauses, left by reloading the round
  float menuTripShare = 0.25f;       // of the finished rounds, left through the main menu
  int maxThinkFrames = 10;           // before each move, a wait of up to this many frames
  // The board's runs and swaps are searched again only when the board changed; false searches
  // every frame, as a check that the reuse changes no move.
  bool reuseSearch = true;
};

struct BotStats {
  uint64_t frames = 0;
  int rounds = 0;           // played to their score board
  int restarts = 0;         // reloaded from the pause menu before the end
  std::vector<int> scores;  // of each round played to its score board
  int swaps = 0;
  int specials = 0;  // special gems tapped
  int flaps = 0;
  int pauses = 0;
  int advertsClosed = 0;
  int menuTrips = 0;
};

class Bot {
 public:
  explicit Bot(BotConfig config);

  // The input for the next frame.
  Input Next(const Engine& engine);
  const BotStats& stats() const { return stats_; }
  // What it did, for the end of a run: a line of counts and a line of scores.
  std::string Summary() const;

 private:
  enum class Situation { Advert, Menu, Tutorial, Play, PauseMenu, ScoreBoard };
  // What the last board read holds: its longest run, and the swaps that make one once asked.
  struct BoardSearch {
    BoardView board;
    bool diagonal = false;
    int longest = 0;
    std::optional<std::vector<SwapMove>> swaps;
  };

  Input CloseAdvert(const Engine& engine);
  Input InMenu(const Engine& engine);
  Input InGame(const Engine& engine, const Main& main);
  Input InPlay(const Engine& engine, const Main& main);
  Input AtScoreBoard(const Engine& engine, const Main& main);
  Input Move(const Engine& engine, const Main& main);
  // The search of this board, made again only when it differs from the last one read.
  const BoardSearch& Search(BoardView board, bool diagonal);
  const std::vector<SwapMove>& SearchedSwaps();
  // True while a wait drawn on entering the situation, or set by the last action, runs.
  bool Waiting(Situation situation);
  void WaitFrames(int min, int max);
  bool Chance(float share);

  BotConfig config_;
  Random random_;
  BotStats stats_;
  Situation situation_ = Situation::Menu;
  bool situationSet_ = false;
  int wait_ = 0;
  ObjectRef round_;  // the object carrying the round's board controller
  bool roundOver_ = false;
  // The second cell of the swap under way, and the gem the first tap selected.
  BoardCell planned_;
  ObjectRef plannedFirst_;
  BoardSearch search_;
};

}  // namespace gemtide
