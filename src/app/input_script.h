// Scripted input for headless runs: one event a line, "FRAME tap X Y" (world coordinates),
// "FRAME tap-px X Y" (screen pixels, origin bottom left), "FRAME key NAME" (a key the keyboard
// plays with: up, down, left, right, enter, space, tab or p; the cursor's first key only shows
// it) or "FRAME escape".
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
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
// holds at most one tap. Errors name `file` and the line number, counted from `firstLine`
// (for events that follow other lines of a file).
Result<std::vector<ScriptEvent>> ParseInputScript(std::string_view text, const std::string& file,
                                                  size_t firstLine = 1);
Result<std::vector<ScriptEvent>> LoadInputScript(const std::filesystem::path& path);
// One event as a script line (without the newline) that parses back to it exactly.
std::string FormatScriptEvent(const ScriptEvent& event);

// What the script's reader reads lines of words with, for other line-based files.
// The words of a line, split at spaces, tabs and carriage returns.
std::vector<std::string_view> SplitWords(std::string_view line);
// A word as an error shows it: quoted, its first bytes only (a line may be any length), and
// escaped (a file may hold any bytes, and a terminal would act on some).
std::string QuotedWord(std::string_view word);
// The whole of `text` as a number; a real one must be finite.
template <class T>
bool ParseWholeNumber(std::string_view text, T& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  // from_chars also reads "nan" and "inf", which are no place on the screen.
  if constexpr (std::is_floating_point_v<T>)
    return std::isfinite(out);
  else
    return true;
}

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
