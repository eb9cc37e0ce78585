// The trace of a run: one JSON object a line, each with the frame and the event (sounds
// started, announcements shown, scenes started, store writes, log lines, the quit).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "platform/engine.h"
#include "platform/files.h"
#include "platform/result.h"

namespace gemtide {

class Trace {
 public:
  // Opens `path` for writing and listens to the engine's events, which its store and log post
  // to as well. Each line is written as its event is posted, so lines keep the order in which
  // things happened, between frames too.
  static Result<std::unique_ptr<Trace>> Open(const std::filesystem::path& path, Engine& engine);
  void Quit();  // the run ends because the game asked to quit
  // Whether every line reached the file, with the path and the reason when not. Nothing is
  // written after it.
  Status Close();

 private:
  Trace(OutputFile file, const Engine& engine) : file_(std::move(file)), engine_(engine) {}
  void Write(const Event& event);
  void WriteLine(const std::string& line);

  OutputFile file_;
  const Engine& engine_;
};

}  // namespace gemtide
