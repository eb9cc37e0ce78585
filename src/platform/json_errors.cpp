/*
 * Words the readers' errors and throws them: Unexpected puts the value through Shown and hands the
 * sentence to Fail, where the throw happens.
 */
#include "platform/json_errors.h"

#include <nlohmann/json.hpp>

namespace gemtide::json_errors {

void Fail(const std::string& where, std::string_view problem) {
  throw Error{where.empty() ? std::string(problem) : where + ": " + std::string(problem)};
}

void Unexpected(const std::string& where, std::string_view expected, const nlohmann::json& got) {
  Fail(where, "expected " + std::string(expected) + ", got " + Shown(got));
}

std::string Quoted(std::string_view text) {
  return '"' + std::string(text) + '"';
}

std::string Shown(const nlohmann::json& value) {
  constexpr size_t kMaxShown = 40;
  const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // Text of 41 bytes becomes its first 37 plus three dots, so the result stays within 40.
  return text.size() > kMaxShown ? text.substr(0, kMaxShown - 3) + "..." : text;
}

}  // namespace gemtide::json_errors
