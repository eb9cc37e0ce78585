/*
 * Checks that the game can be played by keys. KeyboardPlay holds a cursor; Apply reads a frame's
 * keys against a KeyScreen, which holds the board, the buttons and the pause point, and turns
 * Enter, Space or P into a press in the same Input. The first tests use screens built by hand, the
 * next take them from live scenes through ScreenOf, and the last plays one seeded round by keys
 * and by taps and compares state and trace.
 */
#include "app/keyboard_play.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/house_ads.h"
#include "app/dump.h"
#include "app/trace.h"
#include "board/Main.h"
#include "game/game.h"
#include "game/store_keys.h"
#include "support/program.h"
#include "support/scene_fixture.h"

namespace gemtide {
namespace {

using testing::FreshFolder;
using testing::ReadFile;

Input WithKeys(std::initializer_list<Key> keys) {
  Input input;
  for (const Key key : keys) input.keysDown.Add(key);
  return input;
}

// The game's camera over an 8 x 9 board, with nothing else on the screen.
KeyScreen BoardScreen() {
  // A cell's world position is its own column and row, so columns 0 to 7 are centred on x 3.5. The
  // view reaches 8 units up from y 5, to 13, which leaves a button at y 12.35 in view above the
  // top row, 8.
  KeyScreen screen;
  screen.camera.position = {3.5f, 5, -10};
  screen.camera.halfHeight = 8;
  screen.board = BoardCell{8, 9};
  return screen;
}

// A button standing at world (x, y) of the screen's camera.
KeyTarget ButtonAt(const KeyScreen& screen, std::string id, float x, float y) {
  // The cell's target supplies whatever else a target holds; only the id and the press point are
  // replaced. The press point is worked out from the camera at once, so the camera must be placed
  // before a button is made.
  KeyTarget target = CellTarget(screen.camera, {0, 0});
  target.id = std::move(id);
  target.press = screen.camera.WorldToScreen({x, y, 0});
  return target;
}

// Shows the cursor, then applies each frame's keys in turn; the presses they made.
std::vector<Vec2> Play(KeyboardPlay& keyboard, const KeyScreen& screen,
                       const std::vector<Input>& frames) {
  Input show = WithKeys({Key::Tab});
  // The key that shows the cursor does nothing else, so it is spent here and the given frames all
  // count. A cursor already shown is left alone, as another Tab would move it; a second Play then
  // goes on from where the first ended.
  if (!keyboard.shown()) keyboard.Apply(screen, show);
  std::vector<Vec2> presses;
  for (Input input : frames) {
    keyboard.Apply(screen, input);
    if (input.Pressed()) presses.push_back(input.pointer);
  }
  return presses;
}

std::string FocusId(const KeyboardPlay& keyboard, const KeyScreen& screen) {
  const std::optional<KeyTarget> focus = keyboard.Focus(screen);
  return focus ? focus->id : "(none)";
}

std::vector<Input> Repeated(Key key, int times) {
  return std::vector<Input>(static_cast<size_t>(times), WithKeys({key}));
}

TEST(KeyboardPlayTest, ArrowsMoveOverTheBoardAndItsEdgesHold) {
  struct Case {
    const char* what;
    std::vector<Input> frames;
    BoardCell cell;
  };
  // The start is half the size rounded down, (8 / 2, 9 / 2) = (4, 4). The repeats overshoot on
  // purpose, nine Lefts where four reach column 0 and twelve Ups where four reach row 8, so a
  // cursor that wrapped or ran off would end elsewhere.
  const std::vector<Case> cases{
      {"it starts at the centre", {}, {4, 4}},
      {"right twice and up once",
       {WithKeys({Key::Right}), WithKeys({Key::Right}), WithKeys({Key::Up})},
       {6, 5}},
      {"the left edge holds", Repeated(Key::Left, 9), {0, 4}},
      {"the right edge holds", Repeated(Key::Right, 9), {7, 4}},
      {"the bottom holds", Repeated(Key::Down, 9), {4, 0}},
      {"the top holds without a button above", Repeated(Key::Up, 12), {4, 8}},
      {"two arrows in one frame both move", {WithKeys({Key::Left, Key::Down})}, {3, 3}},
      {"Tab without buttons stays", {WithKeys({Key::Tab})}, {4, 4}},
  };
  const KeyScreen screen = BoardScreen();
  for (const Case& c : cases) {
    KeyboardPlay keyboard;
    EXPECT_TRUE(Play(keyboard, screen, c.frames).empty()) << c.what;
    const std::optional<KeyTarget> focus = keyboard.Focus(screen);
    ASSERT_TRUE(focus) << c.what;
    EXPECT_EQ(focus->press, CellTarget(screen.camera, c.cell).press) << c.what;
  }
}

TEST(KeyboardPlayTest, EnterAndSpacePressTheCellsCentre) {
  const KeyScreen screen = BoardScreen();
  KeyboardPlay keyboard;
  const std::vector<Vec2> presses =
      Play(keyboard, screen,
           {WithKeys({Key::Right}), WithKeys({Key::Enter}), WithKeys({Key::Down, Key::Space})});
  ASSERT_EQ(presses.size(), 2u);
  EXPECT_EQ(presses[0], screen.camera.WorldToScreen({5, 4, 0}));
  EXPECT_EQ(presses[1], screen.camera.WorldToScreen({5, 3, 0})) << "the move comes first";
}

TEST(KeyboardPlayTest, ButtonsAreReachedOffTheBoardsEdgeAndByTab) {
  KeyScreen screen = BoardScreen();
  screen.buttons = {ButtonAt(screen, "pause", 7.35f, 12.35f)};
  struct Case {
    const char* what;
    std::vector<Input> frames;
    std::string focus;
  };
  // Four Ups bring the cursor from row 4 to row 8 and the fifth leaves the board for the button.
  // The Down after it returns to (4, 8), the cell the cursor left, not to column 7 near the
  // button.
  std::vector<Input> upToPause = Repeated(Key::Up, 5);
  std::vector<Input> upAndBack = upToPause;
  upAndBack.push_back(WithKeys({Key::Down}));
  const std::vector<Case> cases{
      {"up off the top row", upToPause, "pause"},
      {"and back down to the cell left", upAndBack, "cell"},
      {"Tab from the board", {WithKeys({Key::Tab})}, "pause"},
      {"Tab past the last button: the board", {WithKeys({Key::Tab}), WithKeys({Key::Tab})}, "cell"},
      {"the bottom edge has no button below", Repeated(Key::Down, 10), "cell"},
  };
  for (const Case& c : cases) {
    KeyboardPlay keyboard;
    Play(keyboard, screen, c.frames);
    EXPECT_EQ(FocusId(keyboard, screen), c.focus) << c.what;
  }
  KeyboardPlay keyboard;
  Play(keyboard, screen, upAndBack);
  EXPECT_EQ(keyboard.Focus(screen)->press, CellTarget(screen.camera, {4, 8}).press);
  // The cursor is already shown, so Play adds no Tab of its own: the Tab here moves from (4, 8) to
  // the button and Enter presses it in the same frame.
  const std::vector<Vec2> presses = Play(keyboard, screen, {WithKeys({Key::Tab, Key::Enter})});
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_EQ(presses[0], screen.buttons[0].press) << "Enter presses where a tap on it would";
}

TEST(KeyboardPlayTest, ArrowsGoFromButtonToButtonTheWayTheyPoint) {
  KeyScreen screen;
  screen.camera.position = {3.5f, 5, -10};
  screen.camera.halfHeight = 8;
  // The pause menu's row, listed with the default first.
  screen.buttons = {ButtonAt(screen, "play", 3.5f, 3.5f), ButtonAt(screen, "reload", 1.3f, 3.5f),
                    ButtonAt(screen, "menu", 5.7f, 3.5f)};
  struct Case {
    const char* what;
    std::vector<Input> frames;
    std::string focus;
  };
  // From left to right the row is reload, play, menu, while the list is play, reload, menu. Arrows
  // follow the places on the screen and Tab follows the list, so Left and one Tab both land on
  // reload, but for different reasons; three Tabs over three buttons come back to play.
  const std::vector<Case> cases{
      {"the first button is the default", {}, "play"},
      {"left", {WithKeys({Key::Left})}, "reload"},
      {"right", {WithKeys({Key::Right})}, "menu"},
      {"right at the end holds", Repeated(Key::Right, 3), "menu"},
      {"up with nothing above holds", {WithKeys({Key::Up})}, "play"},
      {"Tab goes down the list", {WithKeys({Key::Tab})}, "reload"},
      {"and round again without a board", Repeated(Key::Tab, 3), "play"},
  };
  for (const Case& c : cases) {
    KeyboardPlay keyboard;
    Play(keyboard, screen, c.frames);
    EXPECT_EQ(FocusId(keyboard, screen), c.focus) << c.what;
  }
}

TEST(KeyboardPlayTest, AButtonThatGoesLeavesTheCursorOnTheBoardOrTheDefault) {
  KeyScreen play = BoardScreen();
  play.buttons = {ButtonAt(play, "pause", 7.35f, 12.35f)};
  KeyScreen menu;
  menu.camera = play.camera;
  menu.buttons = {ButtonAt(menu, "play", 3.5f, 3.5f), ButtonAt(menu, "menu", 5.7f, 3.5f)};
  KeyboardPlay keyboard;
  // One cursor is asked about two screens. Left puts it on cell (3, 4) and Tab on the pause
  // button; the menu has no button of that id, so its first button has the focus, while the cell
  // is remembered for when the board returns.
  Play(keyboard, play, {WithKeys({Key::Left}), WithKeys({Key::Tab})});
  ASSERT_EQ(FocusId(keyboard, play), "pause");
  EXPECT_EQ(FocusId(keyboard, menu), "play") << "the pause menu opened: its default";
  Play(keyboard, menu, {WithKeys({Key::Right})});
  ASSERT_EQ(FocusId(keyboard, menu), "menu");
  EXPECT_EQ(keyboard.Focus(play)->press, CellTarget(play.camera, {3, 4}).press)
      << "the menu closed: back to the cell the cursor left";
  EXPECT_FALSE(keyboard.Focus(KeyScreen{})) << "a screen with nothing to press";
}

TEST(KeyboardPlayTest, HiddenWhileThePointerIsUsedAndShownAtTheFirstKey) {
  KeyScreen screen = BoardScreen();
  screen.pause = Vec2{500, 900};
  KeyboardPlay keyboard;
  EXPECT_FALSE(keyboard.shown()) << "hidden until a key";
  EXPECT_TRUE(keyboard.Rings(screen).empty());

  Input first = WithKeys({Key::Right, Key::Enter});
  keyboard.Apply(screen, first);
  EXPECT_TRUE(keyboard.shown());
  EXPECT_FALSE(first.Pressed()) << "the first key only shows the cursor";
  EXPECT_EQ(keyboard.Focus(screen)->press, CellTarget(screen.camera, {4, 4}).press)
      << "and does not move it";
  EXPECT_EQ(keyboard.Rings(screen).size(), 2u) << "a light ring on a dark one";

  Input tap;
  tap.Press({10, 10});
  // The frame holds both a tap and an Enter. One Input has room for one pointer, and the tap's
  // place must survive.
  Input both = tap;
  both.keysDown.Add(Key::Enter);
  keyboard.Apply(screen, both);
  EXPECT_EQ(both.pointer, tap.pointer) << "the pointer's press wins over the keys";
  EXPECT_FALSE(keyboard.shown());
  EXPECT_TRUE(keyboard.Rings(screen).empty());

  // Hiding the cursor keeps its cell. Left is once more a first key, which shows the cursor at (4,
  // 4) and does not move it to (3, 4).
  Input again = WithKeys({Key::Left});
  keyboard.Apply(screen, again);
  EXPECT_TRUE(keyboard.shown());
  EXPECT_EQ(keyboard.Focus(screen)->press, CellTarget(screen.camera, {4, 4}).press);

  keyboard.PointerUsed();
  Input pause = WithKeys({Key::P});
  keyboard.Apply(screen, pause);
  EXPECT_TRUE(pause.Pressed()) << "P presses the pause button, hidden or not";
  EXPECT_EQ(pause.pointer, *screen.pause);
  EXPECT_TRUE(keyboard.shown());

  Input muted = WithKeys({Key::M, Key::F11});
  keyboard.PointerUsed();
  keyboard.Apply(screen, muted);
  EXPECT_FALSE(keyboard.shown()) << "keys the cursor does not read leave it hidden";
  EXPECT_FALSE(muted.Pressed());
}

TEST(KeyboardPlayTest, PressesTheFrameOnceWhenPAndEnterComeTogether) {
  KeyScreen screen = BoardScreen();
  screen.pause = Vec2{500, 900};
  KeyboardPlay keyboard;
  // Play has already shown the cursor, so both keys could press: Enter the cell and P the pause
  // button. P wins.
  const std::vector<Vec2> presses = Play(keyboard, screen, {WithKeys({Key::P, Key::Enter})});
  ASSERT_EQ(presses.size(), 1u);
  EXPECT_EQ(presses[0], *screen.pause);
  KeyScreen noPause = BoardScreen();
  EXPECT_TRUE(Play(keyboard, noPause, {WithKeys({Key::P})}).empty())
      << "no pause button in view: nothing";
}

// The game's screens, read from the scene as each frame leaves it.
class KeyboardScreensTest : public testing::SceneFixture {
 protected:
  void SetUp() override { Open(); }
  // A frame with these keys, through the cursor.
  void Keys(std::initializer_list<Key> keys) {
    Input input = WithKeys(keys);
    // Apply looks at the scene as the last frame left it and puts the press into the input before
    // the engine takes it; in the other order the press would miss its frame.
    keyboard_.Apply(*engine_, input);
    engine_->Step(input);
  }
  std::vector<std::string> Ids() const {
    std::vector<std::string> ids;
    for (const KeyTarget& target : ScreenOf(*engine_).buttons) ids.push_back(target.id);
    return ids;
  }
  // Shows the cursor, Tabs to the button and presses it; false when Tab never reached it.
  bool PressButton(const std::string& id) {
    if (!keyboard_.shown()) Keys({Key::Tab});
    // The focus is checked before each Tab, so a button already focused is pressed without moving.
    // Eight looks are enough for the screens here, whose longest list has three buttons, and the
    // limit ends the search when the button is not there.
    for (int i = 0; i < 8; ++i) {
      if (FocusId(keyboard_, ScreenOf(*engine_)) == id) {
        Keys({Key::Enter});
        return true;
      }
      Keys({Key::Tab});
    }
    return false;
  }
  Main* StartRound() {
    // The mark is set before the scene loads, as the tutorial panel would otherwise stand in front
    // of the board.
    EXPECT_TRUE(store_->Set(kTutorial, 1));
    Load("Game");
    Main* main = FindBehaviour<Main>(engine_->world);
    // Waits out the countdown for at most 600 frames, so a round that never starts cannot hang the
    // test. Main is null when none is found, so a caller that uses it checks first.
    for (int i = 0; i < 600 && main && main->isCountingDown; ++i) Step();
    return main;
  }
  Main* PauseMenu() {
    Main* main = StartRound();
    Keys({Key::P});
    for (int i = 0; i < 120 && engine_->timeScale != 0; ++i) Step();
    EXPECT_EQ(engine_->timeScale, 0) << "the pause menu stands";
    return main;
  }

  KeyboardPlay keyboard_;
};

TEST_F(KeyboardScreensTest, TheMainMenusPlayButtonStartsTheGame) {
  Load("MainMenu");
  EXPECT_EQ(Ids(), std::vector<std::string>{"PlayButton"});
  EXPECT_FALSE(ScreenOf(*engine_).board);
  ASSERT_TRUE(PressButton("PlayButton"));
  Step(2);
  EXPECT_EQ(engine_->SceneName(), "Game");
}

TEST_F(KeyboardScreensTest, TheInterfacePassesButtonsTakeTheirPressToo) {
  Open(nullptr, true);
  Load("MainMenu");
  Step();
  ASSERT_TRUE(store_->Set(kHighScore, 5));
  EXPECT_EQ(Ids(), (std::vector<std::string>{"PlayButton", "gui Delete"}));
  ASSERT_TRUE(PressButton("gui Delete"));
  EXPECT_EQ(store_->Get(kHighScore), 0) << "the developer's delete button wiped the records";
}

TEST_F(KeyboardScreensTest, TheTutorialIsRingedAndDismissedByAPress) {
  Load("Game");
  Step(5);
  EXPECT_EQ(Ids(), std::vector<std::string>{"Tutorial"});
  EXPECT_FALSE(ScreenOf(*engine_).board) << "the board is behind the panel";
  ASSERT_TRUE(PressButton("Tutorial"));
  EXPECT_EQ(store_->Get(kTutorial), 1);
}

TEST_F(KeyboardScreensTest, ARoundOffersTheBoardAndThePauseButton) {
  Main* main = StartRound();
  ASSERT_NE(main, nullptr);
  const KeyScreen screen = ScreenOf(*engine_);
  ASSERT_TRUE(screen.board);
  EXPECT_EQ(*screen.board, (BoardCell{main->_gridWidth, main->_gridHeight}));
  EXPECT_EQ(Ids(), std::vector<std::string>{"PauseButton"}) << "the menu's buttons are out of view";
  ASSERT_TRUE(screen.pause);
  EXPECT_EQ(*screen.pause, engine_->camera.WorldToScreen(main->_PauseButton->Position()));
}

TEST_F(KeyboardScreensTest, EachOfThePauseMenusButtonsDoesWhatItsTapDoes) {
  struct Case {
    const char* button;
    const char* scene;  // the scene that stands after it
    bool newRound;
  };
  for (const Case& c : {Case{"PlayButton", "Game", false}, Case{"ReloadButton", "Game", true},
                        Case{"MenuButton", "MainMenu", false}}) {
    Main* main = PauseMenu();
    ASSERT_NE(main, nullptr);
    // The reference turns false once its object is gone, so it can be asked after the reload, when
    // the Main pointer may no longer be valid.
    const ObjectRef round = main->object;
    EXPECT_EQ(Ids(), (std::vector<std::string>{"PlayButton", "ReloadButton", "MenuButton"}));
    EXPECT_FALSE(ScreenOf(*engine_).board) << "the board is paused";
    ASSERT_TRUE(PressButton(c.button)) << c.button;
    Step(60);
    EXPECT_EQ(engine_->SceneName(), c.scene) << c.button;
    const Main* now = FindBehaviour<Main>(engine_->world);
    if (c.newRound) {
      EXPECT_TRUE(now && !round) << c.button << ": the round was started again";
    } else if (now) {
      EXPECT_FALSE(now->isPaused) << c.button << ": play goes on";
    }
  }
}

TEST_F(KeyboardScreensTest, PPausesAndResumes) {
  Main* main = PauseMenu();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(main->isPaused);
  Keys({Key::P});
  Step(60);
  EXPECT_FALSE(main->isPaused);
  EXPECT_EQ(engine_->timeScale, 1);
}

TEST_F(KeyboardScreensTest, TheScoreBoardsButtonsAndItsTipsButtonAreReached) {
  Main* main = StartRound();
  ASSERT_NE(main, nullptr);
  main->_timerCoef = 100;  // the round ends in ten frames
  Step(200);
  ASSERT_TRUE(main->isEnded);
  EXPECT_EQ(Ids(), (std::vector<std::string>{"ReloadButton", "MenuButton", "TipsButton"}));
  EXPECT_FALSE(ScreenOf(*engine_).board);
  const ObjectRef round = main->object;
  ASSERT_TRUE(PressButton("ReloadButton"));
  Step(2);
  EXPECT_FALSE(round) << "a new round";
  EXPECT_NE(FindBehaviour<Main>(engine_->world), nullptr);
}

TEST_F(KeyboardScreensTest, AnAdvertsCloseButtonIsTheOnlyThingToPress) {
  StartRound();
  ASSERT_TRUE(store_->Set(kLastScore, 0));  // a round finished: adverts may load
  const AdService::Id advert = house_->CreateInterstitial("unit");
  house_->LoadInterstitial(advert, {});
  for (int i = 0; i <= HouseAds::kMaxLoadFrames && !house_->IsLoaded(advert); ++i) Step();
  house_->Show(advert);
  ASSERT_NE(house_->Covering(), nullptr);
  EXPECT_EQ(Ids(), std::vector<std::string>{"advert close"});
  const KeyScreen screen = ScreenOf(*engine_);
  EXPECT_FALSE(screen.board);
  EXPECT_FALSE(screen.pause) << "the advert takes every press";
  ASSERT_TRUE(PressButton("advert close"));
  EXPECT_EQ(house_->Covering(), nullptr);
  EXPECT_FALSE(engine_->QuitRequested());
}

// Two runs of the same seeded round: one played with keys, one with taps at the cells.
struct SeededRound {
  explicit SeededRound(const std::filesystem::path& tracePath) {
    log.SetQuiet(true);
    EXPECT_TRUE(store->Set(kTutorial, 1));
    EngineConfig config;
    config.sceneFolder = std::string(GEMTIDE_SOURCE_DIR) + "/scenes";
    config.seed = 21;
    ads = std::make_unique<HouseAds>(AdSettings{}, config.seed, *store, log, 540, 960);
    // The engine's config carries a plain pointer to the adverts, so they are made first and owned
    // here; Listen has to wait until the engine and its events exist.
    config.ads = ads.get();
    BehaviourRegistry registry;
    RegisterGameBehaviours(registry);
    engine = std::make_unique<Engine>(config, std::move(registry), *store, log);
    ads->Listen(engine->events);
    // The trace is opened before the first scene loads, so it is in place from the round's start.
    // A failed open is reported and leaves the pointer null, which the later reset accepts.
    Result<std::unique_ptr<Trace>> opened = Trace::Open(tracePath, *engine);
    EXPECT_TRUE(opened) << opened.error().message;
    if (opened) trace = std::move(*opened);
    EXPECT_TRUE(engine->LoadFirstScene("Game"));
  }
  Main* main() const { return FindBehaviour<Main>(engine->world); }

  // Members are destroyed from last to first: the trace goes before the engine it was opened on,
  // and the engine before the adverts, the store and the log. Keep this order when adding or
  // moving one.
  Log log;
  std::unique_ptr<Store> store = Store::InMemory();
  std::unique_ptr<HouseAds> ads;
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Trace> trace;
};

// Where the equivalent tap presses: a cell, or the pause button.
struct TapAt {
  std::optional<BoardCell> cell;
};

struct SameAsTapCase {
  const char* name;
  std::vector<std::vector<Key>> keys;  // a frame each, after the one that shows the cursor
  TapAt tap;                           // in the frame of the last keys
};

void PrintTo(const SameAsTapCase& c, std::ostream* os) {
  *os << c.name;
}

class KeyboardSameAsTapTest : public ::testing::TestWithParam<SameAsTapCase> {};

TEST_P(KeyboardSameAsTapTest, AKeyPressMakesTheStateAndTraceOfTheTap) {
  const SameAsTapCase& c = GetParam();
  const std::filesystem::path folder = FreshFolder(std::string("keyboard-same-as-tap-") + c.name);
  // Three rounds from one seed: keys, taps, and one left alone. The third shows that the press did
  // something, since two rounds that both ignored it would also be equal.
  SeededRound keyed(folder / "keys.jsonl"), tapped(folder / "taps.jsonl"),
      untouched(folder / "none.jsonl");
  // Past the countdown, with the cursor shown by a key the game does not see.
  constexpr int kSettle = 240;
  KeyboardPlay keyboard;
  for (int i = 0; i < kSettle; ++i) {
    Input show = i + 1 == kSettle ? WithKeys({Key::Tab}) : Input{};
    keyboard.Apply(*keyed.engine, show);
    keyed.engine->Step(show);
    tapped.engine->Step({});
    untouched.engine->Step({});
  }
  ASSERT_FALSE(keyed.main()->isCountingDown);
  ASSERT_TRUE(keyboard.shown());
  for (size_t frame = 0; frame < c.keys.size(); ++frame) {
    Input keys;
    for (const Key key : c.keys[frame]) keys.keysDown.Add(key);
    Input tap;
    // The tap comes only in the last frame. In the frames before it the tap input is empty, so the
    // checks below also require that moving the cursor neither presses nor changes the pointer.
    if (frame + 1 == c.keys.size()) {
      const Main& main = *tapped.main();
      const Vec3 at = c.tap.cell ? Vec3{float(c.tap.cell->x), float(c.tap.cell->y), 0}
                                 : main._PauseButton->Position();
      tap.Press(tapped.engine->camera.WorldToScreen(at));
    }
    keyboard.Apply(*keyed.engine, keys);
    EXPECT_EQ(keys.Pressed(), tap.Pressed()) << "frame " << frame;
    EXPECT_EQ(keys.pointer, tap.pointer) << "frame " << frame;
    keyed.engine->Step(keys);
    tapped.engine->Step(tap);
    untouched.engine->Step({});
  }
  for (int i = 0; i < 120; ++i)
    for (SeededRound* round : {&keyed, &tapped, &untouched}) round->engine->Step({});
  const nlohmann::json state = Dump(*keyed.engine, GameDumpSections());
  EXPECT_EQ(state, Dump(*tapped.engine, GameDumpSections()));
  // The traces are let go before their files are read, so no line is still waiting to be written.
  for (SeededRound* round : {&keyed, &tapped, &untouched}) round->trace.reset();
  const std::string trace = ReadFile(folder / "keys.jsonl");
  EXPECT_EQ(trace, ReadFile(folder / "taps.jsonl"));
  EXPECT_TRUE(trace != ReadFile(folder / "none.jsonl") ||
              state != Dump(*untouched.engine, GameDumpSections()))
      << "the press changed the round";
}

// In each case the keys must lead from (4, 4) to where the tap goes. Two Rights and an Up give (6,
// 5); five Lefts and five Downs are one more each than (0, 0) needs, and the edges hold. An empty
// tap means the pause button, reached by P or by five Ups, four to row 8 and one off the board.
INSTANTIATE_TEST_SUITE_P(
    Presses, KeyboardSameAsTapTest,
    ::testing::Values(
        SameAsTapCase{"EnterAtTheCentre", {{Key::Enter}}, {BoardCell{4, 4}}},
        SameAsTapCase{"SpaceAfterMoving",
                      {{Key::Right}, {Key::Right}, {Key::Up}, {Key::Space}},
                      {BoardCell{6, 5}}},
        SameAsTapCase{"TheCornerPastTheEdges",
                      {{Key::Left},
                       {Key::Left},
                       {Key::Left},
                       {Key::Left},
                       {Key::Left},
                       {Key::Down},
                       {Key::Down},
                       {Key::Down},
                       {Key::Down},
                       {Key::Down},
                       {Key::Enter}},
                      {BoardCell{0, 0}}},
        SameAsTapCase{"AMoveAndThePressInOneFrame", {{Key::Down, Key::Enter}}, {BoardCell{4, 3}}},
        SameAsTapCase{"PPressesThePauseButton", {{Key::P}}, {}},
        SameAsTapCase{"UpOffTheBoardOntoThePauseButton",
                      {{Key::Up}, {Key::Up}, {Key::Up}, {Key::Up}, {Key::Up}, {Key::Enter}},
                      {}}),
    [](const ::testing::TestParamInfo<SameAsTapCase>& info) {
      // GoogleTest takes letters, digits and underscores in a test name and wants each unique, so
      // the case names must keep to that; they also name the folders.
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace gemtide
