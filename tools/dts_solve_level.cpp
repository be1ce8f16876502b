// Searches for winning strokes of its own on mode-1 levels: is a level still winnable, and how
// easily? The share of tried strokes that win is a rough difficulty figure.
//   dts_solve_level [--data DIR] [--scene NAME] [--grid COLSxROWS] [--first] [--print-solution]
//                   (--all | LEVEL...)
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/dts/level_tools/stroke_solver.h"

#ifndef INKFALL_DEFAULT_DATA_DIR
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

int Usage(const std::string& why) {
  std::fprintf(stderr, "dts_solve_level: %s\n%s", why.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  ink::SessionDef session;
  session.dataDir = INKFALL_DEFAULT_DATA_DIR;
  ink::SolverDef solver;
  bool all = false, printSolution = false;
  std::vector<std::string> typed;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--data") {
      if (!value(session.dataDir)) return Usage("--data needs a folder");
    } else if (a == "--scene") {
      if (!value(session.sceneName)) return Usage("--scene needs a name");
    } else if (a == "--grid") {
      int c = 0, r = 0;
      char tail = 0;
      if (!value(v) || std::sscanf(v.c_str(), "%dx%d%c", &c, &r, &tail) != 2 || c < 1 || r < 1 ||
          c > 100 || r > 100)
        return Usage("--grid needs COLSxROWS, e.g. 6x3");
      solver.columns = c;
      solver.rows = r;
    } else if (a == "--first") {
      solver.stopAtFirstWin = true;
    } else if (a == "--print-solution") {
      printSolution = true;
    } else if (a == "--all") {
      all = true;
    } else if (!a.empty() && a[0] == '-') {
      return Usage("unknown option " + a);
    } else {
      typed.push_back(a);
    }
  }
  if (all == !typed.empty()) return Usage("give either --all or the levels to solve");
  ink::SetLogToStderr(false);

  ink::ValidatorDef levels;
  levels.dataDir = session.dataDir;
  levels.sceneName = session.sceneName;
  const ink::CampaignInfo campaign = ink::ReadCampaign(levels);
  std::vector<std::string> names;
  if (all) {
    for (const ink::LevelEntry& e : campaign.levels) names.push_back(e.templateName);
  } else if (std::string err = ink::ResolveLevelNames(campaign, typed, names); !err.empty()) {
    return Usage(err);
  }

  ink::LevelSession game(session);
  if (std::string err = game.Init(); !err.empty()) {
    std::fprintf(stderr, "dts_solve_level: %s\n", err.c_str());
    return 1;
  }
  bool everyLevelWinnable = true;
  for (const std::string& name : names) {
    for (const ink::LevelEntry& e : campaign.levels) {
      if (e.templateName != name) continue;
      ink::SolveReport r = ink::SolveLevel(game, e, solver);
      std::printf("%s\n", r.Line().c_str());
      if (printSolution && r.hasWinner) std::printf("%s", r.SolutionText(solver.script).c_str());
      everyLevelWinnable &= r.hasWinner;
      break;
    }
  }
  return everyLevelWinnable ? 0 : 1;
}
