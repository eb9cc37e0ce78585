// Art kept on disk between runs: read back it is the picture rasterised, and a file that is
// damaged, of another version or not writable never shows as art.
#include "frontend/art_disk_cache.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "support/frontend_fixture.h"

namespace gemtide {
namespace {

namespace fs = std::filesystem;

const std::string kSquare =
    "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='30'>"
    "<rect width='40' height='30' fill='#204080'/></svg>";
const std::string kRing =
    "<svg xmlns='http://www.w3.org/2000/svg' width='50' height='50'>"
    "<circle cx='25' cy='25' r='20' fill='none' stroke='#e03010' stroke-width='6'/></svg>";

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The bytes with the one at `at` changed by `mask`; a file too short for it is left as it is.
std::string Flip(std::string bytes, size_t at, char mask) {
  if (at < bytes.size()) bytes.replace(at, 1, 1, static_cast<char>(bytes[at] ^ mask));
  return bytes;
}

bool SamePicture(const Raster& a, const Raster& b) {
  const SDL_Surface* x = a.surface.get();
  const SDL_Surface* y = b.surface.get();
  if (!x || !y || x->w != y->w || x->h != y->h || x->format->format != y->format->format ||
      a.opaque != b.opaque)
    return false;
  for (int row = 0; row < x->h; ++row)
    if (std::memcmp(static_cast<const uint8_t*>(x->pixels) + row * x->pitch,
                    static_cast<const uint8_t*>(y->pixels) + row * y->pitch, x->w * 4) != 0)
      return false;
  return true;
}

class ArtDiskCacheTest : public testing::FrontendTest {
 protected:
  void SetUp() override {
    log_.SetQuiet(true);
    log_.AddListener([this](std::string_view line) {
      if (line.starts_with("warning: ")) warnings_.emplace_back(line);
    });
    folder_ = TestFolder("art-disk-cache") / "art";
  }
  void TearDown() override { fs::remove_all(folder_.parent_path()); }

  Log log_;
  std::vector<std::string> warnings_;
  fs::path folder_;
};

// The game's own art at its size and two others, and a drawing that lets the background
// through: what a later run reads is what rasterising would have made, opacity included.
TEST_F(ArtDiskCacheTest, AKeptPictureReadByALaterRunIsThePictureRasterised) {
  std::vector<std::string> drawings{kRing, kSquare};
  for (const char* name : {"background", "gem-red", "logo"})
    drawings.push_back(ReadFile(AssetFolder() / (std::string(name) + ".svg")));
  for (const std::string& svg : drawings)
    for (const int width : {0, 37, 120}) {
      SCOPED_TRACE(svg.substr(0, 60) + " at " + std::to_string(width));
      Result<Raster> fresh = RasteriseSvg(svg, width);
      ASSERT_TRUE(fresh.ok()) << fresh.error().message;
      {
        ArtDiskCache first(folder_, "1.0", log_);
        EXPECT_FALSE(first.Find(svg, width)) << "nothing kept yet";
        Result<Raster> made = first.Rasterise(svg, width);
        ASSERT_TRUE(made.ok());
        EXPECT_TRUE(SamePicture(*made, *fresh));
        EXPECT_TRUE(fs::exists(first.FileFor(svg, width)));
      }
      ArtDiskCache later(folder_, "1.0", log_);
      std::optional<Raster> kept = later.Find(svg, width);
      ASSERT_TRUE(kept);
      EXPECT_TRUE(SamePicture(*kept, *fresh));
      std::optional<ArtDiskCache::Size> size = later.Peek(svg, width);
      ASSERT_TRUE(size);
      EXPECT_EQ(size->width, fresh->surface->w);
      EXPECT_EQ(size->height, fresh->surface->h);
    }
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(ArtDiskCacheTest, EachDrawingAndWidthHasAFileOfItsOwn) {
  ArtDiskCache cache(folder_, "1.0", log_);
  ASSERT_TRUE(cache.Rasterise(kSquare, 0).ok());
  EXPECT_FALSE(cache.Find(kSquare, 20)) << "another width";
  EXPECT_FALSE(cache.Find(kRing, 0)) << "another drawing";
  EXPECT_FALSE(cache.Find(kSquare + " ", 0)) << "a byte more of the same drawing";
  EXPECT_NE(cache.FileFor(kSquare, 0), cache.FileFor(kSquare, 20));
}

// A file cut short by a crash, changed on disk, or not ours is never drawn: it is removed,
// and the picture made again is kept sound in its place.
TEST_F(ArtDiskCacheTest, ADamagedFileIsRemovedAndThePictureMadeAndKeptAgain) {
  struct Damage {
    const char* what;
    std::function<std::string(std::string)> apply;
  };
  const std::vector<Damage> damages{
      {"empty", [](std::string) { return std::string(); }},
      {"cut in the header", [](std::string bytes) { return bytes.substr(0, 20); }},
      {"cut in the pixels", [](std::string bytes) { return bytes.substr(0, bytes.size() - 7); }},
      {"a byte more", [](std::string bytes) { return bytes + "x"; }},
      {"a pixel changed", [](std::string bytes) { return Flip(bytes, bytes.size() / 2, 0x01); }},
      {"another magic", [](std::string bytes) { return Flip(bytes, 0, 0x20); }},
      {"its width changed", [](std::string bytes) { return Flip(bytes, 16, 0x02); }},
      {"its opacity changed", [](std::string bytes) { return Flip(bytes, 24, 0x01); }},
  };
  Result<Raster> fresh = RasteriseSvg(kRing, 0);
  ASSERT_TRUE(fresh.ok());
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    ArtDiskCache cache(folder_, "1.0", log_);
    const fs::path file = cache.FileFor(kRing, 0);
    ASSERT_TRUE(cache.Keep(kRing, 0, *fresh));
    WriteFile(file, damage.apply(ReadFile(file)));
    EXPECT_FALSE(cache.Find(kRing, 0));
    EXPECT_FALSE(fs::exists(file)) << "removed";
    WriteFile(file, damage.apply(ReadFile(AssetFolder() / "gem-red.svg")));
    Result<Raster> made = cache.Rasterise(kRing, 0);
    ASSERT_TRUE(made.ok());
    EXPECT_TRUE(SamePicture(*made, *fresh));
    std::optional<Raster> again = cache.Find(kRing, 0);
    ASSERT_TRUE(again) << "kept sound over the damaged one";
    EXPECT_TRUE(SamePicture(*again, *fresh));
  }
}

// Made sure of ahead, a picture is kept once: missing or with a header not ours it is drawn
// and kept, so a later read gives the picture rasterised; kept already it stays as it was.
TEST_F(ArtDiskCacheTest, EnsuringAPictureKeepsItWhenNoSoundFileHoldsIt) {
  Result<Raster> fresh = RasteriseSvg(kRing, 30);
  ASSERT_TRUE(fresh.ok());
  ArtDiskCache cache(folder_, "1.0", log_);
  const fs::path file = cache.FileFor(kRing, 30);
  ASSERT_TRUE(cache.Ensure(kRing, 30)) << "missing";
  std::optional<Raster> kept = cache.Find(kRing, 30);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(SamePicture(*kept, *fresh));
  const auto written = fs::last_write_time(file) - std::chrono::minutes(5);
  fs::last_write_time(file, written);
  ASSERT_TRUE(cache.Ensure(kRing, 30)) << "kept";
  EXPECT_EQ(fs::last_write_time(file), written) << "neither read nor written again";
  WriteFile(file, Flip(ReadFile(file), 0, 0x20));
  ASSERT_TRUE(cache.Ensure(kRing, 30)) << "another magic";
  kept = cache.Find(kRing, 30);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(SamePicture(*kept, *fresh));
  WriteFile(folder_.parent_path() / "none", "in the way");
  EXPECT_FALSE(ArtDiskCache(folder_.parent_path() / "none" / "art", "1.0", log_).Ensure(kRing, 30));
}

TEST_F(ArtDiskCacheTest, AnotherVersionsPicturesAreNeverRead) {
  {
    ArtDiskCache old(folder_, "1.0", log_);
    ASSERT_TRUE(old.Rasterise(kSquare, 0).ok());
  }
  ArtDiskCache newer(folder_, "1.1", log_);
  EXPECT_FALSE(newer.Find(kSquare, 0));
  EXPECT_FALSE(newer.Peek(kSquare, 0));
  ASSERT_TRUE(newer.Rasterise(kSquare, 0).ok());
  EXPECT_TRUE(newer.Find(kSquare, 0));
  ArtDiskCache old(folder_, "1.0", log_);
  EXPECT_TRUE(old.Find(kSquare, 0)) << "each version keeps its own";
}

// The game goes on drawing, with one warning, when the cache's folder cannot be made.
TEST_F(ArtDiskCacheTest, AFolderThatCannotBeWrittenIsWarnedAboutOnceAndArtIsStillDrawn) {
  fs::create_directories(folder_.parent_path());
  WriteFile(folder_.parent_path() / "file", "in the way");
  ArtDiskCache cache(folder_.parent_path() / "file" / "art", "1.0", log_);
  EXPECT_FALSE(cache.writable());
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_NE(warnings_[0].find("cannot be written"), std::string::npos) << warnings_[0];
  Result<Raster> fresh = RasteriseSvg(kSquare, 0);
  for (int i = 0; i < 3; ++i) {
    Result<Raster> made = cache.Rasterise(kSquare, 0);
    ASSERT_TRUE(made.ok());
    EXPECT_TRUE(SamePicture(*made, *fresh));
  }
  EXPECT_FALSE(cache.Keep(kSquare, 0, *fresh));
  EXPECT_EQ(warnings_.size(), 1u);
}

// Past its bound the folder lets go of the pictures least recently used, never of the one just
// kept.
TEST_F(ArtDiskCacheTest, PastItsBoundTheLeastRecentlyUsedFilesGo) {
  Result<Raster> picture = RasteriseSvg(kSquare, 0);
  ASSERT_TRUE(picture.ok());
  const std::uintmax_t fileBytes = 40 + 40 * 30 * 4;
  ArtDiskCache cache(folder_, "1.0", log_, 3 * fileBytes);
  std::vector<fs::path> files;
  const auto now = fs::file_time_type::clock::now();
  for (int width = 1; width <= 3; ++width) {
    const std::string svg = kSquare + std::string(width, ' ');
    ASSERT_TRUE(cache.Keep(svg, 0, *picture));
    files.push_back(cache.FileFor(svg, 0));
    EXPECT_EQ(fs::file_size(files.back()), fileBytes);
    fs::last_write_time(files.back(), now - std::chrono::minutes(10 - width));
  }
  // Used now, the oldest written becomes the newest used.
  ASSERT_TRUE(cache.Find(kSquare + " ", 0));
  ASSERT_TRUE(cache.Keep(kSquare + "    ", 0, *picture));
  EXPECT_TRUE(fs::exists(files[0]));
  EXPECT_FALSE(fs::exists(files[1])) << "least recently used";
  EXPECT_TRUE(fs::exists(files[2]));
  EXPECT_TRUE(fs::exists(cache.FileFor(kSquare + "    ", 0)));
}

}  // namespace
}  // namespace gemtide
