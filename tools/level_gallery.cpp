// Renders every level of a mode headless into one numbered contact sheet.
//   level_gallery --mode NAME [--data DIR] [--scene NAME] [--columns N] [--thumb WxH] OUT.png
#include "game/level_tools/level_gallery.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/level_tools/level_mode.h"
#include "game/level_tools/tool_args.h"

namespace {

// Turns the command line into a gallery definition, has RenderGallery draw the contact sheet into
// the one named PNG, and reports how many levels were pictured. The option callbacks set the
// columns and thumbnail size during StartTool, and the session's picture size is worked out from
// them afterwards. A usage mistake ends the run before anything is rendered.
constexpr const char* kTool = "level_gallery";
const char* kUsage =
    "usage: level_gallery --mode NAME [--data DIR] [--scene NAME] [--columns N] [--thumb WxH]\n"
    "                     OUT.png\n"
    "  Places every level the mode's scene lists in the headless game, takes its picture a\n"
    "  moment after it starts, and writes all of them, numbered, into one PNG. A level that\n"
    "  cannot be pictured gets a red cell and a line on stderr; the exit status is then 1.\n"
    "  --columns N    cells per row (default 8)\n"
    "  --thumb WxH    size of each picture in px (default 320x180; rendered at twice that)\n";

}  // namespace

int main(int argc, char** argv) {
  ink::GalleryDef def;
  const std::vector<ink::ToolOption> own{
      {"--columns", true,
       [&](const std::string& v) {
         return std::string(
             ink::ParseWhole(v, 1, 64, def.columns) ? "" : "--columns needs a number from 1 to 64");
       }},
      {"--thumb", true, [&](const std::string& v) {
         return std::string(ink::ParseSize(v, 16, 2048, def.thumbWidth, def.thumbHeight)
                                ? ""
                                : "--thumb needs WxH in px, e.g. 320x180");
       }}};
  const ink::ToolStart start =
      ink::StartTool(kTool, kUsage, argc, argv, own, INKFALL_DEFAULT_DATA_DIR);
  if (!start.mode) return start.status;
  const ink::ToolCommandLine& cl = start.line;
  const ink::LevelMode& mode = *start.mode;
  std::string err;
  if (cl.words.size() > 1) return ink::ToolUsageError(kTool, kUsage, "only one output file");
  const std::string out = cl.words.empty() ? "" : cl.words[0];
  if (out.empty()) return ink::ToolUsageError(kTool, kUsage, "name the PNG to write");
  // This assignment replaces the whole session definition, so the width and height below must be
  // set after it or they would be lost.
  def.session = start.Session();
  // Twice the thumbnail in both directions: a 320x180 cell is rendered at 640x360.
  def.session.width = def.thumbWidth * 2;
  def.session.height = def.thumbHeight * 2;
  // The one free word is the output file, so no levels can be named and just the folder and scene
  // are passed on.
  def.levels.dataDir = cl.dataDir;
  def.levels.sceneName = cl.sceneName;
  ink::SetLogToStderr(false);

  ink::GalleryReport report = ink::RenderGallery(mode, def, out);
  if (!report.error.empty()) {
    std::fprintf(stderr, "%s: %s\n", kTool, report.error.c_str());
    return 1;
  }
  // Problems go to stderr, which keeps stdout to the summary line.
  for (const std::string& p : report.problems) std::fprintf(stderr, "%s\n", p.c_str());
  std::printf("%d level%s pictured in %s\n", report.pictured, report.pictured == 1 ? "" : "s",
              out.c_str());
  return report.ok() ? 0 : 1;
}
