/*
 * Supplies each frame's input from the window, a script or the bot. Window events gather in a
 * pending input until Next hands them to a frame, so a press made between frames is kept.
 */
#include "app/input_source.h"

#include "app/pause_for_player.h"

namespace gemtide {

void WindowSource::FromWindow(const Input& window) {
  pending_.escapeDown |= window.escapeDown;
  pending_.keysDown |= window.keysDown;
  // The pointer stays where a pending press went down until a frame takes it.
  if (window.Pressed()) {
    pending_.fire1Down |= window.fire1Down;
    pending_.mouse0Down |= window.mouse0Down;
    pending_.pointer = window.pointer;
  } else if (!pending_.Pressed()) {
    pending_.pointer = window.pointer;
  }
  if (window.Pressed() || window.pointer != lastPointer_) keyboard_.PointerUsed();
  lastPointer_ = window.pointer;
}

Input WindowSource::Next(const Engine& engine) {
  Input taken = pending_;
  // Cleared once taken, so when several frames run in a row only the first gets the press.
  pending_ = Input{};
  pending_.pointer = lastPointer_;
  keyboard_.Apply(engine, taken);
  // Presses pause at most once per absence and gives way to the player's own press; without a
  // place to press, it tries again next frame.
  if (away_ && !pausedForAway_ && !taken.Pressed()) {
    if (const std::optional<Vec2> at = PausePressAt(engine)) {
      taken.Press(*at);
      pausedForAway_ = true;
    }
  }
  return taken;
}

void WindowSource::PlayerAway(bool away) {
  away_ = away;
  if (!away) pausedForAway_ = false;
}

Input ScriptSource::Next(const Engine& engine) {
  Input input = script_.For(engine.framesRun(), engine.camera);
  if (takeFirst_) takeFirst_(input);
  keyboard_.Apply(engine, input);
  return input;
}

Input BotSource::Next(const Engine& engine) {
  Input input = bot_.Next(engine);
  // Only escape passes from the window; its other input is taken and dropped.
  input.escapeDown |= window_.Next(engine).escapeDown;
  return input;
}

}  // namespace gemtide
