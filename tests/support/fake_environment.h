// Variables and a user database of a test's own, handed to what reads the environment so
// that no test sets the process's.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/paths.h"

namespace gemtide::testing {

struct FakeEnvironment {
  std::map<std::string, std::string> variables;  // absent: unset
  std::filesystem::path accountHome;             // empty: the user database has none

  // Sets `name`, or unsets it when `value` is empty.
  void Put(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      variables[name] = *value;
    } else {
      variables.erase(name);
    }
  }
  // Reads this object, which must outlive it.
  Environment Get() const {
    return {[this](const char* name) -> const char* {
              const auto it = variables.find(name);
              return it == variables.end() ? nullptr : it->second.c_str();
            },
            [this] { return accountHome; }};
  }
};

}  // namespace gemtide::testing
