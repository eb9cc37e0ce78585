// The trace of a run: one JSON object a line, each with the frame and the event (sounds
// started, announcements shown, scenes started, store writes, log lines, the quit).
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/result.h"

namespace gemtide {

class Trace {
 public:
  // Opens `path` for writing and listens to everything the engine, the store and the log say.
  static Result<std::unique_ptr<Trace>> Open(const std::filesystem::path& path, Engine& engine,
                                             Store& store, Log& log);
  ~Trace();
  void Quit();  // the run ends because the game asked to quit

 private:
  Trace(std::FILE* file, const Engine& engine) : file_(file), engine_(engine) {}
  void Write(const std::string& event, const char* field, const std::string& value);
  void WriteStore(std::string_view key, int value);

  std::FILE* file_;
  const Engine& engine_;
};

}  // namespace gemtide
