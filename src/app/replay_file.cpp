#include "app/replay_file.h"

namespace gemtide {

Result<Replay> ParseReplay(std::string_view, const std::string& file) {
  return Error{file + ": replays are not read yet"};
}

Result<Replay> LoadReplay(const std::filesystem::path& path) {
  return Error{path.string() + ": replays are not read yet"};
}

std::string FormatReplay(const Replay&) {
  return {};
}

Result<std::string> SceneHash(const std::filesystem::path& sceneFolder) {
  return Error{sceneFolder.string() + ": not hashed yet"};
}

std::filesystem::path ReplayFolder(const Environment& env) {
  return UserFolder(UserFolderKind::Data, env) / "replays";
}

Status SaveReplay(const std::filesystem::path& folder, const Replay&) {
  return Error{folder.string() + ": replays are not written yet"};
}

std::vector<ReplayEntry> BestReplays(const std::filesystem::path&, size_t,
                                     std::vector<std::string>*) {
  return {};
}

std::optional<std::filesystem::path> LastReplay(const std::filesystem::path&) {
  return std::nullopt;
}

}  // namespace gemtide
