// Mutations that know the shape of what the players read, beside libFuzzer's own: a number of
// the input (a --set value, a number in a scene) becomes one at the ends of what a field holds,
// and a --set line gets another field of its behaviour or, for its value, the name of an object
// or template of the game scene. Byte mutations alone seldom turn a 3 into 2147483647, or a
// gem count into an object name, in the few inputs a second that play.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_run.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace gemtide::fuzz {

inline constexpr std::string_view kEdgeValues[] = {
    "2147483647", "-2147483648", "2147483648", "1e6", "1e9", "1e30", "-1", "0", "0.0001", "65536",
};

// The names a --set value may take to wire an object field to the wrong thing.
inline const std::vector<std::string>& GameSceneNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> found;
    const Result<SceneData> game =
        ParseScene(SourceFile("scenes/Game.json"), "scenes/Game.json", GameRegistry());
    if (!game) return found;
    auto add = [&](const ObjectDesc& object, auto& self) -> void {
      found.push_back(object.name);
      for (const ObjectDesc& child : object.children) self(child, self);
    };
    for (const ObjectDesc& object : game.value().objects) add(object, add);
    for (const auto& [name, original] : game.value().templates) found.push_back(name);
    return found;
  }();
  return names;
}

// Where the numbers of the text are: a digit run (with its sign, point and exponent) that is
// not the tail of a word such as a note name ("E6") or a sprite's ("gem-2").
inline std::vector<std::pair<size_t, size_t>> Numbers(std::string_view text) {
  auto inWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  // Whether what stands at `at` begins a token rather than continuing a word or a number.
  auto begins = [&](size_t at) {
    return at == 0 || (!inWord(text[at - 1]) && text[at - 1] != '.');
  };
  std::vector<std::pair<size_t, size_t>> numbers;
  for (size_t i = 0; i < text.size();) {
    const bool negative = i > 0 && text[i - 1] == '-';
    if (!std::isdigit(static_cast<unsigned char>(text[i])) || !begins(negative ? i - 1 : i)) {
      ++i;
      continue;
    }
    const size_t begin = negative ? i - 1 : i;
    while (i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) ||
                               std::string_view(".eE+-").find(text[i]) != std::string_view::npos))
      ++i;
    numbers.emplace_back(begin, i - begin);
  }
  return numbers;
}

// The spans of the --set lines' values ("1" of "Main._x=1"), or of what they set ("Main._x").
inline std::vector<std::pair<size_t, size_t>> SetParts(std::string_view text, bool values) {
  std::vector<std::pair<size_t, size_t>> parts;
  for (size_t begin = 0; begin < text.size();) {
    const size_t end = std::min(text.find('\n', begin), text.size());
    const std::string_view line = text.substr(begin, end - begin);
    const size_t dot = line.find('.'), equals = line.find('=');
    if (dot != std::string_view::npos && equals != std::string_view::npos && dot < equals)
      parts.emplace_back(values ? std::pair{begin + equals + 1, line.size() - equals - 1}
                                : std::pair{begin, equals});
    begin = end + 1;
  }
  return parts;
}

// libFuzzer's custom mutator for the players.
inline size_t MutateShape(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
  std::minstd_rand random(seed);
  std::string text(reinterpret_cast<const char*>(data), size);
  const bool scene = IsSceneText(text);
  auto pick = [&](const auto& among) -> const auto& {
    return among[random() % std::size(among)];
  };
  std::vector<std::pair<size_t, size_t>> spans;
  std::string replacement;
  switch (random() % 4) {
    case 0:
      spans = Numbers(text);
      replacement = std::string(pick(kEdgeValues));
      break;
    case 1:
      if (!scene && !GameSceneNames().empty()) {
        spans = SetParts(text, true);
        replacement = pick(GameSceneNames());
      }
      break;
    case 2:
      if (!scene) {
        spans = SetParts(text, false);
        const BehaviourRegistry::Entry* main = GameRegistry().Find("Main");
        if (main && !main->fields.empty()) replacement = "Main." + pick(main->fields).name;
      }
      break;
    default:
      break;
  }
  if (spans.empty() || replacement.empty()) return LLVMFuzzerMutate(data, size, maxSize);
  const auto [at, length] = pick(spans);
  text.replace(at, length, replacement);
  if (text.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
  std::memcpy(data, text.data(), text.size());
  return text.size();
}

}  // namespace gemtide::fuzz
