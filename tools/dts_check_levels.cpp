// Plays every mode-1 level's stored solution and two attempts that must not win, headless.
//   dts_check_levels [--data DIR] [--scene NAME] [--window WxH] [--log FILE] [LEVEL...]
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/dts/level_tools/level_checker.h"
#include "game/dts/level_tools/tool_args.h"

#ifndef INKFALL_DEFAULT_DATA_DIR
// Used when the build defines no folder. It is a relative path, so it then depends on the
// directory the tool is started from.
#define INKFALL_DEFAULT_DATA_DIR "data"
#endif

namespace {

const char* kUsage =
    "usage: dts_check_levels [--data DIR] [--scene NAME] [--window WxH] [--log FILE]\n"
    "                        [LEVEL...]\n"
    "  Plays each mode-1 level in the headless game three times: its stored solution\n"
    "  (levels/dts/level_NN.solution.txt under the data folder), no stroke at all, and a short\n"
    "  stroke far from every enemy (or level_NN.miss.txt when there is one). Prints one line\n"
    "  per level with each outcome and its time. Exit status 1 when a solution does not win or\n"
    "  a miss does.\n"
    "  LEVEL          a template name, a file stem (level_07), a level number, or P7 (pool)\n"
    "  --data DIR     the data folder (default: the one the game was built with)\n"
    "  --scene NAME   the mode scene (default: GameplayDTS)\n"
    "  --window WxH   the window the game is played in, px (default 1280x720); taps are\n"
    "                 in world units, so a level must play the same on any shape\n"
    "  --log FILE     write the game's log lines here\n";

// Returns 2 so that a script can tell a bad command line from a failed check, which exits with 1.
// main returns this value directly.
int Usage(const std::string& why) {
  std::fprintf(stderr, "dts_check_levels: %s\n%s", why.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Filled in stages: the option handlers write the window size while the line is parsed, then the
  // folder and scene are copied in from the result. Its initial scene name is what the parser gets
  // as the default.
  ink::CheckerDef def;
  std::string logFile;
  const std::vector<ink::ToolOption> own{
      {"--window", true,
       [&](const std::string& v) {
         // Each side must lie within 16 to 8192; "960x720" gives width 960 and height 720.
         return std::string(ink::ParseSize(v, 16, 8192, def.session.width, def.session.height)
                                ? ""
                                : "--window needs WxH in pixels, e.g. 960x720");
       }},
      {"--log", true, [&](const std::string& v) {
         logFile = v;
         return std::string();
       }}};
  const ink::ToolCommandLine cl =
      ink::ParseToolArgs(argc, argv, own, INKFALL_DEFAULT_DATA_DIR, def.session.sceneName);
  // Help is answered before errors are looked at, goes to stdout and counts as success.
  if (cl.help) return std::fputs(kUsage, stdout), 0;
  if (!cl.error.empty()) return Usage(cl.error);
  def.session.dataDir = cl.dataDir;
  def.session.sceneName = cl.sceneName;
  const std::vector<std::string>& typed = cl.words;
  ink::SetLogToStderr(false);
  // A log file that cannot be opened is treated as a usage error, so the tool stops before any
  // level is played.
  if (!logFile.empty() && !ink::SetLogFile(logFile)) return Usage("cannot write " + logFile);

  // The level list must come from the same folder and scene as the session that plays it. Both are
  // set before ReadCampaign, which reads them from def.levels.
  def.levels.dataDir = def.session.dataDir;
  def.levels.sceneName = def.session.sceneName;
  // With no LEVEL typed, `only` keeps its initial value. Otherwise the typed names are resolved
  // against the campaign, and one that fails ends the run with status 2.
  if (!typed.empty()) {
    std::string err = ink::ResolveLevelNames(ink::ReadCampaign(def.levels), typed, def.levels.only);
    if (!err.empty()) return Usage(err);
  }
  ink::CheckReport report = ink::CheckLevels(def);
  // An error of the run as a whole: no per-level lines or summary are printed.
  if (!report.error.empty()) {
    std::fprintf(stderr, "dts_check_levels: %s\n", report.error.c_str());
    return 1;
  }
  int failed = 0;
  for (const ink::LevelCheck& c : report.levels) {
    std::printf("%s\n", c.Line().c_str());
    // Adds 1 for each level that is not ok. The count is only for the summary; the exit status
    // comes from report.ok().
    failed += !c.ok();
  }
  std::printf("%zu level%s played, %d failed\n", report.levels.size(),
              report.levels.size() == 1 ? "" : "s", failed);
  return report.ok() ? 0 : 1;
}
