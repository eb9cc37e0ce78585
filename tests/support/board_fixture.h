// The game scene, headless, with a board laid out from a few lines of text.
//
// One letter a cell, the top row first: R B G Y P O (plain gems), J (joker), . (empty cell
// marker), and the special gems r (randomize), c (change fate), f (flappy bird),
// t (reset time), h (black hole), b (bomb), z (freeze), i (increase time), l (blindness).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/house_ads.h"
#include "board/Main.h"
#include "game/game.h"
#include "platform/engine.h"

namespace gemtide::testing {

class BoardFixture : public ::testing::Test {
 protected:
  // Starts the game scene with these extra field overrides ("Main._x=1"), and, unless
  // roundStarted_ is cleared, plays through the round start.
  void StartGame(std::vector<std::string> sets = {});
  // Replaces every object of the board by the layout's gems, at rest on their cells.
  // The board takes the layout's size.
  void Layout(const std::vector<std::string>& rowsTopDown);
  std::vector<std::string> Rows() const;  // the grid as letters, top row first

  void Step(int frames = 1);
  void Tap(float x, float y);        // a press at world (x, y) in the next frame
  void Settle(int maxFrames = 600);  // steps until no grid object is tweening
  ObjectRef Cell(int x, int y) const { return main->_arrayOfShapes[x][y]; }
  // One-shot sounds heard since the last call, in order.
  std::vector<std::string> TakeSounds();
  // The points posted in the last frame, in order.
  std::vector<PointsScored> PointsPosted() const;
  int CountNamed(const std::string& name) const;
  // The layout's letter of an instance, '?' for none.
  char LetterOf(const std::string& instanceName) const;

  Log log_;
  std::unique_ptr<Store> store_ = Store::InMemory();
  std::unique_ptr<HouseAds> house_;
  std::unique_ptr<Engine> engine_;
  Main* main = nullptr;
  std::vector<std::string> sounds_;
  std::vector<std::string> notes_;  // announcements as shown
  std::vector<std::string> logLines_;
  bool roundStarted_ = true;  // StartGame lets the countdown run out first

 private:
  void LearnLetters();
  std::vector<std::pair<char, TemplateRef>> letters_;  // the templates a layout's letters name
};

}  // namespace gemtide::testing
