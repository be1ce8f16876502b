// Renders every mode-1 level headless into one numbered contact sheet.
//   dts_level_gallery [--data DIR] [--scene NAME] [--columns N] [--thumb WxH] OUT.png
#include <cstdio>
#include <string>

#include "engine/core/log.h"
#include "game/dts/level_tools/level_gallery.h"

#ifndef INKFALL_DEFAULT_DATA_DIR
#define INKFALL_DEFAULT_DATA_DIR "data"
#endif

namespace {

const char* kUsage =
    "usage: dts_level_gallery [--data DIR] [--scene NAME] [--columns N] [--thumb WxH] OUT.png\n"
    "  Places every mode-1 level the scene lists in the headless game, takes its picture a\n"
    "  moment after it starts, and writes all of them, numbered, into one PNG. A level that\n"
    "  cannot be pictured gets a red cell and a line on stderr; the exit status is then 1.\n"
    "  --columns N    cells per row (default 8)\n"
    "  --thumb WxH    size of each picture in px (default 320x180; rendered at twice that)\n"
    "  --data DIR     the data folder (default: the one the game was built with)\n"
    "  --scene NAME   the mode scene (default: GameplayDTS)\n";

int Usage(const std::string& why) {
  std::fprintf(stderr, "dts_level_gallery: %s\n%s", why.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  ink::GalleryDef def;
  def.session.dataDir = INKFALL_DEFAULT_DATA_DIR;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    std::string v;
    char tail = 0;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--data") {
      if (!value(def.session.dataDir)) return Usage("--data needs a folder");
    } else if (a == "--scene") {
      if (!value(def.session.sceneName)) return Usage("--scene needs a name");
    } else if (a == "--columns") {
      if (!value(v) || std::sscanf(v.c_str(), "%d%c", &def.columns, &tail) != 1 ||
          def.columns < 1 || def.columns > 64)
        return Usage("--columns needs a number from 1 to 64");
    } else if (a == "--thumb") {
      if (!value(v) ||
          std::sscanf(v.c_str(), "%dx%d%c", &def.thumbWidth, &def.thumbHeight, &tail) != 2 ||
          def.thumbWidth < 16 || def.thumbHeight < 16 || def.thumbWidth > 2048 ||
          def.thumbHeight > 2048)
        return Usage("--thumb needs WxH in px, e.g. 320x180");
    } else if (!a.empty() && a[0] == '-') {
      return Usage("unknown option " + a);
    } else if (out.empty()) {
      out = a;
    } else {
      return Usage("only one output file");
    }
  }
  if (out.empty()) return Usage("name the PNG to write");
  def.session.width = def.thumbWidth * 2;
  def.session.height = def.thumbHeight * 2;
  def.levels.sceneName = def.session.sceneName;
  ink::SetLogToStderr(false);

  ink::GalleryReport report = ink::RenderGallery(def, out);
  if (!report.error.empty()) {
    std::fprintf(stderr, "dts_level_gallery: %s\n", report.error.c_str());
    return 1;
  }
  for (const std::string& p : report.problems) std::fprintf(stderr, "%s\n", p.c_str());
  std::printf("%d level%s pictured in %s\n", report.pictured, report.pictured == 1 ? "" : "s",
              out.c_str());
  return report.ok() ? 0 : 1;
}
