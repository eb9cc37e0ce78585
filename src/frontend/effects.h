// The view's own feedback, drawn over the scene and never part of it: a pop for each cleared
// gem, a floating "+N" for a frame's points, the low-time warning on the time bar, a pulse
// round the selected gem, the bomb's blast growing and fading, a glow and inward-streaking
// sparks round the black hole, a ring of frost as each gem freezes, and a marker at the top
// edge while the flappy bird is out of sight above it, and the hint of a move for a player
// stuck. Fed once per simulated frame from the engine's events and the scene (and the hint,
// which the app reads off the round), so a picture of frame N is the same whenever it is drawn.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/components.h"
#include "platform/math.h"

namespace gemtide {

class Engine;
class GameObject;

// A picture or a line of text the view draws among the scene's objects, by its z.
struct Decal {
  std::string sprite;  // art; empty for a text
  std::string text;    // bold and centred, `size.y` world units a line
  Vec3 position;       // world, at the centre
  Vec2 size;           // world units
  Color color;
  float degrees = 0;  // anticlockwise
  std::string clip;   // a placed object whose rectangle it is drawn within; none when empty
};

// What the hint of a move points at, for the frame to come.
struct HintMarks {
  std::vector<Vec3> gems = {};         // a swap's two, or one special gem to tap; world
  bool tap = false;                    // the one gem is to be tapped
  std::optional<Vec3> noMovesAt = {};  // where to say that no move is left
  float seconds = 0;                   // how long the hint has shown
};

class Effects {
 public:
  static constexpr float kPopSeconds = 0.15f;
  static constexpr float kPointsSeconds = 0.9f;
  static constexpr float kLowTimeShare = 0.9f;  // of the time bar, where the warning starts
  static constexpr int kTickFrames = 60;        // between two ticks while the clock runs low
  static constexpr float kBlastGrowSeconds = 0.35f;
  static constexpr float kBlastSeconds = 0.9f;  // gone well before the bomb's 2 s removal
  static constexpr int kPullSparks = 12;        // streaking into the black hole at any time
  static constexpr float kPullSeconds = 0.6f;   // a spark's trip from outside the hole to its rim
  static constexpr float kFrostSeconds = 0.45f;
  // A glint crosses each gem of the hint, one after the other, once a period, and nothing
  // moves between: few pixels change, and only now and then. It moves in steps, so that the
  // picture of most frames is the one shown already, which a window need not draw again.
  static constexpr float kHintPeriod = 2.4f;
  static constexpr float kHintSweepSeconds = 0.6f;
  static constexpr float kHintStagger = 0.2f;  // the second gem's sweep after the first's
  static constexpr float kHintStepSeconds = 0.05f;
  static constexpr float kNoMovesSeconds = 2.5f;

  // The hint for the next Advance to draw.
  void ShowHint(const HintMarks& hint) { hint_ = hint; }

  // After each Step: ages what is shown by the frame's game time, then starts what the
  // frame's events and scene ask for. True when the low-time tick is due this frame.
  bool Advance(const Engine& engine);
  const std::vector<Decal>& Decals() const { return decals_; }
  bool lowTime() const { return lowTime_; }

 private:
  struct Pop {
    SpriteRenderer sprite;
    Vec3 position;
    Vec2 size;  // world units, as last drawn
    float degrees = 0;
    float age = 0;
  };
  struct Points {
    int points = 0;
    Vec3 position;
    float age = 0;
  };

  void Age(float deltaTime);
  void ReadEvents(const Engine& engine);
  bool ReadTimeBar(const GameObject& bar);
  void AddPops();
  void AddPoints();
  void AddSelection(const GameObject& indicator, float age);
  void AddBlast(const GameObject& explosion, float age);
  void AddBlackHolePull(const GameObject& hole, float age);
  void AddFrost(const GameObject& ice, float age);
  void AddTimeWarning(const GameObject& bar, float time);
  void AddBirdMarker(const GameObject& bird, const Engine& engine);
  void AddHint();
  // A line of text over a shadow of its own, both faded by `fade`.
  void AddShadowedText(const std::string& text, Vec3 at, float line, Color color, float fade);

  std::vector<Pop> pops_;
  std::vector<Points> points_;
  // By object handle (slot and generation): the game time an object was first seen.
  std::unordered_map<uint64_t, double> seen_;
  float lastBarShare_ = 0;
  bool lowTime_ = false;
  int framesToTick_ = 0;
  HintMarks hint_;
  std::vector<Decal> decals_;
};

}  // namespace gemtide
