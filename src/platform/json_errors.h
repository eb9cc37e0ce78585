// The errors of the JSON readers (scene files, sound recipes): a message that names its place
// and shows the offending value as the file spells it. A reader throws the Error from deep
// inside and returns it at its top, so nothing thrown leaves its file.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace gemtide::json_errors {

// Throws Error{"where: problem"}, or the problem alone where the place is "" (the top).
[[noreturn]] void Fail(const std::string& where, std::string_view problem);
// Throws "expected <expected>, got <the value shown>".
[[noreturn]] void Unexpected(const std::string& where, std::string_view expected,
                             const nlohmann::json& got);
std::string Quoted(std::string_view text);
// The value as JSON text, cut short. Bytes that are not UTF-8 (an override from the command
// line may hold any) are replaced.
std::string Shown(const nlohmann::json& value);

}  // namespace gemtide::json_errors
