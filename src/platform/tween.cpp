/*
 * Moves properties of scene objects towards end values along easing curves, either alone or as
 * steps of a sequence that may loop. Play and PlaySequence take records from one pool through Make
 * and queue handles in order_. Advance walks that queue, and Move turns a record's elapsed time
 * into a written value by way of Evaluate, Interpolate and Write. Make and Release keep count_ and
 * the per-object counts in targets_ in step with the live records, while Clear resets them all at
 * once. A released record leaves a dead handle in order_ until the end of the next Advance.
 */
#include "platform/tween.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

#include "platform/game_time.h"

namespace gemtide {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float InPower(float t, int n) {
  return std::pow(t, static_cast<float>(n));
}
float OutPower(float t, int n) {
  return 1 - std::pow(1 - t, static_cast<float>(n));
}
// The factor 2^(n-1) makes both halves meet at 0.5. With n = 2, t = 0.25 gives 2 * 0.0625 = 0.125,
// and t = 0.75 gives 1 - 0.25 / 2 = 0.875.
float InOutPower(float t, int n) {
  return t < 0.5f ? std::pow(2.0f, static_cast<float>(n - 1)) * InPower(t, n)
                  : 1 - std::pow(-2 * t + 2, static_cast<float>(n)) / 2;
}

// Four parabolas of the same steepness, each touching 1 where the next begins. As n1 is d1
// squared, an arc rises by the square of its distance from its centre, measured in units of 1/d1.
// The second has its centre at 1.5 and ends at 2, so it reaches 0.25 + 0.75 = 1.
float OutBounce(float t) {
  constexpr float n1 = 7.5625f, d1 = 2.75f;
  const auto arc = [&](float centre, float lift) {
    const float u = t - centre / d1;
    return n1 * u * u + lift;
  };
  if (t < 1 / d1) return n1 * t * t;
  if (t < 2 / d1) return arc(1.5f, 0.75f);
  if (t < 2.5f / d1) return arc(2.25f, 0.9375f);
  return arc(2.625f, 0.984375f);
}

Quat ToQuat(const std::array<float, 4>& v) {
  return {v[0], v[1], v[2], v[3]};
}

// The property's value now; a component the target lacks reads as the end value.
std::array<float, 4> Read(const GameObject& o, const TweenSpec& spec) {
  switch (spec.property) {
    case TweenProperty::Position: {
      const Vec3 p = o.Position();
      // The unused component is 0 here and in the end value built by Vector, so interpolation
      // leaves it at 0.
      return {p.x, p.y, p.z, 0};
    }
    case TweenProperty::LocalPosition: {
      const Vec3 p = o.localPosition();
      return {p.x, p.y, p.z, 0};
    }
    case TweenProperty::LocalScale: {
      const Vec3 s = o.localScale();
      return {s.x, s.y, s.z, 0};
    }
    case TweenProperty::LocalRotation: {
      const Quat q = o.localRotation();
      return {q.x, q.y, q.z, q.w};
    }
    case TweenProperty::SpriteColor:
      if (!o.sprite) return spec.end;
      return {o.sprite->color.r, o.sprite->color.g, o.sprite->color.b, o.sprite->color.a};
    case TweenProperty::TextColor:
      if (!o.text) return spec.end;
      return {o.text->color.r, o.text->color.g, o.text->color.b, o.text->color.a};
    case TweenProperty::FontSize:
      if (!o.text) return spec.end;
      return {o.text->fontSize, 0, 0, 0};
  }
  return spec.end;
}

// Colours and font size need a component that may be missing; then nothing is written and the
// tween just runs out its time.
void Write(GameObject& o, TweenProperty property, const std::array<float, 4>& v) {
  switch (property) {
    case TweenProperty::Position:
      return o.SetPosition({v[0], v[1], v[2]});
    case TweenProperty::LocalPosition:
      return o.SetLocalPosition({v[0], v[1], v[2]});
    case TweenProperty::LocalScale:
      return o.SetLocalScale({v[0], v[1], v[2]});
    case TweenProperty::LocalRotation:
      return o.SetLocalRotation(ToQuat(v));
    case TweenProperty::SpriteColor:
      if (o.sprite) o.sprite->color = {v[0], v[1], v[2], v[3]};
      return;
    case TweenProperty::TextColor:
      if (o.text) o.text->color = {v[0], v[1], v[2], v[3]};
      return;
    case TweenProperty::FontSize:
      if (o.text) o.text->fontSize = v[0];
      return;
  }
}

// A rotation is interpolated as a whole by Slerp, since its components only mean something
// together; the other properties blend each component on its own. `t` is the eased value, which
// the Back and Elastic curves take outside 0 to 1.
std::array<float, 4> Interpolate(TweenProperty property, const std::array<float, 4>& start,
                                 const std::array<float, 4>& end, float t) {
  if (property == TweenProperty::LocalRotation) {
    const Quat q = Quat::Slerp(ToQuat(start), ToQuat(end), t);
    return {q.x, q.y, q.z, q.w};
  }
  std::array<float, 4> v;
  for (size_t i = 0; i < v.size(); ++i) v[i] = Lerp(start[i], end[i], t);
  return v;
}

TweenSpec Vector(ObjectRef target, TweenProperty property, Vec3 end, float duration, Ease ease) {
  return {target, property, {end.x, end.y, end.z, 0}, duration, ease};
}

TweenSpec Colour(ObjectRef target, TweenProperty property, Color end, float duration, Ease ease) {
  return {target, property, {end.r, end.g, end.b, end.a}, duration, ease};
}

}  // namespace

// Maps the elapsed fraction to the eased one. The end checks matter because some formulas miss
// their ends: InExpo would give 2^-10, about 0.001, at 0. The result may leave 0 to 1 in between:
// InBack at 0.5 is about -0.088.
float Evaluate(Ease ease, float t) {
  // Exact ends for every curve, and no curve is asked outside its domain.
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  // c1 sets how far the Back curves overshoot, and c3 = c1 + 1 makes InBack end at c3 - c1 = 1. c4
  // and c5 are the angular speeds of the Elastic waves, which repeat every 3 and 4.5 units of the
  // scaled time.
  constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
  constexpr float c4 = 2 * kPi / 3, c5 = 2 * kPi / 4.5f;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return InPower(t, 2);
    case Ease::OutQuad:
      return OutPower(t, 2);
    case Ease::InOutQuad:
      return InOutPower(t, 2);
    case Ease::InCubic:
      return InPower(t, 3);
    case Ease::OutCubic:
      return OutPower(t, 3);
    case Ease::InOutCubic:
      return InOutPower(t, 3);
    case Ease::InQuart:
      return InPower(t, 4);
    case Ease::OutQuart:
      return OutPower(t, 4);
    case Ease::InOutQuart:
      return InOutPower(t, 4);
    case Ease::InQuint:
      return InPower(t, 5);
    case Ease::OutQuint:
      return OutPower(t, 5);
    case Ease::InOutQuint:
      return InOutPower(t, 5);
    case Ease::InSine:
      return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
      return std::sin(t * kPi / 2);
    case Ease::InOutSine:
      return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InExpo:
      return std::pow(2.0f, 10 * t - 10);
    case Ease::OutExpo:
      return 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
      // Both halves give 0.5 at the middle: 2^0 / 2 and (2 - 2^0) / 2.
      return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
    case Ease::InCirc:
      return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc:
      return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
      return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                      : (std::sqrt(1 - (-2 * t + 2) * (-2 * t + 2)) + 1) / 2;
    case Ease::InBack:
      return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack:
      return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * (t - 1) * (t - 1);
    case Ease::InOutBack:
      return t < 0.5f ? (4 * t * t * ((c2 + 1) * 2 * t - c2)) / 2
                      : ((2 * t - 2) * (2 * t - 2) * ((c2 + 1) * (2 * t - 2) + c2) + 2) / 2;
    case Ease::InElastic:
      return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * c4);
    case Ease::OutElastic:
      return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
    case Ease::InOutElastic:
      return t < 0.5f ? -(std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c5)) / 2
                      : std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c5) / 2 + 1;
    case Ease::InBounce:
      return 1 - OutBounce(1 - t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      // Each half squeezes a whole bounce into half the time and height, the first one mirrored.
      // At t = 0.25 that is (1 - OutBounce(0.5)) / 2 = (1 - 0.765625) / 2, about 0.117.
      return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
  }
  // Reached only by a value that is no enumerator, which then moves linearly.
  return t;
}

TweenSpec TweenSpec::Position(ObjectRef target, Vec3 end, float duration, Ease ease) {
  return Vector(target, TweenProperty::Position, end, duration, ease);
}
TweenSpec TweenSpec::LocalPosition(ObjectRef target, Vec3 end, float duration, Ease ease) {
  return Vector(target, TweenProperty::LocalPosition, end, duration, ease);
}
TweenSpec TweenSpec::LocalScale(ObjectRef target, Vec3 end, float duration, Ease ease) {
  return Vector(target, TweenProperty::LocalScale, end, duration, ease);
}
// The end may have any length here; Make normalises the copy it stores.
TweenSpec TweenSpec::LocalRotation(ObjectRef target, Quat end, float duration, Ease ease) {
  return {target, TweenProperty::LocalRotation, {end.x, end.y, end.z, end.w}, duration, ease};
}
TweenSpec TweenSpec::SpriteColor(ObjectRef target, Color end, float duration, Ease ease) {
  return Colour(target, TweenProperty::SpriteColor, end, duration, ease);
}
TweenSpec TweenSpec::TextColor(ObjectRef target, Color end, float duration, Ease ease) {
  return Colour(target, TweenProperty::TextColor, end, duration, ease);
}
TweenSpec TweenSpec::FontSize(ObjectRef target, float end, float duration, Ease ease) {
  return {target, TweenProperty::FontSize, {end, 0, 0, 0}, duration, ease};
}

// The empty handle returned for a missing target has generation 0, while records start at 1, so it
// reads as dead.
TweenHandle Tweens::Play(const TweenSpec& spec) {
  GameObject* object = spec.target.Get();
  if (!object) return {};
  const uint32_t index = Make(Kind::Tween, spec);
  records_[index].start = Read(*object, records_[index].spec);
  order_.push_back(HandleOf(index));
  return HandleOf(index);
}

TweenHandle Tweens::PlaySequence(std::vector<TweenSpec> steps, int loops) {
  if (loops == 0) return {};
  const uint32_t sequence = Make(Kind::Sequence, {});
  // Any negative count becomes -1, the one value the rest of the code uses for endless.
  records_[sequence].passesLeft = loops < 0 ? -1 : loops;
  for (const TweenSpec& spec : steps) {
    if (!spec.target) continue;
    // Make can grow records_ and move its elements, so the sequence is looked up again by index
    // instead of being held by reference across this call.
    const uint32_t step = Make(Kind::Step, spec);
    records_[step].sequence = sequence;
    records_[sequence].steps.push_back(step);
  }
  // With every target missing there is nothing to play, so the record goes back to the pool before
  // it is queued.
  if (records_[sequence].steps.empty()) {
    Release(sequence);
    return {};
  }
  // Only the sequence is queued. Its steps advance through it, and queuing them too would move
  // them twice.
  order_.push_back(HandleOf(sequence));
  BeginStep(sequence);  // the first step reads its start now, like a plain tween
  return HandleOf(sequence);
}

// The generation check rejects a handle whose record was released and then reused for another
// tween.
bool Tweens::Alive(TweenHandle tween) const {
  return tween.index < records_.size() && records_[tween.index].live &&
         records_[tween.index].generation == tween.generation;
}

// A dead handle is ignored, so killing twice does no harm. The property keeps the value last
// written to it.
void Tweens::Kill(TweenHandle tween) {
  if (!Alive(tween)) return;
  switch (records_[tween.index].kind) {
    case Kind::Tween:
      return Release(tween.index);
    case Kind::Step:
      return RemoveStep(tween.index);
    case Kind::Sequence:
      return ReleaseSequence(tween.index);
  }
}

// Steps are not in order_ and need no flag: Advance skips a paused sequence as a whole, and its
// steps with it.
void Tweens::PauseAll() {
  for (const TweenHandle h : order_)
    if (Alive(h)) records_[h.index].paused = true;
}

// This also touches free records, which is harmless because Make resets the flag.
void Tweens::PlayAll() {
  for (Record& r : records_) r.paused = false;
}

std::vector<TweenHandle> Tweens::TweensOf(ObjectRef target, bool includeNested) const {
  std::vector<TweenHandle> found;
  // The counts answer the common empty case without walking the queue.
  if (!IsTweening(target, includeNested)) return found;
  for (const TweenHandle h : order_) {
    if (!Alive(h)) continue;
    const Record& r = records_[h.index];
    if (r.kind == Kind::Tween && r.spec.target.SameHandle(target)) found.push_back(h);
    if (r.kind != Kind::Sequence || !includeNested) continue;
    for (const uint32_t step : r.steps)
      if (records_[step].spec.target.SameHandle(target)) found.push_back(HandleOf(step));
  }
  return found;
}

bool Tweens::IsTweening(ObjectRef target, bool includeNested) const {
  if (!target || target.slot() >= targets_.size()) return false;
  const TargetCount& c = targets_[target.slot()];
  // The slot now counts for a different object than the one asked about, so the counts say nothing
  // about this target.
  if (c.generation != target.generation()) return false;
  return c.direct > 0 || (includeNested && c.nested > 0);
}

bool Tweens::Any() const {
  return count_ > 0;
}

size_t Tweens::Count() const {
  return count_;
}

void Tweens::Advance(float dt) {
  // Time scale 0 leaves everything where it is; so does a bogus negative step.
  if (dt > 0) {
    // By index and by handle: a tween created during the pass is appended and advanced in it,
    // and one released during it reads as dead even if its record is reused.
    for (size_t i = 0; i < order_.size(); ++i) {
      // Copied, because a tween appended during the pass may move the storage of order_.
      const TweenHandle h = order_[i];
      if (!Alive(h) || records_[h.index].paused) continue;
      if (records_[h.index].kind == Kind::Sequence) {
        AdvanceSequence(h.index, dt);
        continue;
      }
      // Move overwrites its argument with the time left over. A plain tween has nothing to pass it
      // on to, so a copy keeps `dt` whole for the others.
      double step = dt;
      if (Move(h.index, step) != Outcome::Running) Release(h.index);
    }
  }
  // Runs even when dt is 0, so handles killed between passes are swept out while time stands
  // still.
  std::erase_if(order_, [this](TweenHandle h) { return !Alive(h); });
}

void Tweens::DropTarget(ObjectRef target) {
  if (target.slot() >= targets_.size()) return;
  const TargetCount& c = targets_[target.slot()];
  if (c.generation != target.generation() || c.direct + c.nested == 0) return;
  // Collected first: releasing a step edits its sequence's list.
  std::vector<TweenHandle> dropped;
  for (const TweenHandle h : order_) {
    if (!Alive(h)) continue;
    const Record& r = records_[h.index];
    if (r.kind == Kind::Tween && r.spec.target.SameHandle(target)) dropped.push_back(h);
    if (r.kind != Kind::Sequence) continue;
    for (const uint32_t step : r.steps)
      if (records_[step].spec.target.SameHandle(target)) dropped.push_back(HandleOf(step));
  }
  // A sequence that also has steps on other objects lives on with those; it is released only when
  // its last step goes.
  for (const TweenHandle h : dropped) Kill(h);
}

void Tweens::Clear() {
  free_.clear();
  for (uint32_t i = 0; i < records_.size(); ++i) {
    Record& r = records_[i];
    // A record that is already free moved its generation on when it was released. Moving the live
    // ones on here makes every handle still held elsewhere read as dead.
    if (r.live) ++r.generation;
    r.live = false;
    r.steps.clear();
    free_.push_back(i);
  }
  order_.clear();
  targets_.clear();
  count_ = 0;
}

uint32_t Tweens::Make(Kind kind, const TweenSpec& spec) {
  uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<uint32_t>(records_.size());
    records_.emplace_back();
  }
  // Every field but the generation starts over, in place: assigning a whole new record would
  // zero one first and let go of the list of steps.
  Record& r = records_[index];
  r.live = true;
  r.paused = false;
  r.kind = kind;
  r.spec = spec;
  r.start = {};
  r.elapsed = 0;
  r.sequence = 0;
  r.steps.clear();
  r.current = 0;
  r.stepBegun = false;
  r.passesLeft = 1;
  // The order of the arguments matters: std::max returns the first when the comparison is false,
  // as it is for NaN.
  r.spec.duration = std::max(0.0f, spec.duration);  // also turns NaN into 0
  // Move writes the end value as stored when a tween finishes, so it has to be a unit quaternion
  // by then.
  if (spec.property == TweenProperty::LocalRotation) {
    const Quat q = ToQuat(spec.end).Normalized();
    r.spec.end = {q.x, q.y, q.z, q.w};
  }
  // A sequence is made from an empty spec, so it must return before the target is used below.
  if (kind == Kind::Sequence) {
    ++count_;
    return index;
  }
  // Dereferences the target, so callers must have checked it first, as Play and PlaySequence do.
  assert(&spec.target->world() == &world_ && "tween of another world's object");
  CountTarget(spec.target, kind == Kind::Step);
  if (kind == Kind::Tween) ++count_;
  return index;
}

// Returns one record to the pool and makes its handles dead. It does not release a sequence's
// steps; that is left to ReleaseSequence, or to RemoveStep as they go one by one.
void Tweens::Release(uint32_t index) {
  Record& r = records_[index];
  assert(r.live);
  if (r.kind != Kind::Sequence) UncountTarget(r.spec.target, r.kind == Kind::Step);
  if (r.kind != Kind::Step) --count_;
  r.live = false;
  ++r.generation;
  r.steps.clear();
  free_.push_back(index);
}

void Tweens::RemoveStep(uint32_t step) {
  const uint32_t sequence = records_[step].sequence;
  Release(step);
  Record& s = records_[sequence];
  const auto it = std::find(s.steps.begin(), s.steps.end(), step);
  assert(it != s.steps.end());
  const size_t position = static_cast<size_t>(it - s.steps.begin());
  s.steps.erase(it);
  if (position < s.current) --s.current;
  if (position == s.current) s.stepBegun = false;  // the next step begins in its place
  // An empty sequence is never kept, so a caller must check that the sequence is still live before
  // using it again.
  if (s.steps.empty()) Release(sequence);
}

void Tweens::ReleaseSequence(uint32_t sequence) {
  // Release and not RemoveStep, which would erase from the list being walked here.
  for (const uint32_t step : records_[sequence].steps) Release(step);
  Release(sequence);
}

// Returns false when the target is gone. The step has then been removed, and the sequence too if
// that was its last one.
bool Tweens::BeginStep(uint32_t sequence) {
  Record& s = records_[sequence];
  const uint32_t step = s.steps[s.current];
  const GameObject* object = records_[step].spec.target.Get();
  if (!object) {
    RemoveStep(step);
    return false;
  }
  // Read anew on each pass, so a repeated step starts from wherever the property is by then, not
  // from where it was on the first pass.
  records_[step].start = Read(*object, records_[step].spec);
  records_[step].elapsed = 0;
  s.stepBegun = true;
  return true;
}

// On Finished, `dt` becomes the time left over: 0.45 s elapsed of 0.5 s plus a step of 0.1 s
// leaves 0.05 s. On Gone it is unchanged, so the next step of a sequence gets all of it.
Tweens::Outcome Tweens::Move(uint32_t index, double& dt) {
  Record& r = records_[index];
  GameObject* object = r.spec.target.Get();
  if (!object) return Outcome::Gone;
  r.elapsed += dt;
  if (r.elapsed + kTweenEndTolerance >= r.spec.duration) {
    // The tolerance can end a tween slightly early, when the difference is negative; the leftover
    // is then 0.
    dt = std::max(0.0, r.elapsed - r.spec.duration);
    // Writes the stored end itself, not an interpolated value, so no rounding error remains.
    Write(*object, r.spec.property, r.spec.end);
    return Outcome::Finished;
  }
  const float t = Evaluate(r.spec.ease, static_cast<float>(r.elapsed / r.spec.duration));
  Write(*object, r.spec.property, Interpolate(r.spec.property, r.start, r.spec.end, t));
  return Outcome::Running;
}

// Spends `dt` across as many steps as it covers. With two steps of 0.25 s and a `dt` of 0.3 s, the
// first finishes, and the second begins and moves on by 0.05 s in the same call.
void Tweens::AdvanceSequence(uint32_t sequence, double dt) {
  // At most a pass's worth of step ends per frame, so endless zero-length steps cannot spin;
  // time beyond that is dropped.
  const size_t maxEnds = records_[sequence].steps.size();
  size_t ends = 0;
  // Removing the last step releases the sequence, so liveness is tested before each turn.
  while (records_[sequence].live && ends < maxEnds) {
    Record& s = records_[sequence];
    // Past the last step a new pass begins. An endless sequence stays at -1, since only positive
    // counts go down.
    if (s.current >= s.steps.size()) {
      s.current = 0;
      if (s.passesLeft > 0) --s.passesLeft;
    }
    if (!s.stepBegun && !BeginStep(sequence)) continue;
    const uint32_t step = s.steps[s.current];
    const Outcome outcome = Move(step, dt);
    if (outcome == Outcome::Running) return;
    if (outcome == Outcome::Gone || s.passesLeft == 1) {
      // `current` stays as it is, because the erased step's place is taken by the one after it.
      RemoveStep(step);  // on the last pass a finished step is gone
    } else {
      ++s.current;
      s.stepBegun = false;
    }
    // Steps whose target is gone are not counted. Each of them shortens the list, so they cannot
    // keep the loop going.
    if (outcome == Outcome::Finished) ++ends;
  }
}

void Tweens::CountTarget(const ObjectRef& target, bool nested) {
  if (target.slot() >= targets_.size()) targets_.resize(target.slot() + 1);
  TargetCount& c = targets_[target.slot()];
  // Counts left by an earlier object of the slot belong to tweens that can never resolve.
  if (c.generation != target.generation()) c = {target.generation(), 0, 0};
  ++(nested ? c.nested : c.direct);
}

void Tweens::UncountTarget(const ObjectRef& target, bool nested) {
  if (target.slot() >= targets_.size()) return;
  TargetCount& c = targets_[target.slot()];
  // A newer object has taken over the slot and CountTarget has restarted its counts. Lowering them
  // for a tween of the old object would make the new one look idle too early.
  if (c.generation != target.generation()) return;
  uint32_t& n = nested ? c.nested : c.direct;
  assert(n > 0);
  --n;
}

}  // namespace gemtide
