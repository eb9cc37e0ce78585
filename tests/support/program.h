// Runs the gemtide program as a child process, as a player or a script would.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace gemtide::testing {

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::filesystem::path FreshFolder(const std::string& name) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / ("gemtide-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Runs in `dir`. `args` is pasted into a shell command line; tests pass only their own
// safe words.
inline ProgramRun RunProgram(const std::string& args, const std::filesystem::path& dir,
                             const std::string& env = "") {
  // CTest names the program; a test binary run by hand finds it in its build folder.
  const char* named = std::getenv("GEMTIDE_BIN");
  const std::string bin = named ? named : GEMTIDE_BINARY_DIR "/gemtide";
  const auto out = dir / "stdout.txt";
  const auto err = dir / "stderr.txt";
  const std::string command = "cd '" + dir.string() +
                              "' && env SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy "
                              "MESA_SHADER_CACHE_DISABLE=true " +
                              env + " '" + bin + "' " + args + " >'" + out.string() + "' 2>'" +
                              err.string() + "' </dev/null";
  const int raw = std::system(command.c_str());
  ProgramRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadFile(out);
  run.err = ReadFile(err);
  return run;
}

}  // namespace gemtide::testing
