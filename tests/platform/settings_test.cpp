/*
 * Checks that SettingsState keeps a change that was asked for apart from the settings in force.
 * Request alters only wanted(); TakeRequest then makes the last request current and returns it, or
 * returns nothing when it equals what is already in force. Each case plays one frame's requests on
 * a fresh state that starts from default Settings.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace gemtide {
namespace {

TEST(SettingsStateTest, AChangeAskedTakesEffectWhenTaken) {
  struct Case {
    const char* what;
    std::vector<Settings> requests;  // in one frame, each as asked
    std::optional<Settings> taken;
  };
  const Settings muted{.muted = true};
  const Settings fullscreen{.fullscreen = true};
  const std::vector<Case> cases{
      {"nothing asked", {}, std::nullopt},
      {"one change", {muted}, muted},
      {"the last change asked wins", {muted, fullscreen}, fullscreen},
      {"asking for what is in force changes nothing", {Settings{}}, std::nullopt},
      {"a change asked and taken back", {muted, Settings{}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SettingsState settings;
    for (const Settings& request : c.requests) {
      settings.Request(request);
      EXPECT_EQ(settings.wanted(), request) << c.what;
      EXPECT_EQ(settings.current(), Settings{}) << c.what << ": not before it is taken";
    }
    EXPECT_EQ(settings.TakeRequest(), c.taken) << c.what;
    // When nothing was taken, the defaults must still be in force.
    EXPECT_EQ(settings.current(), c.taken.value_or(Settings{})) << c.what;
    EXPECT_EQ(settings.wanted(), settings.current()) << c.what;
    EXPECT_EQ(settings.TakeRequest(), std::nullopt) << c.what << ": taken once";
  }
}

}  // namespace
}  // namespace gemtide
