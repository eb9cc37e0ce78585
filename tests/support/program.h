// Runs the gemtide program as a child process, as a player or a script would.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace gemtide::testing {

struct ProgramRun {
  int status = -1;  // the exit status, or -1 when a signal ended the program
  int signal = 0;   // the signal that ended it, if one did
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

// Variables for RunProgram that give a run player's folders (home, data, config) of its own
// in `dir`, so that what it keeps there (replays) never reaches the real player's.
inline std::string OwnPlayerFolders(const std::filesystem::path& dir) {
  return "HOME='" + dir.string() + "' XDG_DATA_HOME='" + (dir / "data").string() +
         "' XDG_CONFIG_HOME='" + (dir / "config").string() + "'";
}

inline std::string ProgramPath() {
  // CTest names the program; a test binary run by hand finds it in its build folder.
  const char* named = std::getenv("GEMTIDE_BIN");
  return named ? named : GEMTIDE_BINARY_DIR "/gemtide";
}

// Runs in `dir`. `args` is pasted into a shell command line; tests pass only their own
// safe words.
inline ProgramRun RunProgram(const std::string& args, const std::filesystem::path& dir,
                             const std::string& env = "") {
  const std::string bin = ProgramPath();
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

// Starts the program in `dir` without a shell and without waiting, so that a test can kill it
// or run another beside it. `inChild` runs in the child just before the program replaces it
// (to set a limit or hand over a pipe). Output goes to stdout.txt and stderr.txt in `dir`.
inline pid_t StartProgram(const std::vector<std::string>& args, const std::filesystem::path& dir,
                          const std::function<void()>& inChild = {}) {
  const std::string bin = ProgramPath();
  const pid_t child = fork();
  if (child != 0) return child;
  const int in = open("/dev/null", O_RDONLY);
  const int out = open((dir / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(127);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  if (inChild) inChild();
  std::vector<char*> argv{const_cast<char*>(bin.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(bin.c_str(), argv.data());
  _exit(127);
}

// Waits for a program StartProgram started in `dir`.
inline ProgramRun WaitProgram(pid_t child, const std::filesystem::path& dir) {
  int raw = 0;
  ProgramRun run;
  if (waitpid(child, &raw, 0) != child) return run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
  run.out = ReadFile(dir / "stdout.txt");
  run.err = ReadFile(dir / "stderr.txt");
  return run;
}

}  // namespace gemtide::testing
