// The match step: once the board is at rest, clear and score every run, refill, or swap an
// unmatched pair back.
#include <cmath>

#include "board/Main.h"
#include "specials/gem_kinds.h"

namespace gemtide {

void Main::MatchStep(FrameStep& step) {
  if (engine->tweens.Any() && IsBoardBusy()) return;

  std::vector<ObjectRef>& clearList = step.clearList;
  const std::vector<ObjectRef> found = FindMatch(_arrayOfShapes);
  clearList.insert(clearList.end(), found.begin(), found.end());
  const int n = static_cast<int>(clearList.size());

  if (n == 0) {
    if (_FirstObject && _SecondObject) {
      // A gem that an effect took off the board since the swap (its removal still to come)
      // has no cell to go back to: the other one stays where the swap put it.
      if (CellOf(_FirstObject) && CellOf(_SecondObject)) {
        DoSwapMotion(_FirstObject, _SecondObject);
        DoSwapTile(_FirstObject, _SecondObject, _arrayOfShapes);
      }
      _FirstObject = _SecondObject = {};
    }
    return;
  }

  if (timing < 0) timing = 0;
  if (n == 4) engine->StartRoutine(*this, ShowMessage(_Message, "Superb"));
  if (n == 5) engine->StartRoutine(*this, ShowMessage(_Message, "Outstanding"));
  if (n >= 6) engine->StartRoutine(*this, ShowMessage(_Message, "Marvelous"));
  const int points = SaturatingMultiply(n, _scoreIncrement);
  _scoreTotal = SaturatingAdd(_scoreTotal, points);
  engine->events.Post(PointsScored{points, CentreOf(clearList)});

  // The first row that claims an entry: the joker's, then the special kinds in the
  // activation's order; none claims a plain gem.
  auto rowOf = [&](const ObjectRef& entry) -> const GemKind* {
    auto claims = [&](const GemKind& kind) {
      return IsInstanceOf(entry, this->*kind.gem) ||
             (kind.matchTag && entry->tag == kind.matchTag) ||
             (kind.matchesPlayingEffect && _thePlayingEffect == kind.effect);
    };
    if (claims(kJokerKind)) return &kJokerKind;
    for (const GemKind* kind : kActivationOrder)
      if (claims(*kind)) return kind;
    return nullptr;
  };

  for (const ObjectRef& entry : clearList) {
    engine->log.Line(entry->tag);
    // A frozen gem stays on its cell. One the activation already took off the board (a fired
    // flappy bird gem, which leaves only through this step) has no cell to stay on.
    if (entry->tag == "Freeze" && CellOf(entry)) continue;

    const Vec3 at = entry->Position();
    auto show = [&](const TemplateRef& shown, float seconds) {
      engine->Destroy(engine->Instantiate(shown, {at.x, at.y, -2}, Rotation()), seconds);
    };
    if (const GemKind* kind = rowOf(entry)) {
      PlaySound(JokerMatchSound);
      if (kind->matchShown) show(this->*kind->matchShown, kind->matchShownSeconds);
    } else {
      PlaySound(MatchSound);
      show(_particleEffectWhenMatch, 1);
    }
    ClearCell(at, entry);
    engine->tweens.DropTarget(entry);  // every tween of it, nested ones too
    engine->Destroy(entry);
  }
  _FirstObject = _SecondObject = {};
  DoEmptyDown(_arrayOfShapes);
}

}  // namespace gemtide
