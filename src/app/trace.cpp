/*
 * Writes engine events to a file as JSON lines. Open registers a listener that hands each posted
 * event to Write, which takes its fields, adds the frame and drops events without any; Quit writes
 * its line directly, with no event behind it.
 */
#include "app/trace.h"

#include <nlohmann/json.hpp>

#include <variant>

namespace gemtide {

namespace {

using Json = nlohmann::json;

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// What the trace writes of an event besides its frame; null for what only the view needs.
Json Fields(const EventData& data) {
  // There is no catch-all lambda, so a new event type must get its own here before this compiles.
  return std::visit(Overloaded{
                        // Every one-shot and every play is a sound heard, repeats included.
                        [](const SoundPlayed& e) {
                          return Json{{"event", "sound"}, {"clip", e.clip}};
                        },
                        [](const Announcement& e) {
                          return Json{{"event", "message"}, {"text", e.text}};
                        },
                        [](const SceneStarted& e) {
                          return Json{{"event", "scene"}, {"name", e.name}};
                        },
                        [](const StoreWritten& e) {
                          return Json{{"event", "store"}, {"key", e.key}, {"value", e.value}};
                        },
                        [](const LogLine& e) {
                          return Json{{"event", "log"}, {"line", e.line}};
                        },
                        [](const ObjectRemoved&) { return Json(); },
                        [](const PointsScored&) { return Json(); },
                    },
                    data);
}

std::string Dumped(const Json& line) {
  // The -1 keeps the object on one line; invalid UTF-8 is replaced, where the default handler
  // would throw.
  return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

Result<std::unique_ptr<Trace>> Trace::Open(const std::filesystem::path& path, Engine& engine) {
  Result<OutputFile> file = OutputFile::Open(path, "the trace");
  if (!file) return file.error();
  std::unique_ptr<Trace> trace(new Trace(std::move(*file), engine));
  Trace* t = trace.get();
  // The captured pointer stays good when the unique_ptr moves, but the trace must outlive the last
  // event posted.
  engine.events.AddListener([t](const Event& e) { t->Write(e); });
  return trace;
}

void Trace::Write(const Event& event) {
  Json line = Fields(event.data);
  // Test before setting the frame: indexing a null Json by key makes it an object.
  if (line.is_null()) return;
  line["frame"] = event.frame;
  WriteLine(Dumped(line));
}

void Trace::WriteLine(const std::string& line) {
  file_.Write(line);
  file_.Write("\n");
}

void Trace::Quit() {
  WriteLine(Dumped(Json{{"frame", engine_.frame()}, {"event", "quit"}}));
}

Status Trace::Close() {
  return file_.Close();
}

}  // namespace gemtide
