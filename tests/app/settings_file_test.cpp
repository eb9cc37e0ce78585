/*
 * Checks how the player's settings are saved and read back, and what a bad file leads to. Loading
 * gives usable settings in each case tried and reports trouble as a log warning, which the
 * fixture's listener collects; saving reports failure through its Status. Numbers out of range are
 * pulled into range silently, while broken text or a wrong type costs the whole file, which is
 * moved aside. Something that is no regular file, or is too big, is left in place.
 */
#include "app/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/fake_environment.h"
#include "support/program.h"

namespace gemtide {
namespace {

namespace fs = std::filesystem;

class SettingsFileTest : public ::testing::Test {
 protected:
  SettingsFileTest() {
    // Quieting the log does not stop its listeners, so the warnings still reach the list below.
    log_.SetQuiet(true);
    log_.AddListener([this](std::string_view line) {
      if (line.starts_with("warning: ")) warnings_.emplace_back(line);
    });
  }
  fs::path Write(const std::string& text) {
    fs::create_directories(file_.parent_path());
    // Opening truncates, so each call replaces whatever an earlier case wrote.
    std::ofstream(file_, std::ios::binary) << text;
    return file_;
  }
  // Expects exactly one warning since the list was last cleared, so tests with several cases clear
  // it before each. With none it returns an empty string, and the caller's search fails without
  // reading past the end.
  std::string OneWarning() const {
    EXPECT_EQ(warnings_.size(), 1u);
    return warnings_.empty() ? "" : warnings_[0];
  }
  // Each test its own folder: ctest runs the cases side by side.
  fs::path folder_ =
      testing::FreshFolder(std::string("settings_file-") +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Initialised from folder_, which therefore has to be declared before it. The gemtide folder
  // does not exist yet; saving has to make it.
  fs::path file_ = folder_ / "gemtide" / "settings.json";
  Log log_;
  std::vector<std::string> warnings_;
};

TEST_F(SettingsFileTest, TheFileLivesInThePlayersConfigFolder) {
  testing::FakeEnvironment env;
  env.Put("XDG_CONFIG_HOME", "/home/p/.conf");
  EXPECT_EQ(DefaultSettingsFile(env.Get()), fs::path("/home/p/.conf/gemtide/settings.json"));
}

TEST_F(SettingsFileTest, WhatIsSavedIsReadBackAndAMissingFileGivesTheDefaults) {
  EXPECT_EQ(LoadSettings(file_, log_), SavedSettings{});
  EXPECT_FALSE(fs::exists(file_)) << "reading makes nothing";
  // The order matters: the third case has no window and follows one that has, so a save that kept
  // old keys would show. The zeros and false values in the second must come back as written, not
  // as missing.
  const SavedSettings cases[] = {
      {},
      {{.muted = true,
        .fullscreen = true,
        .musicVolume = 30,
        .effectsVolume = 0,
        .houseAds = false,
        .hintSeconds = 0},
       WindowSize{400, 712}},
      {{.musicVolume = 100, .effectsVolume = 70, .hintSeconds = 10}, std::nullopt},
  };
  for (const SavedSettings& saved : cases) {
    ASSERT_TRUE(SaveSettings(file_, saved)) << "the folder is made";
    EXPECT_EQ(LoadSettings(file_, log_), saved);
  }
  EXPECT_TRUE(warnings_.empty()) << warnings_[0];
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(file_.parent_path()), {}),
            std::vector<fs::path>{file_})
      << "no file is left beside it";
}

TEST_F(SettingsFileTest, WhatALaterVersionOrAHandAddsIsToleratedWithinReason) {
  // The unknown key is passed over, and 250 and -3 become 100 and 0, all without a warning.
  Write(R"({"hints": true, "musicVolume": 250, "effectsVolume": -3, "muted": true})");
  const SavedSettings read = LoadSettings(file_, log_);
  EXPECT_TRUE(read.settings.muted);
  EXPECT_EQ(read.settings.musicVolume, 100) << "clamped";
  EXPECT_EQ(read.settings.effectsVolume, 0);
  EXPECT_TRUE(read.settings.houseAds) << "a key left out keeps its default";
  EXPECT_EQ(read.window, std::nullopt);
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(SettingsFileTest, AHintDelayThePanelDoesNotOfferReadsAsTheNearestOne) {
  // The delays offered are 0, 5 and 10: 7 is two from 5 and three from 10, so it reads as 5, while
  // 8 reads as 10. The last value does not fit a 32-bit int and must still end at 10, not wrap
  // round.
  const std::pair<const char*, int> cases[] = {
      {"5", 5}, {"7", 5}, {"8", 10}, {"2", 0}, {"-3", 0}, {"3600", 10}, {"99999999999", 10},
  };
  for (const auto& [written, read] : cases) {
    Write(std::string(R"({"hintSeconds": )") + written + "}");
    EXPECT_EQ(LoadSettings(file_, log_).settings.hintSeconds, read) << written;
  }
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(SettingsFileTest, ADamagedFileIsMovedAsideWithAWarningAndTheDefaultsServe) {
  // Several of these hold readable parts, such as the muted flag in the one cut short. The
  // defaults must come back whole, with nothing kept from before the damage.
  const std::pair<const char*, const char*> cases[] = {
      {"not JSON", "muted = yes"},
      {"cut short", R"({"muted": true, "musicVol)"},
      {"empty", ""},
      {"not an object", "[true, 50]"},
      {"a flag of the wrong type", R"({"muted": "yes"})"},
      {"a volume of the wrong type", R"({"musicVolume": 0.5})"},
      {"a hint delay of the wrong type", R"({"hintSeconds": "5"})"},
      {"a hint delay of part of a second", R"({"hintSeconds": 2.5})"},
      {"a window without a height", R"({"window": {"width": 400}})"},
      {"a window of no size", R"({"window": {"width": 0, "height": 700}})"},
      {"a window that is no object", R"({"window": [400, 700]})"},
  };
  for (const auto& [what, text] : cases) {
    warnings_.clear();
    fs::create_directories(file_.parent_path());
    Write(text);
    EXPECT_EQ(LoadSettings(file_, log_), SavedSettings{}) << what;
    const std::string warning = OneWarning();
    EXPECT_NE(warning.find(file_.string()), std::string::npos) << what << ": " << warning;
    EXPECT_NE(warning.find("damaged"), std::string::npos) << what << ": " << warning;
    EXPECT_FALSE(fs::exists(file_)) << what;
    // Each case moves its file to the same name, so this also shows that a newer damaged copy
    // replaces the one before.
    EXPECT_EQ(testing::ReadFile(DamagedSettingsFile(file_)), text) << what << ": kept whole";
  }
}

TEST_F(SettingsFileTest, WhatIsNoSettingsFileOfOursIsWarnedAboutAndLeftAlone) {
  fs::create_directories(file_.parent_path());
  {
    SCOPED_TRACE("a folder in its place");
    // Something inside the folder shows, if it is still there afterwards, that the loader neither
    // emptied nor moved it.
    fs::create_directories(file_ / "inside");
    EXPECT_EQ(LoadSettings(file_, log_), SavedSettings{});
    EXPECT_NE(OneWarning().find("not a regular file"), std::string::npos);
    EXPECT_TRUE(fs::exists(file_ / "inside"));
    fs::remove_all(file_);
  }
  {
    SCOPED_TRACE("a pipe, which opening would wait on for ever");
    warnings_.clear();
    // Opening a pipe to read blocks until a writer comes, so the kind of file has to be checked
    // before it is opened.
    ASSERT_EQ(mkfifo(file_.c_str(), 0600), 0);
    EXPECT_EQ(LoadSettings(file_, log_), SavedSettings{});
    EXPECT_NE(OneWarning().find("not a regular file"), std::string::npos);
    EXPECT_TRUE(fs::is_fifo(file_));
    fs::remove(file_);
  }
  {
    SCOPED_TRACE("too big to be settings, however valid");
    warnings_.clear();
    const std::string big =
        R"({"muted": true, "pad": ")" + std::string(kMaxSettingsFileBytes, ' ') + R"("})";
    Write(big);
    EXPECT_EQ(LoadSettings(file_, log_), SavedSettings{});
    EXPECT_NE(OneWarning().find("larger than"), std::string::npos);
    EXPECT_EQ(fs::file_size(file_), big.size()) << "left as it was";
  }
  {
    SCOPED_TRACE("just small enough");
    warnings_.clear();
    // The object is 15 characters long, so with the padding the file is exactly
    // kMaxSettingsFileBytes: the limit itself is allowed.
    Write(R"({"muted": true})" + std::string(kMaxSettingsFileBytes - 15, ' '));
    EXPECT_TRUE(LoadSettings(file_, log_).settings.muted);
    EXPECT_TRUE(warnings_.empty());
  }
}

// Root writes into any folder whatever its mode, and CI runs as root: a file standing where
// the folder should be, or a folder where the damaged copy would go, refuses root too.
TEST_F(SettingsFileTest, AFolderThatCannotBeWrittenFailsTheSaveAndKeepsTheOldFile) {
  fs::create_directories(folder_);
  // A plain file under the folder's name keeps the folder from being made, so the save fails
  // before it has anywhere to write.
  std::ofstream(folder_ / "gemtide") << "a file, not a folder";
  const Status blocked = SaveSettings(file_, {});
  ASSERT_FALSE(blocked);
  EXPECT_NE(blocked.message().find(file_.string()), std::string::npos) << blocked.message();
  fs::remove(folder_ / "gemtide");

  // This is the old file that the failed save below must leave alone; muted differs from the
  // default, so a lost or replaced file would show.
  ASSERT_TRUE(SaveSettings(file_, {{.muted = true}, std::nullopt}));
  if (geteuid() != 0) {
    SCOPED_TRACE("a read-only folder, where the mode holds");
    fs::permissions(file_.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(SaveSettings(file_, {}));
    EXPECT_TRUE(LoadSettings(file_, log_).settings.muted) << "the old file stands";
    // Write permission comes back so that the folder can be cleared for the next run.
    fs::permissions(file_.parent_path(), fs::perms::owner_all);
  }
  EXPECT_TRUE(LoadSettings(file_, log_).settings.muted);
  EXPECT_FALSE(fs::exists(fs::path(file_).concat(".new"))) << "no half-written file is left";
}

TEST_F(SettingsFileTest, ADamagedFileThatCannotBeMovedAsideIsStillIgnored) {
  // A folder with something in it stands where the damaged copy should go, and a file cannot be
  // renamed over that.
  fs::create_directories(DamagedSettingsFile(file_) / "full");
  Write("{broken");
  // Failing to move the file changes the warning, not the result: the defaults still serve, and
  // one warning tells of it.
  EXPECT_EQ(LoadSettings(file_, log_), SavedSettings{});
  EXPECT_NE(OneWarning().find("could not be moved aside"), std::string::npos) << warnings_[0];
  EXPECT_TRUE(fs::exists(file_)) << "left where it was";
}

}  // namespace
}  // namespace gemtide
