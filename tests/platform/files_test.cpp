/*
 * Checks reading, writing and comparing files on a real file system, with real links, FIFOs and
 * devices instead of fakes. Reads have a size limit and tell an absent file from an unusable one;
 * writes report where and why they failed; the path comparisons must see through links and dots,
 * even for files that do not exist. Each test builds what it needs in its own folder, and the
 * cases sit in tables whose first column names the row in a failure.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "support/program.h"

namespace gemtide {
namespace {

namespace fs = std::filesystem;

// The folder is made by a member initialiser, before the test body runs. It takes its name from
// the running test, which gtest already knows while it constructs the fixture.
class FilesTest : public ::testing::Test {
 protected:
  // Each test its own folder: ctest runs the cases side by side.
  fs::path dir_ = testing::FreshFolder(
      std::string("files-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

// Absence is a success without a value, so a caller can tell it from an error and from an empty
// file. The limit is inclusive: 64 bytes pass here and 65 fail in the next test.
TEST_F(FilesTest, AnOptionalFileIsReadWholeOrFoundAbsent) {
  std::ofstream(dir_ / "a.json") << "{\"x\": 1}";
  // A relative link target is resolved from the link's own folder, so this finds a.json whatever
  // the working directory is.
  fs::create_symlink("a.json", dir_ / "link.json");
  // The unnamed stream closes at the end of the statement, so the bytes are in the file before it
  // is read.
  std::ofstream(dir_ / "full.json") << std::string(64, 'x');
  std::ofstream(dir_ / "empty.json");
  struct Case {
    const char* name;
    fs::path path;
    std::optional<std::string> text;
  };
  // A path that goes through a regular file makes the system report ENOTDIR, not ENOENT; it must
  // count as absent too.
  for (const Case& c : std::vector<Case>{
           {"a file", dir_ / "a.json", "{\"x\": 1}"},
           {"a link to a file", dir_ / "link.json", "{\"x\": 1}"},
           {"exactly the limit", dir_ / "full.json", std::string(64, 'x')},
           {"empty", dir_ / "empty.json", ""},
           {"absent", dir_ / "none.json", std::nullopt},
           {"a link to nothing", dir_ / "dangling.json", std::nullopt},
           {"under a file, not a folder", dir_ / "a.json" / "b.json", std::nullopt},
       }) {
    // This row's link is made just before its read. Its target "gone" is never created.
    if (std::string(c.name) == "a link to nothing") fs::create_symlink("gone", c.path);
    Result<std::optional<std::string>> read = ReadOptionalFile(c.path, 64);
    ASSERT_TRUE(read) << c.name << ": " << read.error().message;
    EXPECT_EQ(*read, c.text) << c.name;
  }
}

// None of these may stop, hang or crash the start: each is an error with the path and why.
TEST_F(FilesTest, WhatIsNotASaneFileIsAnErrorAndNeverBlocks) {
  struct Case {
    const char* name;
    // Returns void because an ASSERT inside a lambda needs that. A failed one leaves the lambda,
    // not the test.
    std::function<void(const fs::path&)> make;
    // Null stands for the system's own text for ELOOP, which a link to its own name produces.
    const char* says;
  };
  for (const Case& c : std::vector<Case>{
           {"a directory", [](const fs::path& p) { fs::create_directory(p); },
            "a directory, not a regular file"},
           {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
            "a FIFO, not a regular file"},
           {"a link to a device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
            "a device, not a regular file"},
           {"one byte too large",
            [](const fs::path& p) { std::ofstream(p) << std::string(65, 'x'); },
            "larger than 64 bytes"},
           {"a link loop", [](const fs::path& p) { fs::create_symlink(p.filename(), p); }, nullptr},
       }) {
    const fs::path path = dir_ / (std::string(c.name) + ".json");
    c.make(path);
    Result<std::optional<std::string>> read = ReadOptionalFile(path, 64);
    ASSERT_FALSE(read) << c.name;
    const std::string says =
        c.says ? c.says : std::generic_category().message(ELOOP);  // as stat puts it
    EXPECT_EQ(read.error().message, path.string() + ": " + says) << c.name;
  }
}

// The new text is shorter than the old, so a write that did not cut the file first would leave a
// tail of the old text behind.
TEST_F(FilesTest, AnOutputThatReachesTheFileIsWhole) {
  const fs::path path = dir_ / "out.txt";
  std::ofstream(path) << "an older and longer text";
  ASSERT_TRUE(WriteWholeFile(path, "new", "the test output"));
  EXPECT_EQ(testing::ReadFile(path), "new");

  // Opens the same file again, so "new" must be gone as well. The content is compared after Close,
  // when buffered text has been handed over.
  Result<OutputFile> file = OutputFile::Open(path, "the test output");
  ASSERT_TRUE(file) << file.error().message;
  file->Write("one ");
  file->Write("two");
  EXPECT_TRUE(file->Close());
  EXPECT_EQ(testing::ReadFile(path), "one two");
  EXPECT_TRUE(file->Close()) << "a second close has nothing to say";
}

// On Linux, writing to /dev/full fails with ENOSPC, so a full disk can be tested without filling
// one.
TEST_F(FilesTest, AnOutputNotWrittenSaysWhereAndWhy) {
  const std::string full = std::generic_category().message(ENOSPC);
  // A full disk fails at the flush for a short text, at a write for a long one.
  for (const size_t size : {size_t{10}, size_t{1} << 20}) {
    const Status written = WriteWholeFile("/dev/full", std::string(size, 'x'), "the dump");
    ASSERT_FALSE(written) << size;
    EXPECT_EQ(written.message(), "/dev/full: cannot write the dump: " + full) << size;
  }
  // The folder "no" is never made, so this fails at opening, before any text is written.
  const Status inNoFolder = WriteWholeFile(dir_ / "no" / "out.txt", "x", "the trace");
  ASSERT_FALSE(inNoFolder);
  EXPECT_EQ(inNoFolder.message(),
            (dir_ / "no" / "out.txt").string() +
                ": cannot write the trace: " + std::generic_category().message(ENOENT));
  Result<OutputFile> opened = OutputFile::Open(dir_ / "no" / "out.txt", "the trace");
  ASSERT_FALSE(opened);
  // Opening by hand and writing in one call must word the same failure alike.
  EXPECT_EQ(opened.error().message, inNoFolder.message());
}

// A file the program keeps, a folder of its own, and every way of naming them.
TEST_F(FilesTest, AFileIsKnownHoweverItIsNamed) {
  const fs::path kept = dir_ / "keep" / "store.sqlite3";
  fs::create_directories(dir_ / "keep" / "sub");
  std::ofstream(kept) << "records";
  std::ofstream(dir_ / "other") << "other";
  fs::create_symlink(kept, dir_ / "link");
  fs::create_symlink("link", dir_ / "link-to-link");
  // A hard link shares no path with the file, so resolving names cannot relate the two; the
  // identity of the file itself must be compared.
  fs::create_hard_link(kept, dir_ / "hard");
  fs::create_directory_symlink("keep", dir_ / "keep-link");
  fs::create_symlink("keep/store.sqlite3-wal", dir_ / "to-wal");  // not made yet
  fs::create_symlink(kept, dir_ / "keep" / "sub" / "up");
  // Appended to the string, since the path operator / would add a folder level. This file is never
  // created, so the rows using it cannot rely on its identity.
  const fs::path wal = kept.string() + "-wal";
  const fs::path here = fs::current_path();
  // The relative paths in both tables start from here. The working directory belongs to the whole
  // process, so it is put back at the end, and the loops use EXPECT so that a failed row does not
  // skip that.
  fs::current_path(dir_);
  struct Case {
    const char* name;
    fs::path path, file;
    bool same;
  };
  for (const Case& c : std::vector<Case>{
           {"itself", kept, kept, true},
           {"relative", "keep/store.sqlite3", kept, true},
           {"dots", "./keep/sub/../store.sqlite3", kept, true},
           {"doubled slashes", "keep//store.sqlite3", kept, true},
           {"a link", "link", kept, true},
           {"a link to a link", "link-to-link", kept, true},
           {"a hard link", "hard", kept, true},
           {"a linked folder", "keep-link/store.sqlite3", kept, true},
           {"a link's parent", "keep/sub/up", kept, true},
           {"not made yet", "keep/store.sqlite3-wal", wal, true},
           {"not made yet, through dots", "keep/sub/../store.sqlite3-wal", wal, true},
           {"a link to a file not made yet", "to-wal", wal, true},
           {"not made yet, in a linked folder", "keep-link/store.sqlite3-wal", wal, true},
           {"another file", "other", kept, false},
           {"a neighbour not made yet", "keep/store.sqlite3-x", kept, false},
           {"a longer name", "keep/store.sqlite3.json", kept, false},
           {"the folder", "keep", kept, false},
       }) {
    EXPECT_EQ(SameFile(c.path, c.file), c.same) << c.name;
  }
  // The same struct with another meaning: file holds the folder and same says whether the path
  // lies in it. The folder counts as inside itself, and the comparison goes by whole path parts,
  // so "keep-it.json" is not in "keep".
  for (const Case& c : std::vector<Case>{
           {"a file in it", "keep/store.sqlite3", "keep", true},
           {"deeper, not made yet", "keep/new/deeper/x.json", dir_ / "keep", true},
           {"through its link", "keep-link/new.json", "keep", true},
           {"by dots", "other/../keep/new.json", "keep/", true},
           {"a link into it", "link", "keep", true},
           {"a link to a file in it not made yet", "to-wal", "keep", true},
           {"the folder itself", "keep", "keep", true},
           {"beside it", "other", "keep", false},
           {"a name that starts the same", "keep-it.json", "keep", false},
           {"its parent", ".", "keep", false},
           {"a folder not made yet", "later/x.json", "later", true},
           {"beside a folder not made yet", "later-x.json", "later", false},
       }) {
    EXPECT_EQ(InsideFolder(c.path, c.file), c.same) << c.name;
  }
  fs::current_path(here);
}

}  // namespace
}  // namespace gemtide
