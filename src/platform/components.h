// The components a scene object may carry, as plain data. Systems (physics, audio, the
// window) read and write them; behaviours are the only components with code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/audio.h"
#include "platform/math.h"

namespace gemtide {

// The components a behaviour's field may ask of what it names: one it reads
// (FieldConstraints::Needs), or one it cannot have (FieldConstraints::Refuses, a rigid body on
// what tweens place: the physics would move it too). The loader refuses wiring that breaks one.
enum class Component { Sprite, Text, RigidBody };
constexpr std::string_view ComponentName(Component component) {
  switch (component) {
    case Component::Sprite:
      return "sprite";
    case Component::Text:
      return "text label";
    case Component::RigidBody:
      return "rigid body";
  }
  return "component";
}

struct SpriteRenderer {
  std::string sprite;  // art name, a file under assets/ without the extension
  Color color;         // the material colour, tinting the art; alpha fades it
  bool visible = true;
  Vec2 size{1, 1};         // world units at scale 1
  Vec2 pivot{0.5f, 0.5f};  // where the object's position sits on the art, 0..1 from bottom left
  // A placed object whose sprite's rectangle the art is cut to (a window onto the board);
  // empty: drawn whole.
  std::string clip = {};
};

enum class TextAlign { Left, Center, Right };

struct TextLabel {
  std::string text;
  float fontSize = 40;
  Color color;
  TextAlign alignment = TextAlign::Center;
  float characterSize = 0.02f;  // world units per font size point
  bool bold = false;
  // Where the text is drawn from the object's position, world units at scale 1: a template
  // placed by the game at a fixed point can still centre its text where it reads best.
  Vec2 offset;
  // A rim around the glyphs, a share of the font size (0 for none), so that a label reads over
  // gems of any colour; it fades with the text.
  float outline = 0;
  Color outlineColor{0, 0, 0, 1};

  static constexpr float kMaxOutline = 0.25f;  // thicker, the glyphs' holes fill in
};

struct Collider2D {
  enum class Shape { Box, Circle };
  Shape shape = Shape::Box;
  Vec2 size{1, 1};  // box extent at scale 1
  float radius = 0.5f;
  Vec2 offset;
};

struct RigidBody2D {
  Vec2 velocity;  // world units per second; the game may set it at any time
  float gravityScale = 1;
  float linearDrag = 0;
  float mass = 1;
};

// Moves its object by `velocity` in every physics pass: no gravity, no collisions.
struct RigidBody3D {
  Vec3 velocity;  // world units per second
};

// A press that goes down on the object's collider calls `operation` of its behaviour of
// class `behaviour` (checked when the scene data is read).
struct PressBinding {
  std::string behaviour;
  std::string operation;
};

// Bursts of particles, drawn by the view with its own random source: they never touch the
// simulation's, so a headless run and a windowed run of one seed are the same game.
struct ParticleEmitter {
  std::string sprite = "spark";
  int burst = 12;  // particles released when the object first appears
  float rate = 0;  // further particles per second while it lives
  std::vector<Color> colors{Color{}};
  float speedMin = 1, speedMax = 3;     // world units per second, in random directions
  float lifetime = 0.6f;                // seconds
  float sizeStart = 0.3f, sizeEnd = 0;  // world units
  float gravity = 0;                    // world units per second squared, pulling down
  float spin = 0;                       // degrees per second
  bool fade = true;                     // alpha falls to 0 over the lifetime
  std::string clip = {};                // as SpriteRenderer::clip, for every particle
  // Seconds of game time: the particles move on, and the emitter releases them, only as a
  // clock of such steps ticks over, so their picture changes that seldom; 0: every frame.
  float steps = 0;

  // The most of `burst`, and of `rate` in a second, scene data may ask for: as many as the
  // view shows at once.
  static constexpr int kMaxParticles = 4096;
};

// Plays clips through the engine's audio model; the window attaches real output to it.
class AudioSource {
 public:
  std::string clip;  // the source's own clip, played by Play()
  bool loop = false;
  bool playOnStart = false;
  float volume = 1;

  void PlayOneShot(const Sound& sound);
  void Play();
  void Pause();
  void Stop();
  AudioModel::State state() const { return state_; }

 private:
  friend class GameObject;
  AudioModel* model_ = nullptr;
  uint32_t owner_ = 0;  // the carrying object's slot, for the model's records
  AudioModel::State state_ = AudioModel::State::Stopped;
};

}  // namespace gemtide
