/*
 * Gathers the places a key can reach from the engine's present state, finds where the cursor
 * stands among them, moves it and writes a tap into the frame's input. ScreenOf builds the list
 * afresh; Apply then resolves, moves, presses and keeps, in that order. Between calls the cursor
 * is remembered as a button's id and a cell, not as a pointer, because a Place points into a
 * KeyScreen that is soon gone. Focus and Rings resolve the same way for drawing and change
 * nothing.
 */
#include "app/keyboard_play.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "ads/house_ads.h"
#include "board/Main.h"
#include "game/game.h"
#include "platform/engine.h"
#include "presentation/MainMenu.h"

namespace gemtide {

namespace {

constexpr float kCellRing = 1.04f;      // world units: just outside the gem, inside the gaps
constexpr float kButtonMargin = 0.12f;  // world units around a button's art
constexpr float kCellCorner = 0.28f, kButtonCorner = 0.5f;  // of the ring's height
constexpr float kPanelSide = 2.5f, kPanelCorner = 0.35f;    // world units
// A light ring on a dark one reads on every gem and background.
constexpr Color kRingInk{0.06f, 0.04f, 0.18f, 0.85f}, kRingLight{1, 0.98f, 0.9f, 1};
constexpr float kInkPixels = 7, kLightPixels = 3.5f;

// Directions count y upwards, as the world and the press points do. Apply walks the list in this
// order when several arrows go down in one frame.
constexpr std::pair<Key, Vec2> kMoves[] = {
    {Key::Up, {0, 1}}, {Key::Down, {0, -1}}, {Key::Left, {-1, 0}}, {Key::Right, {1, 0}}};

// P is in the list though it moves nothing: without it Apply would leave before reaching the pause
// press.
bool PlaysWith(KeySet keys) {
  for (const Key key :
       {Key::Up, Key::Down, Key::Left, Key::Right, Key::Tab, Key::Enter, Key::Space, Key::P})
    if (keys.Has(key)) return true;
  return false;
}

// `size` world units centred at world `at`, in screen pixels from the top left.
GuiRect RingAround(const Camera& camera, Vec3 at, Vec2 size) {
  const Vec2 centre = camera.WorldToScreen(at);
  // The camera shows twice halfHeight from bottom to top, so 720 pixels over a halfHeight of 5
  // make 72 pixels a unit.
  const float perUnit = camera.screen.y / (2 * camera.halfHeight);
  const Vec2 pixels = size * perUnit;
  // A press point counts y up from the bottom and a GuiRect down from the top. On a screen 720
  // high, a centre at y 500 with a ring 60 high gets its top at 720 - 500 - 30 = 190.
  return {centre.x - pixels.x / 2, camera.screen.y - centre.y - pixels.y / 2, pixels.x, pixels.y};
}

// Tests the one point, not the art round it: an object whose position is off the screen is left
// out even if its edge shows.
bool InView(const Camera& camera, Vec3 at) {
  const Vec3 v = camera.WorldToViewport(at);
  return v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1;
}

// Null for an empty reference and for an object removed or inactive, so callers test and use the
// result in one step.
const GameObject* Live(const ObjectRef& ref) {
  const GameObject* object = ref.Get();
  return object && !object->removed() && object->ActiveInHierarchy() ? object : nullptr;
}

// A scene object in view, pressed where a tap on it would be, ringed round its art.
void AddButton(const Camera& camera, const ObjectRef& button, std::vector<KeyTarget>& to) {
  const GameObject* object = Live(button);
  if (!object || !InView(camera, object->Position())) return;
  const Vec3 at = object->Position();
  Vec3 centre = at;
  Vec2 size{1, 1};
  if (object->sprite) {
    // A mirrored object has a negative scale; its size must still come out positive.
    const Vec3 scale = object->LossyScale();
    const SpriteRenderer& sprite = *object->sprite;
    size = {sprite.size.x * std::abs(scale.x), sprite.size.y * std::abs(scale.y)};
    // The position is where the pivot lies, not the middle of the art. With the pivot at the
    // bottom, y 0, and art 2 units high, the ring's centre goes up by (0.5 - 0) * 2 = 1 unit. The
    // press stays at the position.
    centre = centre + Vec3{(0.5f - sprite.pivot.x) * size.x, (0.5f - sprite.pivot.y) * size.y, 0};
  }
  size = size + Vec2{2 * kButtonMargin, 2 * kButtonMargin};
  // Round or pill-shaped round a button, a panel's gentle corners round a panel.
  const float shortSide = std::min(size.x, size.y);
  // KeyTarget wants the radius as a share of the height, hence the division below. A button 3 by
  // 1.2 gets 0.6 / 1.2 = 0.5, a full pill; a panel 5 by 4 gets 0.35 / 4, about 0.09.
  const float corner = shortSide < kPanelSide ? shortSide / 2 : kPanelCorner;
  to.push_back(
      {object->name, camera.WorldToScreen(at), RingAround(camera, centre, size), corner / size.y});
}

// Where the bot and a player close the house interstitial: its button at the top right.
KeyTarget AdvertClose(const Camera& camera) {
  // The press counts from the bottom left and the ring from the top left. If the size were 40 on a
  // 1280 by 720 screen, the press would be at (1260, 700) and the ring's corner at (1240, 0): the
  // same square.
  const float size = HouseAds::kCloseSize;
  return {"advert close",
          {camera.screen.x - size / 2, camera.screen.y - size / 2},
          {camera.screen.x - size, 0, size, size},
          kButtonCorner};
}

// The pause point is set before any branch, so P has it whatever else the screen offers. The order
// of the tests matters: a standing tutorial hides the rest, and an ended game is told from a
// paused one first. The first button added becomes the default where there is no board.
void AddGame(const Engine& engine, const Main& main, KeyScreen& screen) {
  const Camera& camera = engine.camera;
  if (const GameObject* pause = Live(main._PauseButton); pause && InView(camera, pause->Position()))
    screen.pause = camera.WorldToScreen(pause->Position());
  // Any press dismisses the tutorial: the cursor rings the panel while it stands.
  const GameObject* tutorial = Live(main._Tutorial);
  if (main.isCountingDown && tutorial && InView(camera, tutorial->Position()) &&
      !engine.tweens.IsTweening(main._Tutorial)) {
    AddButton(camera, main._Tutorial, screen.buttons);
    // Leaving here keeps the board unset, so the arrows cannot wander over cells behind the panel.
    return;
  }
  if (main.isEnded) {
    for (const ObjectRef* button : {&main._ReloadButton, &main._MenuButton})
      AddButton(camera, *button, screen.buttons);
  } else if (main.isPaused && !main.isCountingDown) {
    for (const ObjectRef* button : {&main._PlayButton, &main._ReloadButton, &main._MenuButton})
      AddButton(camera, *button, screen.buttons);
  } else {
    // Clamped needs at least one cell each way, so a grid without a size offers no board.
    if (main._gridWidth > 0 && main._gridHeight > 0)
      screen.board = BoardCell{main._gridWidth, main._gridHeight};
    AddButton(camera, main._PauseButton, screen.buttons);
  }
}

// On an 8 by 8 board, (9, -1) becomes (7, 0). Both sides of `size` must be at least 1.
BoardCell Clamped(BoardCell cell, BoardCell size) {
  return {std::clamp(cell.x, 0, size.x - 1), std::clamp(cell.y, 0, size.y - 1)};
}

// The target beyond `from` in `direction`, nearest along it and favouring the straight line.
const KeyTarget* Nearest(const std::vector<KeyTarget>& targets, Vec2 from, Vec2 direction,
                         const KeyTarget* skip) {
  const KeyTarget* best = nullptr;
  float bestScore = std::numeric_limits<float>::infinity();
  for (const KeyTarget& target : targets) {
    if (&target == skip) continue;
    const Vec2 v = target.press - from;
    const float along = v.x * direction.x + v.y * direction.y;
    // `along` is the distance in the arrow's direction; it is negative for targets behind.
    if (along < 1) continue;  // not beyond by a pixel
    // Straying sideways costs double. Going right, a target 100 along and 30 off scores 160 and
    // loses to one straight ahead at 150. On equal scores the one listed first stays.
    const float score = along + 2 * std::abs(v.x * direction.y - v.y * direction.x);
    if (score < bestScore) {
      best = &target;
      bestScore = score;
    }
  }
  return best;
}

}  // namespace

KeyTarget CellTarget(const Camera& camera, BoardCell cell) {
  const Vec3 at{static_cast<float>(cell.x), static_cast<float>(cell.y), 0};
  return {"cell", camera.WorldToScreen(at), RingAround(camera, at, {kCellRing, kCellRing}),
          kCellCorner};
}

KeyScreen ScreenOf(const Engine& engine) {
  KeyScreen screen;
  screen.camera = engine.camera;
  // A covering advert returns early, so nothing beneath it can be reached.
  if (const auto* house = dynamic_cast<const HouseAds*>(engine.ads); house && house->Covering()) {
    screen.buttons.push_back(AdvertClose(engine.camera));
    return screen;
  }
  if (const Main* main = FindBehaviour<Main>(engine.world))
    AddGame(engine, *main, screen);
  else if (const MainMenu* menu = FindBehaviour<MainMenu>(engine.world))
    AddButton(engine.camera, menu->_PlayButton, screen.buttons);
  // Objects bound to an operation on a press, such as the score board's tips button.
  for (const ObjectRef& object : engine.world.Objects())
    if (Live(object) && object->onPress && object->collider)
      AddButton(engine.camera, object, screen.buttons);
  const float height = engine.camera.screen.y;
  for (const Gui::Button& button : engine.gui.Buttons()) {
    const GuiRect& r = button.rect;
    // The prefix keeps a label from matching a scene object's name. The press is the rectangle's
    // middle with y turned over: top 20 and height 40 on a screen 720 high give 680.
    screen.buttons.push_back({"gui " + button.label,
                              {r.x + r.width / 2, height - (r.y + r.height / 2)},
                              r,
                              kCellCorner});
  }
  return screen;
}

// Tries the remembered button, then the board, then the first button. Nothing is stored, so a
// button that vanishes and returns is found again unless Apply kept another place meanwhile.
KeyboardPlay::Place KeyboardPlay::Resolve(const KeyScreen& screen) const {
  if (!button_.empty())
    for (const KeyTarget& button : screen.buttons)
      if (button.id == button_) return {&button, {}};
  if (screen.board) return OnBoard(screen);
  if (!screen.buttons.empty()) return {&screen.buttons.front(), {}};
  return {};
}

KeyboardPlay::Place KeyboardPlay::OnBoard(const KeyScreen& screen) const {
  // Whole division: an 8 by 8 board starts at (4, 4). The clamp matters when a later board is
  // smaller than the cell remembered.
  const BoardCell centre{screen.board->x / 2, screen.board->y / 2};
  return {nullptr, Clamped(cell_.value_or(centre), *screen.board)};
}

KeyboardPlay::Place KeyboardPlay::Move(const KeyScreen& screen, Place from, Vec2 direction) const {
  if (from.cell) {
    const BoardCell next{from.cell->x + static_cast<int>(direction.x),
                         from.cell->y + static_cast<int>(direction.y)};
    // A step that clamping leaves unchanged is still on the board. From x 7 of 8, right gives 8,
    // which clamps to 7, so the cursor looks for a button instead.
    if (Clamped(next, *screen.board) == next) return {nullptr, next};
    // Off the board's edge only to a button that lies that way; else the edge holds.
    const Vec2 at = CellTarget(screen.camera, *from.cell).press;
    if (const KeyTarget* button = Nearest(screen.buttons, at, direction, nullptr))
      return {button, {}};
    return from;
  }
  if (!from.button) return from;
  if (const KeyTarget* button = Nearest(screen.buttons, from.button->press, direction, from.button))
    return {button, {}};
  // No button that way: back to the board, at the cell left.
  if (screen.board) return OnBoard(screen);
  return from;
}

KeyboardPlay::Place KeyboardPlay::Next(const KeyScreen& screen, Place from) const {
  const std::vector<KeyTarget>& buttons = screen.buttons;
  if (buttons.empty()) return from;
  if (!from.button) return {&buttons.front(), {}};
  // `from.button` must point into this very screen's list, since its index is found by subtracting
  // addresses. Past the last button the cursor goes to the board, or round to the first.
  const size_t next = static_cast<size_t>(from.button - buttons.data()) + 1;
  if (next < buttons.size()) return {&buttons[next], {}};
  if (screen.board) return OnBoard(screen);
  return {&buttons.front(), {}};
}

// A button leaves cell_ alone, so coming back to the board lands on the old cell. An empty place
// changes neither.
void KeyboardPlay::Keep(Place place) {
  if (place.button) {
    button_ = place.button->id;
  } else if (place.cell) {
    button_.clear();
    cell_ = place.cell;
  }
}

KeyScreen KeyboardPlay::ScreenWithOwn(const Engine& engine) const {
  KeyScreen screen = ScreenOf(engine);
  // Added last, so the app's buttons are the default only where the scene offers no board or
  // button.
  screen.buttons.insert(screen.buttons.end(), own_.begin(), own_.end());
  return screen;
}

void KeyboardPlay::Apply(const Engine& engine, Input& input) {
  if (input.Pressed())
    shown_ = false;
  else if (PlaysWith(input.keysDown))
    Apply(ScreenWithOwn(engine), input);
}

void KeyboardPlay::Apply(const KeyScreen& screen, Input& input) {
  if (input.Pressed()) {
    shown_ = false;
    return;
  }
  const KeySet keys = input.keysDown;
  if (!PlaysWith(keys)) return;
  if (keys.Has(Key::P) && screen.pause) input.Press(*screen.pause);
  // Sets shown_ and keeps its old value: the key that brings the cursor out must not also move it
  // or press.
  const bool wasShown = std::exchange(shown_, true);
  Place place = Resolve(screen);
  if (wasShown) {
    // Each arrow starts from where the one before ended: Up and Right together take (3, 3) to (3,
    // 4), then (4, 4). Tab follows and the press comes last, so it lands where the cursor has just
    // arrived.
    for (const auto& [key, direction] : kMoves)
      if (keys.Has(key)) place = Move(screen, place, direction);
    if (keys.Has(Key::Tab)) place = Next(screen, place);
    // P's press is the frame's one press.
    if ((keys.Has(Key::Enter) || keys.Has(Key::Space)) && !input.Pressed()) {
      if (place.button)
        input.Press(place.button->press);
      else if (place.cell)
        input.Press(CellTarget(screen.camera, *place.cell).press);
    }
  }
  Keep(place);
}

std::optional<KeyTarget> KeyboardPlay::Focus(const KeyScreen& screen) const {
  const Place place = Resolve(screen);
  if (place.button) return *place.button;
  if (place.cell) return CellTarget(screen.camera, *place.cell);
  return std::nullopt;
}

std::vector<Panel> KeyboardPlay::Rings(const KeyScreen& screen) const {
  const std::optional<KeyTarget> focus = shown_ ? Focus(screen) : std::nullopt;
  if (!focus) return {};
  constexpr Color kNone{0, 0, 0, 0};
  const GuiRect& r = focus->ring;
  // (7 - 3.5) / 2 = 1.75 pixels, by which the dark ring's rectangle stands out beyond the light
  // one's on each side.
  const float grow = (kInkPixels - kLightPixels) / 2;
  Panel ink{{r.x - grow, r.y - grow, r.width + 2 * grow, r.height + 2 * grow},
            "",
            kNone,
            kRingInk,
            kNone,
            0,
            focus->corner};
  ink.ring = kInkPixels;
  Panel light{r, "", kNone, kRingLight, kNone, 0, focus->corner};
  light.ring = kLightPixels;
  return {ink, light};
}

std::vector<Panel> KeyboardPlay::Rings(const Engine& engine) const {
  // Tested before the screen is gathered, which a hidden cursor does not need.
  if (!shown_) return {};
  return Rings(ScreenWithOwn(engine));
}

}  // namespace gemtide
