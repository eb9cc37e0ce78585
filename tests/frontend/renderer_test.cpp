#include "frontend/renderer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include "support/frontend_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "frontend/particles.h"
#include "frontend/sprite_cache.h"
#include "frontend/svg_art.h"
#include "frontend/text_cache.h"
#include "frontend/view.h"
#include "platform/engine.h"
#include "support/stub_ads.h"

namespace gemtide {
namespace {

namespace fs = std::filesystem;

constexpr Color kBlack{0, 0, 0, 1};
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kGreen{0, 1, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

// A white square: tinted, it shows its material colour exactly.
constexpr const char* kSquareSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='60' height='60' viewBox='0 0 60 60'>"
    "<rect width='60' height='60' fill='#ffffff'/></svg>";

// A white disc: the corners of its square are see-through.
constexpr const char* kDiscSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='60' height='60' viewBox='0 0 60 60'>"
    "<circle cx='30' cy='30' r='30' fill='#ffffff'/></svg>";

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool empty() const { return right < left; }
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

bool Near(const uint8_t* pixel, Color c, int tolerance = 12) {
  const int expected[3] = {static_cast<int>(c.r * 255), static_cast<int>(c.g * 255),
                           static_cast<int>(c.b * 255)};
  for (int i = 0; i < 3; ++i)
    if (std::abs(pixel[i] - expected[i]) > tolerance) return false;
  return true;
}

class RendererTest : public testing::FrontendTest {
 protected:
  void SetUp() override {
    folder_ = TestFolder("renderer");
    std::ofstream(folder_ / "square.svg") << kSquareSvg;
    std::ofstream(folder_ / "disc.svg") << kDiscSvg;
    log_.SetQuiet(true);
    log_.AddListener([this](std::string_view line) { lines_.emplace_back(line); });
    Open(540, 960);
    camera_.position = {0, 0, -10};
    camera_.halfHeight = 8;  // 60 pixels per world unit on a 960 pixel view
  }

  void TearDown() override {
    view_.reset();
    fs::remove_all(folder_);
  }

  void Open(int width, int height) {
    view_.reset();
    ViewOptions options;
    options.window = false;
    options.width = width;
    options.height = height;
    options.assetFolder = folder_;
    Result<std::unique_ptr<View>> view = View::Open(options, log_);
    ASSERT_TRUE(view.ok()) << view.error().message;
    view_ = std::move(*view);
    view_->renderer().background = kBlack;
    view_->renderer().bars = kBlue;
  }

  ObjectRef AddSprite(Vec3 position, Color color, Vec2 size = {1, 1}) {
    ObjectRef o = world_.Create("Square");
    o->sprite = SpriteRenderer{"square", color, true, size, {0.5f, 0.5f}};
    o->SetLocalPosition(position);
    return o;
  }

  ObjectRef AddLabel(std::string text, Color color, float fontSize = 40,
                     TextAlign alignment = TextAlign::Center) {
    ObjectRef o = world_.Create("Label");
    o->text.emplace();
    o->text->text = std::move(text);
    o->text->fontSize = fontSize;
    o->text->color = color;
    o->text->alignment = alignment;
    return o;
  }

  FrameImage Frame() {
    view_->Draw(world_, camera_, gui_, 1.0f / 60);
    Result<FrameImage> image = view_->Capture();
    EXPECT_TRUE(image.ok()) << image.error().message;
    return image.ok() ? std::move(*image) : FrameImage{};
  }

  // What a new view, which has drawn nothing before, draws of the world now.
  FrameImage FreshFrame(const std::vector<Panel>& overlay = {}) {
    ViewOptions options;
    options.window = false;
    options.assetFolder = folder_;
    Result<std::unique_ptr<View>> fresh = View::Open(options, log_);
    EXPECT_TRUE(fresh.ok());
    if (!fresh.ok()) return {};
    (*fresh)->renderer().background = view_->renderer().background;
    (*fresh)->Draw(world_, camera_, gui_, 0, overlay);
    Result<FrameImage> image = (*fresh)->Capture();
    EXPECT_TRUE(image.ok());
    return image.ok() ? std::move(*image) : FrameImage{};
  }

  // The output pixel at a world point, on the 540 x 960 view at 60 pixels per unit.
  static const uint8_t* At(const FrameImage& image, float x, float y) {
    return image.At(static_cast<int>(270 + x * 60), static_cast<int>(480 - y * 60));
  }

  // Pixels that differ from the black background.
  static Box LitBox(const FrameImage& image) {
    Box box;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const uint8_t* p = image.At(x, y);
        if (p[0] + p[1] + p[2] < 60) continue;
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
               std::max(box.bottom, y)};
      }
    return box;
  }

  static int CountNear(const FrameImage& image, Color c) {
    int count = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) count += Near(image.At(x, y), c, 40) ? 1 : 0;
    return count;
  }

  fs::path folder_;
  Log log_;
  std::vector<std::string> lines_;
  std::unique_ptr<View> view_;
  World world_;
  Camera camera_;
  Gui gui_;
};

TEST_F(RendererTest, ASpriteLightsItsOwnPixelsAndNoOthers) {
  AddSprite({2, 3, 0}, kRed);
  const FrameImage image = Frame();
  ASSERT_EQ(image.width, 540);
  struct Probe {
    float x, y;
    bool lit;
  };
  for (const Probe& p : std::vector<Probe>{{2, 3, true},
                                           {1.6f, 2.6f, true},
                                           {2.4f, 3.4f, true},
                                           {1.4f, 3, false},
                                           {2.6f, 3, false},
                                           {2, 2.4f, false},
                                           {2, 3.6f, false},
                                           {-2, -3, false}})
    EXPECT_TRUE(Near(At(image, p.x, p.y), p.lit ? kRed : kBlack)) << p.x << ", " << p.y;
  const Box box = LitBox(image);
  EXPECT_NEAR(box.width(), 60, 2);
  EXPECT_NEAR(box.height(), 60, 2);
}

TEST_F(RendererTest, SmallerZStandsInFrontAndEqualZPutsTheLaterOnTop) {
  struct Case {
    float firstZ, secondZ;
    Color expected;
  };
  for (const Case& c : std::vector<Case>{
           {-1, 0, kRed}, {0, -1, kGreen}, {0, 0, kGreen}, {2, 2, kGreen}, {-3, 5, kRed}}) {
    world_.RemoveAll();
    world_.FlushRemovals();
    AddSprite({0, 0, c.firstZ}, kRed);
    AddSprite({0.5f, 0, c.secondZ}, kGreen);
    const FrameImage image = Frame();
    EXPECT_TRUE(Near(At(image, 0.25f, 0), c.expected)) << c.firstZ << " / " << c.secondZ;
    EXPECT_TRUE(Near(At(image, -0.4f, 0), kRed)) << "outside the overlap";
    EXPECT_TRUE(Near(At(image, 0.9f, 0), kGreen)) << "outside the overlap";
  }
}

TEST_F(RendererTest, TheMaterialAlphaBlendsAndZeroDrawsNothing) {
  struct Case {
    float alpha;
    Color expected;
  };
  ObjectRef square = AddSprite({0, 0, 0}, kRed);
  for (const Case& c : std::vector<Case>{{1, kRed}, {0.5f, {0.5f, 0, 0, 1}}, {0, kBlack}}) {
    square->sprite->color.a = c.alpha;
    const FrameImage image = Frame();
    EXPECT_TRUE(Near(At(image, 0, 0), c.expected, 4)) << c.alpha;
    if (c.alpha == 0) {
      EXPECT_TRUE(LitBox(image).empty());
    }
  }
}

// Too faint to change a pixel by more than a level or two, a picture is not drawn at all: a
// fading label costs nothing in its last second.
TEST_F(RendererTest, APictureTooFaintToSeeIsNotDrawn) {
  ObjectRef square = AddSprite({0, 0, 0}, kRed);
  for (const auto& [levels, lit] : std::vector<std::pair<float, bool>>{{2, false}, {4, true}}) {
    square->sprite->color.a = levels / 255;
    const FrameImage image = Frame();
    EXPECT_EQ(At(image, 0, 0)[0] > 0, lit) << levels;
  }
}

TEST_F(RendererTest, SeeThroughArtShowsWhatIsBehindIt) {
  struct Case {
    float degrees, scale;
  };
  for (const Case& c : std::vector<Case>{{0, 1}, {0, 1.5f}, {30, 1}}) {
    world_.RemoveAll();
    world_.FlushRemovals();
    AddSprite({0, 0, 1}, kRed, {4, 4});
    ObjectRef disc = AddSprite({0, 0, 0}, kGreen, {2, 2});
    disc->sprite->sprite = "disc";
    disc->SetLocalRotation(Quat::AngleAxisZ(c.degrees));
    disc->SetLocalScale({c.scale, c.scale, 1});
    const FrameImage image = Frame();
    EXPECT_TRUE(Near(At(image, 0, 0), kGreen)) << c.degrees << " " << c.scale;
    const float corner = 0.95f * c.scale;  // inside the square, outside the disc
    EXPECT_TRUE(Near(At(image, corner, corner), kRed)) << c.degrees << " " << c.scale;
    EXPECT_TRUE(Near(At(image, -corner, -corner), kRed)) << c.degrees << " " << c.scale;
  }
}

TEST_F(RendererTest, RotationScaleAndPivotPlaceTheArt) {
  struct Case {
    const char* what;
    Vec2 size, pivot;
    float degrees;
    Vec2 scale;
    std::vector<Vec2> lit, dark;
  };
  const std::vector<Case> cases{
      {"a bar from its left end",
       {4, 0.5f},
       {0, 0.5f},
       0,
       {1, 1},
       {{0.2f, 0}, {3.8f, 0}},
       {{-0.2f, 0}, {4.2f, 0}}},
      {"half its x scale covers the left half",
       {4, 0.5f},
       {0, 0.5f},
       0,
       {0.5f, 1},
       {{0.2f, 0}, {1.8f, 0}},
       {{2.2f, 0}, {3.8f, 0}, {-0.2f, 0}}},
      {"turned a quarter anticlockwise it points up",
       {4, 0.5f},
       {0, 0.5f},
       90,
       {1, 1},
       {{0, 0.2f}, {0, 3.8f}},
       {{0, -0.2f}, {2, 0}, {0, 4.2f}}},
      {"turned a quarter clockwise it points down",
       {4, 0.5f},
       {0, 0.5f},
       -90,
       {1, 1},
       {{0, -3.8f}},
       {{0, 2}, {2, 0}}},
      {"turned half round it points left",
       {4, 0.5f},
       {0, 0.5f},
       180,
       {1, 1},
       {{-3.8f, 0}},
       {{2, 0}}},
      {"a negative x scale mirrors it about its position",
       {4, 0.5f},
       {0, 0.5f},
       0,
       {-1, 1},
       {{-0.2f, 0}, {-3.8f, 0}},
       {{0.2f, 0}, {2, 0}}},
      {"turned an eighth it lies on the diagonal",
       {4, 0.5f},
       {0, 0.5f},
       45,
       {1, 1},
       {{2, 2}},
       {{2, 0}, {0, 2}, {-2, -2}}},
      {"a pivot at the bottom stands it on its position",
       {0.5f, 4},
       {0.5f, 0},
       0,
       {1, 1},
       {{0, 0.2f}, {0, 3.8f}},
       {{0, -0.2f}}},
      {"a zero scale draws nothing", {4, 0.5f}, {0, 0.5f}, 0, {0, 1}, {}, {{0.1f, 0}, {2, 0}}},
      // Small pictures (48 x 12 pixels here) are turned another way than large ones.
      {"small, turned a quarter anticlockwise it points up",
       {0.8f, 0.2f},
       {0, 0.5f},
       90,
       {1, 1},
       {{0, 0.1f}, {0, 0.7f}},
       {{0, -0.1f}, {0.4f, 0}, {0, 0.9f}}},
      {"small, turned a quarter clockwise it points down",
       {0.8f, 0.2f},
       {0, 0.5f},
       -90,
       {1, 1},
       {{0, -0.7f}},
       {{0, 0.4f}, {0.4f, 0}}},
      {"small, turned half round it points left",
       {0.8f, 0.2f},
       {0, 0.5f},
       180,
       {1, 1},
       {{-0.7f, 0}},
       {{0.4f, 0}}},
      {"small, turned an eighth it lies on the diagonal",
       {0.8f, 0.2f},
       {0, 0.5f},
       45,
       {1, 1},
       {{0.4f, 0.4f}},
       {{0.5f, 0}, {0, 0.5f}, {-0.4f, -0.4f}}},
      {"small, mirrored and turned a quarter it points down",
       {0.8f, 0.2f},
       {0, 0.5f},
       90,
       {-1, 1},
       {{0, -0.7f}},
       {{0, 0.4f}}},
      {"small, scaled and turned a quarter it reaches further",
       {0.8f, 0.2f},
       {0, 0.5f},
       90,
       {1.25f, 1},
       {{0, 0.9f}},
       {{0, 1.1f}}},
  };
  for (const Case& c : cases) {
    world_.RemoveAll();
    world_.FlushRemovals();
    ObjectRef bar = AddSprite({0, 0, 0}, kRed, c.size);
    bar->sprite->pivot = c.pivot;
    bar->SetLocalRotation(Quat::AngleAxisZ(c.degrees));
    bar->SetLocalScale({c.scale.x, c.scale.y, 1});
    const FrameImage image = Frame();
    for (Vec2 p : c.lit)
      EXPECT_TRUE(Near(At(image, p.x, p.y), kRed)) << c.what << " at " << p.x << ", " << p.y;
    for (Vec2 p : c.dark)
      EXPECT_TRUE(Near(At(image, p.x, p.y), kBlack)) << c.what << " at " << p.x << ", " << p.y;
  }
}

// Small turned pictures (sparks) are drawn another way than large ones, and must blend alike.
TEST_F(RendererTest, ASmallTurnedPictureTakesItsMaterialsColourAndAlpha) {
  // Tinted and half see-through, over green.
  AddSprite({0, 0, 1}, kGreen, {2, 2});
  ObjectRef spark = AddSprite({0, 0, 0}, {1, 1, 0, 0.5f}, {0.5f, 0.5f});
  spark->SetLocalRotation(Quat::AngleAxisZ(30));
  const FrameImage image = Frame();
  EXPECT_TRUE(Near(At(image, 0, 0), {0.5f, 1, 0, 1}, 16)) << "half yellow over green";
  EXPECT_TRUE(Near(At(image, 0.6f, 0.6f), kGreen)) << "beside the spark";
}

// What a picture lights: its brightness, where its weight lies, the way its length points
// (degrees, modulo 180) and where its red end lies (not a number when it shows none).
struct Shape {
  double brightness = 0, x = 0, y = 0, pointing = 0, redX = 0, redY = 0;
};

Shape ShapeOf(const uint8_t* rgba, int pitch, int left, int top, int side) {
  Shape shape;
  double xx = 0, yy = 0, xy = 0, red = 0;
  for (int y = top; y < top + side; ++y)
    for (int x = left; x < left + side; ++x) {
      const uint8_t* p = rgba + y * pitch + x * 4;
      const double weight = p[0] + p[1] + p[2];
      shape.brightness += weight;
      shape.x += weight * x;
      shape.y += weight * y;
      xx += weight * x * x;
      yy += weight * y * y;
      xy += weight * x * y;
      const double redness = std::max(0, p[0] - p[1]);
      red += redness;
      shape.redX += redness * x;
      shape.redY += redness * y;
    }
  shape.x /= shape.brightness;
  shape.y /= shape.brightness;
  const double mxx = xx / shape.brightness - shape.x * shape.x;
  const double myy = yy / shape.brightness - shape.y * shape.y;
  const double mxy = xy / shape.brightness - shape.x * shape.y;
  // The screen's y grows downwards: anticlockwise as seen.
  shape.pointing =
      std::fmod(-0.5 * std::atan2(2 * mxy, mxx - myy) * 180 / std::numbers::pi + 180, 180.0);
  shape.redX /= red;
  shape.redY /= red;
  return shape;
}

// A bar with a red end, drawn faded, scaled and not, cut to a clip and not, as the renderer
// draws it (from its tinted copies, of the whole or of the part that shows) and as SDL draws
// the same picture modulated: they must light alike within a texel's sampling.
TEST_F(RendererTest, AFadedPictureLightsAsSdlsOwnModulatedDrawingOfItDoes) {
  const std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='48' height='48' viewBox='0 0 48 48'>"
      "<rect x='2' y='18' width='44' height='12' fill='#ffffff'/>"
      "<rect x='36' y='18' width='10' height='12' fill='#ff0000'/></svg>";
  std::ofstream(folder_ / "bar.svg") << svg;
  Result<Raster> raster = RasteriseSvg(svg, 0);
  ASSERT_TRUE(raster.ok());
  struct Case {
    float alpha, size;  // size: world units, 0.8 is the drawing's own 48 pixels
    bool clipped;       // to a window over all but the bar's red end
  };
  std::vector<Case> cases;
  for (const float alpha : {1.0f, 128 / 255.0f, 10 / 255.0f})
    for (const float size : {0.8f, 0.55f})
      for (const bool clipped : {false, true}) cases.push_back({alpha, size, clipped});
  // 0.6 x 1.2 units about (0.9, 1): output pixels 306 to 342 across, 384 to 456 down, which
  // cuts the bar drawn at its own size just short of its red end.
  ObjectRef window = world_.Create("Window");
  window->sprite = SpriteRenderer{"square", kRed.WithAlpha(0), true, {0.6f, 1.2f}, {0.5f, 0.5f}};
  window->SetLocalPosition({0.9f, 1, 0});
  const SDL_Rect clip{306, 384, 36, 72};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "alpha " << c.alpha * 255 << ", size " << c.size
                                      << (c.clipped ? ", clipped" : ""));
    ObjectRef bar = world_.Create("Bar");
    bar->sprite =
        SpriteRenderer{"bar", Color{1, 1, 1, c.alpha}, true, {c.size, c.size}, {0.5f, 0.5f}};
    bar->SetLocalPosition({1, 1, 0});
    if (c.clipped) bar->sprite->clip = "Window";
    const FrameImage drawn = Frame();
    world_.Remove(bar);

    SurfacePtr picture(SDL_CreateRGBSurfaceWithFormat(0, 540, 960, 32, SDL_PIXELFORMAT_ABGR8888));
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(picture.get());
    ASSERT_NE(sdl, nullptr);
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    SDL_RenderClear(sdl);
    if (c.clipped) SDL_RenderSetClipRect(sdl, &clip);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(sdl, raster->surface.get());
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    SDL_SetTextureAlphaMod(texture, static_cast<uint8_t>(std::lround(c.alpha * 255)));
    const float side = c.size * 60;
    const SDL_FRect at{330 - side / 2, 420 - side / 2, side, side};
    SDL_RenderCopyF(sdl, texture, nullptr, &at);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(sdl);

    const Shape expected = ShapeOf(static_cast<const uint8_t*>(picture->pixels), picture->pitch,
                                   330 - 40, 420 - 40, 80);
    const Shape shape = ShapeOf(drawn.rgba.data(), drawn.width * 4, 330 - 40, 420 - 40, 80);
    // The faintest loses up to a level of its ten to truncation, drawn either way.
    EXPECT_NEAR(shape.brightness / expected.brightness, 1, c.alpha < 0.1f ? 0.16 : 0.05);
    EXPECT_NEAR(shape.x, expected.x, 0.5);
    EXPECT_NEAR(shape.y, expected.y, 0.5);
    const double turnedBy = std::fmod(shape.pointing - expected.pointing + 270, 180.0) - 90;
    EXPECT_NEAR(turnedBy, 0, 1);
    // Where the clip leaves none of the red end, both show none; where it leaves a sliver of
    // a scaled one, the part cut in whole texels may shift it by up to a pixel.
    EXPECT_EQ(std::isfinite(shape.redX), std::isfinite(expected.redX));
    if (std::isfinite(expected.redX)) {
      EXPECT_NEAR(shape.redX, expected.redX, 1);
      EXPECT_NEAR(shape.redY, expected.redY, 0.5);
    }
  }
}

TEST_F(RendererTest, AParentsScaleAndTurnCarryToItsChildren) {
  ObjectRef parent = world_.Create("Board");
  parent->SetLocalPosition({-3, 0, 0});
  parent->SetLocalScale({2, 2, 1});
  parent->SetLocalRotation(Quat::AngleAxisZ(90));
  ObjectRef gem = AddSprite({1, 0, 0}, kGreen);
  gem->SetParent(parent);
  const FrameImage image = Frame();
  EXPECT_TRUE(Near(At(image, -3, 2), kGreen)) << "one unit along the turned x axis, doubled";
  EXPECT_TRUE(Near(At(image, -3, 2.9f), kGreen)) << "two units across";
  EXPECT_TRUE(Near(At(image, -1, 0), kBlack));
}

TEST_F(RendererTest, InactiveObjectsAreNotDrawn) {
  ObjectRef panel = world_.Create("Panel");
  ObjectRef child = AddSprite({0, 0, 0}, kRed);
  child->SetParent(panel);
  ObjectRef own = AddSprite({3, 3, 0}, kGreen);
  ObjectRef hidden = AddSprite({-3, -3, 0}, kGreen);
  hidden->sprite->visible = false;
  own->SetActive(false);
  panel->SetActive(false);
  EXPECT_TRUE(LitBox(Frame()).empty());
  panel->SetActive(true);
  const FrameImage image = Frame();
  EXPECT_TRUE(Near(At(image, 0, 0), kRed));
  EXPECT_TRUE(Near(At(image, 3, 3), kBlack));
  EXPECT_TRUE(Near(At(image, -3, -3), kBlack));
}

// Art wholly outside the view (a panel waiting off screen to slide in) is not even rasterised;
// art that reaches into it, however it is placed, turned or mirrored, still draws.
TEST_F(RendererTest, OnlyArtThatCanShowIsMade) {
  struct Case {
    const char* what;
    Vec3 position;
    Vec2 size, pivot;
    float degrees;
    std::string label;  // a label instead of a sprite
    bool made;
    std::optional<Vec2> lit;  // a point it covers
  };
  const std::vector<Case> cases{
      {"above the view", {0, 8.6f, 0}, {1, 1}, {0.5f, 0.5f}, 0, "", false, {}},
      {"right of it", {5.1f, 0, 0}, {1, 1}, {0.5f, 0.5f}, 0, "", false, {}},
      {"below and left of it", {-6, -9, 0}, {2, 2}, {0.5f, 0.5f}, 45, "", false, {}},
      {"a bar from outside reaching in",
       {-6, 0, 0},
       {4, 0.5f},
       {0, 0.5f},
       0,
       "",
       true,
       Vec2{-3, 0}},
      {"a bar from outside pointing away", {5, 0, 0}, {3, 0.5f}, {0, 0.5f}, 0, "", false, {}},
      {"mirrored back in", {5, 0, 0}, {-3, 0.5f}, {0, 0.5f}, 0, "", true, Vec2{3, 0}},
      {"upside down, down into it", {0, 8.5f, 0}, {1, -2}, {0.5f, 0}, 0, "", true, Vec2{0, 7}},
      {"turned up into it", {0, -10, 0}, {4, 0.5f}, {0, 0.5f}, 90, "", true, Vec2{0, -6.2f}},
      {"a label above the view", {0, 9, 0}, {}, {}, 0, "TIME UP!", false, {}},
      {"a label across its top edge", {0, 8, 0}, {}, {}, 0, "TIME UP!", true, {}},
  };
  for (const Case& c : cases) {
    Open(540, 960);
    world_.RemoveAll();
    world_.FlushRemovals();
    ObjectRef o;
    if (c.label.empty()) {
      o = AddSprite(c.position, kRed, c.size);
      o->sprite->pivot = c.pivot;
    } else {
      o = AddLabel(c.label, kRed, 60);
      o->SetLocalPosition(c.position);
    }
    o->SetLocalRotation(Quat::AngleAxisZ(c.degrees));
    const FrameImage image = Frame();
    const size_t made = view_->sprites().TextureCount() + view_->texts().Count();
    EXPECT_EQ(made, c.made ? 1u : 0u) << c.what;
    EXPECT_EQ(LitBox(image).empty(), !c.made) << c.what;
    if (c.lit) {
      EXPECT_TRUE(Near(At(image, c.lit->x, c.lit->y), kRed)) << c.what;
    }
  }
}

// Art that names a clip object lights only pixels within that object's sprite rectangle,
// however it is drawn (copied, turned as triangles or by SDL, as particles), and art wholly
// outside it is not even made.
TEST_F(RendererTest, ClippedArtLightsOnlyWithinItsClipObjectsRectangle) {
  struct Case {
    const char* what;
    Vec2 artSize;
    float degrees;
    bool particle;
    std::string clip;
    Vec3 windowAt;  // a 2 x 2 sprite
    Vec2 windowPivot;
    float windowScale;
    Vec2 low, high;  // the lit box's corners, world units; high below low: nothing lit
  };
  const Vec2 centred{0.5f, 0.5f};
  const std::vector<Case> cases{
      {"an upright sprite", {4, 4}, 0, false, "Window", {1, 1, 0}, centred, 1, {0, 0}, {2, 2}},
      {"a large turned sprite", {4, 4}, 45, false, "Window", {1, 1, 0}, centred, 1, {0, 0}, {2, 2}},
      {"a small turned sprite",
       {1, 1},
       45,
       false,
       "Window",
       {1, 0, 0},
       centred,
       1,
       {0, -0.707f},
       {0.707f, 0.707f}},
      {"a particle", {2, 2}, 0, true, "Window", {1, 1, 0}, centred, 1, {0, 0}, {1, 1}},
      {"a scaled window on its corner",
       {4, 4},
       0,
       false,
       "Window",
       {-1, -1, 0},
       {0, 0},
       0.5f,
       {-1, -1},
       {0, 0}},
      {"wholly outside its window",
       {1, 1},
       0,
       false,
       "Window",
       {3, 3, 0},
       centred,
       1,
       {1, 1},
       {0, 0}},
      {"a window not there",
       {2, 2},
       0,
       false,
       "Elsewhere",
       {3, 3, 0},
       centred,
       1,
       {-1, -1},
       {1, 1}},
  };
  for (const Case& c : cases) {
    Open(540, 960);
    world_.RemoveAll();
    world_.FlushRemovals();
    ObjectRef window = world_.Create("Window");
    window->sprite = SpriteRenderer{"square", kRed.WithAlpha(0), true, {2, 2}, c.windowPivot};
    window->SetLocalPosition(c.windowAt);
    window->SetLocalScale({c.windowScale, c.windowScale, 1});
    ObjectRef art = world_.Create("Art");
    if (c.particle) {
      ParticleEmitter emitter;
      emitter.sprite = "square";
      emitter.burst = 1;
      emitter.speedMin = emitter.speedMax = 0;
      emitter.sizeStart = emitter.sizeEnd = c.artSize.x;
      emitter.colors = {kGreen};
      emitter.fade = false;
      emitter.clip = c.clip;
      art->particles = emitter;
    } else {
      art->sprite = SpriteRenderer{"square", kGreen, true, c.artSize, {0.5f, 0.5f}, c.clip};
      art->SetLocalRotation(Quat::AngleAxisZ(c.degrees));
    }
    const FrameImage image = Frame();
    const Box box = LitBox(image);
    if (c.high.x < c.low.x) {
      EXPECT_TRUE(box.empty()) << c.what;
      EXPECT_EQ(view_->sprites().TextureCount(), 0u) << c.what << ": made though it cannot show";
      continue;
    }
    ASSERT_FALSE(box.empty()) << c.what;
    EXPECT_NEAR(box.left, 270 + c.low.x * 60, 2) << c.what;
    EXPECT_NEAR(box.right + 1, 270 + c.high.x * 60, 2) << c.what;
    EXPECT_NEAR(box.top, 480 - c.high.y * 60, 2) << c.what;
    EXPECT_NEAR(box.bottom + 1, 480 - c.low.y * 60, 2) << c.what;
  }
}

// A picture reaching past the view is cut to its clip before it is drawn: the part drawn
// shows the same texels where the whole would, at most a pixel's shift on the line between
// its two colours.
TEST_F(RendererTest, ACutPictureShowsWhatTheWholeShowsWithinItsClip) {
  std::ofstream(folder_ / "halves.svg")
      << "<svg xmlns='http://www.w3.org/2000/svg' width='120' height='200' viewBox='0 0 120 200'>"
         "<rect width='60' height='200' fill='#ff0000'/>"
         "<rect x='60' width='60' height='200' fill='#00ff00'/></svg>";
  ObjectRef window = world_.Create("Window");
  window->sprite = SpriteRenderer{"square", kRed.WithAlpha(0), true, {3, 3}, {0.5f, 0.5f}};
  window->SetLocalPosition({0.37f, 1, 0});
  ObjectRef art = world_.Create("Art");
  art->sprite = SpriteRenderer{"halves", Color{}, true, {13.3f, 21.7f}, {0.5f, 0.5f}};
  art->SetLocalPosition({0.37f, 0.21f, 0});
  const FrameImage whole = Frame();
  art->sprite->clip = "Window";
  const FrameImage cut = Frame();
  int differing = 0, red = 0, green = 0;
  for (int y = 480 - 150 + 1; y < 480 - 30 - 1; ++y) {
    for (int x = 270 - 68; x < 270 + 112; ++x) {
      const uint8_t* p = cut.At(x, y);
      differing += Near(p, Near(whole.At(x, y), kRed) ? kRed : kGreen) ? 0 : 1;
      red += Near(p, kRed) ? 1 : 0;
      green += Near(p, kGreen) ? 1 : 0;
    }
  }
  EXPECT_LE(differing, 120) << "more than a column of pixels";
  EXPECT_GT(red, 5000);
  EXPECT_GT(green, 5000);
  EXPECT_TRUE(Near(cut.At(270 - 80, 400), kBlack)) << "left of the window";
  EXPECT_TRUE(Near(cut.At(270 + 30, 480 - 170), kBlack)) << "above it";
}

// What a drawing in a child process found, and how much its peak memory grew.
struct ChildDrawing {
  bool right = false;
  long grownMegabytes = 0;
};

// Runs `draw` in a child process with its address space capped, so that a drawing asking for
// gigabytes fails there and not on the machine. None when the child did not finish.
std::optional<ChildDrawing> DrawInChild(const std::function<bool()>& draw) {
  int channel[2];
  if (pipe(channel) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
#ifndef __SANITIZE_ADDRESS__  // the sanitizer reserves far more than it uses
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t cap = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (rlim_t{1} << 30);
    const rlimit limit{cap, cap};
    setrlimit(RLIMIT_AS, &limit);
#endif
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    ChildDrawing drawing;
    drawing.right = draw();
    getrusage(RUSAGE_SELF, &after);
    drawing.grownMegabytes = (after.ru_maxrss - before.ru_maxrss) / 1024;
    const bool written = write(channel[1], &drawing, sizeof drawing) == sizeof drawing;
    _exit(written ? 0 : 1);
  }
  close(channel[1]);
  ChildDrawing drawing;
  const bool read = ::read(channel[0], &drawing, sizeof drawing) == sizeof drawing;
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return drawing;
}

// SDL's software renderer makes a picture at its drawn size before it clips it: a label of a
// huge font size, or a picture many times the view's size, must still draw only what shows of
// it, right, and in little memory.
TEST_F(RendererTest, APictureFarLargerThanTheOutputDrawsWhatShowsOfIt) {
  // A square 100,000 units wide whose left edge runs down the middle of the view.
  const auto edgeDownTheMiddle = [this](const FrameImage& image) {
    return Near(At(image, -0.1f, 0), kBlack) && Near(At(image, -4, 7), kBlack) &&
           Near(At(image, 0.1f, 0), kRed) && Near(At(image, 4, -7), kRed);
  };
  const auto middleLit = [this](const FrameImage& image) { return Near(At(image, 0, 0), kGreen); };
  const struct {
    const char* name;
    std::function<void()> add;
    std::function<bool(const FrameImage&)> right;
  } cases[] = {
      {"Upright",
       [&] {
         AddSprite({5e4f, 0, 0}, kRed, {1e5f, 1e5f});
       },
       edgeDownTheMiddle},
      {"Turned",
       [&] {
         AddSprite({5e4f, 0, 0}, kRed, {1e5f, 1e5f})->SetLocalRotation(Quat::AngleAxisZ(90));
       },
       edgeDownTheMiddle},
      {"Mirrored",
       [&] {
         AddSprite({5e4f, 0, 0}, kRed, {1e5f, 1e5f})->SetLocalScale({-1, 1, 1});
       },
       edgeDownTheMiddle},
      // The middle of the middle H's bar.
      {"FontSize1e4", [&] { AddLabel("HHH", kGreen, 1e4f); }, middleLit},
      {"FontSize1e6", [&] { AddLabel("HHH", kGreen, 1e6f); }, middleLit},
  };
  for (const auto& c : cases) {
    world_.RemoveAll();
    world_.FlushRemovals();
    c.add();
    const std::optional<ChildDrawing> drawing = DrawInChild([&] { return c.right(Frame()); });
    ASSERT_TRUE(drawing) << c.name << ": the drawing did not finish";
    EXPECT_TRUE(drawing->right) << c.name;
    // Art is rasterised at most 4096 pixels a side, 64 MB and its texture as much again (more
    // under the sanitizer): far below the gigabytes of a picture made at its drawn size.
    EXPECT_LT(drawing->grownMegabytes, 400) << c.name;
  }
}

TEST_F(RendererTest, ATextLabelIsTintedByItsMaterialColour) {
  struct Case {
    Color text;
    bool hasSprite;
    Color material, expected;
  };
  for (const Case& c : std::vector<Case>{{kGreen, false, {}, kGreen},
                                         {{1, 1, 1, 1}, true, kRed, kRed},
                                         {{1, 1, 0, 1}, true, {1, 0, 1, 1}, kRed},
                                         {kGreen, true, {1, 1, 1, 0.5f}, {0, 0.5f, 0, 1}},
                                         {kGreen, true, {1, 1, 1, 0}, kBlack},
                                         {kGreen.WithAlpha(0), false, {}, kBlack}}) {
    world_.RemoveAll();
    world_.FlushRemovals();
    ObjectRef label = AddLabel("HHHH", c.text);
    // A sprite with no art only holds the material colour.
    if (c.hasSprite) label->sprite = SpriteRenderer{"", c.material, true, {1, 1}, {0.5f, 0.5f}};
    const FrameImage image = Frame();
    if (c.expected == kBlack) {
      EXPECT_TRUE(LitBox(image).empty());
    } else {
      EXPECT_GT(CountNear(image, c.expected), 300) << c.expected.r << c.expected.g;
      EXPECT_TRUE(Near(image.At(10, 10), kBlack));
    }
  }
}

TEST_F(RendererTest, TextSitsOnItsAlignmentAndScalesWithFontSizeAndObjectScale) {
  enum class Side { Right, Centre, Left };  // where the text lies from its position
  struct Case {
    TextAlign alignment;
    float fontSize;
    Vec2 scale;
    Side side;
    float height;  // against the first case's
  };
  const std::vector<Case> cases{
      {TextAlign::Center, 40, {1, 1}, Side::Centre, 1},
      {TextAlign::Left, 40, {1, 1}, Side::Right, 1},
      {TextAlign::Right, 40, {1, 1}, Side::Left, 1},
      {TextAlign::Center, 80, {1, 1}, Side::Centre, 2},
      {TextAlign::Center, 40, {1, 1.5f}, Side::Centre, 1.5f},
      {TextAlign::Left, 40, {-1, 1}, Side::Left, 1},
  };
  int firstHeight = 0;
  for (const Case& c : cases) {
    world_.RemoveAll();
    world_.FlushRemovals();
    AddLabel("HHH", kGreen, c.fontSize, c.alignment)->SetLocalScale({c.scale.x, c.scale.y, 1});
    const Box box = LitBox(Frame());
    ASSERT_FALSE(box.empty());
    const float centreX = (box.left + box.right) / 2.0f, centreY = (box.top + box.bottom) / 2.0f;
    EXPECT_NEAR(centreY, 480, 4);
    switch (c.side) {
      case Side::Right:
        EXPECT_GE(box.left, 268);
        EXPECT_LE(box.left, 280);
        break;
      case Side::Left:
        EXPECT_LE(box.right, 272);
        EXPECT_GE(box.right, 260);
        break;
      case Side::Centre:
        EXPECT_NEAR(centreX, 270, 4);
        break;
    }
    if (firstHeight == 0) {
      // 40 points at 0.02 units a point: lines of 0.8 units (48 pixels); capitals are shorter.
      EXPECT_GT(box.height(), 24);
      EXPECT_LT(box.height(), 48);
      firstHeight = box.height();
    } else {
      EXPECT_NEAR(box.height(), c.height * firstHeight, 4) << c.fontSize << " " << c.scale.y;
    }
  }
}

// The box of the pixels that are mostly `channel` (0 red, 1 green, 2 blue).
Box BoxOfChannel(const FrameImage& image, int channel) {
  Box box;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.At(x, y);
      const bool mostly =
          p[channel] > 140 && p[(channel + 1) % 3] < 90 && p[(channel + 2) % 3] < 90;
      if (mostly)
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
               std::max(box.bottom, y)};
    }
  return box;
}

TEST_F(RendererTest, AnOutlineRimsTheGlyphsWhereverTheLabelIsOffsetTurnedOrMirrored) {
  enum class Edge { Left, Middle, Right };  // the glyphs' part that sits on the anchor
  struct Case {
    const char* what;
    TextAlign alignment;
    float fontSize;
    Vec2 offset, scale;
    float degrees;
    Vec2 anchor;  // world units from the object
    Edge edge;
  };
  const std::vector<Case> cases{
      {"centred", TextAlign::Center, 40, {0, 0}, {1, 1}, 0, {0, 0}, Edge::Middle},
      {"from its left end", TextAlign::Left, 40, {0, 0}, {1, 1}, 0, {0, 0}, Edge::Left},
      {"from its right end, larger", TextAlign::Right, 60, {0, 0}, {1, 1}, 0, {0, 0}, Edge::Right},
      {"offset", TextAlign::Center, 40, {-1, 2}, {1, 1}, 0, {-1, 2}, Edge::Middle},
      {"offset and scaled",
       TextAlign::Center,
       40,
       {1, 1},
       {1.5f, 0.5f},
       0,
       {1.5f, 0.5f},
       Edge::Middle},
      {"offset and turned a quarter",
       TextAlign::Center,
       40,
       {2, 0},
       {1, 1},
       90,
       {0, 2},
       Edge::Middle},
      {"mirrored from its left end", TextAlign::Left, 40, {0, 0}, {-1, 1}, 0, {0, 0}, Edge::Right},
  };
  for (const Case& c : cases) {
    world_.RemoveAll();
    world_.FlushRemovals();
    ObjectRef label = AddLabel("HHH", kGreen, c.fontSize, c.alignment);
    label->text->offset = c.offset;
    label->text->outline = 0.15f;
    label->text->outlineColor = kRed;
    label->SetLocalScale({c.scale.x, c.scale.y, 1});
    label->SetLocalRotation(Quat::AngleAxisZ(c.degrees));
    const FrameImage image = Frame();
    const Box glyphs = BoxOfChannel(image, 1), rim = BoxOfChannel(image, 0);
    ASSERT_FALSE(glyphs.empty()) << c.what;
    ASSERT_FALSE(rim.empty()) << c.what << ": no outline drawn";
    ASSERT_TRUE(rim.left > 0 && rim.top > 0 && rim.right < 539 && rim.bottom < 959) << c.what;
    // The rim is 0.15 of 40 points, 0.12 units or 7 pixels, at scale 1: rasterised in whole
    // pixels, it may come out a pixel either way.
    const float rimPixels = 7.2f * c.fontSize / 40;
    const float across = c.degrees == 0 ? std::fabs(c.scale.x) : std::fabs(c.scale.y);
    const float down = c.degrees == 0 ? std::fabs(c.scale.y) : std::fabs(c.scale.x);
    EXPECT_NEAR(rim.width() - glyphs.width(), 2 * rimPixels * across, 4) << c.what;
    EXPECT_NEAR(rim.height() - glyphs.height(), 2 * rimPixels * down, 4) << c.what;
    EXPECT_NEAR((rim.left + rim.right) / 2.0f, (glyphs.left + glyphs.right) / 2.0f, 1.5f)
        << c.what << ": the rim is centred on the glyphs";
    EXPECT_NEAR((rim.top + rim.bottom) / 2.0f, (glyphs.top + glyphs.bottom) / 2.0f, 1.5f) << c.what;
    const float anchorX = 270 + c.anchor.x * 60, anchorY = 480 - c.anchor.y * 60;
    EXPECT_NEAR((glyphs.top + glyphs.bottom) / 2.0f, anchorY, 4) << c.what;
    // A glyph's side bearing keeps its ink a few pixels from the text's end.
    switch (c.edge) {
      case Edge::Left:
        EXPECT_NEAR(glyphs.left, anchorX + 4, 5) << c.what;
        break;
      case Edge::Middle:
        EXPECT_NEAR((glyphs.left + glyphs.right) / 2.0f, anchorX, 4) << c.what;
        break;
      case Edge::Right:
        EXPECT_NEAR(glyphs.right, anchorX - 4, 5) << c.what;
        break;
    }
  }
}

TEST_F(RendererTest, AnOutlineFadesWithItsLabelAndNoOutlineDrawsNone) {
  struct Case {
    const char* what;
    float outline, textAlpha, materialAlpha;
    int rimAtLeast, rimAtMost;  // pixels of pure red
  };
  for (const Case& c : std::vector<Case>{{"none", 0, 1, 1, 0, 0},
                                         {"shown", 0.1f, 1, 1, 400, 1 << 20},
                                         {"the text faded out", 0.1f, 0, 1, 0, 0},
                                         {"the material faded out", 0.1f, 1, 0, 0, 0}}) {
    world_.RemoveAll();
    world_.FlushRemovals();
    ObjectRef label = AddLabel("HHHH", kGreen.WithAlpha(c.textAlpha));
    label->sprite = SpriteRenderer{"", Color{1, 1, 1, c.materialAlpha}, true, {1, 1}, {0.5f, 0.5f}};
    label->text->outline = c.outline;
    label->text->outlineColor = kRed;
    const int red = CountNear(Frame(), kRed);
    EXPECT_GE(red, c.rimAtLeast) << c.what;
    EXPECT_LE(red, c.rimAtMost) << c.what;
  }
}

TEST_F(RendererTest, FontSizeAndColourChangesReuseOneTextureAndUnusedStringsAreLetGo) {
  ObjectRef label = AddLabel("Score 10", kGreen);
  // Lines of 48 to 55 pixels, at 60 pixels a unit.
  for (int i = 0; i < 7; ++i) {
    label->text->fontSize = 40 + i;
    label->text->color.a = 1 - i * 0.1f;
    Frame();
  }
  EXPECT_EQ(view_->texts().Count(), 1u) << "one size holds them all";
  for (int i = 0; i < 30; ++i) {
    label->text->fontSize = 10 + i * 5.0f;
    Frame();
  }
  EXPECT_EQ(view_->texts().Count(), TextCache::kPoints.size()) << "a tween through every size";

  TextCache& texts = view_->texts();
  const TextCache::Entry* smallest = texts.Get("Hg", false, TextAlign::Center, 0);
  const TextCache::Entry* largest = texts.Get("Hg", false, TextAlign::Center, 1e6f);
  ASSERT_NE(smallest, nullptr);
  ASSERT_NE(largest, nullptr);
  EXPECT_LT(smallest->lineHeight * 3, largest->lineHeight);
  for (const int pixels : {1, 20, smallest->lineHeight, smallest->lineHeight + 1, 70,
                           largest->lineHeight, largest->lineHeight + 1, 400}) {
    const TextCache::Entry* entry =
        texts.Get("Hg", false, TextAlign::Center, static_cast<float>(pixels));
    ASSERT_NE(entry, nullptr);
    EXPECT_GE(entry->lineHeight, std::min(pixels, largest->lineHeight)) << pixels;
    if (pixels >= smallest->lineHeight && pixels <= largest->lineHeight) {
      EXPECT_LE(entry->lineHeight, 2 * pixels + 1) << pixels << ": never shrunk below half";
    }
    EXPECT_EQ(entry->height, entry->lineHeight) << "one line";
  }

  const TextCache::Entry* kept = texts.Get("Best", false, TextAlign::Center, 40);
  ASSERT_NE(kept, nullptr);
  for (uint64_t frame = 0; frame < TextCache::kKeepFrames + 2; ++frame) {
    texts.Get("Score " + std::to_string(frame), false, TextAlign::Center, 40);
    texts.Get("Best", false, TextAlign::Center, 40);
    texts.EndFrame();
  }
  EXPECT_LE(texts.Count(), TextCache::kKeepFrames + 2) << "old scores are let go";
  EXPECT_EQ(texts.Get("Best", false, TextAlign::Center, 40), kept) << "a string in use stays";
  for (uint64_t frame = 0; frame <= TextCache::kKeepFrames; ++frame) texts.EndFrame();
  EXPECT_EQ(texts.Count(), 0u);
  EXPECT_EQ(texts.Get("", false, TextAlign::Center, 40), nullptr);
}

TEST_F(RendererTest, SpriteSizesComeInStepsSoAScaleTweenRasterisesAFewTimes) {
  SpriteCache& sprites = view_->sprites();
  auto widthOf = [&](SpriteCache::Picture picture) {
    int w = 0;
    SDL_QueryTexture(sprites.Resolve(picture.texture), nullptr, nullptr, &w, nullptr);
    return w;
  };
  const TextureId gem = sprites.Get("square", 54, 54).texture;
  ASSERT_TRUE(gem);
  EXPECT_EQ(sprites.Get("square", 58, 58).texture, gem) << "one step holds nearby sizes";
  EXPECT_NE(sprites.Get("square", 61, 61).texture, gem);
  EXPECT_EQ(sprites.Get("square", 0.01f, 0.01f).texture, sprites.Get("square", 2, 2).texture)
      << "art shrinking to nothing stops at the smallest picture";
  for (float size : {7.0f, 54.0f, 61.0f, 300.0f}) {
    const int w = widthOf(sprites.Get("square", size, size));
    EXPECT_GE(w, size) << "never drawn larger than rasterised";
    EXPECT_LE(w, size * SpriteCache::kSizeStep + 1) << size;
  }
  EXPECT_GE(widthOf(sprites.Get("square", 200, 20)), 200) << "the larger need wins";

  const size_t before = sprites.TextureCount();
  for (int frame = 1; frame <= 120; ++frame) sprites.Get("square", 2.0f * frame, 2.0f * frame);
  EXPECT_LE(sprites.TextureCount() - before, 22u);
  EXPECT_FALSE(sprites.Get("square", 0, 10).texture);
}

TEST_F(RendererTest, AMissingAssetIsWarnedAboutOnceAndNotDrawn) {
  ObjectRef lost = AddSprite({0, 0, 0}, kRed);
  lost->sprite->sprite = "no-such-art";
  AddSprite({3, 3, 0}, kGreen);
  FrameImage image;
  for (int i = 0; i < 3; ++i) image = Frame();
  const std::string path = (folder_ / "no-such-art.svg").string();
  EXPECT_EQ(std::count_if(lines_.begin(), lines_.end(),
                          [&](const std::string& l) { return l.find(path) != std::string::npos; }),
            1);
  EXPECT_TRUE(Near(At(image, 0, 0), kBlack));
  EXPECT_TRUE(Near(At(image, 3, 3), kGreen)) << "the rest still draws";

  std::ofstream(folder_ / "broken.svg") << "not a drawing";
  lost->sprite->sprite = "broken";
  Frame();
  Frame();
  EXPECT_EQ(std::count_if(
                lines_.begin(), lines_.end(),
                [&](const std::string& l) { return l.find("broken.svg") != std::string::npos; }),
            1);
}

TEST_F(RendererTest, TheViewKeepsItsAspectWithBarsAround) {
  struct Case {
    int width, height;
    SDL_Point bar, centre;
    int pixelsPerUnit;
  };
  for (const Case& c : std::vector<Case>{{1080, 960, {100, 480}, {540, 480}, 60},
                                         {540, 1200, {270, 50}, {270, 600}, 60},
                                         {1080, 1920, {-1, -1}, {540, 960}, 120}}) {
    Open(c.width, c.height);
    world_.RemoveAll();
    world_.FlushRemovals();
    AddSprite({0, 0, 0}, kRed);
    AddSprite({1, 0, 0}, kGreen);
    const FrameImage image = Frame();
    ASSERT_EQ(image.width, c.width);
    if (c.bar.x >= 0) {
      EXPECT_TRUE(Near(image.At(c.bar.x, c.bar.y), kBlue)) << c.width;
    }
    EXPECT_TRUE(Near(image.At(c.centre.x, c.centre.y), kRed)) << c.width;
    EXPECT_TRUE(Near(image.At(c.centre.x + c.pixelsPerUnit, c.centre.y), kGreen)) << c.width;
    EXPECT_TRUE(Near(image.At(c.centre.x, c.centre.y + c.pixelsPerUnit), kBlack)) << c.width;
  }
}

TEST_F(RendererTest, FramesMatchFreshlyDrawnOnesWhateverChangesBetweenThem) {
  // A view keeps what stayed the same from frame to frame; a new view starts from nothing.
  ObjectRef backdrop = AddSprite({0, 0, 10}, {0.2f, 0.2f, 0.3f, 1}, {8, 14});
  ObjectRef red = AddSprite({-1, 1, 5}, kRed, {2, 2});
  ObjectRef green = AddSprite({0, 0, 0}, kGreen, {2, 2});
  ObjectRef label = AddLabel("Score 1", {1, 1, 1, 1});
  label->SetLocalPosition({0, -3, -1});
  ObjectRef window = world_.Create("Window");
  window->sprite = SpriteRenderer{"square", kRed.WithAlpha(0), true, {1, 1}, {0.5f, 0.5f}};
  const std::vector<std::function<void()>> changes{
      [&] {
        green->SetLocalPosition({0.5f, 0, 0});
      },
      [&] {
        backdrop->sprite->color = {0.3f, 0.1f, 0.1f, 1};
      },
      [&] { red->SetActive(false); },
      [&] { label->text->text = "Score 2"; },
      [&] {
        view_->renderer().background = {0, 0, 0.5f, 1};
      },
      [&] { backdrop->sprite->color.a = 0.5f; },
      [&] { red->sprite->clip = "Window"; },
      [&] {
        window->SetLocalPosition({-1.5f, 1.5f, 0});
      },
      [&] {
        AddSprite({2, 2, 20}, kGreen);
      },
  };
  for (size_t change = 0; change <= changes.size(); ++change) {
    for (int frame = 0; frame < 4; ++frame) {
      const FrameImage kept = Frame();
      ViewOptions options;
      options.window = false;
      options.assetFolder = folder_;
      Result<std::unique_ptr<View>> fresh = View::Open(options, log_);
      ASSERT_TRUE(fresh.ok());
      (*fresh)->renderer().background = view_->renderer().background;
      (*fresh)->Draw(world_, camera_, gui_, 0);
      Result<FrameImage> expected = (*fresh)->Capture();
      ASSERT_TRUE(expected.ok());
      ASSERT_TRUE(kept.rgba == expected->rgba) << "after change " << change << ", frame " << frame;
    }
    if (change < changes.size()) changes[change]();
  }
}

// A frame is drawn only when its pixels change: an upright picture moving a quarter of a pixel
// a frame is drawn when it reaches the next pixel, a turned one (which lands between pixels)
// every frame; each frame, drawn or not, shows what a fresh view draws.
TEST_F(RendererTest, AFrameIsDrawnOnlyWhenItsPixelsChange) {
  struct Case {
    const char* what;
    float degrees;
    int leastSkipped;
  };
  for (const Case& c : {Case{"upright", 0, 8}, Case{"turned", 30, 0}}) {
    ObjectRef moving = AddSprite({0, 0, 0}, kGreen);
    moving->SetLocalRotation(Quat::AngleAxisZ(c.degrees));
    int skipped = 0;
    std::vector<uint8_t> last;
    for (int frame = 0; frame < 16; ++frame) {
      moving->SetLocalPosition({frame * 0.25f / 60, 0, 0});
      view_->Draw(world_, camera_, gui_, 0);
      const bool drawn = view_->HasNewPicture();
      view_->Present();
      skipped += drawn ? 0 : 1;
      const FrameImage expected = FreshFrame();
      Result<FrameImage> shown = view_->Capture();
      ASSERT_TRUE(shown.ok());
      ASSERT_TRUE(shown->rgba == expected.rgba) << c.what << ", frame " << frame;
      if (c.degrees == 0 && frame > 0) {
        EXPECT_EQ(drawn, expected.rgba != last) << c.what << ", frame " << frame;
      } else if (c.degrees != 0) {
        EXPECT_TRUE(drawn) << c.what << ", frame " << frame;
      }
      last = expected.rgba;
    }
    EXPECT_GE(skipped, c.leastSkipped) << c.what;
    world_.Remove(moving);
  }
}

// A view whose target keeps its pixels draws again only the areas that changed: whatever moves,
// turns, scales, fades, is clipped or is a panel over the scene, and wherever an area cuts a
// scaled picture, each frame shows what a fresh view draws whole, and most are drawn in part.
TEST_F(RendererTest, AFrameDrawnInPartShowsWhatAFreshViewDrawsWhole) {
  // Art of the size it is drawn at, which SDL copies unscaled, as most of the game's is.
  std::ofstream(folder_ / "board.svg") << "<svg xmlns='http://www.w3.org/2000/svg' width='480' "
                                          "height='840'><rect width='480' height='840' "
                                          "fill='#ffffff'/></svg>";
  ObjectRef board = AddSprite({0, 0, 10}, {0.3f, 0.2f, 0.4f, 1}, {8, 14});
  board->sprite->sprite = "board";
  // Scaled (between size steps), and over a sprite that moves: not in the backdrop.
  AddSprite({-1.2f, 1.2f, 0.5f}, {1, 1, 1, 1}, {3.37f, 2.21f})->sprite->sprite = "disc";
  ObjectRef window = world_.Create("Window");
  window->sprite = SpriteRenderer{"square", kRed.WithAlpha(0), true, {3, 3}, {0.5f, 0.5f}};
  window->SetLocalPosition({2, -3, 0});
  ObjectRef clipped = AddSprite({1, -3, 4}, kGreen, {2.5f, 1});
  clipped->sprite->clip = "Window";
  ObjectRef small = AddSprite({-2, 2, 3}, kRed, {0.7f, 0.7f});
  ObjectRef large = AddSprite({1, 3, 2}, {0.9f, 0.8f, 0.1f, 1}, {2.2f, 2.2f});
  ObjectRef pulsing = AddSprite({-1, -1, 1}, {1, 1, 1, 0.8f}, {1.5f, 1.5f});
  pulsing->sprite->sprite = "disc";
  ObjectRef label = AddLabel("Score 10", {1, 1, 1, 1});
  label->text->outline = 0.1f;
  label->SetLocalPosition({0, -5, -1});
  gui_.Begin(Input{}, 960);
  (void)gui_.DrawButton({380, 40, 140, 60}, "Pause");
  Panel notice{{40, 860, 200, 60}, "Saved", {0.9f, 0.9f, 1, 1}, kBlack, kBlack};
  int partial = 0, presented = 0;
  view_->PresentThrough([&](const Damage& changed) {
    ++presented;
    partial += changed.whole() ? 0 : 1;
  });
  for (int frame = 0; frame < 30; ++frame) {
    const float t = static_cast<float>(frame);
    small->SetLocalPosition({-2 + t * 0.01f, 2, 3});  // under a pixel some frames
    small->SetLocalRotation(Quat::AngleAxisZ(t * 7));
    large->SetLocalRotation(Quat::AngleAxisZ(t * 3));
    pulsing->SetLocalScale({1 + t * 0.013f, 1 + t * 0.013f, 1});
    pulsing->sprite->color.a = 0.8f - t * 0.01f;
    clipped->SetLocalPosition({1 + t * 0.05f, -3, 4});
    if (frame % 7 == 3) label->text->text = "Score " + std::to_string(10 + frame);
    if (frame % 5 == 2) notice.fill = frame % 2 ? Color{1, 0.8f, 0.8f, 1} : Color{0.8f, 1, 1, 1};
    view_->Draw(world_, camera_, gui_, 0, {notice});
    Result<FrameImage> kept = view_->Capture();
    view_->Present();
    ASSERT_TRUE(kept.ok());
    ASSERT_TRUE(kept->rgba == FreshFrame({notice}).rgba) << "frame " << frame;
  }
  EXPECT_GE(presented, 29);
  EXPECT_GE(partial, 20);
}

// Hundreds of overlapping see-through discs, a few hundred milliseconds to rasterise: art
// queued behind it on a single worker is still being made when the next frames are drawn.
std::string SlowSvg() {
  std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='1000' height='1000'>";
  for (int i = 0; i < 300; ++i)
    svg += "<circle cx='" + std::to_string(i * 37 % 1000) + "' cy='" +
           std::to_string(i * 91 % 1000) + "' r='" + std::to_string(50 + i * 13 % 250) +
           "' fill='#4080c0' fill-opacity='0.5'/>";
  return svg + "</svg>";
}

// A frame whose art is still being made ahead leaves it out of a first pass and waits for it
// in a second: the frame shows it in its place, behind what stands in front, and what the
// backdrop kept from the settled frames before does not stand in for it.
TEST_F(RendererTest, ArtStillBeingMadeAheadIsWaitedForAndDrawnInItsPlace) {
  const fs::path folder = TestFolder("renderer-pending");
  std::ofstream(folder / "slow.svg") << SlowSvg();  // the largest file: the worker's first
  std::ofstream(folder / "late.svg") << kDiscSvg;
  ViewOptions options;
  options.window = false;
  options.assetFolder = folder;
  options.artThreads = 1;
  Result<std::unique_ptr<View>> view = View::Open(options, log_);
  ASSERT_TRUE(view.ok()) << view.error().message;
  // Written after the prefetch looked: loaded when first drawn, without waiting for the worker.
  std::ofstream(folder / "square.svg") << kSquareSvg;
  (*view)->renderer().background = kBlack;
  AddSprite({0, 0, 10}, kRed, {6, 6});
  AddSprite({0.5f, 0.5f, 0}, kGreen, {1, 1});
  for (int frame = 0; frame < 3; ++frame) (*view)->Draw(world_, camera_, gui_, 0);
  ObjectRef late = AddSprite({0, 0, 5}, kBlue, {2, 2});
  late->sprite->sprite = "late";
  for (int frame = 0; frame < 3; ++frame) {
    (*view)->Draw(world_, camera_, gui_, 0);
    Result<FrameImage> image = (*view)->Capture();
    ASSERT_TRUE(image.ok());
    EXPECT_TRUE(Near(At(*image, -0.5f, -0.5f), kBlue)) << "frame " << frame;
    EXPECT_TRUE(Near(At(*image, 0.5f, 0.5f), kGreen)) << "frame " << frame;
    EXPECT_TRUE(Near(At(*image, 2, -2), kRed)) << "frame " << frame;
    options.artThreads = 0;
    Result<std::unique_ptr<View>> fresh = View::Open(options, log_);
    ASSERT_TRUE(fresh.ok());
    (*fresh)->renderer().background = kBlack;
    (*fresh)->Draw(world_, camera_, gui_, 0);
    Result<FrameImage> expected = (*fresh)->Capture();
    ASSERT_TRUE(expected.ok());
    EXPECT_TRUE(image->rgba == expected->rgba) << "frame " << frame;
  }
  view.value().reset();
  fs::remove_all(folder);
}

TEST_F(RendererTest, ButtonsAreLightPanelsWithDarkLabelsFromTheTopLeft) {
  gui_.Begin(Input{}, 960);
  (void)gui_.DrawButton({100, 100, 200, 80}, "Play");
  const FrameImage image = Frame();
  auto light = [&](int x, int y) {
    const uint8_t* p = image.At(x, y);
    return p[0] > 200 && p[1] > 200 && p[2] > 200;
  };
  EXPECT_TRUE(light(110, 140));
  EXPECT_TRUE(light(290, 140));
  EXPECT_FALSE(light(95, 140));
  EXPECT_FALSE(light(110, 960 - 140)) << "the rectangle's origin is the top left";
  int dark = 0;
  for (int y = 110; y < 170; ++y)
    for (int x = 130; x < 270; ++x) dark += image.At(x, y)[0] < 100 ? 1 : 0;
  EXPECT_GT(dark, 150) << "the label";
}

// The keyboard's cursor: an outline whose inside shows the scene under it.
TEST_F(RendererTest, ARingPanelDrawsOnlyItsBandOverTheScene) {
  constexpr Color kRed{1, 0, 0, 1}, kWhite{1, 1, 1, 1}, kNone{0, 0, 0, 0};
  AddSprite({0, 0, 0}, kRed, {2, 2});
  Panel ring{{200, 410, 140, 140}, "", kNone, kWhite, kNone, 0, 0.3f};
  ring.ring = 6;
  view_->Draw(world_, camera_, gui_, 0, {ring});
  Result<FrameImage> image = view_->Capture();
  ASSERT_TRUE(image.ok()) << image.error().message;
  EXPECT_TRUE(Near(image->At(270, 480), kRed, 40)) << "the middle shows the scene";
  EXPECT_TRUE(Near(image->At(270, 413), kWhite, 40)) << "the top band";
  EXPECT_TRUE(Near(image->At(203, 480), kWhite, 40)) << "the left band";
  EXPECT_TRUE(Near(image->At(270, 425), kRed, 40)) << "inside the band";
  EXPECT_TRUE(Near(image->At(270, 405), kBlack, 40)) << "outside it";
  EXPECT_TRUE(Near(image->At(202, 412), kBlack, 40)) << "the corner is rounded";
}

TEST_F(RendererTest, ParticlesDrawWithTheEmittersArtAndDepth) {
  ObjectRef sparks = world_.Create("Sparks");
  sparks->SetLocalPosition({-2, -2, 0});
  ParticleEmitter emitter;
  emitter.sprite = "square";
  emitter.burst = 3;
  emitter.speedMin = emitter.speedMax = 0;
  emitter.sizeStart = emitter.sizeEnd = 0.5f;
  emitter.colors = {kGreen};
  emitter.fade = false;
  sparks->particles = emitter;
  FrameImage image = Frame();
  EXPECT_TRUE(Near(At(image, -2, -2), kGreen));
  EXPECT_TRUE(Near(At(image, -2.4f, -2), kBlack)) << "half a unit across";
  AddSprite({-2, -2, -1}, kRed);
  image = Frame();
  EXPECT_TRUE(Near(At(image, -2, -2), kRed)) << "a sprite nearer the camera hides them";
}

TEST_F(RendererTest, DrawingAnEngineLeavesItsRandomSequenceAlone) {
  std::unique_ptr<Store> drawnStore = Store::InMemory(), plainStore = Store::InMemory();
  testing::StubAds ads;
  Engine drawn(testing::ConfigWith(ads), {}, *drawnStore, log_);
  Engine plain(testing::ConfigWith(ads), {}, *plainStore, log_);
  for (Engine* engine : {&drawn, &plain}) {
    ObjectRef sparks = engine->world.Create("Sparks");
    sparks->particles = ParticleEmitter{};
    sparks->particles->rate = 100;
  }
  for (int frame = 0; frame < 20; ++frame) {
    drawn.Step({});
    view_->Draw(drawn);
    plain.Step({});
  }
  ASSERT_FALSE(view_->particles().Live().empty());
  const float age = view_->particles().Live().front().age;
  EXPECT_GT(age, 0);
  view_->Draw(drawn);
  EXPECT_EQ(view_->particles().Live().front().age, age) << "no frame stepped, no time passed";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(drawn.random.Next(), plain.random.Next());
}

}  // namespace
}  // namespace gemtide
