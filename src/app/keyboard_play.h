// Keyboard and gamepad play: a cursor over the board's cells and the screen's buttons that the
// arrow keys move and Enter or Space presses, as a tap at that place would; P presses the
// pause button. The simulation only ever sees the tap; the view draws the cursor.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/run_rule.h"
#include "platform/camera.h"
#include "platform/gui.h"
#include "platform/input.h"

namespace gemtide {

class Engine;

// A place on the screen that takes a press.
struct KeyTarget {
  std::string id;  // the same from one frame to the next
  Vec2 press;      // where a tap presses it: screen pixels, origin at the bottom left
  GuiRect ring;    // what the cursor rings: screen pixels, origin at the top left
  float corner;    // the ring's corner radius, of its height
};

// What the keys can reach on the screen a frame left.
struct KeyScreen {
  Camera camera;
  std::optional<BoardCell> board;  // the board's size, while its cells take presses
  std::vector<KeyTarget> buttons;  // in the order Tab visits them; the first is the default
  std::optional<Vec2> pause;       // where P presses, when the pause button is in view
};

// The board of a game, the buttons standing in view (the screen's own, and objects bound to an
// operation on a press), an advert's close button (which alone takes presses while the advert
// covers the screen), and the interface pass's buttons.
KeyScreen ScreenOf(const Engine& engine);
// Cell (x, y) stands at world (x, y).
KeyTarget CellTarget(const Camera& camera, BoardCell cell);

class KeyboardPlay {
 public:
  // The pointer moved or pressed: the cursor hides until the next key.
  void PointerUsed() { shown_ = false; }
  // Buttons of the app's own over the screen, visited after the scene's.
  void SetOwnButtons(std::vector<KeyTarget> buttons) { own_ = std::move(buttons); }
  // This frame's keys on the screen the last frame left: the cursor moves, and the press they
  // ask for goes into `input`. A pointer press in the same input wins. While the cursor is
  // hidden, its keys only show it; P presses the pause button whether shown or not.
  void Apply(const KeyScreen& screen, Input& input);
  void Apply(const Engine& engine, Input& input);  // reads the screen only when a key asks

  bool shown() const { return shown_; }
  // What the cursor stands on, shown or not; none when the screen offers nothing.
  std::optional<KeyTarget> Focus(const KeyScreen& screen) const;
  // The cursor's ring for the view to draw over the frame; none while hidden.
  std::vector<Panel> Rings(const KeyScreen& screen) const;
  std::vector<Panel> Rings(const Engine& engine) const;

 private:
  struct Place {
    const KeyTarget* button = nullptr;
    std::optional<BoardCell> cell;  // on the board, when no button
  };
  Place Resolve(const KeyScreen& screen) const;
  Place OnBoard(const KeyScreen& screen) const;  // the cell last stood on, or the centre
  Place Move(const KeyScreen& screen, Place from, Vec2 direction) const;
  Place Next(const KeyScreen& screen, Place from) const;  // Tab
  void Keep(Place place);
  KeyScreen ScreenWithOwn(const Engine& engine) const;

  std::optional<BoardCell> cell_;  // the board's cell last stood on; the centre at first
  std::string button_;             // the button stood on; empty: the board
  std::vector<KeyTarget> own_;
  bool shown_ = false;
};

}  // namespace gemtide
