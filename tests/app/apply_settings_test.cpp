/*
 * Checks that a settings change takes two steps: Request records what is wanted, and current()
 * keeps its old value until the request is taken. ApplySettings takes it and passes it on to
 * whichever of the mixer, view and house adverts it was given, where a null pointer leaves that
 * one out. Requests come here from a behaviour during a frame, from window keys, or straight from
 * a test. The key tests call TakeRequest themselves, so they need no mixer or window.
 */
#include "app/apply_settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ads/house_ads.h"
#include "frontend/mixer.h"
#include "frontend/view.h"
#include "support/engine_fixture.h"
#include "support/frontend_fixture.h"

namespace gemtide {
namespace {

// Asks for the sound off in its first update, and notes what it reads as in force.
class Muter : public Behaviour {
 public:
  static void Fields(FieldList<Muter>&) {}
  void Update() override {
    // Asks once only, so no request is pending after the second Step and the test's last
    // ApplySettings call finds nothing to take.
    if (!asked) {
      // A request carries a whole Settings, so it starts from a copy of the wanted one and changes
      // a single field; the other fields keep their values.
      Settings wanted = engine->settings.wanted();
      wanted.muted = true;
      engine->settings.Request(wanted);
      asked = true;
    }
    // Read after the request in the same update, so the first entry would be true if Request
    // changed the settings at once.
    seenMuted.push_back(engine->settings.current().muted);
  }
  bool asked = false;
  std::vector<bool> seenMuted;
};

class ApplySettingsTest : public testing::EngineFixture {
 protected:
  ApplySettingsTest() : EngineFixture(testing::RegistryOf<Muter>("Muter")) {}
};

TEST_F(ApplySettingsTest, ABehavioursRequestReachesTheMixerAfterItsFrame) {
  const ObjectRef object =
      engine().Instantiate(testing::TemplateWith<Muter>(engine().registry, "Muter"), {}, {});
  Muter* muter = object->GetBehaviour<Muter>();
  ASSERT_NE(muter, nullptr);
  Mixer mixer;  // no device: muting is still kept
  Step();
  EXPECT_FALSE(engine().settings.current().muted) << "the frame that asked runs as it was";
  EXPECT_FALSE(mixer.muted());
  ApplySettings(engine().settings, &mixer, nullptr);
  EXPECT_TRUE(mixer.muted());
  EXPECT_TRUE(engine().settings.current().muted);
  Step();
  // One entry per Step: false from the frame that asked, true from the frame after ApplySettings.
  EXPECT_EQ(muter->seenMuted, (std::vector<bool>{false, true}));

  // Nothing asked since: applying again leaves a mixer unmuted by hand as it is.
  mixer.SetMuted(false);
  ApplySettings(engine().settings, &mixer, nullptr);
  EXPECT_FALSE(mixer.muted());
}

TEST(WindowKeysTest, MAndF11BecomeRequests) {
  struct Case {
    const char* what;
    // An inner empty list is a poll with no key down, so {{}} still makes one call.
    std::vector<std::vector<Key>> polls;  // the keys of each poll before the frame
    Settings before, after;
  };
  const std::vector<Case> cases{
      {"no key", {{}}, {}, {}},
      {"keys that ask for nothing", {{Key::Up, Key::Enter, Key::Space}}, {}, {}},
      {"M mutes", {{Key::M}}, {}, {.muted = true}},
      {"M unmutes", {{Key::M}}, {.muted = true}, {}},
      {"F11 goes fullscreen", {{Key::F11}}, {}, {.fullscreen = true}},
      {"F11 leaves fullscreen", {{Key::F11}}, {.muted = true, .fullscreen = true}, {.muted = true}},
      {"both at once", {{Key::M, Key::F11}}, {}, {.muted = true, .fullscreen = true}},
      {"M twice before the frame takes it back", {{Key::M}, {Key::M}}, {}, {}},
      {"M then F11 before the frame: both", {{Key::M}, {Key::F11}}, {}, {true, true}},
  };
  for (const Case& c : cases) {
    SettingsState settings;
    settings.Request(c.before);
    // Taking the request at once puts the case's starting settings in force and leaves nothing
    // pending before the keys are polled.
    settings.TakeRequest();
    for (const std::vector<Key>& poll : c.polls) {
      KeySet keys;
      for (Key key : poll) keys.Add(key);
      // Each poll must build on the wanted settings, not the current ones. With M polled twice
      // from unmuted, the first asks for muted and the second for unmuted; working from current()
      // would ask for muted both times.
      RequestFromWindowKeys(keys, settings);
    }
    EXPECT_EQ(settings.current(), c.before) << c.what << ": a request, not a change";
    settings.TakeRequest();
    EXPECT_EQ(settings.current(), c.after) << c.what;
  }
}

TEST(ApplySettingsToAdvertsTest, TheHouseAdvertsSwitchReachesTheServiceAndTheChangeIsReturned) {
  Log log;
  log.SetQuiet(true);
  std::unique_ptr<Store> store = Store::InMemory();
  HouseAds ads(AdSettings{}, 1, *store, log, 540, 960);
  SettingsState settings;
  settings.Request({.houseAds = false});
  // The result holds the new settings only when they differ from those in force, and is nullopt
  // otherwise.
  EXPECT_EQ(ApplySettings(settings, nullptr, nullptr, &ads), Settings{.houseAds = false});
  EXPECT_FALSE(ads.enabled());
  EXPECT_EQ(ApplySettings(settings, nullptr, nullptr, &ads), std::nullopt) << "nothing asked";
  settings.Request({.houseAds = false});
  EXPECT_EQ(ApplySettings(settings, nullptr, nullptr, &ads), std::nullopt)
      << "asking for what is in force";
  settings.Request({});
  EXPECT_EQ(ApplySettings(settings, nullptr, nullptr, &ads), Settings{});
  EXPECT_TRUE(ads.enabled());
}

class ApplySettingsToViewTest : public testing::FrontendTest {
 protected:
  std::unique_ptr<View> OpenView(bool window) {
    log_.SetQuiet(true);
    ViewOptions options;
    options.window = window;
    options.width = 270;
    options.height = 480;
    options.artThreads = 0;
    Result<std::unique_ptr<View>> view = View::Open(options, log_);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value;
    // callers must check for null instead.
    EXPECT_TRUE(view.ok()) << view.error().message;
    return view.ok() ? std::move(*view) : nullptr;
  }
  Log log_;
};

TEST_F(ApplySettingsToViewTest, FullscreenReachesTheWindowAndMuteTheMixer) {
  std::unique_ptr<View> view = OpenView(true);
  ASSERT_TRUE(view);
  Mixer mixer;
  SettingsState settings;
  // The same mixer and view go through all three: both on, both off, then fullscreen alone, which
  // would show up a mix-up of the two fields.
  for (const Settings& wanted :
       {Settings{.muted = true, .fullscreen = true}, Settings{}, Settings{.fullscreen = true}}) {
    settings.Request(wanted);
    ApplySettings(settings, &mixer, view.get());
    EXPECT_EQ(view->fullscreen(), wanted.fullscreen);
    EXPECT_EQ(mixer.muted(), wanted.muted);
  }
}

TEST_F(ApplySettingsToViewTest, APictureWithoutAWindowStaysAsItIs) {
  std::unique_ptr<View> view = OpenView(false);
  ASSERT_TRUE(view);
  SettingsState settings;
  settings.Request({.fullscreen = true});
  ApplySettings(settings, nullptr, view.get());
  EXPECT_FALSE(view->fullscreen());
  EXPECT_TRUE(settings.current().fullscreen) << "the setting holds for a window to come";
}

}  // namespace
}  // namespace gemtide
