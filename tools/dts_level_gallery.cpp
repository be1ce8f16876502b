// Renders every mode-1 level headless into one numbered contact sheet.
//   dts_level_gallery [--data DIR] [--scene NAME] [--columns N] [--thumb WxH] OUT.png
#include <cstdio>
#include <string>

#include "engine/core/log.h"
#include "game/dts/level_tools/level_gallery.h"
#include "game/dts/level_tools/tool_args.h"

#ifndef INKFALL_DEFAULT_DATA_DIR
// The fallback for --data when the build names no folder, relative to the current directory.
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
  // The reason goes first and the full usage after it, both on stderr, so stdout stays free for
  // the summary line.
  std::fprintf(stderr, "dts_level_gallery: %s\n%s", why.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  ink::GalleryDef def;
  const std::vector<ink::ToolOption> own{
      {"--columns", true,
       [&](const std::string& v) {
         int n = 0;
         char tail = 0;
         // The extra %c catches trailing text: "8" converts one item and passes, "8x" converts two
         // and "x" none, so both are refused. def.columns is written only once the number is known
         // to be within 1 to 64.
         if (std::sscanf(v.c_str(), "%d%c", &n, &tail) != 1 || n < 1 || n > 64)
           return std::string("--columns needs a number from 1 to 64");
         def.columns = n;
         return std::string();
       }},
      {"--thumb", true, [&](const std::string& v) {
         return std::string(ink::ParseSize(v, 16, 2048, def.thumbWidth, def.thumbHeight)
                                ? ""
                                : "--thumb needs WxH in px, e.g. 320x180");
       }}};
  const ink::ToolCommandLine cl =
      ink::ParseToolArgs(argc, argv, own, INKFALL_DEFAULT_DATA_DIR, def.session.sceneName);
  if (cl.help) return std::fputs(kUsage, stdout), 0;
  if (!cl.error.empty()) return Usage(cl.error);
  // The output file is the only plain word allowed, so a second one is refused before anything is
  // rendered or written.
  if (cl.words.size() > 1) return Usage("only one output file");
  def.session.dataDir = cl.dataDir;
  def.session.sceneName = cl.sceneName;
  const std::string out = cl.words.empty() ? "" : cl.words[0];
  // Catches both a missing word and one given as an empty string.
  if (out.empty()) return Usage("name the PNG to write");
  // The window is twice the picture in each direction, so a 320x180 thumb is rendered at 640x360.
  // This has to follow the parsing, because --thumb changes the sizes it reads, and come before
  // RenderGallery, which is given def.
  def.session.width = def.thumbWidth * 2;
  def.session.height = def.thumbHeight * 2;
  def.levels.sceneName = def.session.sceneName;
  ink::SetLogToStderr(false);

  ink::GalleryReport report = ink::RenderGallery(def, out);
  // report.error stands for a run that failed as a whole and ends here with status 1.
  // report.problems holds separate messages, printed below beside the count of levels that were
  // pictured.
  if (!report.error.empty()) {
    std::fprintf(stderr, "dts_level_gallery: %s\n", report.error.c_str());
    return 1;
  }
  for (const std::string& p : report.problems) std::fprintf(stderr, "%s\n", p.c_str());
  std::printf("%d level%s pictured in %s\n", report.pictured, report.pictured == 1 ? "" : "s",
              out.c_str());
  // Problems do not stop the summary from being printed; the status is settled last, by
  // report.ok().
  return report.ok() ? 0 : 1;
}
