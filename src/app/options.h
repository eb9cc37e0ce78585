// The command line of the gemtide program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace gemtide {

struct Options {
  bool help = false;
  bool version = false;
  std::optional<uint64_t> frames;  // run frames 0 to N-1, then stop
  std::optional<uint64_t> seed;    // from the clock when absent
  std::string scene = "Game";
  std::string store;              // the default path when empty
  std::vector<std::string> sets;  // Behaviour.field=VALUE
};

Result<Options> ParseOptions(const std::vector<std::string>& args);
std::string Usage();

}  // namespace gemtide
