// The installed manual page documents every option the program's help lists.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "app/options.h"
#include "support/program.h"

namespace gemtide {
namespace {

// The long options a text names; `dash` is how it writes the hyphen.
std::set<std::string> OptionsIn(const std::string& text, const std::string& dash) {
  const std::regex option(dash + dash + "([a-z][a-z" + dash + "]*)");
  std::set<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
       it != std::sregex_iterator(); ++it)
    found.insert(std::regex_replace((*it)[1].str(), std::regex(dash), "-"));
  return found;
}

TEST(ManualTest, DocumentsEveryOptionOfTheHelp) {
  const std::string manual = testing::ReadFile(GEMTIDE_SOURCE_DIR "/packaging/gemtide.6");
  ASSERT_FALSE(manual.empty());
  const std::set<std::string> help = OptionsIn(Usage(), "-");
  ASSERT_GT(help.size(), 10u);
  const std::set<std::string> documented = OptionsIn(manual, "\\\\-");
  for (const std::string& option : help)
    EXPECT_TRUE(documented.count(option)) << "the manual lacks --" << option;
  for (const std::string& option : documented)
    EXPECT_TRUE(help.count(option)) << "the manual names --" << option << ", which the help lacks";
}

}  // namespace
}  // namespace gemtide
