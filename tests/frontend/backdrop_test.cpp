// The backdrop against frames painted afresh: whatever it copies, every frame must show the
// pixels of its whole list drawn from nothing, and it copies only what it may.
#include "frontend/backdrop.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "support/frontend_fixture.h"

namespace gemtide {
namespace {

constexpr Ground kGround{0, 0, 40, 30, 40, 30, {0, 0, 1, 1}, {0, 0, 0, 1}};
// Wider than the view, so the bars show.
constexpr Ground kWide{10, 0, 40, 30, 60, 30, {0, 0, 1, 1}, {0, 0, 0, 1}};
constexpr Ground kGreyGround{0, 0, 40, 30, 40, 30, {0, 0, 1, 1}, {0.5f, 0.5f, 0.5f, 1}};

constexpr TextureId Sprite(uint32_t slot, uint32_t generation = 1) {
  return {TextureSource::Sprite, slot, generation};
}

// The test's paint draws a command as a rectangle of its colour: ids matter only to the
// backdrop's comparing.
DrawCommand Rect(TextureId texture, float x, float y, uint8_t r, uint8_t g, uint8_t b,
                 uint8_t a = 255) {
  return {texture, x, y, 12, 10, 0, 0, 0, 0, r, g, b, a, true};
}

const DrawCommand kBack = Rect(Sprite(0), 0, 2, 200, 0, 0);
const DrawCommand kMiddle = Rect(Sprite(1), 8, 6, 0, 200, 0);
const DrawCommand kFront = Rect(Sprite(2), 14, 10, 200, 200, 0);
const DrawCommand kEdge = Rect(Sprite(3), 4, 16, 0, 200, 200);  // reaches left of kWide's view

DrawCommand With(DrawCommand command, TextureId texture) {
  command.texture = texture;
  return command;
}
DrawCommand MovedBy(DrawCommand command, float dx) {
  command.x += dx;
  return command;
}
DrawCommand Faded(DrawCommand command) {
  command.a = 128;
  return command;
}

struct Frame {
  Ground ground;
  std::vector<DrawCommand> commands;
  size_t drawn;  // leading commands the backdrop draws by copying its picture
  bool releaseFirst = false;
};

std::vector<Frame> Then(std::vector<Frame> first, const std::vector<Frame>& next) {
  first.insert(first.end(), next.begin(), next.end());
  return first;
}

class BackdropTest : public testing::FrontendTest {
 protected:
  void SetUp() override { ASSERT_NE(sdl_, nullptr) << SDL_GetError(); }
  void TearDown() override {
    for (SDL_Texture* target : {frame_, fresh_})
      if (target) SDL_DestroyTexture(target);
  }

  void Issue(const DrawCommand& c) {
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(sdl_, c.r, c.g, c.b, c.a);
    const SDL_FRect rect{c.x, c.y, c.width, c.height};
    SDL_RenderFillRectF(sdl_, &rect);
  }

  // The fill as the renderer's: bars, the view's background, then clipped to the view.
  void Paint(const Ground& ground, std::span<const DrawCommand> commands) {
    SDL_RenderSetClipRect(sdl_, nullptr);
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl_, 0, 0, 255, 255);
    SDL_RenderClear(sdl_);
    const SDL_Rect view{ground.viewX, ground.viewY, ground.viewWidth, ground.viewHeight};
    SDL_SetRenderDrawColor(sdl_, static_cast<uint8_t>(ground.background.r * 255),
                           static_cast<uint8_t>(ground.background.g * 255),
                           static_cast<uint8_t>(ground.background.b * 255), 255);
    SDL_RenderFillRect(sdl_, &view);
    SDL_RenderSetClipRect(sdl_, &view);
    for (const DrawCommand& command : commands) Issue(command);
  }

  // A target of the frame's output size, kept while the size stays.
  void Target(SDL_Texture*& target, const Ground& ground) {
    ASSERT_TRUE(KeepTarget(sdl_, target, ground.outputWidth, ground.outputHeight))
        << SDL_GetError();
    ASSERT_EQ(SDL_SetRenderTarget(sdl_, target), 0) << SDL_GetError();
  }

  std::vector<uint8_t> Pixels(const Ground& ground) {
    std::vector<uint8_t> pixels(static_cast<size_t>(ground.outputWidth) * ground.outputHeight * 4);
    EXPECT_EQ(SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                   ground.outputWidth * 4),
              0);
    return pixels;
  }

  // Draws the frame as the renderer does, through the backdrop; returns what it drew by
  // copying, and counts the commands painted into its picture.
  size_t DrawThrough(Backdrop& backdrop, const Frame& frame, size_t& paintedIntoPicture) {
    Target(frame_, frame.ground);
    // What the target held before is not to be relied on, as a window's back buffer.
    SDL_RenderSetClipRect(sdl_, nullptr);
    SDL_SetRenderDrawColor(sdl_, 255, 0, 255, 255);
    SDL_RenderClear(sdl_);
    paintedIntoPicture = 0;
    const size_t drawn =
        backdrop.Draw(frame.ground, frame.commands, [&](std::span<const DrawCommand> commands) {
          paintedIntoPicture += commands.size();
          Paint(frame.ground, commands);
        });
    if (drawn > 0)
      backdrop.Copy(frame.ground, OutputOf(frame.ground));
    else
      Paint(frame.ground, {});
    for (size_t i = drawn; i < frame.commands.size(); ++i) Issue(frame.commands[i]);
    return drawn;
  }

  testing::OffscreenRenderer offscreen_;
  SDL_Renderer* sdl_ = offscreen_.sdl;
  SDL_Texture* frame_ = nullptr;
  SDL_Texture* fresh_ = nullptr;
};

TEST_F(BackdropTest, CopiesOnlyTheLeadingCommandsThatStayedTheSameAndDrawsFramesAsIfAfresh) {
  const std::vector<DrawCommand> all{kBack, kMiddle, kFront};
  auto frames = [](int times, Ground ground, std::vector<DrawCommand> commands,
                   std::vector<size_t> drawn) {
    std::vector<Frame> list;
    for (int i = 0; i < times; ++i) list.push_back({ground, commands, drawn[i]});
    return list;
  };
  // Three equal frames: the third finds the list settled and keeps it.
  const std::vector<Frame> settled = frames(3, kGround, all, {0, 0, 3});
  struct Case {
    const char* what;
    std::vector<Frame> frames;
    bool keep = true;
  };
  const std::vector<Case> cases{
      {"equal lists are copied once they held for two frames, then not painted again",
       Then(settled, frames(2, kGround, all, {3, 3}))},
      {"a texture made again (a new generation of its slot) is another picture",
       Then(settled, frames(3, kGround, {kBack, With(kMiddle, Sprite(1, 2)), kFront}, {0, 0, 3}))},
      {"the same slot of the other cache is another picture",
       Then(settled,
            frames(1, kGround, {kBack, With(kMiddle, {TextureSource::Text, 1, 1}), kFront}, {0}))},
      {"a moved command",
       Then(settled, frames(1, kGround, {kBack, MovedBy(kMiddle, 1), kFront}, {0}))},
      {"a faded command", Then(settled, frames(1, kGround, {kBack, Faded(kMiddle), kFront}, {0}))},
      {"the leading commands hold while the last one moves every frame, clipped to the view",
       {{kWide, {kBack, kMiddle, kEdge}, 0},
        {kWide, {kBack, kMiddle, MovedBy(kEdge, 1)}, 0},
        {kWide, {kBack, kMiddle, MovedBy(kEdge, 2)}, 2},
        {kWide, {kBack, kMiddle, MovedBy(kEdge, 3)}, 2}}},
      {"a new window size", Then(settled, frames(3, kWide, all, {0, 0, 3}))},
      {"a new background", Then(settled, frames(1, kGreyGround, all, {0}))},
      {"art left out of a first pass arrives with the second",
       Then(frames(3, kGround, {kBack, kFront}, {0, 0, 2}), frames(3, kGround, all, {0, 0, 3}))},
      {"a shorter list", Then(settled, frames(3, kGround, {kBack, kMiddle}, {0, 2, 2}))},
      {"released, it starts over",
       Then(settled, Then({{kGround, all, 0, true}}, frames(2, kGround, all, {0, 3})))},
      {"kept off, it never copies", frames(4, kGround, all, {0, 0, 0, 0}), false},
  };
  for (const Case& c : cases) {
    Backdrop backdrop(sdl_, c.keep);
    size_t previous = 0;
    for (size_t i = 0; i < c.frames.size(); ++i) {
      const Frame& frame = c.frames[i];
      if (frame.releaseFirst) backdrop.Release();
      size_t painted = 0;
      const size_t drawn = DrawThrough(backdrop, frame, painted);
      EXPECT_EQ(drawn, frame.drawn) << c.what << ", frame " << i;
      EXPECT_EQ(backdrop.held(), drawn) << c.what << ", frame " << i;
      // The picture is painted when it takes in more commands, and only then.
      EXPECT_EQ(painted, drawn > previous ? drawn : 0) << c.what << ", frame " << i;
      previous = drawn;
      const std::vector<uint8_t> through = Pixels(frame.ground);
      Target(fresh_, frame.ground);
      Paint(frame.ground, frame.commands);
      EXPECT_TRUE(Pixels(frame.ground) == through) << c.what << ", frame " << i;
      SDL_SetRenderTarget(sdl_, nullptr);
    }
  }
}

// The output a command covers: its whole pixels and one more all round, within the view.
ClipRect Around(const DrawCommand& c) {
  return ReachOf(c, kGround);
}

// What a frame changes against the one before, command by command: every unpaired command,
// old or new, marks its place, and nothing else does.
TEST(LastPictureTest, AFrameChangesWhatItsUnpairedCommandsCover) {
  const std::vector<DrawCommand> before{kBack, kMiddle, kFront};
  DrawCommand recoloured = kMiddle;
  recoloured.g = 100;
  struct Case {
    const char* what;
    std::vector<DrawCommand> now;
    std::vector<ClipRect> changed;  // none: nothing changed
  };
  const std::vector<Case> cases{
      {"nothing changed", before, {}},
      {"a move within the pixel it starts on", {kBack, MovedBy(kMiddle, 0.4f), kFront}, {}},
      {"one moved",
       {kBack, MovedBy(kMiddle, 3), kFront},
       {Union(Around(kMiddle), Around(MovedBy(kMiddle, 3)))}},
      {"one added", {kBack, kMiddle, kEdge, kFront}, {Around(kEdge)}},
      {"one removed", {kBack, kFront}, {Around(kMiddle)}},
      {"a new colour", {kBack, recoloured, kFront}, {Around(kMiddle)}},
      {"a new texture", {kBack, With(kMiddle, Sprite(1, 2)), kFront}, {Around(kMiddle)}},
      {"two drawn in the other order",
       {kBack, kFront, kMiddle},
       {Around(kMiddle)}},  // the one left unpaired, where it was and is
  };
  for (const Case& c : cases) {
    LastPicture last(true);
    EXPECT_TRUE(last.Changed(kGround, before, {}, {}).whole()) << c.what << ": the first frame";
    const Damage damage = last.Changed(kGround, c.now, {}, {});
    EXPECT_FALSE(damage.whole()) << c.what;
    const std::span<const ClipRect> areas = damage.areas();
    EXPECT_EQ(std::vector<ClipRect>(areas.begin(), areas.end()), c.changed) << c.what;
    EXPECT_TRUE(last.Changed(kGround, c.now, {}, {}).none()) << c.what << ": the same again";
  }
}

// A move by a fraction of a pixel changes nothing until it reaches the next pixel; then the
// area compared from is the last one drawn, not the frame before.
TEST(LastPictureTest, SubPixelMovesAddUpAgainstTheLastPictureDrawn) {
  LastPicture last(true);
  last.Changed(kGround, std::vector{kMiddle}, {}, {});
  EXPECT_TRUE(last.Changed(kGround, std::vector{MovedBy(kMiddle, 0.5f)}, {}, {}).none());
  const Damage reached = last.Changed(kGround, std::vector{MovedBy(kMiddle, 1)}, {}, {});
  ASSERT_EQ(reached.areas().size(), 1u);
  EXPECT_EQ(reached.areas()[0], Union(Around(kMiddle), Around(MovedBy(kMiddle, 1))));
  // A turned picture lands between pixels: any move is a change.
  DrawCommand turned = kMiddle;
  turned.clockwise = 30;
  last.Changed(kGround, std::vector{turned}, {}, {});
  EXPECT_FALSE(last.Changed(kGround, std::vector{MovedBy(turned, 0.25f)}, {}, {}).none());
}

TEST(LastPictureTest, PanelsChangeTheAreasGivenForThem) {
  const Panel button{{4, 4, 10, 6}, "Play", {1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
  Panel pressed = button;
  pressed.fill = {0.5f, 0.5f, 0.5f, 1};
  const ClipRect area{3, 3, 12, 8};
  LastPicture last(true);
  last.Changed(kGround, std::vector{kBack}, std::vector{button}, std::vector{area});
  EXPECT_TRUE(
      last.Changed(kGround, std::vector{kBack}, std::vector{button}, std::vector{area}).none());
  const Damage damage =
      last.Changed(kGround, std::vector{kBack}, std::vector{pressed}, std::vector{area});
  ASSERT_EQ(damage.areas().size(), 1u);
  EXPECT_EQ(damage.areas()[0], area);
  const Damage gone = last.Changed(kGround, std::vector{kBack}, {}, {});
  ASSERT_EQ(gone.areas().size(), 1u);
  EXPECT_EQ(gone.areas()[0], area);
}

TEST(LastPictureTest, ANewGroundOrAForgottenPictureIsDrawnWhole) {
  const std::vector<DrawCommand> commands{kBack, kMiddle};
  LastPicture last(true);
  last.Changed(kGround, commands, {}, {});
  EXPECT_TRUE(last.Changed(kGreyGround, commands, {}, {}).whole());
  EXPECT_TRUE(last.Changed(kWide, commands, {}, {}).whole());
  last.Forget();
  EXPECT_TRUE(last.Changed(kWide, commands, {}, {}).whole());
  EXPECT_TRUE(last.Changed(kWide, commands, {}, {}).none());
}

// Areas close together become one, never more than a few stay apart, and past half the
// output the whole is drawn.
TEST(DamageTest, AreasMergeWhenCloseAndAreFew) {
  const ClipRect output{0, 0, 540, 960};
  struct Case {
    const char* what;
    std::vector<ClipRect> added;
    std::vector<ClipRect> areas;
    bool whole = false;
  };
  const std::vector<Case> cases{
      {"apart", {{0, 0, 20, 20}, {200, 200, 20, 20}}, {{0, 0, 20, 20}, {200, 200, 20, 20}}},
      {"overlapping", {{0, 0, 20, 20}, {10, 10, 20, 20}}, {{0, 0, 30, 30}}},
      {"side by side", {{0, 0, 20, 20}, {24, 0, 20, 20}}, {{0, 0, 44, 20}}},
      {"cut to the output", {{530, 950, 20, 20}}, {{530, 950, 10, 10}}},
      {"outside the output", {{600, 0, 20, 20}}, {}},
      {"five apart: the two that waste least become one",
       {{0, 0, 10, 10}, {500, 0, 10, 10}, {0, 900, 10, 10}, {500, 900, 10, 10}, {300, 0, 10, 10}},
       {{300, 0, 210, 10}, {0, 0, 10, 10}, {0, 900, 10, 10}, {500, 900, 10, 10}}},
      {"more than half the output", {{0, 0, 540, 300}, {0, 400, 540, 300}}, {}, true},
  };
  for (const Case& c : cases) {
    Damage damage(output);
    for (const ClipRect& area : c.added) damage.Add(area);
    EXPECT_EQ(damage.whole(), c.whole) << c.what;
    if (c.whole) {
      ASSERT_EQ(damage.areas().size(), 1u);
      EXPECT_EQ(damage.areas()[0], output) << c.what;
      continue;
    }
    std::vector<ClipRect> areas(damage.areas().begin(), damage.areas().end());
    std::vector<ClipRect> expected = c.areas;
    const auto order = [](const ClipRect& a, const ClipRect& b) {
      return std::tie(a.x, a.y) < std::tie(b.x, b.y);
    };
    std::ranges::sort(areas, order);
    std::ranges::sort(expected, order);
    EXPECT_EQ(areas, expected) << c.what;
  }
}

// A picture drawn whole or not at all widens the areas that cut into it, and what that
// widening reaches in turn.
TEST(DamageTest, CoverWidensAreasOverPicturesDrawnWholeOnly) {
  Damage damage({0, 0, 540, 960});
  damage.Add({10, 10, 10, 10});
  damage.Add({400, 400, 10, 10});
  const std::vector<ClipRect> wholes{{15, 15, 30, 10}, {40, 20, 10, 30}, {300, 300, 20, 20}};
  damage.Cover(wholes);
  ASSERT_EQ(damage.areas().size(), 2u);
  EXPECT_EQ(damage.areas()[0], (ClipRect{10, 10, 40, 40}));
  EXPECT_EQ(damage.areas()[1], (ClipRect{400, 400, 10, 10}));
}

TEST(DamageTest, BoundsHoldATurnedPictureWithAPixelAround) {
  DrawCommand square = Rect(Sprite(0), 10.5f, 20.25f, 0, 0, 0);
  square.width = square.height = 10;
  EXPECT_EQ(BoundsOf(square), (ClipRect{9, 19, 13, 13}));
  square.pivotX = square.pivotY = 5;
  square.clockwise = 45;  // its corners reach 5 * sqrt 2 from its centre (15.5, 25.25)
  EXPECT_EQ(BoundsOf(square), (ClipRect{7, 17, 17, 17}));
  square.x = 1e30f;  // far past any output, still a rectangle
  EXPECT_FALSE(BoundsOf(square).empty());
  EXPECT_TRUE(ReachOf(square, kGround).empty());
}

}  // namespace
}  // namespace gemtide
