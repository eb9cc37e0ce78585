// The program and its files, end to end: an output never overwrites a file the program keeps
// for itself, an odd settings file never stops or hangs the start, and an output that could not
// be written is an error.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "support/program.h"

namespace gemtide {
namespace {

namespace fs = std::filesystem;
using testing::FreshFolder;
using testing::ProgramRun;
using testing::ReadFile;
using testing::RunProgram;

// Every file of the folder with its first bytes, links as what they point to.
std::map<std::string, std::string> Contents(const fs::path& dir) {
  // A snapshot to compare before and after a run: a changed, added or removed file makes the maps
  // differ. Names are relative to the folder, so they also tell apart files of the same name in
  // different subfolders.
  std::map<std::string, std::string> contents;
  // The iterator does not descend into linked folders by default, so such a link gives one entry
  // and its files are not listed twice.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    // The run's own captured output lands in the folder and would differ each time. Only these two
    // names at the top level are skipped.
    if (name == "stdout.txt" || name == "stderr.txt") continue;
    // Links must be tested first: is_regular_file follows them, so a link to a file would pass as
    // that file and a dangling one would get no entry.
    if (entry.is_symlink()) {
      contents[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      // The longest text written below, "keep store.sqlite3-journal", has 26 characters and fits
      // whole.
      contents[name] = ReadFile(entry.path()).substr(0, 40);  // enough to tell them apart
    }
  }
  return contents;
}

// One output aimed at a protected file. An empty prepare means that the standard files are enough.
struct OwnFileCase {
  const char* name;
  std::string args;  // the store is given as GEMTIDE_STORE=store/store.sqlite3 unless here
  std::function<void(const fs::path& dir)> prepare = {};
};

// GoogleTest finds this by the argument's type when it prints a parameter, so it has to stay in
// the same namespace as the struct. Without it the parameter would be shown as raw bytes.
void PrintTo(const OwnFileCase& c, std::ostream* out) {
  *out << c.name;
}

class OwnFileOutputTest : public ::testing::TestWithParam<OwnFileCase> {};

// The files are not stores or settings at all: a run that opened them would move them aside.
TEST_P(OwnFileOutputTest, IsRefusedAsAUsageErrorAndNothingIsTouched) {
  // The case's name is part of the folder's, so the cases do not share files.
  const fs::path dir = FreshFolder(std::string("own-output-") + GetParam().name);
  fs::create_directories(dir / "store");
  fs::create_directories(dir / "config" / "gemtide");
  fs::create_directories(dir / "data" / "gemtide" / "replays");
  for (const char* file : {"store.sqlite3", "store.sqlite3-wal", "store.sqlite3-shm",
                           "store.sqlite3-journal", "gemtide.log", "gemtide.log.1"})
    std::ofstream(dir / "store" / file) << "keep " << file;
  std::ofstream(dir / "config" / "gemtide" / "ads.json") << "keep ads.json";
  std::ofstream(dir / "data" / "gemtide" / "replays" / "r1") << "keep r1";
  // Runs after the files exist, since it links to them or removes one, and before the snapshot, so
  // its changes count as the starting state.
  if (GetParam().prepare) GetParam().prepare(dir);
  const auto before = Contents(dir);

  // The store's path is relative and the other two are absolute, so the protected files have to be
  // recognised in both forms.
  const std::string env = "GEMTIDE_STORE=store/store.sqlite3 XDG_CONFIG_HOME='" +
                          (dir / "config").string() + "' XDG_DATA_HOME='" +
                          (dir / "data").string() + "'";
  const ProgramRun run = RunProgram("--frames 3 " + GetParam().args, dir, env);
  // Status 2 is for a command line that is refused; an output that fails during the run gives 1,
  // as the tests further down expect.
  EXPECT_EQ(run.status, 2) << run.err;
  // Searching backwards from position 0 can match only at the very start, so nothing, not even a
  // warning about the odd store, may come before the refusal.
  EXPECT_EQ(run.err.rfind("gemtide: --", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("which the program keeps for itself"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("usage: gemtide"), std::string::npos) << run.err;
  EXPECT_EQ(Contents(dir), before);
}

// The outputs reach the protected files by plain paths, other spellings, symbolic links, a hard
// link and names of files that do not exist yet. The last case leaves out --headless, because
// --frame-times is refused with it for a different reason.
INSTANTIATE_TEST_SUITE_P(
    Outputs, OwnFileOutputTest,
    ::testing::Values(
        OwnFileCase{"DumpOverTheStore", "--headless --dump store/store.sqlite3"},
        OwnFileCase{"TraceOverTheLogByAnotherSpelling",
                    "--headless --trace ./store/../store/./gemtide.log"},
        OwnFileCase{"DumpOverTheRotatedLog", "--headless --dump store/gemtide.log.1"},
        OwnFileCase{"TraceOverTheJournal", "--headless --trace store/store.sqlite3-journal"},
        OwnFileCase{"DumpOverTheSharedMemoryFile", "--headless --dump store/store.sqlite3-shm"},
        OwnFileCase{"ScreenshotThroughALinkToTheWal",
                    "--headless --screenshot link.png --screenshot-frame 1",
                    [](const fs::path& dir) {
                      fs::create_symlink(dir / "store" / "store.sqlite3-wal", dir / "link.png");
                    }},
        OwnFileCase{"DumpThroughALinkToASideFileNotYetMade", "--headless --dump dangling.json",
                    [](const fs::path& dir) {
                      // With its target gone the link dangles, yet writing through it would create
                      // the store's side file. The refusal therefore cannot depend on the target
                      // existing. The link's relative target counts from the folder that holds the
                      // link.
                      fs::remove(dir / "store" / "store.sqlite3-wal");
                      fs::create_symlink("store/store.sqlite3-wal", dir / "dangling.json");
                    }},
        OwnFileCase{"DumpOverAHardLinkOfTheStore", "--headless --dump hard.json",
                    [](const fs::path& dir) {
                      // A hard link has no target to follow and its path says nothing of the
                      // store; only the identity of the file itself shows that they are the same.
                      fs::create_hard_link(dir / "store" / "store.sqlite3", dir / "hard.json");
                    }},
        OwnFileCase{
            "TraceIntoALinkedStoreFolder", "--headless --trace linked/store.sqlite3",
            [](const fs::path& dir) { fs::create_directory_symlink("store", dir / "linked"); }},
        OwnFileCase{"DumpOverAStoreNamedByOption",
                    "--headless --store other/s.sqlite3 --dump other/s.sqlite3-wal"},
        OwnFileCase{"DumpOverTheAdvertSettings", "--headless --dump config/gemtide/ads.json"},
        OwnFileCase{"DumpOverASettingsFileNotYetMade",
                    "--headless --dump config/gemtide/settings.json"},
        OwnFileCase{"TraceIntoTheReplays", "--headless --trace data/gemtide/replays/r1"},
        OwnFileCase{"FrameTimesOverTheStore", "--frame-times store/store.sqlite3 --bot"}),
    [](const auto& info) { return std::string(info.param.name); });

// The counterpart to the refusals: store.json and gemtide.log.2 lie beside the store and resemble
// its files' names, but are ordinary outputs and must be written.
TEST(OwnFileOutputTest, OutputsBesideTheStoreAreWritten) {
  const fs::path dir = FreshFolder("own-output-beside");
  const ProgramRun run = RunProgram(
      "--headless --frames 2 --scene Game --store store.sqlite3 --dump store.json "
      "--trace gemtide.log.2",
      dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(dir / "store.json"));
  EXPECT_TRUE(fs::exists(dir / "gemtide.log.2"));
}

// The start goes on whatever stands where the advert settings belong, and says so.
TEST(OddSettingsFileTest, IsWarnedAboutAndTheRunGoesOn) {
  struct OddFile {
    const char* name;
    std::function<void(const fs::path& file)> make;
    const char* says;
  };
  // Each of these breaks a plain read in its own way: a directory has no bytes to read, opening a
  // FIFO waits for a writer that never comes, and /dev/zero never reaches an end.
  const OddFile cases[] = {
      {"directory", [](const fs::path& file) { fs::create_directory(file); }, "a directory"},
      {"fifo", [](const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, "a FIFO"},
      {"device", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }, "a device"},
  };
  for (const OddFile& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = FreshFolder(std::string("odd-settings-") + c.name);
    fs::create_directories(dir / "config" / "gemtide");
    c.make(dir / "config" / "gemtide" / "ads.json");
    // Started without waiting, unlike the runs above, so that the test keeps the process id and
    // can stop a program that hangs.
    const pid_t program =
        testing::StartProgram({"--headless", "--frames", "2", "--scene", "Game", "--store",
                               (dir / "store.sqlite3").string()},
                              dir, [&] { setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1); });
    // A start that hangs is stopped, and shows as a failure.
    int raw = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // With WNOHANG the call returns 0 while the program still runs. Once it has ended, the call
    // collects it and leaves its status in raw.
    while (waitpid(program, &raw, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(program, SIGKILL);
        // Waits for the killed program so that no zombie stays behind. The status then records a
        // signal, so the exit check below fails as well.
        waitpid(program, &raw, 0);
        ADD_FAILURE() << "the start hung";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string err = ReadFile(dir / "stderr.txt");
    // The exit code has a meaning only after a normal exit, hence the order of the two tests.
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << err;
    EXPECT_NE(err.find("advert settings ignored: " +
                       (dir / "config" / "gemtide" / "ads.json").string() + ": " + c.says),
              std::string::npos)
        << err;
  }
}

struct UnwrittenCase {
  const char* name;
  std::string args;
  std::string says;  // the line on standard error, after "gemtide: "
};

void PrintTo(const UnwrittenCase& c, std::ostream* out) {
  *out << c.name;
}

class UnwrittenOutputTest : public ::testing::TestWithParam<UnwrittenCase> {};

// The shared arguments do not include --headless, because the case for frame times needs the
// window; the others add it themselves.
TEST_P(UnwrittenOutputTest, IsAnErrorWithThePathAndTheReason) {
  const fs::path dir = FreshFolder(std::string("unwritten-") + GetParam().name);
  const ProgramRun run =
      RunProgram("--scene Game --store store.sqlite3 --frames 10 " + GetParam().args, dir);
  EXPECT_EQ(run.status, 1) << run.err;
  // The added newline lets the message match on the first line too, and the one at the end means
  // that nothing may follow the reason on its line.
  EXPECT_NE(("\n" + run.err).find("\ngemtide: " + GetParam().says + "\n"), std::string::npos)
      << run.err;
}

// The system's own wording for a full disk, so the expected text follows the C library in use.
const std::string kDiskFull = std::generic_category().message(ENOSPC);

// On Linux /dev/full opens normally and fails each write with ENOSPC, so the error appears only
// when data is written out. Frames count from 0: a run of 10 ends at frame 9, and a screenshot of
// frame 10 is never taken.
INSTANTIATE_TEST_SUITE_P(
    Outputs, UnwrittenOutputTest,
    ::testing::Values(UnwrittenCase{"TraceToAFullDisk", "--headless --trace /dev/full",
                                    "/dev/full: cannot write the trace: " + kDiskFull},
                      UnwrittenCase{"DumpToAFullDisk", "--headless --dump /dev/full",
                                    "/dev/full: cannot write the dump: " + kDiskFull},
                      UnwrittenCase{
                          "ScreenshotPastTheLastFrame",
                          "--headless --screenshot shot.png --screenshot-frame 10",
                          "shot.png: no screenshot: the run ended at frame 9, before frame 10"},
                      UnwrittenCase{"ScreenshotIntoNoFolder",
                                    "--headless --screenshot no/shot.png --screenshot-frame 3",
                                    "view: screenshot no/shot.png: Couldn't open no/shot.png"},
                      UnwrittenCase{"FrameTimesToAFullDisk", "--bot --frame-times /dev/full",
                                    "/dev/full: cannot write the frame times: " + kDiskFull}),
    [](const auto& info) { return std::string(info.param.name); });

// Each output is tried and each failure said, whatever failed before it.
TEST(UnwrittenOutputTest, EveryFailedOutputIsSaid) {
  // Three outputs fail in one run: two writes to a full device, and a screenshot of frame 7 when
  // five frames end at frame 4.
  const fs::path dir = FreshFolder("unwritten-every");
  const ProgramRun run = RunProgram(
      "--headless --scene Game --store store.sqlite3 --frames 5 --trace /dev/full --dump "
      "/dev/full --screenshot shot.png --screenshot-frame 7",
      dir);
  EXPECT_EQ(run.status, 1) << run.err;
  // Each message is looked for on its own, so their order is left open.
  for (const char* what : {"cannot write the trace", "cannot write the dump", "no screenshot"})
    EXPECT_NE(run.err.find(what), std::string::npos) << what << "\n" << run.err;
}

}  // namespace
}  // namespace gemtide
