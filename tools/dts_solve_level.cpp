// Searches for winning strokes of its own on mode-1 levels: is a level still winnable, and how
// easily? The share of tried strokes that win is a rough difficulty figure.
//   dts_solve_level [--data DIR] [--scene NAME] [--grid COLSxROWS] [--first] [--print-solution]
//                   (--all | LEVEL...)
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/dts/level_tools/stroke_solver.h"
#include "game/dts/level_tools/tool_args.h"

#ifndef INKFALL_DEFAULT_DATA_DIR
// Taken as the data folder when neither the build nor --data names one.
#define INKFALL_DEFAULT_DATA_DIR "data"
#endif

namespace {

const char* kUsage =
    "usage: dts_solve_level [--data DIR] [--scene NAME] [--grid COLSxROWS] [--first]\n"
    "                       [--print-solution] (--all | LEVEL...)\n"
    "  Tries straight and bent strokes over a grid of the draw area (centres; lengths 1, 2.5\n"
    "  and 4 units and 60% and 90% of the area's width; angles 0, +-30, +-60 and 90 degrees)\n"
    "  in the headless game and prints, per level, how many won and the fastest winner.\n"
    "  Exit status 1 when a level has no winner.\n"
    "  LEVEL             a template name, a file stem (level_07), a level number, or P7 (pool)\n"
    "  --all             every level the scene lists\n"
    "  --grid COLSxROWS  stroke centres across and up the draw area (default 5x3)\n"
    "  --first           stop at the first winning stroke (no share, just: winnable?)\n"
    "  --print-solution  print the fastest winner as a solution file\n"
    "  --data DIR        the data folder (default: the one the game was built with)\n"
    "  --scene NAME      the mode scene (default: GameplayDTS)\n";

// Status 2 is kept for a wrong command line or level name; a game that cannot start and a level
// without a winner both give 1.
int Usage(const std::string& why) {
  std::fprintf(stderr, "dts_solve_level: %s\n%s", why.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  ink::SessionDef session;
  ink::SolverDef solver;
  bool all = false, printSolution = false;
  // Makes the handler for an option that takes no value: it ignores its argument, sets the given
  // bool and never fails. The handler keeps a reference to that bool, so the variable must outlive
  // the parsing; those used below are declared above for that reason.
  auto flag = [](bool& on) {
    return [&on](const std::string&) {
      on = true;
      return std::string();
    };
  };
  const std::vector<ink::ToolOption> own{
      {"--grid", true,
       [&](const std::string& v) {
         // Columns come first: "6x3" sets 6 columns and 3 rows, each allowed from 1 to 100.
         return std::string(ink::ParseSize(v, 1, 100, solver.columns, solver.rows)
                                ? ""
                                : "--grid needs COLSxROWS, e.g. 6x3");
       }},
      {"--first", false, flag(solver.stopAtFirstWin)},
      {"--print-solution", false, flag(printSolution)},
      {"--all", false, flag(all)}};
  const ink::ToolCommandLine cl =
      ink::ParseToolArgs(argc, argv, own, INKFALL_DEFAULT_DATA_DIR, session.sceneName);
  if (cl.help) return std::fputs(kUsage, stdout), 0;
  if (!cl.error.empty()) return Usage(cl.error);
  session.dataDir = cl.dataDir;
  session.sceneName = cl.sceneName;
  const std::vector<std::string>& typed = cl.words;
  // Exactly one of the two must be given. With --all and a level both sides are true, with neither
  // both are false, and either way they are equal and the line is refused.
  if (all == !typed.empty()) return Usage("give either --all or the levels to solve");
  ink::SetLogToStderr(false);

  ink::ValidatorDef levels;
  levels.dataDir = session.dataDir;
  levels.sceneName = session.sceneName;
  // Read once and used twice: to turn the command line into template names, and below to find the
  // entry behind each name.
  const ink::CampaignInfo campaign = ink::ReadCampaign(levels);
  std::vector<std::string> names;
  if (all) {
    for (const ink::LevelEntry& e : campaign.levels) names.push_back(e.templateName);
  } else if (std::string err = ink::ResolveLevelNames(campaign, typed, names); !err.empty()) {
    return Usage(err);
  }

  // One session serves all the levels. It is started only after the names are resolved, so a
  // mistyped level is reported without starting the game.
  ink::LevelSession game(session);
  if (std::string err = game.Init(); !err.empty()) {
    std::fprintf(stderr, "dts_solve_level: %s\n", err.c_str());
    return 1;
  }
  bool everyLevelWinnable = true;
  // The outer loop runs over the names, so reports come out in the order of `names`, not of the
  // campaign.
  for (const std::string& name : names) {
    for (const ink::LevelEntry& e : campaign.levels) {
      if (e.templateName != name) continue;
      ink::SolveReport r = ink::SolveLevel(game, e, solver);
      std::printf("%s\n", r.Line().c_str());
      // The solution is printed right after its level's own line, and only when there is a winner
      // to print.
      if (printSolution && r.hasWinner) std::printf("%s", r.SolutionText(solver.script).c_str());
      // Once a level has no winner this stays false, but the remaining levels are still solved and
      // reported.
      everyLevelWinnable &= r.hasWinner;
      // Stops at the first entry with this template name, so a name gives one report even if the
      // campaign lists the template more than once.
      break;
    }
  }
  return everyLevelWinnable ? 0 : 1;
}
