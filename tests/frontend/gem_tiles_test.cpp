// The sixteen tiles a board can hold, told apart without colour: every pair differs as a
// player sees it in greyscale and with deuteranopia, and the hindering specials wear a
// silhouette of their own.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/svg_art.h"
#include "platform/paths.h"

namespace gemtide {
namespace {

constexpr std::array<const char*, 16> kTiles = {"gem-red",
                                                "gem-blue",
                                                "gem-green",
                                                "gem-yellow",
                                                "gem-purple",
                                                "gem-orange",
                                                "gem-joker",
                                                "special-randomize",
                                                "special-changefate",
                                                "special-flappybird",
                                                "special-resettime",
                                                "special-blackhole",
                                                "special-bomb",
                                                "special-freeze",
                                                "special-increasetime",
                                                "special-blindness"};
constexpr std::array<const char*, 3> kHindering = {"special-freeze", "special-increasetime",
                                                   "special-blindness"};
constexpr std::array<const char*, 6> kHelpful = {"special-randomize",  "special-changefate",
                                                 "special-flappybird", "special-resettime",
                                                 "special-blackhole",  "special-bomb"};

// A tile is 0.9 units at 60 px a unit, as the board draws it in the window.
constexpr int kTileSize = 54;

struct Rgb {
  float r = 0, g = 0, b = 0;  // linear light, 0 to 1
};

// Behind every gem: the board panel over the night sky, read off a frame of play.
constexpr uint8_t kBoard[3] = {0x24, 0x1e, 0x6e};

float Linear(float encoded) {
  return encoded <= 0.04045f ? encoded / 12.92f : std::pow((encoded + 0.055f) / 1.055f, 2.4f);
}

// sRGB's luminance weights (Rec. 709 primaries, D65).
float Luminance(Rgb c) {
  return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

// Machado, Oliveira and Fernandes (2009), "A Physiologically-based Model for Simulation of
// Color Vision Deficiency", deuteranopia at severity 1.0, on linear RGB.
constexpr float kDeuteranopia[3][3] = {{0.367322f, 0.860646f, -0.227968f},
                                       {0.280085f, 0.672501f, 0.047413f},
                                       {-0.011820f, 0.042940f, 0.968881f}};

Rgb Deuteranope(Rgb c) {
  auto row = [&](int i) {
    const float v =
        kDeuteranopia[i][0] * c.r + kDeuteranopia[i][1] * c.g + kDeuteranopia[i][2] * c.b;
    return std::clamp(v, 0.0f, 1.0f);
  };
  return {row(0), row(1), row(2)};
}

struct Lab {
  float l = 0, a = 0, b = 0;
};

// CIELAB under D65, where a distance of about 2 is the least a person notices between two
// flat colours.
Lab ToLab(Rgb c) {
  const float x = (0.4124f * c.r + 0.3576f * c.g + 0.1805f * c.b) / 0.95047f;
  const float y = Luminance(c);
  const float z = (0.0193f * c.r + 0.1192f * c.g + 0.9505f * c.b) / 1.08883f;
  auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f; };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// What a player sees of a tile.
enum class Sight { Colour, Greyscale, Deuteranopia };

const char* Name(Sight sight) {
  switch (sight) {
    case Sight::Colour:
      return "colour";
    case Sight::Greyscale:
      return "greyscale";
    case Sight::Deuteranopia:
      return "deuteranopia";
  }
  return "?";
}

struct Tile {
  std::string name;
  std::vector<Rgb> pixels;  // over the board, as the window blends it
  std::vector<bool> solid;  // the silhouette: at least half covered
};

Tile Blend(const std::string& name, const SDL_Surface* surface) {
  Tile tile{name, {}, {}};
  EXPECT_EQ(surface->w, kTileSize) << name;
  EXPECT_EQ(surface->h, kTileSize) << name;
  if (surface->w != kTileSize || surface->h != kTileSize) return tile;
  for (int y = 0; y < kTileSize; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(
        static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < kTileSize; ++x) {
      const uint32_t argb = row[x];
      const float alpha = static_cast<float>(argb >> 24) / 255;
      // The renderer blends encoded values, not linear light.
      auto over = [&](int shift, uint8_t board) {
        const float top = static_cast<float>((argb >> shift) & 0xff);
        return Linear((top * alpha + board * (1 - alpha)) / 255);
      };
      tile.pixels.push_back({over(16, kBoard[0]), over(8, kBoard[1]), over(0, kBoard[2])});
      tile.solid.push_back(alpha >= 0.5f);
    }
  }
  return tile;
}

Tile Rasterise(const std::string& name) {
  Result<SvgArt> art = LoadSvgArt(AssetFolder() / (name + ".svg"));
  EXPECT_TRUE(art.ok()) << art.error().message;
  return art.ok() ? Blend(name, art->natural.surface.get()) : Tile{};
}

const std::vector<Tile>& Tiles() {
  static const std::vector<Tile> tiles = [] {
    std::vector<Tile> made;
    for (const char* name : kTiles) made.push_back(Rasterise(name));
    return made;
  }();
  return tiles;
}

const Tile& Find(const std::string& name) {
  return *std::ranges::find(Tiles(), name, &Tile::name);
}

// A tile as a player takes it in at a glance: blurred by about a pixel and a half (a thin
// line's colour runs into its neighbours', as it does on a small screen), and sampled every
// three pixels.
constexpr float kBlur = 1.5f;
constexpr int kStep = 3;

std::vector<Rgb> Blurred(std::vector<Rgb> pixels) {
  const int radius = static_cast<int>(std::ceil(kBlur * 3));
  std::vector<float> weights;
  float sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    weights.push_back(std::exp(-0.5f * i * i / (kBlur * kBlur)));
    sum += weights.back();
  }
  for (float& w : weights) w /= sum;
  for (const bool across : {true, false}) {
    std::vector<Rgb> out(pixels.size());
    for (int y = 0; y < kTileSize; ++y)
      for (int x = 0; x < kTileSize; ++x) {
        Rgb total;
        for (int i = -radius; i <= radius; ++i) {
          // Past the edge is the board, as at the edge: every tile has a clear margin.
          const int sx = across ? std::clamp(x + i, 0, kTileSize - 1) : x;
          const int sy = across ? y : std::clamp(y + i, 0, kTileSize - 1);
          const Rgb c = pixels[sy * kTileSize + sx];
          const float w = weights[i + radius];
          total = {total.r + w * c.r, total.g + w * c.g, total.b + w * c.b};
        }
        out[y * kTileSize + x] = total;
      }
    pixels = std::move(out);
  }
  return pixels;
}

std::vector<Rgb> Seen(const std::vector<Rgb>& pixels, Sight sight) {
  std::vector<Rgb> seen;
  for (Rgb c : pixels) {
    if (sight == Sight::Deuteranopia) c = Deuteranope(c);
    if (sight == Sight::Greyscale) {
      const float y = Luminance(c);
      c = {y, y, y};
    }
    seen.push_back(c);
  }
  return Blurred(std::move(seen));
}

Rgb Sample(const std::vector<Rgb>& pixels, float x, float y) {
  // Past the edge is the board, as at the edge: every tile has a clear margin.
  auto at = [&](int px, int py) {
    return pixels[std::clamp(py, 0, kTileSize - 1) * kTileSize + std::clamp(px, 0, kTileSize - 1)];
  };
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - x0, fy = y - y0;
  auto mix = [](Rgb a, Rgb b, float t) {
    return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
  };
  return mix(mix(at(x0, y0), at(x0 + 1, y0), fx), mix(at(x0, y0 + 1), at(x0 + 1, y0 + 1), fx), fy);
}

// The mean colour difference (CIE76) between two seen tiles, the second moved by up to a
// pixel each way, in half pixels, to where it matches best: a shape drawn a little off is
// still the same shape.
float Distance(const std::vector<Rgb>& first, const std::vector<Rgb>& second) {
  float best = INFINITY;
  for (float dy = -1; dy <= 1; dy += 0.5f)
    for (float dx = -1; dx <= 1; dx += 0.5f) {
      float total = 0;
      int samples = 0;
      for (int y = kStep / 2; y < kTileSize; y += kStep)
        for (int x = kStep / 2; x < kTileSize; x += kStep) {
          const Lab p = ToLab(first[y * kTileSize + x]);
          const Lab q = ToLab(Sample(second, x + dx, y + dy));
          total += std::hypot(p.l - q.l, p.a - q.a, p.b - q.b);
          ++samples;
        }
      best = std::min(best, total / static_cast<float>(samples));
    }
  return best;
}

float Distance(const Tile& a, const Tile& b, Sight sight) {
  return Distance(Seen(a.pixels, sight), Seen(b.pixels, sight));
}

// The tile's drawing redrawn through `transform`, in the drawing's own units (0 to 100).
Tile Redrawn(const std::string& name, const std::string& transform) {
  Result<SvgArt> art = LoadSvgArt(AssetFolder() / (name + ".svg"));
  EXPECT_TRUE(art.ok()) << art.error().message;
  if (!art.ok()) return {};
  std::string svg = art->svg;
  svg.insert(svg.find('>', svg.find("<svg")) + 1, "<g transform='" + transform + "'>");
  svg.insert(svg.rfind("</svg>"), "</g>");
  Result<Raster> raster = RasteriseSvg(svg, 0);
  EXPECT_TRUE(raster.ok()) << name;
  return raster.ok() ? Blend(name, raster->surface.get()) : Tile{};
}

// Each pixel moved along `direction` (linear RGB) to the far side of the stretch of that line
// that stays in gamut: for a direction the sight cannot see, a copy as different as can be
// in colour and the same in that sight.
Tile Recoloured(const Tile& tile, Rgb direction) {
  Tile copy = tile;
  for (Rgb& c : copy.pixels) {
    float low = -INFINITY, high = INFINITY;
    for (const auto& [value, step] :
         {std::pair{c.r, direction.r}, std::pair{c.g, direction.g}, std::pair{c.b, direction.b}}) {
      if (step == 0) continue;
      const float toZero = -value / step, toOne = (1 - value) / step;
      low = std::max(low, std::min(toZero, toOne));
      high = std::min(high, std::max(toZero, toOne));
    }
    const float t = low + high;
    c = {c.r + t * direction.r, c.g + t * direction.g, c.b + t * direction.b};
  }
  return copy;
}

// Blue against yellow at one luminance: greyscale cannot tell them apart.
constexpr Rgb kBlueYellow{1, 1, -(0.2126f + 0.7152f) / 0.0722f};
// The simulation's null direction (its first two rows crossed), red against green along a
// deuteranope's confusion line.
constexpr Rgb kRedGreen{
    kDeuteranopia[0][1] * kDeuteranopia[1][2] - kDeuteranopia[0][2] * kDeuteranopia[1][1],
    kDeuteranopia[0][2] * kDeuteranopia[1][0] - kDeuteranopia[0][0] * kDeuteranopia[1][2],
    kDeuteranopia[0][0] * kDeuteranopia[1][1] - kDeuteranopia[0][1] * kDeuteranopia[1][0]};

// How far apart every two tiles must be. A tile redrawn a quarter or three quarters of a
// pixel off, which nobody tells from the tile, measures up to 1.8 in greyscale and 3.3 with
// deuteranopia (where the edges' colour fringes add); the ruby and the amethyst, a round and
// a six-sided gem of one lightness that no player confuses, measure 4.5 in greyscale. The
// threshold sits between the two: above every near-copy, below the closest pair a person
// tells apart at a glance.
constexpr float kApart = 4.0f;

constexpr std::array<Sight, 2> kWithoutColour = {Sight::Greyscale, Sight::Deuteranopia};

TEST(GemTilesTest, EveryTwoTilesDifferInGreyscaleAndWithDeuteranopia) {
  ASSERT_EQ(Tiles().size(), kTiles.size());
  for (const Sight sight : kWithoutColour) {
    std::vector<std::vector<Rgb>> seen;
    for (const Tile& tile : Tiles()) seen.push_back(Seen(tile.pixels, sight));
    for (size_t i = 0; i < seen.size(); ++i)
      for (size_t j = i + 1; j < seen.size(); ++j)
        EXPECT_GE(Distance(seen[i], seen[j]), kApart)
            << Tiles()[i].name << " and " << Tiles()[j].name << " in " << Name(sight);
  }
}

// The measure must not pass tiles that only look different: copies that a sight cannot tell
// from the tile fall under the threshold in that sight.
TEST(GemTilesTest, CopiesThatLookTheSameInASightFallUnderTheThreshold) {
  for (const Tile& tile : Tiles())
    for (const char* offset : {"translate(0.46 0.46)", "translate(1.39 0)", "translate(0 1.39)"}) {
      const Tile redrawn = Redrawn(tile.name, offset);
      for (const Sight sight : kWithoutColour)
        EXPECT_LT(Distance(tile, redrawn, sight), kApart)
            << tile.name << " redrawn " << offset << " in " << Name(sight);
    }
  // Recoloured copies, as different in colour as the tile allows, for tiles whose colour lies
  // along the line the sight misses.
  struct Case {
    const char* tile;
    Sight sight;
    Rgb direction;
  };
  for (const Case& c : {Case{"gem-blue", Sight::Greyscale, kBlueYellow},
                        Case{"gem-yellow", Sight::Greyscale, kBlueYellow},
                        Case{"special-flappybird", Sight::Greyscale, kBlueYellow},
                        Case{"special-freeze", Sight::Greyscale, kBlueYellow},
                        Case{"gem-red", Sight::Deuteranopia, kRedGreen},
                        Case{"gem-green", Sight::Deuteranopia, kRedGreen},
                        Case{"special-resettime", Sight::Deuteranopia, kRedGreen},
                        Case{"special-increasetime", Sight::Deuteranopia, kRedGreen}}) {
    const Tile& tile = Find(c.tile);
    const Tile copy = Recoloured(tile, c.direction);
    EXPECT_GE(Distance(tile, copy, Sight::Colour), kApart)
        << c.tile << ": with full colour vision the copy is plainly another tile";
    EXPECT_LT(Distance(tile, copy, c.sight), kApart) << c.tile << " in " << Name(c.sight);
  }
}

// The share of the two silhouettes' union that only one of them covers.
float Mismatch(const Tile& a, const Tile& b) {
  int either = 0, one = 0;
  for (size_t i = 0; i < a.solid.size(); ++i) {
    either += a.solid[i] || b.solid[i];
    one += a.solid[i] != b.solid[i];
  }
  return static_cast<float>(one) / static_cast<float>(either);
}

// One silhouette for each kind of special, as a player reads it before the symbol: two drawn
// alike differ only by their edges' anti-aliasing (well under 2 %), while the spiked badge
// and the rounded tile differ by a quarter of their union.
constexpr float kSameShape = 0.02f;
constexpr float kOtherShape = 0.2f;

TEST(GemTilesTest, HinderingAndHelpfulSpecialsEachShareASilhouetteOfTheirOwn) {
  for (const auto& group : {std::vector<const char*>(kHindering.begin(), kHindering.end()),
                            std::vector<const char*>(kHelpful.begin(), kHelpful.end())})
    for (const char* a : group)
      for (const char* b : group)
        EXPECT_LT(Mismatch(Find(a), Find(b)), kSameShape) << a << " and " << b;
  for (const char* hindering : kHindering)
    for (const char* helpful : kHelpful)
      EXPECT_GE(Mismatch(Find(hindering), Find(helpful)), kOtherShape)
          << hindering << " and " << helpful;
}

}  // namespace
}  // namespace gemtide
