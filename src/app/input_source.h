// Where a run's presses come from, chosen once when it opens: the window, an input script or
// the bot. A replay is one more source. The window's and a script's keys move the keyboard's
// cursor, whose presses are taps like the pointer's.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "app/bot.h"
#include "app/input_script.h"
#include "app/keyboard_play.h"
#include "platform/engine.h"
#include "platform/input.h"

namespace gemtide {

class InputSource {
 public:
  virtual ~InputSource() = default;
  // What the window polled since its last poll; a headless run polls nothing.
  virtual void FromWindow(const Input& window) = 0;
  // The input of the frame the engine runs next (engine.framesRun()).
  virtual Input Next(const Engine& engine) = 0;
  // The keyboard's cursor, for the view to draw; none for a source without keys.
  virtual const KeyboardPlay* Keyboard() const { return nullptr; }
  // Whether the player is away from the round: its window lost focus, or the settings panel
  // covers it. Only a source that plays for the player does anything of it.
  virtual void PlayerAway(bool) {}
  // What takes its own out of each frame's input before the keyboard's cursor sees it: the
  // settings panel over a headless picture. The window's is taken at its poll instead.
  virtual void TakeFirst(std::function<void(Input&)>) {}
  // Buttons of the app's own that the keyboard's cursor visits too, for a source with one.
  virtual void OwnButtons(std::vector<KeyTarget>) {}
};

// The player at the window. Presses between two frames are kept until a frame takes them, so
// a press and release within one wake still counts, and a frame after it gets none.
// Once the player is away, it presses pause for them, once, in the first frame the pause gate
// allows it and no press of theirs is waiting.
class WindowSource final : public InputSource {
 public:
  void FromWindow(const Input& window) override;
  Input Next(const Engine& engine) override;
  const KeyboardPlay* Keyboard() const override { return &keyboard_; }
  void PlayerAway(bool away) override;
  void OwnButtons(std::vector<KeyTarget> buttons) override {
    keyboard_.SetOwnButtons(std::move(buttons));
  }

 private:
  Input pending_;
  Vec2 lastPointer_;  // where the last poll saw the pointer
  KeyboardPlay keyboard_;
  bool away_ = false;
  bool pausedForAway_ = false;  // pause was pressed since the player went away
};

// An input script's events, each at its frame; the window's presses are not its own.
class ScriptSource final : public InputSource {
 public:
  explicit ScriptSource(InputScript script) : script_(std::move(script)) {}
  void FromWindow(const Input&) override {}
  Input Next(const Engine& engine) override;
  const KeyboardPlay* Keyboard() const override { return &keyboard_; }
  void TakeFirst(std::function<void(Input&)> take) override { takeFirst_ = std::move(take); }

 private:
  InputScript script_;
  KeyboardPlay keyboard_;
  std::function<void(Input&)> takeFirst_;
};

// The bot's presses; of the window's, only the back key, so that the demo still quits on it.
class BotSource final : public InputSource {
 public:
  explicit BotSource(Bot& bot) : bot_(bot) {}
  void FromWindow(const Input& window) override { window_.FromWindow(window); }
  Input Next(const Engine& engine) override;

 private:
  Bot& bot_;
  WindowSource window_;
};

}  // namespace gemtide
