#include "frontend/effects.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "platform/engine.h"

namespace gemtide {

namespace {

// The scene's objects the effects follow, by the names the game scene gives them.
constexpr std::string_view kIndicator = "Indicator(Clone)";
constexpr std::string_view kExplosion = "Explosion(Clone)";
constexpr std::string_view kBird = "Bird(Clone)";
constexpr std::string_view kBlackHole = "BlackHoleAnim(Clone)";
constexpr std::string_view kIce = "Ice(Clone)";
constexpr std::string_view kTimeBar = "TimeBar";

// Over the board's gems and effects, under the panels that slide over the board.
constexpr float kOverBoardZ = -4;
// The selected gem's glow sits just behind it; the marker goes over everything.
constexpr float kBehindGem = 1.5f;
constexpr float kMarkerZ = -20;

constexpr Color kFlash{1, 1, 1, 0.9f};
constexpr Color kPointsColor{1, 0.93f, 0.45f, 1};
constexpr Color kPointsShadow{0.12f, 0.04f, 0.22f, 0.85f};
constexpr Color kSelectionGlow{0.45f, 0.95f, 1, 1};
constexpr Color kWarning{1, 0.12f, 0.08f, 1};
constexpr std::string_view kWarningArt = "bar-fill-time";
constexpr Color kHoleGlow{0.78f, 0.62f, 1, 1};
constexpr Color kPullColors[] = {{1, 0.82f, 0.97f, 1}, {0.7f, 0.95f, 1, 1}};
constexpr Color kFrostColor{0.85f, 0.96f, 1, 1};
constexpr Color kHintGlow{1, 0.9f, 0.55f, 1};
constexpr Color kHintGlint{1, 1, 0.92f, 1};
constexpr Color kNoMovesColor{1, 0.8f, 0.7f, 1};

constexpr float kPopGrowShare = 0.4f;     // of the pop spent growing, the rest shrinking
constexpr float kPopGrowth = 0.3f;        // of the gem's size at the pop's largest
constexpr float kPointsLine = 0.6f;       // world units
constexpr float kPointsRise = 0.9f;       // world units over the label's life
constexpr float kSelectionPeriod = 0.8f;  // seconds a pulse
constexpr float kWarningHertz = 2;

bool IsGemArt(std::string_view sprite) {
  return sprite.starts_with("gem-") || sprite.starts_with("special-");
}

uint64_t HandleKey(const ObjectRef& ref) {
  return static_cast<uint64_t>(ref.slot()) << 32 | ref.generation();
}

// 0 to 1 and back, `hertz` times a second.
float Pulse(float seconds, float hertz) {
  return 0.5f - 0.5f * std::cos(2 * std::numbers::pi_v<float> * hertz * seconds);
}

Vec2 DrawnSize(const SpriteRenderer& sprite, Vec3 scale) {
  return {sprite.size.x * std::fabs(scale.x), sprite.size.y * std::fabs(scale.y)};
}

}  // namespace

bool Effects::Advance(const Engine& engine) {
  Age(engine.deltaTime());
  ReadEvents(engine);
  decals_.clear();
  const float time = static_cast<float>(engine.time());
  AddPops();
  AddPoints();
  bool tick = false;
  bool barSeen = false;
  for (const ObjectRef& ref : engine.world.Objects()) {
    const GameObject* object = ref.Get();
    if (!object || object->removed() || !object->ActiveInHierarchy()) continue;
    const auto [first, added] = seen_.try_emplace(HandleKey(ref), engine.time());
    const float age = static_cast<float>(engine.time() - first->second);
    if (object->name == kTimeBar && object->sprite) {
      barSeen = true;
      tick = ReadTimeBar(*object);
      if (lowTime_) AddTimeWarning(*object, time);
    } else if (!object->sprite) {
      continue;
    } else if (object->name == kIndicator) {
      AddSelection(*object, age);
    } else if (object->name == kExplosion) {
      AddBlast(*object, age);
    } else if (object->name == kBlackHole) {
      AddBlackHolePull(*object, age);
    } else if (object->name == kIce) {
      AddFrost(*object, age);
    } else if (object->name == kBird) {
      AddBirdMarker(*object, engine);
    }
  }
  if (!barSeen) lowTime_ = false;
  AddHint();
  std::erase_if(seen_, [&](const auto& item) {
    return !engine.world.Resolve(static_cast<uint32_t>(item.first >> 32),
                                 static_cast<uint32_t>(item.first));
  });
  return tick;
}

void Effects::Age(float deltaTime) {
  for (Pop& pop : pops_) pop.age += deltaTime;
  for (Points& points : points_) points.age += deltaTime;
  // Ages are sums of frame times in floats: a whole number of frames may fall just short.
  constexpr float kSlack = 1e-4f;
  std::erase_if(pops_, [](const Pop& pop) { return pop.age >= kPopSeconds - kSlack; });
  std::erase_if(points_,
                [](const Points& points) { return points.age >= kPointsSeconds - kSlack; });
}

// A scene's start removes every object of the last one: what its gems did is over.
void Effects::ReadEvents(const Engine& engine) {
  int points = 0;
  Vec3 sum;
  int places = 0;
  for (const Event& event : engine.events.Frame()) {
    if (std::holds_alternative<SceneStarted>(event.data)) {
      pops_.clear();
      points_.clear();
      seen_.clear();
      points = places = 0;
      sum = {};
    } else if (const auto* removed = std::get_if<ObjectRemoved>(&event.data)) {
      if (!removed->active || !removed->sprite || !removed->sprite->visible ||
          !IsGemArt(removed->sprite->sprite))
        continue;
      const Vec2 size = DrawnSize(*removed->sprite, removed->scale);
      if (size.x <= 0 || size.y <= 0) continue;  // swallowed to nothing already
      pops_.push_back({*removed->sprite, removed->position, size, removed->rotation.ZDegrees(), 0});
    } else if (const auto* scored = std::get_if<PointsScored>(&event.data)) {
      points += scored->points;
      sum = sum + scored->position;
      ++places;
    }
  }
  // One label for the frame, over the middle of what scored in it.
  if (points > 0) points_.push_back({points, sum * (1.0f / static_cast<float>(places)), 0});
}

// The bar's length is the elapsed share of the round; it grows only while the clock runs.
bool Effects::ReadTimeBar(const GameObject& bar) {
  const float share = bar.localScale().x;
  const bool running = share > lastBarShare_;
  lastBarShare_ = share;
  lowTime_ = share >= kLowTimeShare;
  if (!lowTime_) {
    framesToTick_ = 0;
    return false;
  }
  if (!running) return false;
  const bool tick = framesToTick_ <= 0;
  if (tick) framesToTick_ = kTickFrames;
  --framesToTick_;
  return tick;
}

void Effects::AddPops() {
  for (const Pop& pop : pops_) {
    const float t = pop.age / kPopSeconds;
    const float grown = t < kPopGrowShare
                            ? 1 + kPopGrowth * t / kPopGrowShare
                            : (1 + kPopGrowth) * (1 - (t - kPopGrowShare) / (1 - kPopGrowShare));
    const Vec2 size = pop.size * grown;
    // Within what clipped the gem: a gem popping as it falls in above the board stays unseen.
    decals_.push_back({pop.sprite.sprite,
                       {},
                       pop.position,
                       size,
                       pop.sprite.color,
                       pop.degrees,
                       pop.sprite.clip});
    decals_.push_back({"pop-flash",
                       {},
                       {pop.position.x, pop.position.y, pop.position.z - 0.01f},
                       size * 1.3f,
                       kFlash.WithAlpha(kFlash.a * (1 - t)),
                       0,
                       pop.sprite.clip});
  }
}

void Effects::AddPoints() {
  for (const Points& points : points_) {
    const float t = points.age / kPointsSeconds;
    const float rise = kPointsRise * Evaluate(Ease::OutQuart, t);
    const float fade = t < 0.5f ? 1 : 1 - (t - 0.5f) * 2;
    const float line = kPointsLine * Lerp(0.7f, 1, Clamp01(t * 8));
    AddShadowedText("+" + std::to_string(points.points),
                    {points.position.x, points.position.y + rise, kOverBoardZ}, line, kPointsColor,
                    fade);
  }
}

void Effects::AddShadowedText(const std::string& text, Vec3 at, float line, Color color,
                              float fade) {
  constexpr float kShadowOffset = 0.045f;
  decals_.push_back({{},
                     text,
                     {at.x + kShadowOffset, at.y - kShadowOffset, at.z + 0.01f},
                     {line, line},
                     kPointsShadow.WithAlpha(kPointsShadow.a * fade),
                     0,
                     {}});
  decals_.push_back({{}, text, at, {line, line}, color.WithAlpha(color.a * fade), 0, {}});
}

void Effects::AddSelection(const GameObject& indicator, float age) {
  const float pulse = Pulse(age, 1 / kSelectionPeriod);
  const Vec3 at = indicator.Position();
  const Vec2 size = DrawnSize(*indicator.sprite, indicator.LossyScale()) * (1.2f + 0.15f * pulse);
  decals_.push_back({"selection-glow",
                     {},
                     {at.x, at.y, at.z + kBehindGem},
                     size,
                     kSelectionGlow.WithAlpha(0.55f + 0.45f * pulse),
                     0,
                     {}});
}

// The blast bursts out fast and fades long before the bomb's cells are refilled.
void Effects::AddBlast(const GameObject& explosion, float age) {
  if (age >= kBlastSeconds) return;
  const float grow = Evaluate(Ease::OutQuart, Clamp01(age / kBlastGrowSeconds));
  const float fade = age < kBlastGrowSeconds
                         ? 1
                         : 1 - (age - kBlastGrowSeconds) / (kBlastSeconds - kBlastGrowSeconds);
  const Vec3 at = explosion.Position();
  decals_.push_back({explosion.sprite->sprite,
                     {},
                     {at.x, at.y, at.z - 2},
                     DrawnSize(*explosion.sprite, explosion.LossyScale()) * Lerp(0.4f, 1.8f, grow),
                     explosion.sprite->color.WithAlpha(explosion.sprite->color.a * fade),
                     0,
                     explosion.sprite->clip});
}

// The hole's art spins and fades by itself; on a dark board it needs a bright edge, and
// sparks drawn in from around it say what it does to the gems there.
void Effects::AddBlackHolePull(const GameObject& hole, float age) {
  const Vec3 at = hole.Position();
  const float size = DrawnSize(*hole.sprite, hole.LossyScale()).x;
  const float shown = hole.sprite->color.a;
  if (size <= 0 || shown <= 0) return;
  const float pulse = Pulse(age, 2.5f);
  decals_.push_back({"hole-glow",
                     {},
                     {at.x, at.y, at.z + 0.01f},
                     Vec2{size, size} * (1.08f + 0.06f * pulse),
                     kHoleGlow.WithAlpha(shown * (0.6f + 0.4f * pulse)),
                     0,
                     hole.sprite->clip});
  // Each spark starts at its own share of the trip, so they arrive one after another; the
  // trip speeds up and turns anticlockwise, the way the art spins.
  constexpr float kOuter = 0.62f;  // of the hole's size, from its centre
  constexpr float kInner = 0.16f;  // its rim
  constexpr float kTurn = 1.4f;    // radians over a trip
  constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
  for (int i = 0; i < kPullSparks; ++i) {
    const float start = std::fmod(static_cast<float>(i) * 0.618034f, 1.0f);
    const float trip = std::fmod(age / kPullSeconds + start, 1.0f);
    const float along = trip * trip;
    const float radius = size * Lerp(kOuter, kInner, along);
    const float angle = kTwoPi * static_cast<float>(i) / kPullSparks + kTurn * along;
    // Heading: the derivative of the path over the trip, inward and turning.
    const float dRadius = size * (kInner - kOuter) * 2 * trip;
    const float dAngle = kTurn * 2 * trip;
    const float dx = dRadius * std::cos(angle) - radius * dAngle * std::sin(angle);
    const float dy = dRadius * std::sin(angle) + radius * dAngle * std::cos(angle);
    const float fade = std::min({1.0f, trip / 0.15f, (1 - trip) / 0.15f});
    const float length = size * 0.26f * (1 - 0.5f * along);
    decals_.push_back(
        {"streak",
         {},
         {at.x + radius * std::cos(angle), at.y + radius * std::sin(angle), at.z - 0.05f},
         {length, length / 2.6f},
         kPullColors[i % 2].WithAlpha(shown * fade),
         std::atan2(dy, dx) * 180 / std::numbers::pi_v<float>,
         hole.sprite->clip});
  }
}

// Ice laid over a gem bursts out as a ring of frost, then leaves the ice to say it is frozen.
void Effects::AddFrost(const GameObject& ice, float age) {
  if (age >= kFrostSeconds) return;
  const float t = age / kFrostSeconds;
  const Vec3 at = ice.Position();
  decals_.push_back(
      {"frost-ring",
       {},
       {at.x, at.y, at.z - 0.05f},
       DrawnSize(*ice.sprite, ice.LossyScale()) * Lerp(0.5f, 1.7f, Evaluate(Ease::OutQuart, t)),
       kFrostColor.WithAlpha(1 - t * t),
       0,
       ice.sprite->clip});
}

// The bar shows the time spent; what is left of its length pulses red.
void Effects::AddTimeWarning(const GameObject& bar, float time) {
  const SpriteRenderer& sprite = *bar.sprite;
  const Vec3 scale = bar.LossyScale();
  const Vec2 full = DrawnSize(sprite, {1, scale.y, 1});
  const float spent = full.x * scale.x;
  const Vec3 at = bar.Position();
  const float left = at.x - spent * sprite.pivot.x;
  const Vec3 centre{left + (spent + full.x) / 2, at.y + full.y * (0.5f - sprite.pivot.y),
                    at.z - 0.01f};
  decals_.push_back({std::string(kWarningArt),
                     {},
                     centre,
                     {full.x - spent, full.y},
                     kWarning.WithAlpha(0.35f + 0.65f * Pulse(time, kWarningHertz)),
                     0,
                     {}});
}

// Each gem of the hint glows gold while a glint crosses it, lower left to upper right;
// a gem to fire has a hand below that taps it as it shines. Drawn at the gem's own depth, so
// that what covers the board (the blindness cloud, the pause menu) covers the hint too.
void Effects::AddHint() {
  // A little over the step: a sum of frame times may fall just short of one.
  const float seconds = std::floor(hint_.seconds / kHintStepSeconds + 1e-3f) * kHintStepSeconds;
  for (size_t i = 0; i < hint_.gems.size(); ++i) {
    const Vec3 at = hint_.gems[i];
    const float since = seconds - kHintStagger * static_cast<float>(i);
    const float phase = std::fmod(std::max(since, 0.0f), kHintPeriod);
    const float t = since >= 0 && phase < kHintSweepSeconds ? phase / kHintSweepSeconds : 0;
    const float shine = std::sin(std::numbers::pi_v<float> * t);
    if (hint_.tap) {
      constexpr float kBelow = 0.55f, kTapReach = 0.12f;
      decals_.push_back({"hand",
                         {},
                         {at.x + 0.12f, at.y - kBelow + kTapReach * shine, at.z - 0.4f},
                         {0.8f, 0.8f},
                         Color{},
                         0,
                         {}});
    }
    if (shine <= 0) continue;
    // At the art's own sizes, unturned: a picture drawn at its raster's size costs least.
    decals_.push_back({"pop-flash",
                       {},
                       {at.x, at.y, at.z - 0.2f},
                       {1, 1},
                       kHintGlow.WithAlpha(0.75f * shine),
                       0,
                       {}});
    const float across = Lerp(-0.3f, 0.3f, t);
    decals_.push_back({"spark",
                       {},
                       {at.x + across, at.y + across, at.z - 0.3f},
                       {0.5f, 0.5f},
                       kHintGlint.WithAlpha(shine),
                       0,
                       {}});
  }
  if (hint_.noMovesAt && seconds < kNoMovesSeconds) {
    const float t = seconds / kNoMovesSeconds;
    const float fade = std::min({1.0f, t * 8, (1 - t) * 4});
    const Vec3 at{hint_.noMovesAt->x, hint_.noMovesAt->y, kOverBoardZ};
    // On a plaque of its own: over the gems' colours the words alone would not read.
    decals_.push_back({"record-badge",
                       {},
                       {at.x, at.y, at.z + 0.05f},
                       {5.6f, 1.25f},
                       Color{}.WithAlpha(fade),
                       0,
                       {}});
    AddShadowedText("No moves left", at, 0.62f, kNoMovesColor, fade);
  }
}

// Out of sight above the screen the bird still falls and still flaps: a tap would send it
// higher, so the player is shown where it is.
void Effects::AddBirdMarker(const GameObject& bird, const Engine& engine) {
  const Camera& camera = engine.camera;
  const float top = camera.position.y + camera.halfHeight;
  const float bottom =
      bird.Position().y - DrawnSize(*bird.sprite, bird.LossyScale()).y * bird.sprite->pivot.y;
  if (bottom <= top) return;
  constexpr float kMarker = 0.7f;
  const float margin = kMarker * 0.6f;
  const float x = std::clamp(bird.Position().x, camera.position.x - camera.HalfWidth() + margin,
                             camera.position.x + camera.HalfWidth() - margin);
  // Smaller the higher it is, down to two thirds.
  const float size = kMarker * std::clamp(1 - (bottom - top) / 12, 0.66f, 1.0f);
  decals_.push_back({"bird-marker", {}, {x, top - margin, kMarkerZ}, {size, size}, Color{}, 0, {}});
}

}  // namespace gemtide
