#include "board/Main.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>

namespace gemtide {

void Main::Fields(FieldList<Main>& f) {
  f.Add("_indicator", &Main::_indicator);
  // What stands in a cell is placed by tweens alone: a rigid body would take it out of its cell.
  // The refill picks from the list.
  f.Add("_listOfGems", &Main::_listOfGems).NonEmpty().Refuses(Component::RigidBody);
  // A marker is told from everything else by its name alone.
  f.Add("_emptyGameobject", &Main::_emptyGameobject).Exclusive().Refuses(Component::RigidBody);
  f.Add("_canTransitDiagonally", &Main::_canTransitDiagonally);
  // Each cell holds a scene object: 256 x 256 of them take some 600 MB.
  f.Add("_gridWidth", &Main::_gridWidth).AtLeast(0).AtMost(kMaxGridSide);
  f.Add("_gridHeight", &Main::_gridHeight).AtLeast(0).AtMost(kMaxGridSide);
  f.Add("_theJokerGem", &Main::_theJokerGem).Refuses(Component::RigidBody);
  f.Add("_theJokerGemPurcentToAppear", &Main::_theJokerGemPurcentToAppear);
  f.Add("_theRandomizeGem", &Main::_theRandomizeGem).Refuses(Component::RigidBody);
  f.Add("_theRandomizePurcentToAppear", &Main::_theRandomizePurcentToAppear);
  f.Add("_randomizeGemEffectWhenMatch", &Main::_randomizeGemEffectWhenMatch);
  f.Add("RandomizeSound", &Main::RandomizeSound);
  // Every attempt draws from the random source, so none can be cut without changing the game;
  // attempts that find no gem to take follow one another in one frame, so a count past the
  // largest board's cells is refused.
  f.Add("_theRandomizeNumberOfGems", &Main::_theRandomizeNumberOfGems)
      .AtMost(kMaxGridSide * kMaxGridSide);
  f.Add("_theChangeFateGem", &Main::_theChangeFateGem).Refuses(Component::RigidBody);
  f.Add("_theChangeFatePurcentToAppear", &Main::_theChangeFatePurcentToAppear);
  f.Add("_changeFateGemEffectWhenMatch", &Main::_changeFateGemEffectWhenMatch);
  f.Add("ChangeFateSound", &Main::ChangeFateSound);
  f.Add("_theFlappyBirdGem", &Main::_theFlappyBirdGem).Refuses(Component::RigidBody);
  f.Add("_theFlappyBirdPurcentToAppear", &Main::_theFlappyBirdPurcentToAppear);
  f.Add("_flappyBirdGemEffectWhenMatch", &Main::_flappyBirdGemEffectWhenMatch);
  f.Add("FlappySound", &Main::FlappySound);
  f.Add("_theFlappyBirdStartingPosition", &Main::_theFlappyBirdStartingPosition);
  f.Add("_theFlappyBirdCharacter", &Main::_theFlappyBirdCharacter);
  f.Add("_flappyBirdCharacterXVelocity", &Main::_flappyBirdCharacterXVelocity);
  f.Add("_theResetimeGem", &Main::_theResetimeGem).Refuses(Component::RigidBody);
  f.Add("_theResetimePurcentToAppear", &Main::_theResetimePurcentToAppear);
  f.Add("_theResetimeGemEffectWhenMatch", &Main::_theResetimeGemEffectWhenMatch);
  f.Add("ResetTimeSound", &Main::ResetTimeSound);
  f.Add("_theResetimeAmount", &Main::_theResetimeAmount);
  f.Add("_theBlackHoleGem", &Main::_theBlackHoleGem).Refuses(Component::RigidBody);
  f.Add("_theBlackHolePurcentToAppear", &Main::_theBlackHolePurcentToAppear);
  f.Add("_theBlackHoleGemEffectWhenMatch", &Main::_theBlackHoleGemEffectWhenMatch);
  f.Add("BlackHoleSound", &Main::BlackHoleSound);
  f.Add("_theBlackHoleToAnimate", &Main::_theBlackHoleToAnimate);
  f.Add("_theBlackNumberOfGemsToAspire", &Main::_theBlackNumberOfGemsToAspire);
  f.Add("_theBombGem", &Main::_theBombGem).Refuses(Component::RigidBody);
  f.Add("_theBombPurcentToAppear", &Main::_theBombPurcentToAppear);
  f.Add("_theBombGemEffectWhenMatch", &Main::_theBombGemEffectWhenMatch);
  f.Add("BombermanSound", &Main::BombermanSound);
  f.Add("_theBombExplosion", &Main::_theBombExplosion);
  f.Add("_theBombNumberOfGemsToExplode", &Main::_theBombNumberOfGemsToExplode);
  f.Add("_theFreezeGem", &Main::_theFreezeGem).Refuses(Component::RigidBody);
  f.Add("_theFreezePurcentToAppear", &Main::_theFreezePurcentToAppear);
  f.Add("_theFreezeGemEffectWhenMatch", &Main::_theFreezeGemEffectWhenMatch);
  f.Add("FreezeSound", &Main::FreezeSound);
  f.Add("_theFreezeEffect", &Main::_theFreezeEffect);
  f.Add("_theFreezeTimeToStay", &Main::_theFreezeTimeToStay);
  // Rings past the board's edge freeze nothing but still wait, so none can be cut: a count past
  // the largest board's side is refused.
  f.Add("_theFreezeNumberOfGems", &Main::_theFreezeNumberOfGems).AtMost(kMaxGridSide);
  f.Add("_theIncreasetimeGem", &Main::_theIncreasetimeGem).Refuses(Component::RigidBody);
  f.Add("_theIncreasetimePurcentToAppear", &Main::_theIncreasetimePurcentToAppear);
  f.Add("_theIncreasetimeGemEffectWhenMatch", &Main::_theIncreasetimeGemEffectWhenMatch);
  f.Add("IncreaseTimeSound", &Main::IncreaseTimeSound);
  f.Add("_theIncreasetimeAmount", &Main::_theIncreasetimeAmount);
  f.Add("_theBlindnessGem", &Main::_theBlindnessGem).Refuses(Component::RigidBody);
  f.Add("_theBlindnessPurcentToAppear", &Main::_theBlindnessPurcentToAppear);
  f.Add("_theBlindnessGemEffectWhenMatch", &Main::_theBlindnessGemEffectWhenMatch);
  f.Add("BlindnessSound", &Main::BlindnessSound);
  f.Add("_theBlindnessToAnimate", &Main::_theBlindnessToAnimate);
  f.Add("_theBlindnessTimeToStay", &Main::_theBlindnessTimeToStay);
  f.Add("_Tutorial", &Main::_Tutorial);
  f.Add("_particleEffect", &Main::_particleEffect);
  f.Add("_particleEffectWhenMatch", &Main::_particleEffectWhenMatch);
  f.Add("_particleEffectWhenMatchTheJoker", &Main::_particleEffectWhenMatchTheJoker);
  f.Add("_MessageEffectWhenShown", &Main::_MessageEffectWhenShown);
  f.Add("_Message", &Main::_Message).Needs(Component::Text);
  f.Add("MatchSound", &Main::MatchSound);
  f.Add("JokerMatchSound", &Main::JokerMatchSound);
  f.Add("MenuSound", &Main::MenuSound);
  f.Add("TimeUpSound", &Main::TimeUpSound);
  f.Add("EndSound", &Main::EndSound);
  f.Add("BestScoreSound", &Main::BestScoreSound);
  f.Add("PowerSound", &Main::PowerSound);
  f.Add("LevelUpSound", &Main::LevelUpSound);
  f.Add("_timerCoef", &Main::_timerCoef);
  f.Add("_Time", &Main::_Time);
  f.Add("_TimeIsUp", &Main::_TimeIsUp);
  f.Add("_PauseButton", &Main::_PauseButton);
  f.Add("_PlayButton", &Main::_PlayButton);
  f.Add("_MenuButton", &Main::_MenuButton);
  f.Add("_ReloadButton", &Main::_ReloadButton);
  f.Add("_PausedBackground", &Main::_PausedBackground);
  f.Add("_ScoreBoard", &Main::_ScoreBoard);
  f.Add("_CurrentScore", &Main::_CurrentScore).Needs(Component::Text);
  f.Add("_BestScore", &Main::_BestScore).Needs(Component::Text);
  f.Add("_CurrentLevel", &Main::_CurrentLevel).Needs(Component::Text);
  f.Add("_BestLevel", &Main::_BestLevel).Needs(Component::Text);
  f.Add("_Level", &Main::_Level);
  f.Add("_LevelTextValue", &Main::_LevelTextValue).Needs(Component::Text);
  // The countdown fades its text by its sprite's colour.
  f.Add("_CountDown", &Main::_CountDown).Needs(Component::Text).Needs(Component::Sprite);
  f.Add("_scoreIncrement", &Main::_scoreIncrement);
  f.Add("_Amount", &Main::_Amount);
  f.ObjectNeeds(Component::Text);  // the score is written there
}

void Main::Start() {
  emptyName_ = _emptyGameobject->name + std::string(kInstanceSuffix);
  jokerName_ = _theJokerGem->name + std::string(kInstanceSuffix);

  UpdateLevel(0);
  progress = timing * _timerCoef;
  const Vec3 timeScale = _Time->localScale();
  _Time->SetLocalScale({Clamp01(progress), timeScale.y, 0});

  _arrayOfShapes.assign(_gridWidth, std::vector<ObjectRef>(_gridHeight));
  for (int x = 0; x < _gridWidth; ++x) {
    for (int y = 0; y < _gridHeight; ++y) {
      _arrayOfShapes[x][y] =
          engine->Instantiate(_emptyGameobject, {float(x), float(y), 0}, Rotation());
    }
  }
  engine->Repeat(*this, "DoShapeEffect", 1, 0.21, [this] { DoShapeEffect(); });
  engine->StartRoutine(*this, Init());
  DoEmptyDown(_arrayOfShapes);
}

bool Main::IsInstanceOf(ObjectRef candidate, const TemplateRef& t) const {
  const GameObject* o = candidate.Get();
  if (!o || !t) return false;
  const std::string_view name = o->name;
  return name.size() == t->name.size() + kInstanceSuffix.size() && name.starts_with(t->name) &&
         name.ends_with(kInstanceSuffix);
}

bool Main::IsEmptyMarker(ObjectRef candidate) const {
  const GameObject* o = candidate.Get();
  return o && o->name == emptyName_;
}

void Main::ClearCell(Vec3 at, ObjectRef handled) {
  int x = static_cast<int>(std::trunc(at.x));
  int y = static_cast<int>(std::trunc(at.y));
  // An effect that waits between its tiles may find one moved since it read it (a cascade
  // dropped it, a swap took it): its cell is where the grid holds it now. One already out of
  // the grid has left its cell; that cell is cleared again only while it holds a marker,
  // never once a gem has fallen into it, which would leave that gem on no cell at all.
  if (handled) {
    if (const auto held = CellOf(handled)) {
      std::tie(x, y) = *held;
    } else if (!IsEmptyMarker(CellAt(x, y))) {
      return;
    }
  }

  ObjectRef& cell = _arrayOfShapes[x][y];
  // A marker pushed out of the grid stands for no cell any more: it must neither linger
  // in the scene nor answer presses. The one being cleared goes when its caller says, but it
  // stops answering presses now (a press on a marker refills the board).
  if (IsEmptyMarker(cell)) {
    if (cell != handled)
      engine->Destroy(cell);
    else
      cell->SetActive(false);
  }
  cell = engine->Instantiate(_emptyGameobject, {float(x), float(y), -1}, Rotation());
}

std::optional<std::pair<int, int>> Main::CellOf(ObjectRef object) const {
  if (!object) return std::nullopt;
  // The cell last seen holding the object, if it still does: each object stands in one cell,
  // so that is the cell the search would find.
  if (object.slot() < cellsOf_.size()) {
    const CellOfObject& seen = cellsOf_[object.slot()];
    if (seen.generation == object.generation() && CellAt(seen.x, seen.y) == object)
      return std::pair{seen.x, seen.y};
  }
  // Else one pass over the grid notes where every object stands, the first cell of each last.
  std::optional<std::pair<int, int>> found;
  for (int x = static_cast<int>(_arrayOfShapes.size()) - 1; x >= 0; --x) {
    for (int y = static_cast<int>(_arrayOfShapes[x].size()) - 1; y >= 0; --y) {
      const ObjectRef& cell = _arrayOfShapes[x][y];
      if (!cell) continue;
      if (cell.slot() >= cellsOf_.size()) cellsOf_.resize(cell.slot() + 1);
      cellsOf_[cell.slot()] = {cell.generation(), x, y};
      if (cell == object) found = std::pair{x, y};
    }
  }
  return found;
}

ObjectRef Main::CellAt(int x, int y) const {
  if (x < 0 || x >= static_cast<int>(_arrayOfShapes.size())) return {};
  const std::vector<ObjectRef>& column = _arrayOfShapes[x];
  if (y < 0 || y >= static_cast<int>(column.size())) return {};
  return column[y];
}

int Main::ReachToFarthestEdge(int x, int y) const {
  const int64_t width = static_cast<int64_t>(_arrayOfShapes.size());
  const int64_t height = width > 0 ? static_cast<int64_t>(_arrayOfShapes[0].size()) : 0;
  const int64_t reach = std::max({int64_t{x}, width - 1 - x, int64_t{y}, height - 1 - y});
  return static_cast<int>(std::min<int64_t>(reach, std::numeric_limits<int>::max()));
}

void Main::FadeOut(ObjectRef target, float seconds, Ease ease) {
  const Color color = target->sprite ? target->sprite->color : Color{};
  engine->tweens.Play(TweenSpec::SpriteColor(target, color.WithAlpha(0), seconds, ease));
}

void Main::PlaySound(const Sound& sound) {
  if (object->audio) object->audio->PlayOneShot(sound);
}

bool Main::IsBoardBusy() const {
  for (const auto& column : _arrayOfShapes)
    for (const ObjectRef& cell : column)
      if (engine->tweens.IsTweening(cell)) return true;
  return false;
}

}  // namespace gemtide
