// The game's own art, loaded ahead on worker threads or one drawing at a time when first
// drawn: the pictures must not tell the two apart.
#include "frontend/sprite_cache.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "frontend/svg_art.h"
#include "frontend/view.h"
#include "platform/camera.h"
#include "platform/gui.h"
#include "platform/scene.h"
#include "support/frontend_fixture.h"

namespace gemtide {
namespace {

namespace fs = std::filesystem;

// Sorted because a directory is listed in no set order, and the tests place and report drawings by
// their position in this list.
std::vector<fs::path> GameArt() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(AssetFolder()))
    if (entry.path().extension() == ".svg") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Rows are compared one by one since each surface may pad its rows to its own pitch, and padding
// bytes are not picture. The width times 4 takes four bytes a pixel, so this suits 32-bit formats
// alone.
bool SamePixels(const SDL_Surface* a, const SDL_Surface* b) {
  if (a->w != b->w || a->h != b->h || a->format->format != b->format->format) return false;
  for (int y = 0; y < a->h; ++y)
    if (std::memcmp(static_cast<const uint8_t*>(a->pixels) + y * a->pitch,
                    static_cast<const uint8_t*>(b->pixels) + y * b->pitch, a->w * 4) != 0)
      return false;
  return true;
}

// Keeps the log in the fixture, so it outlives the views and caches that the test bodies make with
// it.
class SpriteCacheTest : public testing::FrontendTest {
 protected:
  void SetUp() override { log_.SetQuiet(true); }

  // With artThreads at 0 no worker loads ahead and a drawing is made when first drawn. On failure
  // this records the error and returns null without ending the test, so callers must check the
  // pointer before using it.
  std::unique_ptr<View> OpenView(int width, int height, unsigned artThreads,
                                 const fs::path& folder = AssetFolder(),
                                 const fs::path& artCache = {}) {
    ViewOptions options;
    options.window = false;
    options.width = width;
    options.height = height;
    options.assetFolder = folder;
    options.artThreads = artThreads;
    options.artCacheFolder = artCache;
    options.artCacheVersion = "test";
    Result<std::unique_ptr<View>> view = View::Open(options, log_);
    EXPECT_TRUE(view.ok()) << view.error().message;
    return view.ok() ? std::move(*view) : nullptr;
  }

  Log log_;
};

// Pictures at the drawing's own size come from the rasterising that measures it; they must
// be the ones a rasterising at that width gives.
TEST_F(SpriteCacheTest, EveryDrawingAtItsOwnSizeIsTheOneRasterisedAtThatWidth) {
  const std::vector<fs::path> files = GameArt();
  // An empty or wrong folder would let the loop below pass without comparing anything.
  ASSERT_GT(files.size(), 40u);
  for (const fs::path& file : files) {
    Result<SvgArt> art = LoadSvgArt(file);
    ASSERT_TRUE(art.ok()) << art.error().message;
    const SDL_Surface* natural = art->natural.surface.get();
    // Only the width is given, so the height has to follow from the drawing; SamePixels fails if
    // it comes out a row different.
    Result<Raster> sized = RasteriseSvg(art->svg, natural->w);
    ASSERT_TRUE(sized.ok()) << file;
    EXPECT_TRUE(SamePixels(natural, sized->surface.get())) << file;
    // The opaque flag is compared too, as equal pixels alone would not show that both ways judged
    // transparency alike.
    EXPECT_EQ(art->natural.opaque, sized->opaque) << file;
  }
}

// One world is drawn by five views that differ only in how their art is loaded, and the captured
// frames must be equal byte for byte.
TEST_F(SpriteCacheTest, ArtLoadedAheadDrawsTheSamePixelsAsArtLoadedWhenDrawn) {
  // Every drawing at its own size, a larger, and a smaller turned one.
  World world;
  int index = 0;
  for (const fs::path& file : GameArt()) {
    const std::string name = file.stem().string();
    for (const Vec2 scale : {Vec2{1, 1}, Vec2{1.3f, 1.3f}, Vec2{0.6f, 0.8f}}) {
      ObjectRef o = world.Create(name);
      // The tint's alpha of 0.8 makes overlapping sprites blend, so a wrong pixel underneath can
      // still show in the frame.
      o->sprite = SpriteRenderer{name, Color{1, 1, 1, 0.8f}, true, {1.5f, 1.5f}, {0.5f, 0.5f}};
      // Lays the sprites out in eight columns one unit apart, with rows 0.6 apart. Index 9 lands
      // in column 1 of row 1, at x = -2.5 and y = -6.4. The division must stay a whole-number one,
      // or the rows would slant.
      o->SetLocalPosition({-3.5f + (index % 8), -7 + (index / 8) * 0.6f, 0});
      o->SetLocalScale({scale.x, scale.y, 1});
      // Only the third scale has x below 1, so one copy in three is turned.
      if (scale.x < 1) o->SetLocalRotation(Quat::AngleAxisZ(20));
      ++index;
    }
  }
  ObjectRef background = world.Create("Background");
  // Nine by sixteen units fills the view: a half height of 8 makes 16 units over 960 pixels, 60
  // pixels a unit, and 540 pixels are then 9 units wide. Its z of 10 puts it farther from the
  // camera than the sprites.
  background->sprite = SpriteRenderer{"background", Color{}, true, {9, 16}, {0.5f, 0.5f}};
  background->SetLocalPosition({0, 0, 10});
  Camera camera;
  camera.position = {0, 0, -10};
  camera.halfHeight = 8;
  const Gui gui;
  // Then through the disk cache: first made and kept, then read back, ahead and when drawn.
  const fs::path artCache = TestFolder("sprite-cache-disk");
  std::vector<FrameImage> frames;
  // The order matters. The first entry is the plain reference, the second loads ahead, the third
  // fills the disk cache, and the last two find it filled, once with workers and once without.
  // Moving the third would leave a later view nothing to read back.
  for (const auto& [threads, disk] : std::vector<std::pair<unsigned, fs::path>>{
           {0, {}}, {4, {}}, {4, artCache}, {4, artCache}, {0, artCache}}) {
    std::unique_ptr<View> view = OpenView(540, 960, threads, AssetFolder(), disk);
    ASSERT_NE(view, nullptr);
    view->Draw(world, camera, gui, 0);
    Result<FrameImage> image = view->Capture();
    ASSERT_TRUE(image.ok()) << image.error().message;
    frames.push_back(std::move(*image));
    // Each drawing appears at several sizes, so more textures than drawings shows that sizes were
    // made separately and not stretched from one picture.
    EXPECT_GT(view->sprites().TextureCount(), GameArt().size()) << threads << " threads";
  }
  // Everything is held against frame 0, so a number printed here is the position in the list of
  // loading ways above.
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_TRUE(frames[0].rgba == frames[i].rgba) << i;
  EXPECT_FALSE(fs::is_empty(artCache)) << "the art was kept";
  // Removed only after the views are gone, as each view lives for one pass of the loop.
  fs::remove_all(artCache);
}

// Two workers meet the broken file early, but the warning has to wait until the drawing is asked
// for, and must not come again with each later request.
TEST_F(SpriteCacheTest, UnreadableArtFoundAheadIsWarnedAboutOnceWhenFirstDrawn) {
  const fs::path folder = TestFolder("sprite-cache");
  std::ofstream(folder / "broken.svg") << "not a drawing";
  std::ofstream(folder / "square.svg")
      << "<svg xmlns='http://www.w3.org/2000/svg' width='60' height='60'>"
         "<rect width='60' height='60' fill='#ffffff'/></svg>";
  // Declared before the view, so it is still there for anything the view logs while being
  // destroyed.
  std::vector<std::string> warnings;
  log_.AddListener([&](std::string_view line) {
    // Other lines are dropped, so the count below is of warnings alone.
    if (line.starts_with("warning: ")) warnings.emplace_back(line);
  });
  std::unique_ptr<View> view = OpenView(540, 960, 2, folder);
  ASSERT_NE(view, nullptr);
  SpriteCache& sprites = view->sprites();
  EXPECT_TRUE(sprites.Get("square", 60, 60).texture);
  EXPECT_TRUE(warnings.empty()) << "nothing is said of art not drawn yet";
  // A failed drawing gives an empty id each time. Three requests with one warning show that the
  // failure is remembered.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(sprites.Get("broken", 60, 60).texture);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("broken.svg"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("unreadable"), std::string::npos) << warnings[0];
  fs::remove_all(folder);
}

// Eviction must never leave a command holding an id that now names another picture.
TEST_F(SpriteCacheTest, APictureMadeAgainHasANewIdAndTheOldOneResolvesToNothing) {
  // Runs without workers, so the square is made inside Get and the ids do not depend on timing.
  const fs::path folder = TestFolder("sprite-cache");
  std::ofstream(folder / "square.svg")
      << "<svg xmlns='http://www.w3.org/2000/svg' width='60' height='60'>"
         "<rect width='60' height='60' fill='#ffffff'/></svg>";
  std::unique_ptr<View> view = OpenView(540, 960, 0, folder);
  ASSERT_NE(view, nullptr);
  SpriteCache& sprites = view->sprites();
  const TextureId old = sprites.Get("square", 60, 60).texture;
  ASSERT_NE(sprites.Resolve(old), nullptr);
  // Empties the cache while the test still holds an id, the same position a recorded draw command
  // would be in.
  sprites.ReleaseTextures();
  EXPECT_EQ(sprites.Resolve(old), nullptr);
  EXPECT_EQ(sprites.TextureCount(), 0u);
  const TextureId again = sprites.Get("square", 60, 60).texture;
  EXPECT_EQ(again.slot, old.slot) << "the slot is used again: its generation tells them apart";
  EXPECT_NE(again, old);
  EXPECT_NE(sprites.Resolve(again), nullptr);
  // Asked again now that the slot is filled: this is the moment when a lookup by slot alone would
  // hand the new picture to the old id.
  EXPECT_EQ(sprites.Resolve(old), nullptr);
  EXPECT_EQ(sprites.Get("square", 60, 60).texture, again) << "and the new one is kept";
  fs::remove_all(folder);
}

// Past the budget the pictures least recently drawn go at the end of a frame, never one the
// frame drew; an id of one that went resolves to nothing, and drawing it makes it again.
TEST_F(SpriteCacheTest, PastTheBudgetTheLeastRecentlyDrawnGoAndAreMadeAgainWhenDrawn) {
  const fs::path folder = TestFolder("sprite-cache");
  for (const char* name : {"a", "b", "c"})
    std::ofstream(folder / (std::string(name) + ".svg"))
        << "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'>"
           "<rect width='64' height='64' fill='#ffffff'/></svg>";
  // Declared before the cache so that it is destroyed after it: SDL textures belong to their
  // renderer and go with it.
  testing::OffscreenRenderer offscreen;
  // 64 by 64 pixels at four bytes make 16384 bytes. The budget of two is 32768, and the three
  // pictures take 49152.
  constexpr size_t kPicture = 64 * 64 * 4;
  SpriteCache sprites(offscreen.sdl, folder, log_, nullptr, false, nullptr, 2 * kPicture);
  // Frame 0 draws all three, past the budget: none goes, the frame holds their ids.
  const TextureId a = sprites.Get("a", 64, 64).texture;
  const TextureId b = sprites.Get("b", 64, 64).texture;
  const TextureId c = sprites.Get("c", 64, 64).texture;
  EXPECT_EQ(sprites.TextureBytes(), 3 * kPicture);
  sprites.EndFrame();
  EXPECT_EQ(sprites.TextureCount(), 3u);
  // c is drawn every frame and b once more, later than a: a is the one to go.
  for (uint64_t frame = 1; frame <= SpriteCache::kEvictionFrames; ++frame) {
    EXPECT_EQ(sprites.Get("c", 64, 64).texture, c);
    if (frame == 10) {
      EXPECT_EQ(sprites.Get("b", 64, 64).texture, b);
    }
    sprites.EndFrame();
  }
  EXPECT_EQ(sprites.TextureCount(), 2u);
  EXPECT_EQ(sprites.TextureBytes(), 2 * kPicture);
  EXPECT_EQ(sprites.Resolve(a), nullptr);
  EXPECT_NE(sprites.Resolve(b), nullptr);
  EXPECT_NE(sprites.Resolve(c), nullptr);
  // No EndFrame follows, so the cache may stand at three pictures again without dropping one
  // before the checks.
  const TextureId again = sprites.Get("a", 64, 64).texture;
  EXPECT_NE(again, a);
  EXPECT_NE(sprites.Resolve(again), nullptr);
  EXPECT_EQ(sprites.Resolve(a), nullptr) << "never the picture that took its slot";
  fs::remove_all(folder);
}

// How many drawings the single worker has finished by each request depends on timing, so the test
// checks the sum of made and pending and never the split.
TEST_F(SpriteCacheTest, WithoutWaitingArtStillRasterisingIsCountedAndDrawnWhenAskedAgain) {
  std::unique_ptr<View> view = OpenView(540, 960, 1);
  ASSERT_NE(view, nullptr);
  SpriteCache& sprites = view->sprites();
  constexpr SpriteCache::Pending kSkip = SpriteCache::Pending::Skip;
  size_t made = 0, pending = 0;
  const std::vector<fs::path> files = GameArt();
  for (const fs::path& file : files) {
    const SpriteCache::Picture picture = sprites.Get(file.stem().string(), 60, 60, kSkip);
    // A picture still being made must not carry an id as well, or the caller could not tell
    // whether to ask again.
    EXPECT_FALSE(picture.pending && picture.texture) << file;
    made += picture.texture ? 1 : 0;
    pending += picture.pending ? 1 : 0;
  }
  EXPECT_EQ(made + pending, files.size());
  // Asked without Skip, the cache waits for the worker, so each drawing must now have a texture,
  // including those counted as pending.
  for (const fs::path& file : files)
    EXPECT_TRUE(sprites.Get(file.stem().string(), 60, 60).texture) << file;
  const SpriteCache::Picture again = sprites.Get("gem-red", 60, 60, kSkip);
  EXPECT_TRUE(again.texture);
  EXPECT_FALSE(again.pending) << "art made already is never skipped";
}

// A window's frames do not wait for a new size of art drawn before: the nearest size made
// stands in until a worker has made the new one.
TEST_F(SpriteCacheTest, AWindowsNewSizeIsMadeOnAWorkerWhileTheNearestSizeStandsIn) {
  const fs::path folder = AssetFolder();
  Result<SvgArt> logo = LoadSvgArt(folder / "logo.svg");
  ASSERT_TRUE(logo.ok()) << logo.error().message;
  const float width = static_cast<float>(logo->natural.surface->w);
  const float height = static_cast<float>(logo->natural.surface->h);
  // The software renderer draws into this surface without owning it, so the surface must outlive
  // the renderer, which is destroyed by hand at the end.
  SurfacePtr target(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888));
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target.get());
  ASSERT_NE(renderer, nullptr) << SDL_GetError();
  {
    // The inner block ends the cache, its textures and its worker before SDL_DestroyRenderer runs
    // below.
    SpriteCache sprites(renderer, folder, log_, std::make_unique<ArtPrefetch>(folder, 1), true);
    auto widthOf = [&](TextureId texture) {
      int w = 0;
      SDL_QueryTexture(sprites.Resolve(texture), nullptr, nullptr, &w, nullptr);
      return w;
    };
    // Asks until the size is made; the worker has the rest of the folder's art before it.
    auto madeAt = [&](float scale, TextureId standIn) {
      TextureId texture = standIn;
      for (int i = 0; i < 5000 && texture == standIn; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        texture = sprites.Get("logo", width * scale, height * scale).texture;
      }
      return texture;
    };
    const float step = SpriteCache::kSizeStep;
    // Nothing of the logo has been drawn yet, so there is no other size to stand in.
    const TextureId own = sprites.Get("logo", width * step * step, height * step * step).texture;
    ASSERT_TRUE(own);
    EXPECT_EQ(widthOf(own), static_cast<int>(width))
        << "art first drawn at another size stands in at its own, rasterised by loading it";
    EXPECT_EQ(sprites.Get("logo", width, height).texture, own);
    const TextureId larger = madeAt(step * step, own);
    ASSERT_NE(larger, own);
    // At least the size asked for: a made picture may be rounded up, but must not be smaller and
    // need stretching.
    EXPECT_GE(widthOf(larger), width * step * step);
    EXPECT_EQ(sprites.Get("logo", width * step * step, height * step * step).texture, larger);

    EXPECT_EQ(sprites.Get("logo", width * 1.1f, height * 1.1f).texture, larger)
        << "between two sizes made, the larger stands in";
    // The natural size is one step above this request and the larger one is three steps above.
    EXPECT_EQ(sprites.Get("logo", width / step, height / step).texture, own)
        << "the nearer size stands in";
    // The new picture must lie between the two sizes: narrower than the natural one, yet no
    // narrower than was asked for.
    const TextureId smaller = madeAt(1 / step, own);
    EXPECT_LT(widthOf(smaller), widthOf(own));
    EXPECT_GE(widthOf(smaller), width / step);
  }
  SDL_DestroyRenderer(renderer);
}

}  // namespace
}  // namespace gemtide
