/*
 * Checks that the id of a released texture stops resolving, even after another texture has taken
 * its slot. The tests add real SDL textures made on an offscreen renderer, release one or all of
 * them, and then ask the table for old and new ids. An id holds a source, a slot and a generation,
 * and the checks show which of the three tells two ids apart.
 */
#include "frontend/texture_slots.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "support/frontend_fixture.h"

namespace gemtide {
namespace {

class TextureSlotsTest : public testing::FrontendTest {
 protected:
  void SetUp() override { ASSERT_NE(sdl_, nullptr) << SDL_GetError(); }
  SDL_Texture* NewTexture() {
    return SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 4, 4);
  }

  // Members are initialised in the order they are declared, so offscreen_ must stay above sdl_,
  // whose initialiser reads it.
  testing::OffscreenRenderer offscreen_;
  SDL_Renderer* sdl_ = offscreen_.sdl;
};

TEST_F(TextureSlotsTest, AnIdResolvesUntilItsTextureGoesAndNeverToTheOneThatTakesItsSlot) {
  TextureSlots slots(TextureSource::Sprite);
  SDL_Texture* first = NewTexture();
  const TextureId a = slots.Add(first);
  const TextureId b = slots.Add(NewTexture());
  ASSERT_TRUE(a);
  EXPECT_NE(a, b);
  EXPECT_EQ(slots.Resolve(a), first);
  EXPECT_EQ(slots.Count(), 2u);

  slots.Release(a);
  EXPECT_EQ(slots.Resolve(a), nullptr);
  EXPECT_EQ(slots.Count(), 1u);
  // The next texture takes the freed slot, and its address may well be the old one's.
  SDL_Texture* second = NewTexture();
  const TextureId c = slots.Add(second);
  // Source and slot are the same for both ids, so the inequality checked next can only come from
  // the generation.
  EXPECT_EQ(c.slot, a.slot);
  EXPECT_NE(c, a);
  EXPECT_EQ(slots.Resolve(c), second);
  EXPECT_EQ(slots.Resolve(a), nullptr) << "an old id never names the new picture";
  slots.Release(a);
  EXPECT_EQ(slots.Resolve(c), second) << "releasing an old id lets the new texture be";
  EXPECT_NE(slots.Resolve(b), nullptr);
}

TEST_F(TextureSlotsTest, ReleasingEveryTextureKeepsTheSlotsGenerationsMovingOn) {
  TextureSlots slots(TextureSource::Text);
  std::vector<TextureId> before;
  for (int i = 0; i < 3; ++i) before.push_back(slots.Add(NewTexture()));
  slots.ReleaseAll();
  EXPECT_EQ(slots.Count(), 0u);
  for (int i = 0; i < 3; ++i) {
    const TextureId again = slots.Add(NewTexture());
    ASSERT_NE(slots.Resolve(again), nullptr);
    // Each new id is held against all three old ones, so the test does not depend on the order in
    // which freed slots are taken again.
    for (const TextureId& old : before) {
      EXPECT_NE(again, old);
      EXPECT_EQ(slots.Resolve(old), nullptr);
    }
  }
}

TEST_F(TextureSlotsTest, IdsOfNothingOrOfAnotherCacheResolveToNothing) {
  TextureSlots sprites(TextureSource::Sprite), texts(TextureSource::Text);
  const TextureId sprite = sprites.Add(NewTexture());
  const TextureId text = texts.Add(NewTexture());
  // The first id of each table has equal numbers, so only the source can make the sprite table
  // refuse the text id below.
  ASSERT_EQ(sprite.slot, text.slot);
  ASSERT_EQ(sprite.generation, text.generation);
  struct Case {
    const char* what;
    TextureId id;
  };
  for (const Case& c : std::vector<Case>{
           {"the default id", {}},
           {"the other cache's", text},
           {"a slot never used", {TextureSource::Sprite, 7, 1}},
           {"a generation not yet handed out", {TextureSource::Sprite, sprite.slot, 2}}})
    EXPECT_EQ(sprites.Resolve(c.id), nullptr) << c.what;
  EXPECT_FALSE(sprites.Add(nullptr)) << "no texture, no id";
  EXPECT_EQ(sprites.Count(), 1u);
  sprites.Release({});
  sprites.Release(text);
  EXPECT_NE(sprites.Resolve(sprite), nullptr) << "releasing what it does not hold is let be";
  EXPECT_NE(texts.Resolve(text), nullptr);
}

}  // namespace
}  // namespace gemtide
