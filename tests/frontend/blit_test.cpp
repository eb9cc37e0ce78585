// Tinted copies against SDL's own modulated drawing: a picture drawn from its copy must show
// what SDL shows for the same picture scaled and modulated, a copy is kept only while frames
// ask for it, and the copies stay within their byte budget.
#include "frontend/blit.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/frontend_fixture.h"

namespace gemtide {
namespace {

constexpr TextureId kId{TextureSource::Sprite, 1, 1};

TEST(TintPixelsTest, MultipliesEachChannelTruncatingAsSdlModulates) {
  struct Case {
    uint32_t pixel;
    uint8_t r, g, b, a;
    uint32_t expected;
  };
  const Case cases[] = {
      {0xff'ff'ff'ff, 255, 255, 255, 255, 0xff'ff'ff'ff},  // no tint: unchanged
      {0x80'40'c0'20, 255, 255, 255, 255, 0x80'40'c0'20},
      {0xff'ff'ff'ff, 31, 10, 66, 128, 0x80'1f'0a'42},     // white takes the tint
      {0xff'80'80'80, 0, 255, 128, 255, 0xff'00'80'40},    // 128 * 128 / 255 = 64.25
      {0x7f'c8'64'01, 255, 255, 255, 0, 0x00'c8'64'01},    // alpha alone to nothing
      {0x01'01'01'01, 254, 254, 254, 254, 0x00'00'00'00},  // 254 / 255 truncates to 0
  };
  for (const Case& c : cases) {
    // Long enough that a vectorised body and its remainder both run.
    std::vector<uint32_t> pixels(37, c.pixel);
    TintPixels(pixels, c.r, c.g, c.b, c.a);
    for (const uint32_t pixel : pixels) EXPECT_EQ(pixel, c.expected) << std::hex << c.pixel;
  }
}

class TintedCopiesTest : public testing::FrontendTest {
 protected:
  // A 16 x 16 picture whose left half is opaque orange and right half half see-through blue.
  void SetUp() override {
    ASSERT_NE(offscreen_.sdl, nullptr);
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(picture, nullptr);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        static_cast<uint32_t*>(picture->pixels)[y * picture->pitch / 4 + x] =
            x < 8 ? 0xff'ff'a0'20 : 0x80'20'40'ff;
    source_ = SDL_CreateTextureFromSurface(offscreen_.sdl, picture);
    SDL_FreeSurface(picture);
    ASSERT_NE(source_, nullptr);
    SDL_SetTextureBlendMode(source_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(source_, SDL_ScaleModeLinear);
  }
  void TearDown() override {
    if (source_) SDL_DestroyTexture(source_);
  }

  void Clear() {
    SDL_SetRenderDrawColor(offscreen_.sdl, 40, 90, 40, 255);
    SDL_RenderClear(offscreen_.sdl);
  }
  std::vector<uint32_t> Pixels() {
    SDL_RenderFlush(offscreen_.sdl);
    const SDL_Surface* s = offscreen_.surface;
    const auto* first = static_cast<const uint32_t*>(s->pixels);
    return {first, first + s->h * s->pitch / 4};
  }

  testing::OffscreenRenderer offscreen_;
  SDL_Texture* source_ = nullptr;
};

// Within a level or two of rounding, per channel.
void ExpectNear(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int tolerance) {
  ASSERT_EQ(a.size(), b.size());
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int shift = 0; shift < 32; shift += 8)
      worst = std::max(worst, std::abs(static_cast<int>((a[i] >> shift) & 0xff) -
                                       static_cast<int>((b[i] >> shift) & 0xff)));
  EXPECT_LE(worst, tolerance);
}

TEST_F(TintedCopiesTest, ACopyDrawsWhatSdlDrawsScaledAndModulated) {
  struct Case {
    int width, height;
    uint8_t r, g, b, a;
  };
  const Case cases[] = {{40, 28, 255, 255, 255, 128},  // alpha alone, enlarged
                        {12, 9, 31, 10, 66, 255},      // colour alone, shrunk
                        {16, 16, 200, 100, 50, 90},    // both, at its own size
                        {33, 50, 0, 0, 0, 255}};       // black: a rim
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    const SDL_Rect at{5, 7, c.width, c.height};
    Clear();
    SDL_SetTextureColorMod(source_, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(source_, c.a);
    SDL_RenderCopy(offscreen_.sdl, source_, nullptr, &at);
    const std::vector<uint32_t> sdl = Pixels();

    TintedCopies copies(offscreen_.sdl);
    Clear();
    SDL_Texture* copy = copies.Get(source_, kId, c.width, c.height, {c.r, c.g, c.b, c.a});
    ASSERT_NE(copy, nullptr);
    int width = 0, height = 0;
    SDL_QueryTexture(copy, nullptr, nullptr, &width, &height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    SDL_RenderCopy(offscreen_.sdl, copy, nullptr, &at);
    ExpectNear(Pixels(), sdl, 3);
    // The source's own modulation is left as it was.
    Uint8 r = 0, g = 0, b = 0, a = 0;
    SDL_GetTextureColorMod(source_, &r, &g, &b);
    SDL_GetTextureAlphaMod(source_, &a);
    EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{c.r, c.g, c.b, c.a}));
  }
}

TEST_F(TintedCopiesTest, ACopyOfAPartDrawsWhatSdlDrawsOfThatPart) {
  struct Case {
    TintedCopies::Part part;
    int width, height;
    uint8_t a;
  };
  const Case cases[] = {{{4, 2, 8, 10}, 8, 10, 128},  // across both halves, unscaled
                        {{9, 0, 7, 16}, 21, 30, 60},  // the see-through half, enlarged
                        {{0, 0, 16, 16}, 16, 16, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.part.x << "," << c.part.y);
    const SDL_Rect texels{c.part.x, c.part.y, c.part.width, c.part.height};
    const SDL_Rect at{3, 5, c.width, c.height};
    Clear();
    SDL_SetTextureAlphaMod(source_, c.a);
    SDL_RenderCopy(offscreen_.sdl, source_, &texels, &at);
    const std::vector<uint32_t> sdl = Pixels();

    TintedCopies copies(offscreen_.sdl);
    Clear();
    SDL_Texture* copy = copies.Get(source_, kId, c.width, c.height, {255, 255, 255, c.a}, c.part);
    ASSERT_NE(copy, nullptr);
    SDL_RenderCopy(offscreen_.sdl, copy, nullptr, &at);
    ExpectNear(Pixels(), sdl, 3);
    // The whole picture at that size is another copy.
    EXPECT_NE(copies.Get(source_, kId, c.width, c.height, {255, 255, 255, c.a}), copy);
  }
}

TEST_F(TintedCopiesTest, MakingACopyLeavesTheTargetAndItsClipAsTheyWere) {
  SDL_Texture* target =
      SDL_CreateTexture(offscreen_.sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 32, 32);
  ASSERT_NE(target, nullptr);
  for (SDL_Texture* drawnOn : {static_cast<SDL_Texture*>(nullptr), target}) {
    ASSERT_EQ(SDL_SetRenderTarget(offscreen_.sdl, drawnOn), 0);
    const SDL_Rect clip{3, 4, 10, 11};
    SDL_RenderSetClipRect(offscreen_.sdl, &clip);
    TintedCopies copies(offscreen_.sdl);
    ASSERT_NE(copies.Get(source_, kId, 20, 20, {255, 0, 0, 255}), nullptr);
    EXPECT_EQ(SDL_GetRenderTarget(offscreen_.sdl), drawnOn);
    SDL_Rect now{};
    SDL_RenderGetClipRect(offscreen_.sdl, &now);
    EXPECT_TRUE(SDL_RenderIsClipEnabled(offscreen_.sdl));
    EXPECT_TRUE(SDL_RectEquals(&now, &clip));
  }
  SDL_SetRenderTarget(offscreen_.sdl, nullptr);
  SDL_DestroyTexture(target);
}

TEST_F(TintedCopiesTest, ACopyIsKeptWhileAskedForEachFrameAndLetGoAfterAFrameWithout) {
  TintedCopies copies(offscreen_.sdl);
  SDL_Texture* first = copies.Get(source_, kId, 20, 10, {255, 255, 255, 100});
  ASSERT_NE(first, nullptr);
  // Another size, tint or picture is another copy.
  EXPECT_NE(copies.Get(source_, kId, 21, 10, {255, 255, 255, 100}), first);
  EXPECT_NE(copies.Get(source_, kId, 20, 10, {255, 255, 255, 101}), first);
  EXPECT_NE(copies.Get(source_, {TextureSource::Text, 1, 1}, 20, 10, {255, 255, 255, 100}), first);
  EXPECT_EQ(copies.Count(), 4u);
  copies.EndFrame();
  EXPECT_EQ(copies.Get(source_, kId, 20, 10, {255, 255, 255, 100}), first);
  copies.EndFrame();
  EXPECT_EQ(copies.Count(), 1u);  // the three not asked for in that frame are let go
  copies.EndFrame();
  EXPECT_EQ(copies.Count(), 0u);
  ASSERT_NE(copies.Get(source_, kId, 20, 10, {255, 255, 255, 100}), nullptr);
  copies.Release();
  EXPECT_EQ(copies.Count(), 0u);
}

// A fading label asks for a new alpha every frame: its copy takes it in place, and draws what
// SDL draws with that alpha. Two tints of one picture in a frame keep a copy each.
TEST_F(TintedCopiesTest, ACopyTakesANewTintInPlaceOnlyWhenNotAskedForInTheFrame) {
  TintedCopies copies(offscreen_.sdl);
  SDL_Texture* copy = copies.Get(source_, kId, 20, 10, {255, 255, 255, 200});
  ASSERT_NE(copy, nullptr);
  copies.EndFrame();
  const SDL_Rect at{5, 7, 20, 10};
  for (const TintedCopies::Tint tint :
       {TintedCopies::Tint{255, 255, 255, 120}, TintedCopies::Tint{40, 200, 90, 255}}) {
    Clear();
    SDL_SetTextureColorMod(source_, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(source_, tint.a);
    SDL_RenderCopy(offscreen_.sdl, source_, nullptr, &at);
    const std::vector<uint32_t> sdl = Pixels();
    Clear();
    EXPECT_EQ(copies.Get(source_, kId, 20, 10, tint), copy);
    SDL_RenderCopy(offscreen_.sdl, copy, nullptr, &at);
    ExpectNear(Pixels(), sdl, 3);
    copies.EndFrame();
  }
  EXPECT_EQ(copies.Get(source_, kId, 20, 10, {40, 200, 90, 255}), copy);
  SDL_Texture* other = copies.Get(source_, kId, 20, 10, {255, 255, 255, 60});
  EXPECT_NE(other, copy);
  copies.EndFrame();
  EXPECT_EQ(copies.Get(source_, kId, 20, 10, {40, 200, 90, 255}), copy);
  EXPECT_EQ(copies.Get(source_, kId, 20, 10, {255, 255, 255, 60}), other);
  EXPECT_EQ(copies.Count(), 2u);
}

// A fade asks for the same picture at a new tint each frame: the last frame's copy is tinted
// again where it lies, and draws what SDL draws at the new tint.
TEST_F(TintedCopiesTest, AFadeTintsLastFramesCopyAgainInPlace) {
  TintedCopies copies(offscreen_.sdl);
  SDL_Texture* first = copies.Get(source_, kId, 24, 20, {255, 255, 255, 200});
  ASSERT_NE(first, nullptr);
  copies.EndFrame();
  SDL_Texture* faded = copies.Get(source_, kId, 24, 20, {255, 255, 255, 90});
  EXPECT_EQ(faded, first);
  EXPECT_EQ(copies.Count(), 1u);

  const SDL_Rect at{4, 6, 24, 20};
  Clear();
  SDL_SetTextureAlphaMod(source_, 90);
  SDL_RenderCopy(offscreen_.sdl, source_, nullptr, &at);
  const std::vector<uint32_t> sdl = Pixels();
  SDL_SetTextureAlphaMod(source_, 255);
  Clear();
  SDL_RenderCopy(offscreen_.sdl, faded, nullptr, &at);
  ExpectNear(Pixels(), sdl, 3);
  // The old tint is gone with it: asked for again, it is made again.
  EXPECT_NE(copies.Get(source_, kId, 24, 20, {255, 255, 255, 200}), nullptr);
  EXPECT_EQ(copies.Count(), 2u);
}

// Taller than a band: every band is tinted, the last one short.
TEST_F(TintedCopiesTest, ACopyTallerThanABandIsTintedToItsLastRow) {
  const int height = TintedCopies::kBandRows + 5;
  const SDL_Rect at{0, 0, 10, height};
  ASSERT_GE(offscreen_.surface->h, height);
  Clear();
  SDL_SetTextureColorMod(source_, 100, 200, 50);
  SDL_RenderCopy(offscreen_.sdl, source_, nullptr, &at);
  const std::vector<uint32_t> sdl = Pixels();
  SDL_SetTextureColorMod(source_, 255, 255, 255);
  TintedCopies copies(offscreen_.sdl);
  SDL_Texture* copy = copies.Get(source_, kId, 10, height, {100, 200, 50, 255});
  ASSERT_NE(copy, nullptr);
  Clear();
  SDL_RenderCopy(offscreen_.sdl, copy, nullptr, &at);
  ExpectNear(Pixels(), sdl, 3);
}

TEST_F(TintedCopiesTest, CopiesStayWithinTheBudgetLettingGoOfLastFramesFirst) {
  struct Case {
    const char* what;
    std::vector<int> lastFrame;  // sides of square copies the frame before asked for
    std::vector<int> thisFrame;  // and this one, in order
    std::vector<bool> made;      // of this frame's
    size_t bytesAfter;
  };
  constexpr size_t kBudget = 100 * 100 * 4;
  const Case cases[] = {
      {"within the budget, the last frame's stay", {20, 30}, {40}, {true}, (400 + 900 + 1600) * 4},
      {"last frame's make room, oldest first", {60, 50}, {70}, {true}, (2500 + 4900) * 4},
      {"this frame's own are never let go", {}, {80, 70}, {true, false}, 6400 * 4},
      {"one larger than the budget is never made", {10}, {101}, {false}, 100 * 4},
      {"exactly the budget fits once the rest has gone", {10, 20}, {100}, {true}, kBudget},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TintedCopies copies(offscreen_.sdl, kBudget);
    uint32_t slot = 1;
    for (const int side : c.lastFrame)
      ASSERT_NE(copies.Get(source_, {TextureSource::Sprite, slot++, 1}, side, side, {0, 0, 0, 9}),
                nullptr);
    copies.EndFrame();
    for (size_t i = 0; i < c.thisFrame.size(); ++i) {
      const int side = c.thisFrame[i];
      SDL_Texture* copy =
          copies.Get(source_, {TextureSource::Sprite, slot++, 1}, side, side, {0, 0, 0, 9});
      EXPECT_EQ(copy != nullptr, c.made[i]) << side;
      EXPECT_LE(copies.Bytes(), kBudget);
    }
    EXPECT_EQ(copies.Bytes(), c.bytesAfter);
    copies.EndFrame();
    copies.EndFrame();
    EXPECT_EQ(copies.Bytes(), 0u);
  }
}

}  // namespace
}  // namespace gemtide
