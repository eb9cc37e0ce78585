#include "platform/log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace gemtide {
namespace {

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(LogTest, LinesGoToTheFileAndToListeners) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "gemtide-log-test";
  std::filesystem::remove_all(dir);
  std::vector<std::string> seen;
  {
    Log log;
    log.SetQuiet(true);
    log.OpenFile(dir / "sub" / "gemtide.log");
    log.AddListener([&](std::string_view l) { seen.emplace_back(l); });
    log.Line("Untagged");
    log.Warn("store moved aside");
  }
  EXPECT_EQ(ReadAll(dir / "sub" / "gemtide.log"), "Untagged\nwarning: store moved aside\n");
  EXPECT_EQ(seen, (std::vector<std::string>{"Untagged", "warning: store moved aside"}));
}

TEST(LogTest, AFileThatCannotBeOpenedFallsBackToStandardError) {
  Log log;
  log.SetQuiet(true);
  log.OpenFile("/proc/no-such-dir/gemtide.log");
  std::vector<std::string> seen;
  log.AddListener([&](std::string_view l) { seen.emplace_back(l); });
  log.Line("still heard");
  EXPECT_EQ(seen.size(), 1u);
}

}  // namespace
}  // namespace gemtide
