// The tween library: one property of one scene object moves to an end value over a duration
// in game seconds, along an easing curve.
//
// Rules the game relies on:
// - The start value is read when the tween is created (for a sequence step, when that
//   step begins). The first advance happens in the tween pass of the frame that created it.
// - Tweens advance in creation order, so of two tweens on one property of one target, the
//   later one writes last every frame and wins.
// - A tween that has finished, or was killed, is gone at once: it no longer targets
//   anything, Alive() is false, and routines waiting for it resume.
// - Tweens of a removed object are dropped when its removal takes effect.
// - PauseAll pauses the tweens that exist now; tweens created later run. PlayAll resumes
//   every paused tween.
// - Targets are queried without or with tweens nested in sequences. A sequence itself has
//   no target.
// - A target without the tweened component (no sprite, no text label) gets a tween that
//   writes nothing but still runs its duration. A target already gone gets a dead handle.
// - In a sequence, time left over past a step's end carries into the next step, so a looping
//   sequence keeps its period. Each step is a nested tween with its own handle: it stays alive
//   until the sequence's last pass has played it, and killing it drops it from every pass.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace gemtide {

// Penner's easing curves; each maps 0 to 0 and 1 to 1.
// clang-format off
enum class Ease {
  Linear,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InSine, OutSine, InOutSine,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};
// clang-format on
float Evaluate(Ease ease, float t);

enum class TweenProperty {
  Position,  // world position
  LocalPosition,
  LocalScale,
  LocalRotation,  // end value given as raw quaternion components, normalised here
  SpriteColor,    // the sprite renderer's material colour
  TextColor,      // the text label's colour
  FontSize,       // the text label's font size
};

struct TweenSpec {
  ObjectRef target;
  TweenProperty property = TweenProperty::Position;
  std::array<float, 4> end{};  // x y z (w), r g b a, or the font size first
  float duration = 0;
  Ease ease = Ease::OutQuart;

  static TweenSpec Position(ObjectRef target, Vec3 end, float duration, Ease ease);
  static TweenSpec LocalPosition(ObjectRef target, Vec3 end, float duration, Ease ease);
  static TweenSpec LocalScale(ObjectRef target, Vec3 end, float duration, Ease ease);
  static TweenSpec LocalRotation(ObjectRef target, Quat end, float duration, Ease ease);
  static TweenSpec SpriteColor(ObjectRef target, Color end, float duration, Ease ease);
  static TweenSpec TextColor(ObjectRef target, Color end, float duration, Ease ease);
  static TweenSpec FontSize(ObjectRef target, float end, float duration, Ease ease);
};

// Refers to a tween; reads as not alive once it has finished or was killed.
struct TweenHandle {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool operator==(const TweenHandle&) const = default;
};

class Tweens {
 public:
  explicit Tweens(World& world) : world_(world) {}

  TweenHandle Play(const TweenSpec& spec);
  // Steps run one after another; loops -1 repeats without end, n plays n passes (0: none).
  TweenHandle PlaySequence(std::vector<TweenSpec> steps, int loops = 1);

  bool Alive(TweenHandle tween) const;
  // Stops it where it is. Killing a step of a sequence removes that step only.
  void Kill(TweenHandle tween);
  void PauseAll();
  void PlayAll();

  // Unfinished tweens whose target is `target`.
  std::vector<TweenHandle> TweensOf(ObjectRef target, bool includeNested) const;
  // The same question answered without building a list (the board asks it per cell).
  bool IsTweening(ObjectRef target, bool includeNested = false) const;
  // Plain tweens and sequences; the steps of a sequence are not counted apart.
  bool Any() const;
  size_t Count() const;

  // The tween pass of a frame: advance every running tween by `dt` game seconds.
  void Advance(float dt);
  // Drops every tween of an object whose removal is taking effect.
  void DropTarget(ObjectRef target);
  void Clear();

 private:
  enum class Kind : uint8_t { Tween, Sequence, Step };
  enum class Outcome { Running, Finished, Gone };
  // Handles index one pool of records; a record's generation moves on when it is released.
  // Make resets a reused record field by field.
  struct Record {
    uint32_t generation = 1;
    bool live = false;
    bool paused = false;  // plain tweens and sequences; a step follows its sequence
    Kind kind = Kind::Tween;
    // A plain tween or a step.
    TweenSpec spec;
    std::array<float, 4> start{};
    double elapsed = 0;     // double, so that a sum of frame steps lands on the duration
    uint32_t sequence = 0;  // a step's owner
    // A sequence.
    std::vector<uint32_t> steps;  // records of the steps still to play, in order
    size_t current = 0;
    bool stepBegun = false;  // whether steps[current] has read its start value
    int passesLeft = 1;      // this one included; -1 without end
  };
  // Per object slot, so that IsTweening is a look-up.
  struct TargetCount {
    uint32_t generation = 0;  // the object generation the counts belong to
    uint32_t direct = 0;
    uint32_t nested = 0;
  };

  TweenHandle HandleOf(uint32_t index) const { return {index, records_[index].generation}; }
  uint32_t Make(Kind kind, const TweenSpec& spec);
  void Release(uint32_t index);
  void RemoveStep(uint32_t step);
  void ReleaseSequence(uint32_t sequence);
  bool BeginStep(uint32_t sequence);
  Outcome Move(uint32_t index, double& dt);
  void AdvanceSequence(uint32_t sequence, double dt);
  void CountTarget(const ObjectRef& target, bool nested);
  void UncountTarget(const ObjectRef& target, bool nested);

  World& world_;
  std::vector<Record> records_;
  std::vector<uint32_t> free_;
  // Plain tweens and sequences in creation order; released ones linger until the next pass.
  std::vector<TweenHandle> order_;
  std::vector<TargetCount> targets_;
  size_t count_ = 0;
};

}  // namespace gemtide
