/*
 * Opens views on SDL's offscreen renderer or dummy window and checks what comes in and what goes
 * out. Pushed SDL events must come back from a poll as logical input, and drawn worlds must come
 * back as captured pixels, saved files, presents or damaged areas. The fixture owns one view, a
 * log and a scratch folder that serves as the asset folder, and small builders make the events.
 * Order matters in many tests: events are pushed before the poll, a frame is drawn before it is
 * captured, and a capture comes before the present. Particle runs go through a whole engine to
 * compare drawing schedules.
 */
#include "frontend/view.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include "support/frontend_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/particles.h"
#include "frontend/renderer.h"
#include "frontend/text_cache.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/gui.h"
#include "platform/scene.h"
#include "support/stub_ads.h"
#include "support/window_size_printer.h"

namespace gemtide {
namespace {

namespace fs = std::filesystem;

// The tolerance of a thousandth takes up float rounding yet still tells an origin of 656 from one
// of 656.25.
void ExpectNear(Vec2 actual, Vec2 expected, const std::string& what, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

TEST(ScreenMappingTest, WindowPointsMapToTheLogicalScreenBothWays) {
  struct Point {
    Vec2 window, logical;
  };
  struct Case {
    const char* what;
    Vec2 window, output;
    float scale;
    Vec2 origin;
    std::vector<Point> points;
  };
  // The scale is the smaller of output width / 540 and output height / 960, and the spare space is
  // halved into bars. For 1920 x 1080 that is min(3.56, 1.125) = 1.125, so the picture is 607.5
  // wide and each bar would be 656.25; the expected origin is the whole pixel 656. Origins are in
  // output pixels but points are in window units: in the wide HiDPI case 690 pixels are 345 window
  // points.
  const std::vector<Case> cases{
      {"the same size",
       {540, 960},
       {540, 960},
       1,
       {0, 0},
       {{{0, 0}, {0, 960}}, {{540, 960}, {540, 0}}, {{100, 700}, {100, 260}}}},
      {"a tall window: bars above and below",
       {540, 1200},
       {540, 1200},
       1,
       {0, 120},
       {{{0, 120}, {0, 960}}, {{540, 1080}, {540, 0}}, {{10, 0}, {10, 1080}}}},
      {"a wide window: bars left and right",
       {1920, 960},
       {1920, 960},
       1,
       {690, 0},
       {{{690, 0}, {0, 960}}, {{1230, 960}, {540, 0}}, {{960, 480}, {270, 480}}}},
      {"a larger window scales up",
       {1080, 1920},
       {1080, 1920},
       2,
       {0, 0},
       {{{540, 960}, {270, 480}}, {{1080, 0}, {540, 960}}}},
      {"HiDPI: twice the pixels of the points",
       {540, 960},
       {1080, 1920},
       2,
       {0, 0},
       {{{270, 480}, {270, 480}}, {{540, 0}, {540, 960}}, {{0, 960}, {0, 0}}}},
      {"HiDPI and wide",
       {960, 480},
       {1920, 960},
       1,
       {690, 0},
       {{{345, 0}, {0, 960}}, {{480, 240}, {270, 480}}, {{615, 480}, {540, 0}}}},
      {"a fractional scale",
       {1920, 1080},
       {1920, 1080},
       1.125f,
       {656, 0},
       {{{656, 0}, {0, 960}}, {{656 + 303.75f, 540}, {270, 480}}}},
  };
  for (const Case& c : cases) {
    const ScreenMapping m = ScreenMapping::Fit({540, 960}, c.window, c.output);
    EXPECT_FLOAT_EQ(m.scale, c.scale) << c.what;
    ExpectNear(m.origin, c.origin, c.what);
    // Logical y runs upwards and output y downwards, so the logical top left corner is (0, 960),
    // and it must land exactly on the origin.
    ExpectNear(m.LogicalToOutput({0, 960}), c.origin, c.what);
    for (const Point& p : c.points) {
      ExpectNear(m.WindowToLogical(p.window), p.logical, c.what);
      ExpectNear(m.LogicalToWindow(p.logical), p.window, c.what);
    }
  }
}

// With no size the fitted scale would come to zero, and dividing by it would give infinity or NaN.
// Only finite results are asked for here, not a particular point.
TEST(ScreenMappingTest, AWindowWithNoSizeStillMapsToNumbers) {
  const ScreenMapping m = ScreenMapping::Fit({540, 960}, {0, 0}, {0, 0});
  const Vec2 p = m.WindowToLogical({10, 10});
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

class ViewTest : public testing::FrontendTest {
 protected:
  void SetUp() override {
    folder_ = TestFolder("view");
    log_.SetQuiet(true);
  }
  // The view goes first, while the folder it was opened on still exists.
  void TearDown() override {
    view_.reset();
    fs::remove_all(folder_);
  }

  // The options come by value, so pointing the assets at the test's own empty folder does not
  // touch the caller's copy, which some tests open with again.
  Result<std::unique_ptr<View>> Open(ViewOptions options) {
    options.assetFolder = folder_;
    return View::Open(options, log_);
  }
  // A failed ASSERT leaves only this helper, not the test that called it, so view_ may still be
  // null on return.
  void OpenOffscreen(int width, int height) {
    ViewOptions options;
    options.window = false;
    options.width = width;
    options.height = height;
    Result<std::unique_ptr<View>> view = Open(options);
    ASSERT_TRUE(view.ok()) << view.error().message;
    view_ = std::move(*view);
  }
  void OpenWindow(int width, int height) {
    ViewOptions options;
    options.width = width;
    options.height = height;
    Result<std::unique_ptr<View>> view = Open(options);
    ASSERT_TRUE(view.ok()) << view.error().message;
    view_ = std::move(*view);
  }
  // The world is empty, so the picture is the background colour alone and a test can predict any
  // pixel of it.
  void DrawBackground(Color colour) {
    view_->renderer().background = colour;
    World world;
    view_->Draw(world, Camera{}, Gui{}, 0);
  }

  fs::path folder_;
  Log log_;
  std::unique_ptr<View> view_;
};

// SDL_Event is a union, so only the member that belongs to the type is filled in. The button is
// ignored for motion, and the default `which` of 0 stands for an ordinary mouse, unlike
// SDL_TOUCH_MOUSEID.
SDL_Event Mouse(uint32_t type, int x, int y, uint8_t button = SDL_BUTTON_LEFT, uint32_t which = 0) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
  }
  return e;
}

// SDL gives finger positions as fractions of the window from 0 to 1, not as pixels: 0.25 of a 960
// pixel height is 240.
SDL_Event Finger(uint32_t type, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// The scancode is left unknown unless a test sets it, so most key cases rest on the keycode alone.
// A nonzero repeat marks the event as coming from a key held down.
SDL_Event KeyDown(SDL_Keycode sym, SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN,
                  uint8_t repeat = 0) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scancode;
  e.key.repeat = repeat;
  return e;
}

SDL_Event Pad(SDL_GameControllerButton button, uint32_t type = SDL_CONTROLLERBUTTONDOWN) {
  SDL_Event e{};
  e.type = type;
  e.cbutton.button = static_cast<uint8_t>(button);
  e.cbutton.state = type == SDL_CONTROLLERBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

KeySet Keys(std::initializer_list<Key> keys) {
  KeySet set;
  for (Key key : keys) set.Add(key);
  return set;
}

SDL_Event Quit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  return e;
}

// Each event is copied because SDL_PushEvent takes a pointer to a non-const event. It returns 1
// only when the event was queued, so one dropped by a filter fails here and not as a puzzling
// result of the poll.
Polled PushAndPoll(View& view, const std::vector<SDL_Event>& events) {
  for (SDL_Event e : events) EXPECT_EQ(SDL_PushEvent(&e), 1);
  return view.PollEvents();
}

TEST_F(ViewTest, EventsBecomeTheEnginesInputInLogicalPixels) {
  // A 1080 x 960 picture: the 540 pixel wide view sits between bars 270 pixels wide.
  OpenOffscreen(1080, 960);
  struct Case {
    const char* what;
    std::vector<SDL_Event> events;
    bool fire, escape;
    KeySet keys;
    bool quit;
    Vec2 pointer;
  };
  // The cases share one view and run in order, so the pointer carries over: after the finger moves
  // to (270, 480), each later case expects it there. The scale is 1, so window (540, 240) becomes
  // 540 - 270 = 270 across and 960 - 240 = 720 up. The touch echo at (0, 0) would give (-270, 960)
  // if it were not ignored. Inserting a case that moves the pointer changes what the following
  // ones must expect.
  const std::vector<Case> cases{
      {"a left click",
       {Mouse(SDL_MOUSEBUTTONDOWN, 540, 240), Mouse(SDL_MOUSEBUTTONUP, 540, 240)},
       true,
       false,
       {},
       false,
       {270, 720}},
      {"a right click moves the pointer only",
       {Mouse(SDL_MOUSEBUTTONDOWN, 300, 0, SDL_BUTTON_RIGHT)},
       false,
       false,
       {},
       false,
       {30, 960}},
      {"moving", {Mouse(SDL_MOUSEMOTION, 810, 960)}, false, false, {}, false, {540, 0}},
      {"a finger, in coordinates of the whole window",
       {Finger(SDL_FINGERDOWN, 0.5f, 0.25f)},
       true,
       false,
       {},
       false,
       {270, 720}},
      {"a finger moving",
       {Finger(SDL_FINGERMOTION, 0.5f, 0.5f)},
       false,
       false,
       {},
       false,
       {270, 480}},
      {"the mouse echo of a touch is left to the finger event",
       {Mouse(SDL_MOUSEBUTTONDOWN, 0, 0, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
        Mouse(SDL_MOUSEMOTION, 0, 0, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)},
       false,
       false,
       {},
       false,
       {270, 480}},
      {"escape", {KeyDown(SDLK_ESCAPE)}, false, true, {}, false, {270, 480}},
      {"the back key",
       {KeyDown(SDLK_AC_BACK, SDL_SCANCODE_AC_BACK)},
       false,
       true,
       {},
       false,
       {270, 480}},
      {"M", {KeyDown(SDLK_m)}, false, false, Keys({Key::M}), false, {270, 480}},
      {"a held key's repeats",
       {KeyDown(SDLK_m, SDL_SCANCODE_M, 1), KeyDown(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 1)},
       false,
       false,
       {},
       false,
       {270, 480}},
      {"F11 without a window",
       {KeyDown(SDLK_F11)},
       false,
       false,
       Keys({Key::F11}),
       false,
       {270, 480}},
      {"the keys a keyboard plays with",
       {KeyDown(SDLK_UP), KeyDown(SDLK_DOWN), KeyDown(SDLK_LEFT), KeyDown(SDLK_RIGHT),
        KeyDown(SDLK_RETURN), KeyDown(SDLK_SPACE), KeyDown(SDLK_TAB)},
       false,
       false,
       Keys({Key::Up, Key::Down, Key::Left, Key::Right, Key::Enter, Key::Space, Key::Tab}),
       false,
       {270, 480}},
      {"the keypad's Enter",
       {KeyDown(SDLK_KP_ENTER)},
       false,
       false,
       Keys({Key::Enter}),
       false,
       {270, 480}},
      {"WASD move as the arrows do",
       {KeyDown(SDLK_w), KeyDown(SDLK_a), KeyDown(SDLK_s), KeyDown(SDLK_d)},
       false,
       false,
       Keys({Key::Up, Key::Down, Key::Left, Key::Right}),
       false,
       {270, 480}},
      {"P", {KeyDown(SDLK_p)}, false, false, Keys({Key::P}), false, {270, 480}},
      {"a gamepad's D-pad, A and Start: the arrows, Enter and P",
       {Pad(SDL_CONTROLLER_BUTTON_DPAD_UP), Pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN),
        Pad(SDL_CONTROLLER_BUTTON_DPAD_LEFT), Pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
        Pad(SDL_CONTROLLER_BUTTON_A), Pad(SDL_CONTROLLER_BUTTON_START)},
       false,
       false,
       Keys({Key::Up, Key::Down, Key::Left, Key::Right, Key::Enter, Key::P}),
       false,
       {270, 480}},
      {"a gamepad's B is the back key",
       {Pad(SDL_CONTROLLER_BUTTON_B)},
       false,
       true,
       {},
       false,
       {270, 480}},
      {"a gamepad's buttons the game does not read, and one let go",
       {Pad(SDL_CONTROLLER_BUTTON_X), Pad(SDL_CONTROLLER_BUTTON_Y), Pad(SDL_CONTROLLER_BUTTON_BACK),
        Pad(SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLERBUTTONUP)},
       false,
       false,
       {},
       false,
       {270, 480}},
      {"a key the game does not read", {KeyDown(SDLK_q)}, false, false, {}, false, {270, 480}},
      {"the close button", {Quit()}, false, false, {}, true, {270, 480}},
      {"nothing", {}, false, false, {}, false, {270, 480}},
  };
  for (const Case& c : cases) {
    const Polled polled = PushAndPoll(*view_, c.events);
    EXPECT_EQ(polled.input.fire1Down, c.fire) << c.what;
    // A press sets both flags together, whether it comes from the left button or a finger.
    EXPECT_EQ(polled.input.mouse0Down, c.fire) << c.what;
    EXPECT_EQ(polled.input.escapeDown, c.escape) << c.what;
    EXPECT_EQ(polled.input.keysDown, c.keys) << c.what;
    EXPECT_EQ(polled.quit, c.quit) << c.what;
    ExpectNear(polled.input.pointer, c.pointer, c.what);
  }
}

// Presses and the pointer have different lifetimes: a poll hands over the presses and clears them,
// while the pointer is a position and stays. The last event wins for the pointer, so y = 100 from
// the motion gives 960 - 100 = 860.
TEST_F(ViewTest, APressIsKeptUntilThePollThatReturnsIt) {
  OpenOffscreen(540, 960);
  const Polled first = PushAndPoll(
      *view_, {Mouse(SDL_MOUSEBUTTONDOWN, 100, 100), Mouse(SDL_MOUSEBUTTONUP, 100, 100),
               Mouse(SDL_MOUSEMOTION, 120, 100), KeyDown(SDLK_ESCAPE), KeyDown(SDLK_TAB)});
  EXPECT_TRUE(first.input.fire1Down) << "released before the poll, still a press";
  EXPECT_TRUE(first.input.escapeDown);
  EXPECT_EQ(first.input.keysDown, Keys({Key::Tab}));
  ExpectNear(first.input.pointer, {120, 860}, "the latest pointer");
  const Polled second = view_->PollEvents();
  EXPECT_FALSE(second.input.fire1Down) << "taken once";
  EXPECT_FALSE(second.input.escapeDown);
  EXPECT_TRUE(second.input.keysDown.Empty());
  ExpectNear(second.input.pointer, {120, 860}, "the pointer stays where it was");
}

// This overload takes SDL's enumerators directly; the one for uint8_t further down serves loops
// that hold the event in a byte, which C++ does not convert to an enum by itself.
SDL_Event WindowEvent(SDL_WindowEventID id) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = id;
  return e;
}

// Focus starts out true and changes only with a window event, so a poll without events repeats the
// last known value. Key presses are cleared by each poll.
TEST_F(ViewTest, TheWindowSaysWhenItLosesAndRegainsTheFocusAndF1IsAKey) {
  OpenOffscreen(540, 960);
  EXPECT_TRUE(view_->PollEvents().focused) << "until it is known to have lost it";
  EXPECT_FALSE(PushAndPoll(*view_, {WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}).focused);
  EXPECT_FALSE(view_->PollEvents().focused) << "a state, not an event of one poll";
  const Polled back =
      PushAndPoll(*view_, {WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), KeyDown(SDLK_F1)});
  EXPECT_TRUE(back.focused);
  EXPECT_EQ(back.input.keysDown, Keys({Key::F1}));
}

// SDL's dummy display is 1024 x 768 and has no window manager, like Xvfb.
TEST_F(ViewTest, AWindowFitsTheDisplayAndGetsItsSizeBackAfterFullscreen) {
  struct Case {
    const char* what;
    std::optional<WindowSize> remembered;
    WindowSize expected;
  };
  // The largest 540 x 960 shape on a 1024 x 768 display is limited by height: 768 / 960 = 0.8, and
  // 540 * 0.8 = 432. A remembered 300 x 500 fits and is used as it is, although its shape differs.
  // 720 x 1280 is taller than the display, so the result is the same as with nothing remembered.
  const Case cases[] = {
      {"the largest portrait window", std::nullopt, {432, 768}},
      {"the size it was left at", WindowSize{300, 500}, {300, 500}},
      {"left at a size too big now", WindowSize{720, 1280}, {432, 768}},
  };
  for (const Case& c : cases) {
    ViewOptions options;
    options.fitDisplay = true;
    options.remembered = c.remembered;
    Result<std::unique_ptr<View>> opened = Open(options);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    View& view = **opened;
    // The size is read again through the mapping at each call, so it shows what the view believes
    // now and not what it was opened with.
    const auto size = [&] {
      const Vec2 window = view.Mapping().window;
      return WindowSize{static_cast<int>(window.x), static_cast<int>(window.y)};
    };
    EXPECT_EQ(size(), c.expected) << c.what;
    EXPECT_EQ(view.WindowedSize(), c.expected) << c.what;
    view.SetFullscreen(true);
    // Each switch is followed by a poll so that window events it queued are taken in before the
    // sizes are checked.
    view.PollEvents();
    ASSERT_TRUE(view.fullscreen()) << c.what;
    EXPECT_EQ(view.WindowedSize(), c.expected) << c.what << ": kept for the way back";
    view.SetFullscreen(false);
    view.PollEvents();
    EXPECT_EQ(size(), c.expected) << c.what << ": the window's size back";
    EXPECT_EQ(view.WindowedSize(), c.expected) << c.what;
    // Window and output sizes are equal on this display, so an output size left over from
    // fullscreen would show up here.
    EXPECT_EQ(view.Mapping().output, view.Mapping().window) << c.what << ": drawn for it";
  }
}

TEST_F(ViewTest, ScreenshotsWriteTheLastDrawnFrame) {
  OpenOffscreen(270, 480);
  DrawBackground({0, 1, 0, 1});
  const fs::path shot = folder_ / "shot.png";
  ASSERT_TRUE(view_->SavePng(shot).ok());
  SDL_Surface* loaded = IMG_Load(shot.string().c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  // RGBA32 puts the bytes in the order red, green, blue, alpha on any machine, so the indexes
  // below hold whatever format the PNG was loaded in.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(rgba, nullptr);
  EXPECT_EQ(rgba->w, 270);
  EXPECT_EQ(rgba->h, 480);
  // Rows are stepped by the pitch, which may exceed width * 4, and columns by 4 bytes: this is the
  // pixel 50 across and 100 down.
  const uint8_t* pixel = static_cast<const uint8_t*>(rgba->pixels) + 100 * rgba->pitch + 50 * 4;
  EXPECT_EQ(pixel[0], 0);
  EXPECT_EQ(pixel[1], 255);
  EXPECT_EQ(pixel[2], 0);
  SDL_FreeSurface(rgba);

  // The parent folder does not exist, so the write must fail, and the message must name the path
  // for the user to find.
  const Status failed = view_->SavePng(folder_ / "no-such-folder" / "shot.png");
  EXPECT_FALSE(failed.ok());
  EXPECT_NE(failed.message().find("no-such-folder"), std::string::npos) << failed.message();
}

TEST_F(ViewTest, AWindowKeepsItsFrameForScreenshots) {
  OpenWindow(270, 480);
  ASSERT_NE(view_, nullptr);
  // Capturing before the first draw has to be an error and not a picture of undefined contents.
  EXPECT_FALSE(view_->Capture().ok()) << "nothing drawn yet";
  DrawBackground({1, 0, 0, 1});
  Result<FrameImage> image = view_->Capture();
  ASSERT_TRUE(image.ok()) << image.error().message;
  ASSERT_EQ(image->width, 270);
  const uint8_t* pixel = image->At(135, 240);
  EXPECT_EQ(pixel[0], 255);
  EXPECT_EQ(pixel[1], 0);
  EXPECT_EQ(pixel[2], 0);
}

SDL_Event WindowEvent(uint8_t what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

// A window shows a picture once: a frame that would draw it again is neither drawn nor
// presented, and the window keeps it until a frame changes it or the window loses it.
TEST_F(ViewTest, AWindowPresentsOnlyPicturesItDoesNotShowAlready) {
  OpenWindow(270, 480);
  ASSERT_NE(view_, nullptr);
  int presents = 0;
  // Draws one plain frame and counts it only if Present reports that it was really shown.
  const auto frame = [&](Color colour) {
    DrawBackground(colour);
    presents += view_->Present() ? 1 : 0;
  };
  frame({1, 0, 0, 1});
  EXPECT_EQ(presents, 1) << "the first frame";
  frame({1, 0, 0, 1});
  frame({1, 0, 0, 1});
  EXPECT_EQ(presents, 1) << "unchanged frames";
  EXPECT_FALSE(view_->Capture().ok()) << "the back buffer is undefined once shown";
  frame({0, 1, 0, 1});
  EXPECT_EQ(presents, 2) << "the next change";
  // The colour stays green throughout the loop, so the extra present can only come from the event.
  // The second frame in each round shows that one event forces one present and no more.
  for (const uint8_t lost : {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SHOWN,
                             SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_SIZE_CHANGED}) {
    const int before = presents;
    PushAndPoll(*view_, {WindowEvent(lost)});
    frame({0, 1, 0, 1});
    EXPECT_EQ(presents, before + 1) << "window event " << int{lost};
    frame({0, 1, 0, 1});
    EXPECT_EQ(presents, before + 1) << "after window event " << int{lost};
  }
  PushAndPoll(*view_, {WindowEvent(SDL_WINDOWEVENT_MOVED)});
  frame({0, 1, 0, 1});
  // Two presents came before the loop and one for each of its four events, 2 + 4 = 6, so the move
  // must have added none.
  EXPECT_EQ(presents, 6) << "a moved window keeps its picture";

  // A capture asks for its frame to be drawn, unchanged or not, and reads it before it shows.
  view_->Redraw();
  DrawBackground({0, 1, 0, 1});
  Result<FrameImage> image = view_->Capture();
  ASSERT_TRUE(image.ok()) << image.error().message;
  EXPECT_EQ(image->At(135, 240)[1], 255);
  // The window already shows this green, yet the frame asked for by Redraw still counts as one to
  // present.
  EXPECT_TRUE(view_->Present());
}

// A window drawn in software shows only what changed: a small picture moved is shown as an
// area around where it was and is, and a window that lost its picture, or took a new size,
// is drawn and shown whole.
TEST_F(ViewTest, AWindowShowsOnlyTheAreasThatChanged) {
  // The picture is written before the view opens on this folder; the sprite below finds it by its
  // name without the extension.
  std::ofstream(folder_ / "square.svg")
      << "<svg xmlns='http://www.w3.org/2000/svg' width='60' height='60'>"
         "<rect width='60' height='60' fill='#ffffff'/></svg>";
  OpenWindow(270, 480);
  ASSERT_NE(view_, nullptr);
  ASSERT_TRUE(view_->renderer().keepsPicture()) << "SDL's software renderer, on the dummy driver";
  std::vector<Damage> shown;
  // The callback stands in for SDL's own present and records the damage each shown frame hands
  // over. Frames that are not presented add nothing to the list.
  view_->PresentThrough([&](const Damage& changed) { shown.push_back(changed); });
  World world;
  Camera camera;
  camera.position = {0, 0, -10};
  camera.halfHeight = 4;  // 60 pixels a unit on the 480 pixel window
  ObjectRef square = world.Create("Square");
  square->sprite = SpriteRenderer{"square", {1, 0, 0, 1}, true, {0.5f, 0.5f}, {0.5f, 0.5f}};
  // Moves the square, draws and presents; the result is false when nothing had to be shown.
  const auto frame = [&](Vec3 at) {
    square->SetLocalPosition(at);
    view_->Draw(world, camera, Gui{}, 0);
    return view_->Present();
  };
  ASSERT_TRUE(frame({0, 0, 0}));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown.back().whole()) << "the first frame";
  // The art may be rasterised again at its drawn size once: then nothing changes.
  for (int settling = 0; settling < 3; ++settling) frame({0, 0, 0});
  EXPECT_FALSE(frame({0, 0, 0})) << "nothing changed";
  ASSERT_TRUE(frame({1, 0, 0}));
  ASSERT_FALSE(shown.back().whole());
  // A half-unit square is 30 pixels wide, so a move of one unit takes it from 120..150 to
  // 180..210. One area covers both: with a pixel around, 119 to 211 is 92 wide and 224 to 256 is
  // 32 high.
  ASSERT_EQ(shown.back().areas().size(), 1u);
  // Where the square was (120..150 across, 225..255 down) and where it is, a pixel around.
  EXPECT_EQ(shown.back().areas()[0], (ClipRect{119, 224, 92, 32}));
  for (const uint8_t lost : {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SHOWN,
                             SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_SIZE_CHANGED}) {
    PushAndPoll(*view_, {WindowEvent(lost)});
    // The square stays where it was, so without the event this frame would return false.
    ASSERT_TRUE(frame({1, 0, 0})) << "window event " << int{lost};
    EXPECT_TRUE(shown.back().whole()) << "window event " << int{lost};
  }
  // Two frames drawn before one is shown: both areas are shown.
  square->SetLocalPosition({-2, 2, 0});
  // Nothing is presented between the two draws, so the damage of the first must be kept and joined
  // with that of the second. Dropping it would leave the square visible at its old place.
  view_->Draw(world, camera, Gui{}, 0);
  square->SetLocalPosition({2, -2, 0});
  view_->Draw(world, camera, Gui{}, 0);
  ASSERT_TRUE(view_->Present());
  // This reference points into the vector and is good only until the next frame is recorded.
  const Damage& both = shown.back();
  ASSERT_FALSE(both.whole());
  // The square's centres are at (195, 240), (15, 120) and (255, 360) in pixels, far enough apart
  // that the areas stay separate.
  EXPECT_EQ(both.areas().size(), 3u) << "where it was, where it went, where it is";
  // Shown through SDL, as a window shows it, once the seam is taken away.
  const size_t before = shown.size();
  view_->PresentThrough({});
  EXPECT_TRUE(frame({0, 0, 0}));
  // An empty function restores the normal path: the frame is presented, but the list does not
  // grow.
  EXPECT_EQ(shown.size(), before);
}

// The particles a view holds once `frames` frames have run, drawn every `drawEvery` frames
// (0: never before the last), advanced after every frame or only when drawn.
std::vector<Particle> ParticlesAfter(int frames, int drawEvery, bool advanceEveryFrame) {
  Log log;
  log.SetQuiet(true);
  testing::StubAds ads;
  std::unique_ptr<Store> store = Store::InMemory();
  Engine engine(testing::ConfigWith(ads), {}, *store, log);
  ViewOptions options;
  options.window = false;
  options.width = 54;
  options.height = 96;
  Result<std::unique_ptr<View>> view = View::Open(options, log);
  EXPECT_TRUE(view.ok()) << view.error().message;
  // ASSERT cannot be used in a function that returns a value, so a failure is recorded by EXPECT
  // above and an empty list ends the run.
  if (!view.ok()) return {};
  ParticleEmitter sparks;
  sparks.burst = 6;
  sparks.rate = 20;
  sparks.speedMin = 1;
  sparks.speedMax = 3;
  sparks.gravity = 2;
  sparks.lifetime = 1.5f;
  ObjectRef lasting;
  ObjectRef brief;  // lives two frames: only a view that looks every frame sees it burst
  for (int frame = 1; frame <= frames; ++frame) {
    if (frame == 2) {
      lasting = engine.world.Create("Sparks");
      lasting->particles = sparks;
    }
    if (frame == 5) {
      brief = engine.world.Create("Flash");
      brief->particles = sparks;
      // Without a rate this emitter gives only its opening burst of 6, so a view that misses its
      // two frames misses it entirely.
      brief->particles->rate = 0;
      brief->SetLocalPosition({2, 1, 0});
    }
    // Destroyed before the step, the flash exists for the steps of frames 5 and 6 only. Drawing
    // every fourth frame looks at 4 and 8 and never sees it.
    if (frame == 7) engine.Destroy(brief);
    engine.Step({});
    // Advancing comes after the step, so new emitters are noticed, and before the draw, so the
    // picture shows this frame's particles. The last frame is drawn under each schedule.
    if (advanceEveryFrame) (*view)->AdvanceParticles(engine);
    if (frame == frames || (drawEvery > 0 && frame % drawEvery == 0)) (*view)->Draw(engine);
  }
  return (*view)->particles().Live();
}

TEST_F(ViewTest, ParticlesAdvancedEveryFrameAreTheSameWhicheverFramesWereDrawn) {
  // The run to compare with draws all 40 frames and never advances separately, so drawing alone
  // must move its particles on.
  const std::vector<Particle> window = ParticlesAfter(40, 1, false);
  // One burst makes 6 particles; more than that shows that emission went on after it and the
  // comparison covers more than a single burst.
  ASSERT_GT(window.size(), 6u);
  struct Case {
    const char* what;
    int drawEvery;
  };
  for (const Case& c : {Case{"a window catching up four frames a draw", 4},
                        Case{"a headless run pictured at its last frame", 0}}) {
    const std::vector<Particle> drawn = ParticlesAfter(40, c.drawEvery, true);
    ASSERT_EQ(drawn.size(), window.size()) << c.what;
    for (size_t i = 0; i < drawn.size(); ++i) {
      // Floats are compared exactly on purpose: the same steps in the same order give the same
      // bits, and a longer step in place of several short ones would not.
      EXPECT_EQ(drawn[i].position.x, window[i].position.x) << c.what << ", particle " << i;
      EXPECT_EQ(drawn[i].position.y, window[i].position.y) << c.what << ", particle " << i;
      EXPECT_EQ(drawn[i].age, window[i].age) << c.what << ", particle " << i;
    }
  }
  // Moved only when drawn, a picture of the last frame would show one fresh burst.
  const std::vector<Particle> once = ParticlesAfter(40, 0, false);
  EXPECT_TRUE(std::all_of(once.begin(), once.end(), [](const Particle& p) { return p.age == 0; }));
}

TEST_F(ViewTest, AMissingDisplayFontFallsBackToDejaVuAndSaysSo) {
  std::vector<std::string> lines;
  // SetUp made the log quiet, but a listener still receives the lines, which is how the warning
  // can be checked.
  log_.AddListener([&lines](std::string_view line) { lines.emplace_back(line); });
  ViewOptions options;
  options.window = false;
  // Only the display folder is wrong; the fallback folder keeps its default, so opening succeeds
  // with a single warning.
  options.displayFontFolder = folder_ / "no-display-font";
  Result<std::unique_ptr<View>> view = Open(options);
  ASSERT_TRUE(view.ok()) << view.error().message;
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find((folder_ / "no-display-font" / "Comfortaa-Regular.ttf").string()),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[0].find("fall back to DejaVu Sans"), std::string::npos) << lines[0];
  EXPECT_NE((*view)->texts().Get("Level UP", true, TextAlign::Center, 40), nullptr)
      << "labels still draw";

  lines.clear();
  options.displayFontFolder = ViewOptions{}.displayFontFolder;
  ASSERT_TRUE(Open(options).ok());
  // The text after << is evaluated only when the check fails, which means a line exists, so
  // lines[0] is not read from an empty vector.
  EXPECT_TRUE(lines.empty()) << "nothing to say with the display font there: " << lines[0];
}

TEST_F(ViewTest, OpeningFailsWithAClearError) {
  struct Case {
    const char* what;
    ViewOptions options;
    std::string expected;
  };
  ViewOptions noFonts;
  noFonts.window = false;
  // Both font folders are missing, so the fallback fails too, and the error must name the fallback
  // file it could not find.
  noFonts.displayFontFolder = folder_ / "display";
  noFonts.fontFolder = folder_ / "fonts";
  ViewOptions noSize;
  noSize.window = false;
  // A zero width alone is enough to be refused, as the height keeps its default.
  noSize.width = 0;
  for (const Case& c : std::vector<Case>{
           {"fonts missing", noFonts, (folder_ / "fonts" / "DejaVuSans.ttf").string()},
           {"no size", noSize, "positive size"}}) {
    Result<std::unique_ptr<View>> view = Open(c.options);
    ASSERT_FALSE(view.ok()) << c.what;
    EXPECT_NE(view.error().message.find(c.expected), std::string::npos) << view.error().message;
  }
}

}  // namespace
}  // namespace gemtide
