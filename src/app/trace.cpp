#include "app/trace.h"

#include <nlohmann/json.hpp>

namespace gemtide {

Result<std::unique_ptr<Trace>> Trace::Open(const std::filesystem::path& path, Engine& engine,
                                           Store& store, Log& log) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return Error{path.string() + ": cannot write the trace"};
  std::unique_ptr<Trace> trace(new Trace(file, engine));
  Trace* t = trace.get();
  engine.audio.AddListener([t](const AudioModel::Event& e) {
    // Every one-shot and every play call is a sound heard, repeats included.
    if (e.kind == AudioModel::EventKind::OneShot || e.kind == AudioModel::EventKind::Play)
      t->Write("sound", "clip", e.clip);
  });
  engine.AddNoteListener([t](std::string_view event, std::string_view text) {
    t->Write(std::string(event), "text", std::string(text));
  });
  engine.AddSceneListener([t](const SceneData& scene) { t->Write("scene", "name", scene.name); });
  store.onWrite = [t](std::string_view key, int value) { t->WriteStore(key, value); };
  log.AddListener([t](std::string_view line) { t->Write("log", "line", std::string(line)); });
  return trace;
}

Trace::~Trace() {
  std::fclose(file_);
}

void Trace::Write(const std::string& event, const char* field, const std::string& value) {
  nlohmann::json line{{"frame", engine_.frame()}, {"event", event}};
  if (field) line[field] = value;
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::fprintf(file_, "%s\n", text.c_str());
}

void Trace::WriteStore(std::string_view key, int value) {
  nlohmann::json line{
      {"frame", engine_.frame()}, {"event", "store"}, {"key", key}, {"value", value}};
  std::fprintf(file_, "%s\n",
               line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

void Trace::Quit() {
  Write("quit", nullptr, {});
}

}  // namespace gemtide
