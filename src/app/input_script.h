// Scripted input for headless runs: one event a line, "FRAME tap X Y" (world coordinates),
// "FRAME tap-px X Y" (screen pixels, origin bottom left), "FRAME key NAME" (a key the keyboard
// plays with: up, down, left, right, enter, space, tab or p; the cursor's first key only shows
// it) or "FRAME escape".
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/camera.h"
#include "platform/input.h"
#include "platform/result.h"

namespace gemtide {

struct ScriptEvent {
  enum class Kind { Tap, TapPixels, Key, Escape };
  uint64_t frame;
  Kind kind;
  Vec2 at;  // world units for Tap, pixels for TapPixels
  Key key;  // for Key
};

// A script holds a few events a second of play; what is larger is no script (/dev/zero, say).
inline constexpr size_t kMaxInputScriptBytes = size_t{16} << 20;

// Blank lines and '#' comments are allowed; events must come in frame order, and a frame
// holds at most one tap. Errors name `file` and the line number.
Result<std::vector<ScriptEvent>> ParseInputScript(std::string_view text, const std::string& file);
Result<std::vector<ScriptEvent>> LoadInputScript(const std::filesystem::path& path);

// Hands out each frame's input in turn.
class InputScript {
 public:
  explicit InputScript(std::vector<ScriptEvent> events) : events_(std::move(events)) {}
  Input For(uint64_t frame, const Camera& camera);
  bool Done() const { return next_ >= events_.size(); }

 private:
  std::vector<ScriptEvent> events_;
  size_t next_ = 0;
};

}  // namespace gemtide
