/*
 * Checks the two halves of a swap: DoSwapTile exchanges the gems in the grid at once, while
 * DoSwapMotion moves them on screen over later steps. The tests call both, in either order, then
 * compare cells or positions.
 */
#include <gtest/gtest.h>

#include "support/board_fixture.h"

namespace gemtide {
namespace {

class SwapTest : public testing::BoardFixture {
 protected:
  void SetUp() override { StartGame(); }
};

TEST_F(SwapTest, GridChangesAtOnceAndTheGemsSlideFor0Point2Seconds) {
  Layout({"RBG", "BGR"});
  const ObjectRef a = Cell(0, 0), b = Cell(1, 0);
  main->DoSwapMotion(a, b);
  main->DoSwapTile(a, b, main->_arrayOfShapes);
  EXPECT_TRUE(Cell(0, 0) == b);
  EXPECT_TRUE(Cell(1, 0) == a);
  EXPECT_EQ(a->Position(), (Vec3{0, 0, -1})) << "the motion has not begun";
  // The slide lasts twelve steps: it still runs after eleven, and one more lands a on x = 1.
  Step(11);
  EXPECT_TRUE(engine_->tweens.IsTweening(a));
  Step();
  EXPECT_EQ(a->Position(), (Vec3{1, 0, -1}));
  EXPECT_EQ(b->Position(), (Vec3{0, 0, -1}));
}

TEST_F(SwapTest, SwappingBackRestoresGridAndScreen) {
  Layout({"RBG", "BGR"});
  const std::vector<std::string> before = Rows();
  const ObjectRef a = Cell(1, 1), b = Cell(2, 0);  // not neighbours: the swap does not care
  main->DoSwapTile(a, b, main->_arrayOfShapes);    // the tile first, as the shuffle does it
  main->DoSwapMotion(a, b);
  Step(12);
  // a and b follow the gems, not the cells, so the same pair undoes the swap: a returns from (2,
  // 0) to (1, 1).
  main->DoSwapMotion(a, b);
  main->DoSwapTile(a, b, main->_arrayOfShapes);
  Step(12);
  EXPECT_EQ(Rows(), before);
  EXPECT_EQ(a->Position(), (Vec3{1, 1, -1}));
  EXPECT_EQ(b->Position(), (Vec3{2, 0, -1}));
}

TEST_F(SwapTest, AGemWithItselfStaysButIsTweened) {
  Layout({"RBG"});
  const std::vector<std::string> before = Rows();
  const ObjectRef a = Cell(1, 0);
  main->DoSwapMotion(a, a);
  main->DoSwapTile(a, a, main->_arrayOfShapes);
  EXPECT_EQ(Rows(), before);
  // Unchanged rows alone would not show that the motion had started.
  EXPECT_TRUE(engine_->tweens.IsTweening(a));
}

}  // namespace
}  // namespace gemtide
