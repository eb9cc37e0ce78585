#include "app/input_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <type_traits>

namespace gemtide {

namespace {

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

template <class T>
bool ParseNumber(std::string_view text, T& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  // from_chars also reads "nan" and "inf", which are no place on the screen.
  if constexpr (std::is_floating_point_v<T>)
    return std::isfinite(out);
  else
    return true;
}

constexpr std::pair<std::string_view, Key> kKeyNames[] = {
    {"up", Key::Up},       {"down", Key::Down},   {"left", Key::Left}, {"right", Key::Right},
    {"enter", Key::Enter}, {"space", Key::Space}, {"tab", Key::Tab},   {"p", Key::P}};

}  // namespace

Result<std::vector<ScriptEvent>> ParseInputScript(std::string_view text, const std::string& file) {
  std::vector<ScriptEvent> events;
  std::optional<uint64_t> tapFrame;  // the frame of the last tap
  size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (const size_t hash = line.find('#'); hash != std::string_view::npos)
      line = line.substr(0, hash);
    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) continue;

    auto fail = [&](const std::string& why) {
      return Error{file + ":" + std::to_string(lineNumber) + ": " + why};
    };
    ScriptEvent event{};
    if (!ParseNumber(words[0], event.frame))
      return fail("expected a frame number, got \"" + std::string(words[0]) + "\"");
    if (words.size() < 2) return fail("expected tap, tap-px, key or escape after the frame");
    const std::string_view kind = words[1];
    if (kind == "escape") {
      if (words.size() != 2) return fail("escape takes no coordinates");
      event.kind = ScriptEvent::Kind::Escape;
    } else if (kind == "tap" || kind == "tap-px") {
      event.kind = kind == "tap" ? ScriptEvent::Kind::Tap : ScriptEvent::Kind::TapPixels;
      if (words.size() != 4) return fail(std::string(kind) + " takes two coordinates: X Y");
      if (!ParseNumber(words[2], event.at.x) || !ParseNumber(words[3], event.at.y))
        return fail("bad coordinates \"" + std::string(words[2]) + " " + std::string(words[3]) +
                    "\"");
    } else if (kind == "key") {
      event.kind = ScriptEvent::Kind::Key;
      const auto* named =
          words.size() == 3
              ? std::ranges::find(kKeyNames, words[2], &std::pair<std::string_view, Key>::first)
              : std::end(kKeyNames);
      if (named == std::end(kKeyNames))
        return fail("key takes one of up, down, left, right, enter, space, tab or p");
      event.key = named->second;
    } else {
      return fail("unknown event \"" + std::string(kind) + "\" (tap, tap-px, key or escape)");
    }
    const bool tap =
        event.kind == ScriptEvent::Kind::Tap || event.kind == ScriptEvent::Kind::TapPixels;
    if (!events.empty()) {
      const ScriptEvent& last = events.back();
      if (event.frame < last.frame) return fail("events must be in frame order");
      if (tap && tapFrame == event.frame)
        return fail("two taps in frame " + std::to_string(event.frame));
    }
    if (tap) tapFrame = event.frame;
    events.push_back(event);
  }
  return events;
}

Result<std::vector<ScriptEvent>> LoadInputScript(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{path.string() + ": cannot read the input script"};
  std::stringstream text;
  text << in.rdbuf();
  return ParseInputScript(text.str(), path.string());
}

Input InputScript::For(uint64_t frame, const Camera& camera) {
  Input input;
  while (next_ < events_.size() && events_[next_].frame < frame) ++next_;  // already past
  while (next_ < events_.size() && events_[next_].frame == frame) {
    const ScriptEvent& e = events_[next_++];
    switch (e.kind) {
      case ScriptEvent::Kind::Escape:
        input.escapeDown = true;
        break;
      case ScriptEvent::Kind::Tap:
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
