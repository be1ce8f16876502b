// Plays every level of a mode in the headless game: its stored solution must win (under each
// seed, on each window, shifted a few frames either way), the mode's other attempts must not.
//   level_check --mode NAME [--data DIR] [--scene NAME] [--window WxH[,WxH...]]
//               [--seeds A-B] [--shift N] [--log FILE] [LEVEL...]
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/level_tools/level_checker.h"
#include "game/level_tools/level_mode.h"
#include "game/level_tools/tool_args.h"

namespace {

// Turns the command line into one checker definition, hands it to the level checker and prints the
// report. The option callbacks write straight into that definition while StartTool runs; the
// session and the chosen levels are added afterwards, so all of it is in place when CheckLevels is
// called. Usage mistakes end the run before that call.
constexpr const char* kTool = "level_check";
const char* kUsage =
    "usage: level_check --mode NAME [--data DIR] [--scene NAME] [--window WxH[,WxH...]]\n"
    "                   [--seeds A-B] [--shift N] [--log FILE] [LEVEL...]\n"
    "  Plays each level in the headless game, all in this one process: its stored solution\n"
    "  (levels/MODE/NAME.solution.txt under the data folder) must win, and the mode's other\n"
    "  attempts (no stroke, a miss, ...) must come to what the mode says. Prints one line per\n"
    "  level with each outcome and its time. Exit status 1 when a level fails its check.\n"
    "  With no level named, a file the scene does not list is noted (work in progress).\n"
    "  LEVEL          a template name, a file stem (level_07), a level number, or P7 (pool)\n"
    "  --window WxH   the windows to play in, px, comma-separated (default 1280x720); taps are\n"
    "                 in world units, so a level must play the same on any shape\n"
    "  --seeds A-B    the solution must win under every seed from A to B (default: 1)\n"
    "  --shift N      and started N frames earlier and N later (a timing margin)\n"
    "  --log FILE     write the game's log lines here\n";

}  // namespace

int main(int argc, char** argv) {
  ink::CheckerDef def;
  std::string logFile;
  const std::vector<ink::ToolOption> own{
      {"--window", true,
       [&](const std::string& v) {
         // Giving the option replaces the default window list instead of adding to it.
         def.windows.clear();
         // Cuts the value at its commas. With no comma left, min turns npos into the length, so
         // start passes the end and the loop stops: in 960x720,1280x720 the pieces start at 0 and
         // 8, then start is 17 against a length of 16. Because the test is <=, a trailing comma
         // still yields an empty piece for ParseSize to judge.
         for (size_t start = 0; start <= v.size();) {
           const size_t comma = std::min(v.find(',', start), v.size());
           ink::WindowSize w;
           if (!ink::ParseSize(v.substr(start, comma - start), 16, 8192, w.width, w.height))
             return std::string("--window needs WxH in pixels, e.g. 960x720");
           def.windows.push_back(w);
           start = comma + 1;
         }
         return std::string();
       }},
      {"--seeds", true,
       [&](const std::string& v) {
         return std::string(ink::ParseSeeds(v, 100000, def.seeds) ? ""
                                                                  : "--seeds needs A-B, e.g. 1-20");
       }},
      {"--shift", true,
       [&](const std::string& v) {
         int n = 0;
         if (!ink::ParseWhole(v, 0, 600, n))
           return std::string("--shift needs a number of frames from 0 to 600");
         // N becomes a pair of offsets in frames: 3 gives -3 and 3.
         def.shifts = {-n, n};
         return std::string();
       }},
      {"--log", true, [&](const std::string& v) {
         logFile = v;
         return std::string();
       }}};
  const ink::ToolStart start =
      ink::StartTool(kTool, kUsage, argc, argv, own, INKFALL_DEFAULT_DATA_DIR);
  // Without a mode there is nothing to run, and StartTool has already settled the exit status.
  if (!start.mode) return start.status;
  const ink::ToolCommandLine& cl = start.line;
  const ink::LevelMode& mode = *start.mode;
  std::string err;
  def.session = start.Session();
  ink::SetLogToStderr(false);
  if (!logFile.empty() && !ink::SetLogFile(logFile))
    return ink::ToolUsageError(kTool, kUsage, "cannot write " + logFile);
  // An empty string means success here, as it does for the option callbacks above.
  if (err = ink::ToolSelection(mode, cl, cl.words, def.levels); !err.empty())
    return ink::ToolUsageError(kTool, kUsage, err);

  ink::CheckReport report = ink::CheckLevels(mode, def);
  // A report with an error gets its message on stderr and no summary.
  if (!report.error.empty()) {
    std::fprintf(stderr, "%s: %s\n", kTool, report.error.c_str());
    return 1;
  }
  for (const ink::LevelEntry& d : report.drafts)
    std::printf("%s\n", ink::DraftNote(d, report.sceneName).c_str());
  int failed = 0;
  for (const ink::LevelCheck& c : report.levels) {
    std::printf("%s\n", c.Line().c_str());
    // Adds 1 for a level that is not ok. This count feeds the summary line; the exit status comes
    // from the report's own ok().
    failed += !c.ok();
  }
  std::printf("%zu level%s played, %d failed\n", report.levels.size(),
              report.levels.size() == 1 ? "" : "s", failed);
  return report.ok() ? 0 : 1;
}
