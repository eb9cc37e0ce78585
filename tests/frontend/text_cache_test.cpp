#include "frontend/text_cache.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frontend/view.h"
#include "support/board_fixture.h"
#include "support/frontend_fixture.h"

namespace gemtide {
namespace {

class TextCacheTest : public testing::FrontendTest {
 protected:
  void SetUp() override {
    ASSERT_NE(sdl_, nullptr) << SDL_GetError();
    Result<std::unique_ptr<TextCache>> texts = TextCache::Open(
        sdl_, ChooseFonts(ViewOptions{}.displayFontFolder, ViewOptions{}.fontFolder));
    ASSERT_TRUE(texts.ok()) << texts.error().message;
    texts_ = std::move(*texts);
  }
  TextureId Texture(const std::string& text) {
    const TextCache::Entry* entry = texts_->Get(text, false, TextAlign::Center, 40);
    return entry ? entry->texture : TextureId{};
  }

  testing::OffscreenRenderer offscreen_;
  SDL_Renderer* sdl_ = offscreen_.sdl;
  std::unique_ptr<TextCache> texts_;
};

// A score changes every few frames: the string let go must not lend its id to the next one.
TEST_F(TextCacheTest, ALetGoStringsIdResolvesToNothingThoughAnotherStringTakesItsSlot) {
  const TextureId old = Texture("Score 10");
  ASSERT_NE(texts_->Resolve(old), nullptr);
  for (uint64_t frame = 0; frame <= TextCache::kKeepFrames; ++frame) texts_->EndFrame();
  ASSERT_EQ(texts_->Count(), 0u);
  EXPECT_EQ(texts_->Resolve(old), nullptr);
  const TextureId next = Texture("Score 20");
  EXPECT_EQ(next.slot, old.slot) << "the slot is used again: its generation tells them apart";
  EXPECT_NE(next, old);
  EXPECT_NE(texts_->Resolve(next), nullptr);
  EXPECT_EQ(texts_->Resolve(old), nullptr);
  EXPECT_EQ(Texture("Score 20"), next) << "a string in use keeps its id";
}

// Past the budget, strings not drawn in the frame go at its end, least recently drawn first,
// long before they would have been let go for age; the frame's own stay.
TEST_F(TextCacheTest, PastTheBudgetTheLeastRecentlyDrawnStringsGoFirst) {
  Result<std::unique_ptr<TextCache>> opened = TextCache::Open(
      sdl_, ChooseFonts(ViewOptions{}.displayFontFolder, ViewOptions{}.fontFolder), 0);
  ASSERT_TRUE(opened.ok());
  TextCache& texts = **opened;
  auto texture = [&](const std::string& text) {
    const TextCache::Entry* entry = texts.Get(text, false, TextAlign::Center, 40);
    return entry ? entry->texture : TextureId{};
  };
  const TextureId first = texture("Score 10");
  texts.EndFrame();
  const TextureId second = texture("Score 20");
  const TextureId shown = texture("Level 1");
  texts.EndFrame();
  EXPECT_EQ(texts.Resolve(first), nullptr) << "not drawn in the last frame";
  EXPECT_NE(texts.Resolve(second), nullptr);
  EXPECT_NE(texts.Resolve(shown), nullptr);
  EXPECT_EQ(texts.Count(), 2u);
  EXPECT_EQ(texture("Level 1"), shown);
  texts.EndFrame();
  EXPECT_EQ(texts.Resolve(second), nullptr);
  EXPECT_NE(texts.Resolve(shown), nullptr);
  const TextCache::Entry* entry = texts.Get("Level 1", false, TextAlign::Center, 40);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(texts.TextureBytes(), static_cast<size_t>(entry->width * entry->height * 4));
  // Within the budget, age alone lets go.
  EXPECT_NE(texts_->Resolve(Texture("Best")), nullptr);
  texts_->EndFrame();
  EXPECT_EQ(texts_->Count(), 1u);
}

TEST_F(TextCacheTest, ReleasingEveryTextureLeavesNoIdResolving) {
  const TextureId a = Texture("Best"), b = Texture("Level 3");
  ASSERT_NE(a, b);
  texts_->ReleaseTextures();
  EXPECT_EQ(texts_->Count(), 0u);
  EXPECT_EQ(texts_->Resolve(a), nullptr);
  EXPECT_EQ(texts_->Resolve(b), nullptr);
  const TextureId again = Texture("Best");
  EXPECT_NE(again, a);
  EXPECT_NE(again, b);
  EXPECT_NE(texts_->Resolve(again), nullptr);
}

// The display face makes shorter lines than DejaVu at one point size: opened to the same lines,
// a label is as high in either.
TEST_F(TextCacheTest, BothFacesMakeTheSameLines) {
  const ViewOptions defaults;
  const FontFiles display = ChooseFonts(defaults.displayFontFolder, defaults.fontFolder);
  ASSERT_EQ(display.fallback, "");
  const FontFiles dejavu = ChooseFonts(defaults.fontFolder / "none", defaults.fontFolder);
  Result<std::unique_ptr<TextCache>> other = TextCache::Open(sdl_, dejavu);
  ASSERT_TRUE(other.ok()) << other.error().message;
  for (size_t size = 0; size < TextCache::kLinePixels.size(); ++size) {
    const float pixels = static_cast<float>(TextCache::kLinePixels[size]);
    const TextCache::Entry* a = texts_->Get("HOLD 88", true, TextAlign::Center, pixels);
    const TextCache::Entry* b = (*other)->Get("HOLD 88", true, TextAlign::Center, pixels);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->lineHeight, TextCache::kLinePixels[size]);
    EXPECT_EQ(b->lineHeight, TextCache::kLinePixels[size]);
    EXPECT_NE(a->width, b->width) << "two faces";
    EXPECT_NE(a->capitalShift, b->capitalShift) << "each face's capitals sit where they do";
  }
}

// Lines of `count` copies of `word`, `lines` of them.
std::string Repeated(const std::string& word, int count, int lines = 1) {
  std::string line;
  for (int i = 0; i < count; ++i) line += word;
  std::string text = line;
  for (int i = 1; i < lines; ++i) text += "\n" + line;
  return text;
}

// A label drawn far larger than the screen, or a string too long for the largest size, is
// made no larger than the cap; the view scales it up. One too long even for the smallest size
// is not made at all.
TEST_F(TextCacheTest, APictureOfTextStaysWithinTheCapWhateverItsSize) {
  const struct {
    const char* name;
    std::string text;
    float linePixels;
    bool made;
    int lineHeight;  // of the size it was made at, when made
  } cases[] = {
      {"Huge", "HOLD 88", 1e9f, true, TextCache::kLinePixels[2]},
      {"Long", Repeated("H", 80), 1e6f, true, TextCache::kLinePixels[1]},
      {"Longer", Repeated("H", 150), 1e6f, true, TextCache::kLinePixels[0]},
      {"LongAndSmall", Repeated("H", 80), 20, true, TextCache::kLinePixels[0]},
      {"ManyLines", Repeated("H", 1, 60), 1e6f, true, TextCache::kLinePixels[1]},
      {"MoreLines", Repeated("H", 1, 100), 1e6f, true, TextCache::kLinePixels[0]},
      {"TooLong", Repeated("HOLD 88 ", 2000), 1e6f, false, 0},
      {"TooManyLines", Repeated("88", 1, 1000), 100, false, 0},
  };
  for (const auto& c : cases) {
    for (const float outline : {0.0f, TextLabel::kMaxOutline}) {
      const TextCache::Entry* entry =
          texts_->Get(c.text, true, TextAlign::Center, c.linePixels, outline);
      ASSERT_EQ(entry != nullptr, c.made) << c.name << " " << outline;
      if (!entry) continue;
      EXPECT_LE(entry->width, TextCache::kMaxRasterPixels) << c.name << " " << outline;
      EXPECT_LE(entry->height, TextCache::kMaxRasterPixels) << c.name << " " << outline;
      if (outline == 0) {
        EXPECT_EQ(entry->lineHeight, c.lineHeight) << c.name;
      }
    }
  }
}

// The default budget on the game's own screen, drawn by the view at 540 x 960.
class TextBudgetTest : public testing::BoardFixture {
 protected:
  static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }
};

// The budget holds about one screen's labels: a round's fit, so none of them is made again while
// the round is shown, and the labels of the screen drawn before go as soon as the round's are
// drawn, not kKeepFrames later.
TEST_F(TextBudgetTest, ARoundsLabelsFitAndWhatAnotherScreenDrewGoesAtOnce) {
  StartGame();
  ViewOptions options;
  options.window = false;
  options.artThreads = 0;
  Result<std::unique_ptr<View>> opened = View::Open(options, log_);
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  View& view = **opened;
  TextCache& texts = view.texts();
  const auto draw = [&] { view.Draw(engine_->world, engine_->camera, engine_->gui, 0); };

  draw();
  const size_t round = texts.TextureBytes();
  const size_t labels = texts.Count();
  ASSERT_GT(labels, 3u);
  EXPECT_LT(round, TextCache::kBudgetBytes / 2) << "a round's labels, drawn in every frame";

  // A score board's titles (its frames draw some 0.6 MB of labels), as large as labels are made.
  std::vector<TextureId> other;
  size_t otherBytes = 0;
  for (int i = 0; otherBytes < 600'000; ++i) {
    const TextCache::Entry* entry =
        texts.Get("SCORE " + std::to_string(100000 + i), true, TextAlign::Center, 112, 0.1f);
    ASSERT_NE(entry, nullptr);
    other.push_back(entry->texture);
    otherBytes += static_cast<size_t>(entry->width * entry->height * 4);
  }
  texts.EndFrame();
  draw();
  EXPECT_EQ(texts.Count(), labels) << "the titles went with the round's first frame";
  EXPECT_EQ(texts.TextureBytes(), round);
  for (const TextureId id : other) EXPECT_EQ(texts.Resolve(id), nullptr);
}

}  // namespace
}  // namespace gemtide
