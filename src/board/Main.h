// The board controller: owns one round of the game scene (the board grid, the selection,
// the flags, the score, the level and the clock). One class whose methods are defined across
// the board/, scoring/, specials/ and presentation/ folders, each file one concern.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/run_rule.h"
#include "platform/engine.h"

namespace gemtide {

// The special effect started in the current frame step; None again at its end.
enum class thePlayingEffect : int32_t {
  None = 0,
  ChangeFate = 1,
  Randomize = 2,
  FlappyBird = 3,
  GemKiller = 4,  // no gem sets it
  TimeReset = 5,
  BLackHole = 6,
  BombermanBomb = 7,
  Freeze = 8,
  TimeIncrease = 9,
  Blindness = 10,
};

// The board grid: [x][y], x the column, y the row from the bottom.
using Grid = std::vector<std::vector<ObjectRef>>;

class Main : public Behaviour {
 public:
  static void Fields(FieldList<Main>& f);

  void Start() override;  // the scene start
  void Update() override;

  // Board and selection.
  TemplateRef _indicator;
  Grid _arrayOfShapes;
  ObjectRef _currentIndicator;
  ObjectRef _FirstObject;
  ObjectRef _SecondObject;
  std::vector<TemplateRef> _listOfGems;
  TemplateRef _emptyGameobject;
  bool _canTransitDiagonally = false;
  int _gridWidth = 0;
  int _gridHeight = 0;
  static constexpr int kMaxGridSide = 256;  // columns or rows scene data may ask for

  // Joker and special gems.
  TemplateRef _theJokerGem;
  float _theJokerGemPurcentToAppear = 0;
  TemplateRef _theRandomizeGem;
  float _theRandomizePurcentToAppear = 0;
  TemplateRef _randomizeGemEffectWhenMatch;
  Sound RandomizeSound;
  int _theRandomizeNumberOfGems = 0;
  TemplateRef _theChangeFateGem;
  float _theChangeFatePurcentToAppear = 0;
  TemplateRef _changeFateGemEffectWhenMatch;
  Sound ChangeFateSound;
  TemplateRef _theFlappyBirdGem;
  float _theFlappyBirdPurcentToAppear = 0;
  TemplateRef _flappyBirdGemEffectWhenMatch;
  Sound FlappySound;
  Vec3 _theFlappyBirdStartingPosition;
  TemplateRef _theFlappyBirdCharacter;
  ObjectRef _currentFlappyBirdCharacter;
  int _flappyBirdCharacterXVelocity = 0;
  TemplateRef _theResetimeGem;
  float _theResetimePurcentToAppear = 0;
  TemplateRef _theResetimeGemEffectWhenMatch;
  Sound ResetTimeSound;
  float _theResetimeAmount = 0;
  TemplateRef _theBlackHoleGem;
  float _theBlackHolePurcentToAppear = 0;
  TemplateRef _theBlackHoleGemEffectWhenMatch;
  Sound BlackHoleSound;
  TemplateRef _theBlackHoleToAnimate;
  int _theBlackNumberOfGemsToAspire = 0;
  TemplateRef _theBombGem;
  float _theBombPurcentToAppear = 0;
  TemplateRef _theBombGemEffectWhenMatch;
  Sound BombermanSound;
  TemplateRef _theBombExplosion;
  int _theBombNumberOfGemsToExplode = 0;
  TemplateRef _theFreezeGem;
  float _theFreezePurcentToAppear = 0;
  TemplateRef _theFreezeGemEffectWhenMatch;
  Sound FreezeSound;
  TemplateRef _theFreezeEffect;
  float _theFreezeTimeToStay = 0;
  int _theFreezeNumberOfGems = 0;
  TemplateRef _theIncreasetimeGem;
  float _theIncreasetimePurcentToAppear = 0;
  TemplateRef _theIncreasetimeGemEffectWhenMatch;
  Sound IncreaseTimeSound;
  float _theIncreasetimeAmount = 0;
  TemplateRef _theBlindnessGem;
  float _theBlindnessPurcentToAppear = 0;
  TemplateRef _theBlindnessGemEffectWhenMatch;
  Sound BlindnessSound;
  TemplateRef _theBlindnessToAnimate;
  float _theBlindnessTimeToStay = 0;

  // Effects and their bookkeeping.
  ObjectRef _Tutorial;
  TemplateRef _particleEffect;
  TemplateRef _particleEffectWhenMatch;
  TemplateRef _particleEffectWhenMatchTheJoker;
  std::vector<ObjectRef> _currentParticleEffets;
  TemplateRef _MessageEffectWhenShown;
  TemplateRef _Message;
  std::vector<std::string> ListOfMessages;

  // Sounds.
  Sound MatchSound;
  Sound JokerMatchSound;
  Sound MenuSound;
  Sound TimeUpSound;
  Sound EndSound;
  Sound BestScoreSound;
  Sound PowerSound;
  Sound LevelUpSound;

  // Timer.
  float timing = 0;
  float _timerCoef = 0;
  float progress = 0;
  ObjectRef _Time;
  ObjectRef _TimeIsUp;

  // Screen objects.
  ObjectRef _PauseButton;
  ObjectRef _PlayButton;
  ObjectRef _MenuButton;
  ObjectRef _ReloadButton;
  ObjectRef _PausedBackground;
  ObjectRef _ScoreBoard;
  ObjectRef _CurrentScore;
  ObjectRef _BestScore;
  ObjectRef _CurrentLevel;
  ObjectRef _BestLevel;
  ObjectRef _Level;
  ObjectRef _LevelTextValue;
  TemplateRef _CountDown;

  // State flags and the playing effect.
  bool isPaused = false;
  bool isEnded = false;
  bool isCountingDown = true;  // from creation until the countdown ends
  thePlayingEffect _thePlayingEffect = thePlayingEffect::None;
  bool _BestScoreReached = false;
  bool _BestLevelReached = false;

  // Score and level.
  int _scoreIncrement = 0;
  int _scoreTotal = 0;
  int level = 0;
  float ScoreByLevel = 0;
  float maxProgress = 0;
  float _Amount = 0;

  // Operations, each in the file of its concern.
  std::vector<ObjectRef> FindMatch(const Grid& cells);     // match_finder.cpp
  BoardView ViewOf(const Grid& cells) const;               // match_finder.cpp
  void DoSwapMotion(ObjectRef a, ObjectRef b);             // swap.cpp
  void DoSwapTile(ObjectRef a, ObjectRef b, Grid& cells);  // swap.cpp
  void DoEmptyDown(Grid& cells);                           // refill.cpp
  Routine ShowMessage(TemplateRef go, std::string s);      // presentation/messages.cpp
  void AnimateBigSmall(TemplateRef go, Vec3 position, std::string s);
  Routine Init();               // round_start.cpp
  void UpdateLevel(int score);  // scoring/level.cpp
  void UpdatePowers(float amount);
  Routine ShowBoardScore();  // scoring/score_board.cpp
  void SetScore(int score);
  Routine ShowMenu();  // presentation/pause_menu.cpp
  Routine HideMenu();
  void DoShapeEffect();                      // presentation/idle_effect.cpp
  Routine Randomize();                       // specials/randomize.cpp
  Routine ShowBlackHole(Vec3 position);      // specials/black_hole.cpp
  Routine ShowBombermanBomb(Vec3 position);  // specials/bomb.cpp
  Routine FreezeGems(Vec3 position);         // specials/freeze.cpp
  Routine ShowBlindness(Vec3 position);      // specials/blindness.cpp
  void CreateAFlappyBird(Vec3 position);     // specials/flappy_bird.cpp
  void FreezeTime(ObjectRef go);             // specials/time_gems.cpp
  void IncreaseTime(ObjectRef go);

  // What `_thePlayingEffect` held during the last frame step, before it went back to None.
  thePlayingEffect EffectOfLastFrame() const { return effectOfLastFrame_; }
  // True while a grid object is the target of a tween: taps on gems and the match step wait.
  bool IsBoardBusy() const;
  // The pause gate: the round is in play (neither counting down nor over) and the pause
  // menu's buttons stand still, so the pause button's press opens or closes the menu.
  bool InPlay() const;  // frame_step.cpp

 private:
  // What one frame step hands from stage to stage: made at its start, dropped at its end.
  struct FrameStep {
    // The fired gem, where its kind puts it there, then everything the match step clears;
    // its count is what the level bar gets.
    std::vector<ObjectRef> clearList;
  };
  enum class PressOutcome { GoOn, EndFrameStep };

  // The frame step's stages (frame_step.cpp, match_step.cpp, timer_step.cpp).
  PressOutcome HandlePress(FrameStep& step);
  void MatchStep(FrameStep& step);
  void TimerStep(const FrameStep& step);
  // Fires a tapped special gem found in `cell` (specials/activation.cpp); false when the gem
  // is not special.
  bool ActivateSpecialGem(ObjectRef tapped, std::pair<int, int> cell, FrameStep& step);
  // Stores a record; a failed write keeps it for this run and says so in the log.
  void SaveRecord(std::string_view key, int value);

  // Shared small steps (Main.cpp).
  bool IsInstanceOf(ObjectRef object, const TemplateRef& t) const;
  bool IsEmptyMarker(ObjectRef object) const;
  // Puts a fresh empty cell marker in the cell under `at` (truncated towards zero), or, for
  // `handled`, the object being cleared, in the cell that holds it. A marker it displaces goes
  // at once, unless it is `handled`, whose removal its caller times: that one is switched
  // off, so that no press reaches it. A `handled` object out of the grid clears the cell
  // under `at` only while that cell holds a marker.
  void ClearCell(Vec3 at, ObjectRef handled = {});
  // The grid entry at [x, y]; none outside the grid.
  ObjectRef CellAt(int x, int y) const;
  // The farthest distance from [x, y] along its row or column at which the grid still has a
  // cell: the bomb's arms and the black hole's rings reaching further find nothing.
  int ReachToFarthestEdge(int x, int y) const;
  // The cell [x, y] that holds the object; none when the object is not on the board (an
  // effect may have taken it off and still be showing it).
  std::optional<std::pair<int, int>> CellOf(ObjectRef object) const;
  // Fades the object's sprite to transparent; nothing waits for it.
  void FadeOut(ObjectRef target, float seconds, Ease ease);
  // A copy of a time gem flies from `from` to the time bar, fading (specials/time_gems.cpp).
  void SendToTimeBar(const TemplateRef& gem, Vec3 from);
  void PlaySound(const Sound& sound);
  Quat Rotation() const { return object->Rotation(); }
  // How the run rule reads the object in a cell (match_finder.cpp).
  CellView Judge(const ObjectRef& cell) const;

  thePlayingEffect effectOfLastFrame_ = thePlayingEffect::None;
  std::string emptyName_;  // instance names, fixed once the scene starts
  std::string jokerName_;
  // Each instance name met on the board, as the run rule reads it: judged at its first sight,
  // its kind numbered for the whole scene (match_finder.cpp).
  mutable std::vector<std::pair<std::string, CellView>> cellKinds_;
  // What each cell held when last read, and how it read: an object's name never changes, so a
  // cell still holding the same object reads the same (most cells, most frames).
  mutable std::vector<std::pair<ObjectRef, CellView>> cellsRead_;
  // By object slot, the cell where CellOf last saw the object of that generation: checked
  // before it is trusted, since the grid changes in many places.
  struct CellOfObject {
    uint32_t generation = 0;
    int x = 0, y = 0;
  };
  mutable std::vector<CellOfObject> cellsOf_;
};

}  // namespace gemtide
