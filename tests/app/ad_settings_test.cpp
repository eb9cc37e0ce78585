/*
 * Checks how advert identifiers are gathered from environment variables and a JSON file. Each test
 * hands LoadAdSettings a fake environment, a path in its own folder and a log whose lines are
 * captured, then compares the identifiers and the log text. The environment beats the file,
 * placeholders fill what neither sets, and a file that cannot be used is named in a warning while
 * loading still succeeds.
 */
#include "app/ad_settings.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "platform/files.h"

#include "support/fake_environment.h"
#include "support/program.h"

namespace gemtide {
namespace {

class AdSettingsTest : public ::testing::Test {
 protected:
  AdSettingsTest() {
    log_.SetQuiet(true);
    // The listener has to hear lines even while the log is quiet, since the tests read their
    // messages from `lines_`.
    log_.AddListener([this](std::string_view line) { lines_.emplace_back(line); });
  }
  // Asked for anew at each use, so a variable set between two calls counts in the second.
  Environment Env() const { return env_.Get(); }
  std::filesystem::path Write(const std::string& text) {
    const std::filesystem::path file = folder_ / "ads.json";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // loader reads it.
    std::ofstream(file) << text;
    return file;
  }
  // Each test its own folder: ctest runs the cases side by side.
  std::filesystem::path folder_ =
      testing::FreshFolder(std::string("ad_settings-") +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
  testing::FakeEnvironment env_;
  Log log_;
  std::vector<std::string> lines_;
};

TEST_F(AdSettingsTest, TheEnvironmentWinsOverTheFile) {
  // Only the application id is set in both places. The other three must still come from the file,
  // so the environment wins identifier by identifier and does not replace the file as a whole.
  env_.variables["GEMTIDE_AD_APP_ID"] = "env-app";
  const std::filesystem::path file = Write(
      R"({"appId": "file-app", "interstitialUnitId": "i", "bottomBannerUnitId": "b",
          "topBannerUnitId": "t"})");
  const AdSettings s = LoadAdSettings(Env(), file, log_);
  EXPECT_EQ(s.appId, "env-app");
  EXPECT_EQ(s.interstitialUnitId, "i");
  EXPECT_EQ(s.bottomBannerUnitId, "b");
  EXPECT_EQ(s.topBannerUnitId, "t");
  EXPECT_TRUE(lines_.empty()) << "nothing to say when all four are set";
}

TEST_F(AdSettingsTest, WithoutSettingsThePlaceholdersServeAndTheLogSaysSo) {
  // The file is never created. A missing file is no error: the only line logged is the count of
  // unset identifiers, with no warning before it.
  const AdSettings s = LoadAdSettings(Env(), folder_ / "none.json", log_);
  EXPECT_EQ(s.appId, "house-app");
  EXPECT_EQ(s.topBannerUnitId, "house-banner-top");
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_NE(lines_[0].find("4 of 4 identifiers not set"), std::string::npos) << lines_[0];
}

struct BrokenCase {
  const char* name;
  const char* text;
  // What the warning says after the file's path, compared word for word.
  const char* message;
};

class BrokenSettingsTest : public AdSettingsTest,
                           public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenSettingsTest, IsReportedWithTheFileAndLeftAlone) {
  const std::filesystem::path file = Write(GetParam().text);
  const AdSettings s = LoadAdSettings(Env(), file, log_);
  EXPECT_EQ(s.appId, "house-app");
  ASSERT_FALSE(lines_.empty());
  // Only the first line is compared, as a note about unset identifiers may follow the warning.
  EXPECT_EQ(lines_[0],
            "warning: advert settings ignored: " + file.string() + ": " + GetParam().message);
  // Reading the file back shows that the loader neither rewrote nor removed it.
  EXPECT_EQ(testing::ReadFile(file), GetParam().text);
}

// "appID" differs from the real key only in its capital D, so keys are matched by case. The number
// 7 stands under a correct key, so there it is the type of the value that is turned down.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenSettingsTest,
    ::testing::Values(
        BrokenCase{"NotJson", "{appId", "expected a JSON object of advert identifiers"},
        BrokenCase{"UnknownKey", R"({"appID": "x"})", "unknown key \"appID\""},
        BrokenCase{"NotAString", R"({"appId": 7})", "\"appId\": expected a non-empty string"}),
    [](const auto& info) { return std::string(info.param.name); });

// Should reading a FIFO wait for a writer, one comes after a while: the test then fails
// instead of hanging.
class FifoWatchdog {
 public:
  // The thread keeps its own copy of the path and looks at the stop flag every 20 ms.
  explicit FifoWatchdog(const std::filesystem::path& fifo)
      : thread_([this, fifo] {
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
          while (!stop_) {
            // Until the 5 seconds are up the thread does nothing. After that it tries again each
            // round; opening and closing the write end gives a waiting reader an end of file, so
            // its read returns.
            if (std::chrono::steady_clock::now() > deadline) {
              // Opens only while a reader waits.
              if (const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
        }) {}
  ~FifoWatchdog() {
    // Must be set before the join, which would otherwise wait for a loop that never ends.
    stop_ = true;
    thread_.join();
  }

 private:
  // Declared before `thread_`: members are initialised in this order, and the thread reads the
  // flag as soon as it starts.
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

TEST_F(AdSettingsTest, WhatIsNotASettingsFileIsWarnedAboutAndIgnored) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    std::string says;
  };
  // Well-formed, so that only its size can turn it down.
  const std::string huge =
      R"({"appId": "file-app")" + std::string(kMaxSettingsFileBytes, ' ') + "}";
  // Each `make` puts one unsuitable thing at the path. The link to /dev/zero is followed and
  // reported as a device; reading it would never reach an end. The large file is 21 bytes over the
  // limit, and if it were accepted the id would be "file-app" and not the placeholder.
  for (const Case& c : std::vector<Case>{
           {"directory", [](const auto& p) { std::filesystem::create_directory(p); },
            "a directory, not a regular file"},
           {"fifo", [](const auto& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
            "a FIFO, not a regular file"},
           {"device", [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); },
            "a device, not a regular file"},
           {"too large", [&](const auto& p) { std::ofstream(p) << huge; },
            "larger than " + std::to_string(kMaxSettingsFileBytes) + " bytes"},
       }) {
    // All cases share one log, so the lines of the case before must go for `lines_[0]` to belong
    // to this one.
    lines_.clear();
    const std::filesystem::path file = folder_ / (std::string(c.name) + ".json");
    c.make(file);
    // Filled for the FIFO case only; leaving the loop body stops and joins its thread before the
    // next case.
    std::optional<FifoWatchdog> watchdog;
    if (std::filesystem::is_fifo(file)) watchdog.emplace(file);
    const AdSettings s = LoadAdSettings(Env(), file, log_);
    EXPECT_EQ(s.appId, "house-app") << c.name;
    ASSERT_FALSE(lines_.empty()) << c.name;
    EXPECT_EQ(lines_[0], "warning: advert settings ignored: " + file.string() + ": " + c.says);
  }
}

TEST_F(AdSettingsTest, TheFileLivesInTheConfigurationFolder) {
  env_.variables["HOME"] = "/home/p";
  EXPECT_EQ(DefaultAdSettingsFile(Env()), "/home/p/.config/gemtide/ads.json");
  // A relative XDG_CONFIG_HOME is ignored and the folder under HOME still serves; only the
  // absolute path below takes its place.
  env_.variables["XDG_CONFIG_HOME"] = "relative";
  EXPECT_EQ(DefaultAdSettingsFile(Env()), "/home/p/.config/gemtide/ads.json");
  env_.variables["XDG_CONFIG_HOME"] = "/cfg";
  EXPECT_EQ(DefaultAdSettingsFile(Env()), "/cfg/gemtide/ads.json");
}

}  // namespace
}  // namespace gemtide
