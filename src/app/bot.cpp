#include "app/bot.h"

#include <algorithm>
#include <sstream>

#include "ads/house_ads.h"
#include "board/Main.h"
#include "game/game.h"
#include "game/store_keys.h"
#include "presentation/MainMenu.h"

namespace gemtide {

namespace {

// The strip under the board holds nothing that takes a press: taps there only flap the bird
// or dismiss the tutorial.
constexpr Vec2 kBlankViewport{0.5f, 0.04f};
// The bird is kept above this share of the board's height, where it crosses the most gems.
constexpr float kFlapBelowShare = 0.6f;

// A pressed button reads the press from wherever it stands now.
bool Standing(const Engine& engine, const ObjectRef& button) {
  if (!button || engine.tweens.IsTweening(button)) return false;
  const Vec3 v = engine.camera.WorldToViewport(button->Position());
  return v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1;
}

Input Tap(const Engine& engine, Vec3 world) {
  Input input;
  input.Press(engine.camera.WorldToScreen(world));
  return input;
}

Input TapCell(const Engine& engine, BoardCell cell) {
  return Tap(engine, {float(cell.x), float(cell.y), 0});
}

Input TapBlank(const Engine& engine) {
  Input input;
  input.Press(
      {engine.camera.screen.x * kBlankViewport.x, engine.camera.screen.y * kBlankViewport.y});
  return input;
}

}  // namespace

Bot::Bot(BotConfig config) : config_(config), random_(config.seed) {}

Input Bot::Next(const Engine& engine) {
  ++stats_.frames;
  if (const auto* house = dynamic_cast<const HouseAds*>(engine.ads); house && house->Covering())
    return CloseAdvert(engine);
  if (const Main* main = FindBehaviour<Main>(engine.world)) return InGame(engine, *main);
  return InMenu(engine);
}

Input Bot::CloseAdvert(const Engine& engine) {
  if (Waiting(Situation::Advert)) return {};
  ++stats_.advertsClosed;
  WaitFrames(3, 3);
  Input input;
  if (Chance(0.5f)) {
    input.escapeDown = true;  // the back key
  } else {
    const Vec2 screen = engine.camera.screen;
    input.Press({screen.x - HouseAds::kCloseSize / 2, screen.y - HouseAds::kCloseSize / 2});
  }
  return input;
}

Input Bot::InMenu(const Engine& engine) {
  const MainMenu* menu = FindBehaviour<MainMenu>(engine.world);
  if (!menu || !menu->_PlayButton || Waiting(Situation::Menu)) return {};
  WaitFrames(30, 30);  // the game scene loads after this frame
  return Tap(engine, menu->_PlayButton->Position());
}

Input Bot::InGame(const Engine& engine, const Main& main) {
  if (!round_.SameHandle(main.object)) {
    round_ = main.object;
    roundOver_ = false;
    plannedFirst_ = {};
  }
  if (main.isEnded) return AtScoreBoard(engine, main);
  if (main.isCountingDown) {
    // The first play ever shows the tutorial, which any press dismisses.
    if (engine.store.Get(kTutorial) == 1 || Waiting(Situation::Tutorial)) return {};
    WaitFrames(30, 30);
    return TapBlank(engine);
  }
  if (!main.isPaused) return InPlay(engine, main);

  // The pause menu, opening or standing: its buttons answer once it stands.
  if (engine.timeScale != 0 || Waiting(Situation::PauseMenu)) return {};
  WaitFrames(10, 10);
  if (Chance(config_.restartShare)) {
    ++stats_.restarts;
    return Tap(engine, main._ReloadButton->Position());
  }
  return Tap(engine, main._PlayButton->Position());
}

Input Bot::InPlay(const Engine& engine, const Main& main) {
  if (const GameObject* bird = main._currentFlappyBirdCharacter.Get()) {
    const Vec3 at = bird->Position();
    const bool overBoard = at.x > -1 && at.x < float(main._gridWidth);
    const bool falling = !bird->body || bird->body->velocity.y <= 0;
    if (overBoard && falling && at.y < kFlapBelowShare * float(main._gridHeight)) {
      ++stats_.flaps;
      return TapBlank(engine);
    }
  }
  const bool menuMoving =
      engine.tweens.IsTweening(main._PlayButton) || engine.tweens.IsTweening(main._MenuButton);
  if (main._PauseButton && !menuMoving && Chance(config_.pausePerFrame)) {
    ++stats_.pauses;
    return Tap(engine, main._PauseButton->Position());
  }
  return Move(engine, main);
}

Input Bot::AtScoreBoard(const Engine& engine, const Main& main) {
  if (!Standing(engine, main._ReloadButton) || !Standing(engine, main._MenuButton)) return {};
  if (!roundOver_) {
    // Counted once the board stands, so a run that stops here has seen the whole round.
    roundOver_ = true;
    ++stats_.rounds;
    stats_.scores.push_back(main._scoreTotal);
    return {};
  }
  if (Waiting(Situation::ScoreBoard)) return {};
  WaitFrames(5, 5);
  if (Chance(config_.menuTripShare)) {
    ++stats_.menuTrips;
    return Tap(engine, main._MenuButton->Position());
  }
  return Tap(engine, main._ReloadButton->Position());
}

Input Bot::Move(const Engine& engine, const Main& main) {
  // A move waits for the board at rest, no swap under way and no run left for the match step.
  if (main._SecondObject || main.IsBoardBusy()) return {};
  const BoardSearch& search = Search(main.ViewOf(main._arrayOfShapes), main._canTransitDiagonally);
  const BoardView& board = search.board;
  if (search.longest > 0 || Waiting(Situation::Play)) return {};
  const std::vector<SwapMove>& swaps = SearchedSwaps();

  if (const ObjectRef first = main._FirstObject) {
    // The second tap: the planned partner if the board still holds it, else the best one.
    std::optional<BoardCell> at;
    for (int x = 0; x < board.width && !at; ++x)
      for (int y = 0; y < board.height && !at; ++y)
        if (main._arrayOfShapes[x][y] == first) at = BoardCell{x, y};
    if (!at) return {};  // taken off the board; its slot empties once it has gone
    std::optional<SwapMove> partner;
    for (const SwapMove& s : swaps) {
      if (!(s.a == *at || s.b == *at)) continue;
      if (plannedFirst_ == first && (s.a == planned_ || s.b == planned_)) {
        partner = s;
        break;
      }
      if (!partner || s.run > partner->run) partner = s;
    }
    plannedFirst_ = {};
    WaitFrames(0, config_.maxThinkFrames);
    if (!partner) return TapCell(engine, *at);  // the same gem again: a swap with itself undoes it
    ++stats_.swaps;
    return TapCell(engine, partner->a == *at ? partner->b : partner->a);
  }

  std::vector<BoardCell> specials;
  for (int x = 0; x < board.width; ++x)
    for (int y = 0; y < board.height; ++y)
      if (board.At(x, y).special) specials.push_back({x, y});
  if (!specials.empty() && (swaps.empty() || Chance(config_.specialShare))) {
    ++stats_.specials;
    WaitFrames(0, config_.maxThinkFrames);
    return TapCell(engine, specials[random_.Range(0, static_cast<int>(specials.size()))]);
  }
  if (swaps.empty()) return {};  // nothing to play: the clock runs out

  std::vector<SwapMove> choices = swaps;
  if (Chance(config_.bestSwapShare)) {
    const int longest = std::max_element(swaps.begin(), swaps.end(), [](auto& p, auto& q) {
                          return p.run < q.run;
                        })->run;
    std::erase_if(choices, [&](const SwapMove& s) { return s.run < longest; });
  }
  SwapMove chosen = choices[random_.Range(0, static_cast<int>(choices.size()))];
  if (Chance(0.5f)) std::swap(chosen.a, chosen.b);
  plannedFirst_ = main._arrayOfShapes[chosen.a.x][chosen.a.y];
  planned_ = chosen.b;
  WaitFrames(0, 2);
  return TapCell(engine, chosen.a);
}

const Bot::BoardSearch& Bot::Search(BoardView board, bool diagonal) {
  if (!config_.reuseSearch || board != search_.board || diagonal != search_.diagonal) {
    search_.longest = LongestRun(board);
    search_.board = std::move(board);
    search_.diagonal = diagonal;
    search_.swaps.reset();
  }
  return search_;
}

const std::vector<SwapMove>& Bot::SearchedSwaps() {
  if (!search_.swaps) search_.swaps = ValidSwaps(search_.board, search_.diagonal);
  return *search_.swaps;
}

bool Bot::Waiting(Situation situation) {
  if (!situationSet_ || situation != situation_) {
    situationSet_ = true;
    situation_ = situation;
    if (situation == Situation::Play)
      WaitFrames(0, config_.maxThinkFrames);
    else
      WaitFrames(10, 40);  // a person takes in a new screen first
  }
  if (wait_ <= 0) return false;
  --wait_;
  return true;
}

void Bot::WaitFrames(int min, int max) {
  wait_ = random_.Range(min, max + 1);
}

bool Bot::Chance(float share) {
  return share >= 1 || random_.Range(0.0f, 1.0f) < share;
}

std::string Bot::Summary() const {
  const BotStats& s = stats_;
  std::ostringstream text;
  text << "bot: rounds " << s.rounds << ", restarts " << s.restarts << ", frames " << s.frames
       << ", swaps " << s.swaps << ", specials " << s.specials << ", flaps " << s.flaps
       << ", pauses " << s.pauses << ", adverts " << s.advertsClosed << ", menu-trips "
       << s.menuTrips << "\nbot: scores";
  for (int score : s.scores) text << ' ' << score;
  text << '\n';
  return text.str();
}

}  // namespace gemtide
