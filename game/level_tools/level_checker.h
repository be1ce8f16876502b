#pragma once
// Proves a mode's levels in the real game: each level's stored solution must win, under every
// seed, on every window, and moved a few frames earlier and later; the mode's other attempts
// (no stroke, a miss, the first hurdle) must come to what the mode says. Every attempt runs in
// one process, a session per window. Game thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/input/input_script.h"
#include "game/level_tools/campaign.h"
#include "game/level_tools/level_session.h"

namespace ink {

class LevelMode;

// What an attempt must come to.
enum class Expect {
  Win,
  NotWin,     // failed or undecided
  Fail,       // failed, not merely undecided
  Undecided,  // neither won nor failed in its time
};
const char* ExpectName(Expect e);  // "must win", "must not win", ...
bool Meets(Outcome outcome, Expect expect);

// One attempt of the mode's besides the solution.
struct Trial {
  std::string name;  // "no stroke", "miss (own script)"
  InputScript script;
  Expect expect = Expect::NotWin;
  std::string error;  // the attempt could not be made (no draw area to miss in)
};

struct WindowSize {
  int width = 1280, height = 720;  // px
  std::string Text() const;        // "1280x720"
};

// What the test command asks of a mode's shipped levels on one window.
struct ProofDef {
  std::vector<uint32_t> seeds;  // the solution must win under each; empty: seed 1
  std::vector<int> shifts;      // and started this many frames earlier or later
};

struct CheckerDef {
  SessionDef session;  // data folder and defaults; its size when `windows` is empty
  LevelSelection levels;
  std::vector<uint32_t> seeds;      // the solution must win under each; empty: session.seed
  std::vector<WindowSize> windows;  // each window a session; empty: the session's size
  std::vector<int> shifts;          // frames the solution is also played earlier (<0) or later
  double noStrokeSeconds = 6;       // how long a mode's idle trial waits, s
};

struct AttemptRecord {
  std::string name;  // "solution" or the trial's
  Expect expect = Expect::Win;
  uint32_t seed = 1;
  WindowSize window;
  int shift = 0;  // frames
  AttemptResult result;
  // Met its expectation; a run that must win also kept in sight (no Hidden line).
  bool ok() const {
    return result.error.empty() && Meets(result.outcome, expect) &&
           (expect != Expect::Win || result.hidden.empty());
  }
};

struct LevelCheck {
  LevelEntry level;
  std::string solutionFile;
  std::vector<AttemptRecord> attempts;  // in play order
  std::string error;  // no solution, a script that does not parse, a level that won't play
  bool ok() const;    // every attempt met its expectation, no error
  // One line for the report: each attempt's outcome and time; several runs of one attempt
  // (seeds, windows, shifts) as a count, with the ones that went wrong spelt out.
  std::string Line() const;
  // The first record of that name (and seed), or null.
  const AttemptRecord* Find(const std::string& name) const;
};

// The solution's runs and the mode's trials for one level in one session (one window).
void CheckLevelInSession(LevelSession& session, const LevelEntry& level, const CheckerDef& def,
                         LevelCheck& check);
// One level in one session, as a check of its own.
LevelCheck CheckLevel(LevelSession& session, const LevelEntry& level, const CheckerDef& def);

struct CheckReport {
  std::vector<LevelCheck> levels;
  std::vector<LevelEntry> drafts;  // files the scene does not list, when no level was named
  std::string sceneName;           // the scene that lists the levels
  std::string error;               // the game did not start
  bool ok() const;
};
// Every level the scene lists (or def.levels.only), on every window; unnamed drafts are left
// out (see CampaignInfo::ToPlay).
CheckReport CheckLevels(const LevelMode& mode, const CheckerDef& def);

}  // namespace ink
