// icon_render: draws an SVG picture as square PNGs of the given sizes, for the desktop's icon
// theme at install time.
//   icon_render PICTURE.svg OUTDIR SIZE...   writes OUTDIR/SIZExSIZE.png for each size
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/render/backend/svg_gradient_units.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: icon_render PICTURE.svg OUTDIR SIZE...\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "icon_render: cannot read %s\n", argv[1]);
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // Drawn as the game draws it, so the icon matches the picture in the menu.
  const std::string svg = ink::GradientFractionsAsPercent(text.str());
  const std::filesystem::path out = argv[2];
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  for (int i = 3; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size <= 0 || size > 4096) {
      std::fprintf(stderr, "icon_render: %s is not a size in pixels\n", argv[i]);
      return 2;
    }
    SDL_RWops* file = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    SDL_Surface* picture = file ? IMG_LoadSizedSVG_RW(file, size, size) : nullptr;
    if (file) SDL_RWclose(file);
    if (!picture) {
      std::fprintf(stderr, "icon_render: cannot draw %s: %s\n", argv[1], SDL_GetError());
      return 1;
    }
    const std::string name =
        (out / (std::to_string(size) + "x" + std::to_string(size) + ".png")).string();
    const bool saved = IMG_SavePNG(picture, name.c_str()) == 0;
    SDL_FreeSurface(picture);
    if (!saved) {
      std::fprintf(stderr, "icon_render: cannot write %s: %s\n", name.c_str(), SDL_GetError());
      return 1;
    }
  }
  return 0;
}
