/*
 * Turns script text into events, events back into text, and events into each frame's input.
 * LoadInputScript reads a bounded amount and hands it to ParseInputScript, which stops at the
 * first bad line with an error that names the file and line. The frame order the parser enforces
 * is what lets InputScript::For walk the events with a single forward index. The parser and
 * FormatScriptEvent share one key table, so a key has the same name in both directions.
 */
#include "app/input_script.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace gemtide {

namespace {

// A word's first bytes only, since a line may be any length, escaped, since a file may hold
// any bytes (a terminal would act on some).
std::string Shown(std::string_view word) {
  constexpr size_t kMostShown = 32;
  std::string shown;
  for (const char c : word.substr(0, kMostShown)) {
    if (c == '"' || c == '\\') {
      shown += {'\\', c};
    } else if (c >= ' ' && c <= '~') {
      shown += c;
    } else {
      // Room for the backslash, the x, two digits and the terminating null. The cast below matters
      // where char is signed: byte e9 would otherwise widen to a negative int and print as
      // ffffffe9.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
      shown += escaped;
    }
  }
  return word.size() > kMostShown ? shown + "..." : shown;
}

constexpr std::pair<std::string_view, Key> kKeyNames[] = {
    {"up", Key::Up},       {"down", Key::Down},   {"left", Key::Left}, {"right", Key::Right},
    {"enter", Key::Enter}, {"space", Key::Space}, {"tab", Key::Tab},   {"p", Key::P}};

}  // namespace

// The views point into the text behind `line`, which must outlive them.
std::vector<std::string_view> SplitWords(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    // Trailing blanks leave `start` at the end of the line, which would otherwise add an empty
    // word.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

std::string QuotedWord(std::string_view word) {
  return '"' + Shown(word) + '"';
}

Result<std::vector<ScriptEvent>> ParseInputScript(std::string_view text, const std::string& file,
                                                  size_t firstLine) {
  std::vector<ScriptEvent> events;
  std::optional<uint64_t> tapFrame;  // the frame of the last tap
  // Raised at the top of the loop, before any line is skipped, so blank and comment lines count
  // and the first line read gets `firstLine`.
  size_t lineNumber = firstLine - 1;
  // Some editors open a UTF-8 file with a byte order mark.
  if (text.starts_with("\xef\xbb\xbf")) text.remove_prefix(3);
  while (!text.empty()) {
    ++lineNumber;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline takes all that is left, and the emptied text ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (const size_t hash = line.find('#'); hash != std::string_view::npos)
      line = line.substr(0, hash);
    const std::vector<std::string_view> words = SplitWords(line);
    if (words.empty()) continue;

    // Captures by reference, so the message carries the number of the line being read.
    auto fail = [&](const std::string& why) {
      return Error{file + ":" + std::to_string(lineNumber) + ": " + why};
    };
    ScriptEvent event{};
    if (!ParseWholeNumber(words[0], event.frame))
      return fail("expected a frame number, got " + QuotedWord(words[0]));
    if (words.size() < 2) return fail("expected tap, tap-px, key or escape after the frame");
    const std::string_view kind = words[1];
    if (kind == "escape") {
      if (words.size() != 2) return fail("escape takes no coordinates");
      event.kind = ScriptEvent::Kind::Escape;
    } else if (kind == "tap" || kind == "tap-px") {
      event.kind = kind == "tap" ? ScriptEvent::Kind::Tap : ScriptEvent::Kind::TapPixels;
      if (words.size() != 4) return fail(std::string(kind) + " takes two coordinates: X Y");
      if (!ParseWholeNumber(words[2], event.at.x) || !ParseWholeNumber(words[3], event.at.y))
        return fail("bad coordinates \"" + Shown(words[2]) + " " + Shown(words[3]) + "\"");
    } else if (kind == "key") {
      event.kind = ScriptEvent::Kind::Key;
      // A wrong number of words is treated like an unknown name, so both reach the same error.
      const auto* named =
          words.size() == 3
              ? std::ranges::find(kKeyNames, words[2], &std::pair<std::string_view, Key>::first)
              : std::end(kKeyNames);
      if (named == std::end(kKeyNames))
        return fail("key takes one of up, down, left, right, enter, space, tab or p");
      event.key = named->second;
    } else {
      return fail("unknown event " + QuotedWord(kind) + " (tap, tap-px, key or escape)");
    }
    const bool tap =
        event.kind == ScriptEvent::Kind::Tap || event.kind == ScriptEvent::Kind::TapPixels;
    if (!events.empty()) {
      const ScriptEvent& last = events.back();
      // Equal frames pass: a tap, keys and an escape may share one.
      if (event.frame < last.frame) return fail("events must be in frame order");
      // Comparing with the last event alone would not do: in "5 tap", "5 escape", "5 tap" the
      // event before the second tap is the escape. While no tap has been read, tapFrame is empty
      // and equals no frame.
      if (tap && tapFrame == event.frame)
        return fail("two taps in frame " + std::to_string(event.frame));
    }
    if (tap) tapFrame = event.frame;
    events.push_back(event);
  }
  return events;
}

Result<std::vector<ScriptEvent>> LoadInputScript(const std::filesystem::path& path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"),
                                                           std::fclose);
  if (!in) return Error{path.string() + ": cannot read the input script"};
  // Read in pieces up to one byte past the cap: the file's size may not be known (a pipe).
  std::string text;
  char piece[1 << 16];
  // The cap is 256 pieces of 64 KiB. After 256 full reads the size equals the cap, and `<=` allows
  // one more read, which tells a file of exactly that size from a larger one.
  while (text.size() <= kMaxInputScriptBytes) {
    const size_t read = std::fread(piece, 1, sizeof piece, in.get());
    text.append(piece, read);
    // A short read means either the end of the file or an error; ferror below tells them apart.
    if (read < sizeof piece) break;
  }
  if (std::ferror(in.get()))
    return Error{path.string() + ": cannot read the input script: " + std::strerror(errno)};
  if (text.size() > kMaxInputScriptBytes)
    return Error{path.string() + ": the input script is larger than " +
                 std::to_string(kMaxInputScriptBytes >> 20) + " MiB, the most it may hold"};
  return ParseInputScript(text, path.string());
}

std::string FormatScriptEvent(const ScriptEvent& event) {
  std::string line = std::to_string(event.frame);
  // Adds a space and the number to the line. 32 characters are more than the shortest form of any
  // float needs.
  auto number = [&line](float value) {
    char text[32];
    // The shortest text that reads back as the same float.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    assert(ec == std::errc());
    line += ' ';
    line.append(text, end);
  };
  switch (event.kind) {
    case ScriptEvent::Kind::Escape:
      return line + " escape";
    case ScriptEvent::Kind::Tap:
    case ScriptEvent::Kind::TapPixels:
      line += event.kind == ScriptEvent::Kind::Tap ? " tap" : " tap-px";
      number(event.at.x);
      number(event.at.y);
      return line;
    case ScriptEvent::Kind::Key: {
      // The parser's lookup the other way round. The key must be in the table, as there is no text
      // for any other.
      const auto* named =
          std::ranges::find(kKeyNames, event.key, &std::pair<std::string_view, Key>::second);
      assert(named != std::end(kKeyNames) && "a key scripts cannot name");
      return line + " key " + std::string(named->first);
    }
  }
  return line;
}

// Frames must be asked for in rising order, because next_ never goes back: events of a frame that
// was passed over are dropped, and a second call for the same frame finds none left.
Input InputScript::For(uint64_t frame, const Camera& camera) {
  Input input;
  while (next_ < events_.size() && events_[next_].frame < frame) ++next_;  // already past
  // All events of the frame merge into one input, which can hold only one pointer position; the
  // parser's limit of one tap a frame fits this.
  while (next_ < events_.size() && events_[next_].frame == frame) {
    const ScriptEvent& e = events_[next_++];
    switch (e.kind) {
      case ScriptEvent::Kind::Escape:
        input.escapeDown = true;
        break;
      case ScriptEvent::Kind::Tap:
        // Converted when the frame runs rather than when the script is read, so the tap follows
        // the camera as it is then.
        input.Press(camera.WorldToScreen({e.at.x, e.at.y, 0}));
        break;
      case ScriptEvent::Kind::TapPixels:
        input.Press(e.at);
        break;
      case ScriptEvent::Kind::Key:
        input.keysDown.Add(e.key);
        break;
    }
  }
  return input;
}

}  // namespace gemtide
