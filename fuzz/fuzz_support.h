// What the fuzzers share: a check that stops the run, the game's behaviour registry and the
// real scene files.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "game/game.h"
#include "platform/behaviour.h"

namespace gemtide::fuzz {

// A broken promise of the parser is a finding like a crash.
inline void Require(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "broken promise: %s\n", promise);
  std::abort();
}

inline const BehaviourRegistry& GameRegistry() {
  static const BehaviourRegistry registry = [] {
    BehaviourRegistry r;
    RegisterGameBehaviours(r);
    return r;
  }();
  return registry;
}

// A file of the source tree; empty if it cannot be read.
inline std::string SourceFile(const std::string& path) {
  std::ifstream in(std::string(GEMTIDE_SOURCE_DIR) + "/" + path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace gemtide::fuzz
