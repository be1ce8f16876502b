// Searches for winning tries of its own on a mode's levels: is a level still winnable, and how
// easily? The share of tries that win is a rough difficulty figure.
//   level_solve --mode NAME [--data DIR] [--scene NAME] [--grid COLSxROWS] [--seeds A-B]
//               [--first] [--print-solution] (--all | LEVEL...)
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/level_tools/level_mode.h"
#include "game/level_tools/level_session.h"
#include "game/level_tools/level_solver.h"
#include "game/level_tools/tool_args.h"

namespace {

// Runs a mode's own solver over the chosen levels and prints one result line for each level it
// solves. Options are parsed first, then the selection is checked and the campaign read, and a
// single game session is started and shared by the solves that follow. The exit status is 0 when
// no solved level came back without a winner.
constexpr const char* kTool = "level_solve";
const char* kUsage =
    "usage: level_solve --mode NAME [--data DIR] [--scene NAME] [--grid COLSxROWS]\n"
    "                   [--seeds A-B] [--first] [--print-solution] (--all | LEVEL...)\n"
    "  Plays the mode's bot on each level in the headless game (mode 1: straight and bent\n"
    "  strokes over a grid of the draw area) and prints, per level, how many of its tries won\n"
    "  and the fastest winner. Exit status 1 when a level has no winner.\n"
    "  LEVEL             a template name, a file stem (level_07), a level number, or P7 (pool)\n"
    "  --all             every level the scene lists (a file it does not list is noted)\n"
    "  --grid COLSxROWS  the grid the bot spreads its tries over (default: the mode's)\n"
    "  --seeds A-B       a try wins only when it wins under every seed from A to B\n"
    "  --first           stop at the first winner (no share, just: winnable?)\n"
    "  --print-solution  print the fastest winner as a solution file\n";

}  // namespace

int main(int argc, char** argv) {
  ink::SolveOptions options;
  bool all = false, printSolution = false;
  // Makes the callback for an option that takes no value. It keeps a reference to the caller's
  // bool, so that bool has to outlive the option list.
  auto flag = [](bool& on) {
    return [&on](const std::string&) {
      on = true;
      return std::string();
    };
  };
  const std::vector<ink::ToolOption> own{
      {"--grid", true,
       [&](const std::string& v) {
         return std::string(ink::ParseSize(v, 1, 100, options.columns, options.rows)
                                ? ""
                                : "--grid needs COLSxROWS, e.g. 6x3");
       }},
      {"--seeds", true,
       [&](const std::string& v) {
         return std::string(
             ink::ParseSeeds(v, 1000, options.seeds) ? "" : "--seeds needs A-B, e.g. 1-5");
       }},
      {"--first", false, flag(options.stopAtFirstWin)},
      {"--print-solution", false, flag(printSolution)},
      {"--all", false, flag(all)}};
  const ink::ToolStart start =
      ink::StartTool(kTool, kUsage, argc, argv, own, INKFALL_DEFAULT_DATA_DIR);
  if (!start.mode) return start.status;
  const ink::ToolCommandLine& cl = start.line;
  const ink::LevelMode& mode = *start.mode;
  std::string err;
  // Rejects both and neither. With --all alone this compares true with false and passes; with
  // levels alone, false with true, and passes; --all plus a level is true with true, an error, and
  // so is giving nothing, false with false.
  if (all == !cl.words.empty())
    return ink::ToolUsageError(kTool, kUsage, "give either --all or the levels to solve");
  ink::SetLogToStderr(false);

  ink::LevelSelection selection;
  if (err = ink::ToolSelection(mode, cl, cl.words, selection); !err.empty())
    return ink::ToolUsageError(kTool, kUsage, err);
  const ink::CampaignInfo campaign = ink::ReadCampaign(mode.Campaign(), selection);
  ink::LevelSession game(mode, start.Session());
  // Init runs once, before the first Solve, and a failure here ends the tool with no level tried.
  if (err = game.Init(); !err.empty()) {
    std::fprintf(stderr, "%s: %s\n", kTool, err.c_str());
    return 1;
  }
  bool everyLevelWinnable = true;
  // In the order typed (or the campaign's), each template once.
  std::vector<std::string> names = selection.only;
  // Filled by ToPlay below, so it stays empty when the selection already holds names.
  std::vector<ink::LevelEntry> drafts;
  if (names.empty())
    for (const ink::LevelEntry& e : campaign.ToPlay(selection, &drafts))
      names.push_back(e.templateName);
  for (const ink::LevelEntry& d : drafts)
    std::printf("%s\n", ink::DraftNote(d, campaign.def.sceneName).c_str());
  // The outer loop sets the order of the output; the inner one finds the campaign entry for the
  // name. The break after a match keeps a template that the campaign lists twice from being solved
  // twice for one name.
  for (const std::string& name : names) {
    for (const ink::LevelEntry& e : campaign.levels) {
      if (e.templateName != name) continue;
      ink::SolveReport r = mode.Solve(game, e, options);
      std::printf("%s\n", r.Line().c_str());
      if (printSolution && r.hasWinner) std::printf("%s", r.solutionText.c_str());
      // One level without a winner makes this false for good, but the loop goes on so the
      // remaining levels still get their lines.
      everyLevelWinnable &= r.hasWinner;
      break;
    }
  }
  return everyLevelWinnable ? 0 : 1;
}
