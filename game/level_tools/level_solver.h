#pragma once
// A mode's solver bot and the figure it gives: the share of the bot's tries that win (the
// lower, the harder a level is to hit), with the fastest winner kept as a solution a designer
// can store. Modes whose bot plays a fixed list of tries use SolveByCandidates; a planner that
// chooses its tries as it goes fills a SolveReport itself. Game thread only.
#include <string>
#include <utility>
#include <vector>

#include "engine/input/input_script.h"
#include "game/level_tools/campaign.h"

namespace ink {

class LevelSession;

// What the command line can ask of any mode's bot.
struct SolveOptions {
  int columns = 0, rows = 0;    // a grid the bot spreads its tries over; 0: the mode's own
  bool stopAtFirstWin = false;  // only: is it winnable?
  std::vector<uint32_t> seeds;  // a try wins when it wins under each; empty: the mode's
};

// One try of a bot: what it is in a designer's words, and how it is played.
struct Candidate {
  std::string description;  // "centre (2.22, 2.2), length 4, angle 30, straight"
  InputScript script;
};

struct SolveReport {
  LevelEntry level;
  std::string unit = "strokes";  // what a try is called in the report
  int tried = 0;
  int won = 0;
  bool hasWinner = false;
  int fastestIndex = -1;      // into the candidates, when the bot played a list
  std::string fastest;        // the winner that won soonest, described
  double fastestSeconds = 0;  // its time to the win (the slowest of its seeds), s
  std::string solutionText;   // the fastest winner as a solution file
  // Further figures of the mode's bot, in report order: {"shortest path", "12.4 units"}.
  std::vector<std::pair<std::string, std::string>> figures;
  std::vector<bool> wins;  // SolveByCandidates: which candidates won, in their order
  // A bot that plans its way rather than sampling tries: its share says nothing, so the line
  // gives how many tries it took to find (or not find) a winner.
  bool planned = false;
  std::string error;
  double Share() const { return tried > 0 ? double(won) / tried : 0; }
  std::string Line() const;
};

// Plays every candidate under each seed (the session's seed when none are given); one wins
// when it wins under all of them. The mode writes solutionText from the winner afterwards.
SolveReport SolveByCandidates(LevelSession& session, const LevelEntry& level,
                              const std::vector<Candidate>& candidates,
                              const SolveOptions& options);

}  // namespace ink
