// The keys the game keeps in the store. Their spelling is what players' files hold: a
// renamed key loses every record saved under the old one.
#pragma once

#include <array>
#include <string_view>

namespace gemtide {

inline constexpr std::string_view kHighScore = "HighScore";
inline constexpr std::string_view kHighLevel = "HighLevel";
inline constexpr std::string_view kLastScore = "LastScore";
inline constexpr std::string_view kTutorial = "Tutorial";  // 1 once the tutorial was seen

// Records: never lowered, even by another copy of the game sharing the file.
inline constexpr std::array kRecords = {kHighScore, kHighLevel};

}  // namespace gemtide
