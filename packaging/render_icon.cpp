// Renders the program's icon as a square PNG of one size, for the icon theme's fixed sizes.
// Usage: gemtide_render_icon SIZE FILE.png
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/svg_art.h"
#include "frontend/window_icon.h"

int main(int argc, char** argv) {
  const int size = argc == 3 ? std::atoi(argv[1]) : 0;
  if (size <= 0) {
    std::fputs("usage: gemtide_render_icon SIZE FILE.png\n", stderr);
    return 2;
  }
  gemtide::Result<gemtide::Raster> icon = gemtide::RasteriseSvg(gemtide::kIconSvg, size);
  if (!icon) {
    std::fprintf(stderr, "gemtide_render_icon: %s\n", icon.error().message.c_str());
    return 1;
  }
  if (icon->surface->w != size || icon->surface->h != size) {
    std::fprintf(stderr, "gemtide_render_icon: the icon is not square\n");
    return 1;
  }
  if (IMG_SavePNG(icon->surface.get(), argv[2]) != 0) {
    std::fprintf(stderr, "gemtide_render_icon: %s: %s\n", argv[2], IMG_GetError());
    return 1;
  }
  return 0;
}
