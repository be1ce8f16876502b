/*
 * Plays a list of candidate scripts through a session, tallies the winners and prints the result
 * as one line. Each candidate counts as one try however many seeds it is played under.
 */
#include "game/level_tools/level_solver.h"

#include <algorithm>
#include <cmath>

#include "engine/core/format.h"
#include "game/level_tools/level_session.h"

namespace ink {

// An error replaces the whole summary. The share is rounded to a tenth of a percent, so 1 win in 7
// reads 14.3%, and a unit such as "strokes" loses its final s in "no stroke won".
std::string SolveReport::Line() const {
  std::string head = level.file + ": ";
  if (!error.empty()) return head + error;
  std::string s = planned ? head + Format("{0} in {1} {2}",
                                          hasWinner ? "a win found" : "no win found", tried, unit)
                          : head + Format("{0} of {1} {2} win ({3}%)", won, tried, unit,
                                          std::round(Share() * 1000) / 10);
  if (hasWinner)
    s += Format("; fastest wins at {0} s: {1}", std::round(fastestSeconds * 100) / 100, fastest);
  else if (!planned)
    s += "; no " + (unit.ends_with('s') ? unit.substr(0, unit.size() - 1) : unit) + " won";
  for (const auto& [name, value] : figures) s += "; " + name + " " + value;
  return s;
}

SolveReport SolveByCandidates(LevelSession& session, const LevelEntry& level,
                              const std::vector<Candidate>& candidates,
                              const SolveOptions& options) {
  SolveReport report;
  report.level = level;
  std::vector<uint32_t> seeds = options.seeds;
  if (seeds.empty()) seeds.push_back(session.def().seed);
  for (size_t i = 0; i < candidates.size(); ++i) {
    bool won = true;
    double seconds = 0;  // the slowest seed's
    for (uint32_t seed : seeds) {
      AttemptResult r = session.Play(level, candidates[i].script, seed);
      if (!r.error.empty()) {
        // An attempt that cannot be played ends the solve; the counts so far stay in the report.
        report.error = r.error;
        return report;
      }
      seconds = std::max(seconds, r.seconds);
      if (r.outcome != Outcome::Won) {
        won = false;
        break;  // one lost seed is enough
      }
    }
    ++report.tried;
    report.wins.push_back(won);
    if (!won) continue;
    ++report.won;
    // Compares slowest seeds: wins at 2 s and 3.5 s count as 3.5. On a tie the earlier candidate
    // stays.
    if (!report.hasWinner || seconds < report.fastestSeconds) {
      report.hasWinner = true;
      report.fastestIndex = int(i);
      report.fastest = candidates[i].description;
      report.fastestSeconds = seconds;
    }
    // Leaves `wins` shorter than the candidate list.
    if (options.stopAtFirstWin) break;
  }
  return report;
}

}  // namespace ink
