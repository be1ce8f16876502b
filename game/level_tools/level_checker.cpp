/*
 * Plays levels in the real game and turns what happened into a verdict and a line of text.
 * CheckLevels makes one LevelCheck per level up front, then opens a session per window;
 * CheckLevelInSession appends its runs to that same record, so attempts from several windows pile
 * up under one level. Playing just stores outcomes: LevelCheck::ok() judges them later, and Line()
 * groups them by attempt name, handing a lone run to OneRun and repeated ones to ManyRuns. An
 * error on the check itself stops that level on later windows, while an error on a single attempt
 * fails just that attempt.
 */
#include "game/level_tools/level_checker.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/format.h"
#include "game/level_tools/level_mode.h"
#include "game/level_tools/level_scripts.h"

namespace ink {

namespace {

constexpr size_t kFaultsSpelt = 3;  // runs that went wrong, named one by one in a line

// Rounds to hundredths by scaling up and back: 1.23456 becomes 123.456, then 123, then 1.23.
std::string Seconds(double s) {
  return Format("{0} s", std::round(s * 100) / 100);
}

std::string ShiftText(int frames) {
  return frames > 0 ? Format("+{0}", frames) : std::to_string(frames);
}

// "1-20", "1, 4, 9": whole numbers in short.
std::string Span(std::vector<long> values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  if (values.empty()) return "";
  // With duplicates gone, last - first + 1 equals the count just when there are no gaps: 1, 2, 3
  // gives 3 and prints "1-3", while 1, 4, 9 gives 9 against 3 values and is listed. Two neighbours
  // stay "1, 2".
  if (values.size() > 2 && values.back() - values.front() + 1 == long(values.size()))
    return std::to_string(values.front()) + "-" + std::to_string(values.back());
  std::string out;
  for (long v : values) out += (out.empty() ? "" : ", ") + std::to_string(v);
  return out;
}

// Stands in for a result when the game was not run; the non-empty error makes AttemptRecord::ok()
// false whatever the outcome field holds.
AttemptResult NotPlayed(const std::string& why) {
  AttemptResult r;
  r.error = why;
  return r;
}

// Why a run that must win went wrong though it won: ", but at 0.02 s the creature ...".
std::string HiddenText(const AttemptRecord& r) {
  return r.expect == Expect::Win && !r.result.hidden.empty() ? ", but " + r.result.hidden : "";
}

std::string OneRun(const AttemptRecord& r) {
  if (!r.result.error.empty()) return r.name + " not played: " + r.result.error;
  std::string s = r.name + " " + OutcomeName(r.result.outcome) + " at " + Seconds(r.result.seconds);
  if (!r.ok()) s += HiddenText(r) + " (" + ExpectName(r.expect) + ")";
  return s;
}

// Where a run of several was played: only what varies among them.
std::string RunPlace(const AttemptRecord& r, bool seeds, bool windows, bool shifts) {
  std::vector<std::string> parts;
  if (seeds) parts.push_back(Format("seed {0}", r.seed));
  if (windows) parts.push_back(r.window.Text());
  if (shifts) parts.push_back("shifted " + ShiftText(r.shift));
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
  return out;
}

template <class T>
std::vector<T> Distinct(std::vector<T> values) {
  // std::unique drops equal neighbours only, so the sort has to come first; callers also rely on
  // the ascending order it leaves.
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

// Sums up the runs that share one name. The list must not be empty, since name and expectation are
// read from its front; Line() comes here with two or more.
std::string ManyRuns(const std::vector<const AttemptRecord*>& runs) {
  std::vector<long> seeds, shifts;
  std::vector<std::string> windows;
  for (const AttemptRecord* r : runs) {
    seeds.push_back(r->seed);
    shifts.push_back(r->shift);
    // A linear search rather than Distinct keeps the windows in the order they were played.
    if (std::find(windows.begin(), windows.end(), r->window.Text()) == windows.end())
      windows.push_back(r->window.Text());
  }
  // A seed, window or shift is mentioned only if it differs among these runs; the same three flags
  // later tell RunPlace what to print for a faulty run.
  const bool bySeed = Distinct(seeds).size() > 1;
  const bool byWindow = windows.size() > 1;
  const bool byShift = Distinct(shifts).size() > 1;
  std::vector<std::string> where;
  if (bySeed) where.push_back("seeds " + Span(seeds));
  if (byWindow) {
    std::string list;
    for (const std::string& w : windows) list += (list.empty() ? "" : ", ") + w;
    where.push_back(list);
  }
  if (byShift) {
    std::string list;
    // Ascending order puts earlier starts first: shifts 0, -3 and 3 read "-3 0 +3".
    for (long v : Distinct(shifts)) list += (list.empty() ? "" : " ") + ShiftText(int(v));
    where.push_back("shifts " + list);
  }
  std::string place;
  for (const std::string& w : where) place += (place.empty() ? "" : "; ") + w;

  std::vector<const AttemptRecord*> wrong;
  double slowest = 0;
  for (const AttemptRecord* r : runs) {
    if (!r->ok()) wrong.push_back(r);
    slowest = std::max(slowest, r->result.seconds);
  }
  const AttemptRecord& first = *runs.front();
  if (wrong.empty()) {
    if (first.expect == Expect::Win)
      return Format("{0} won all {1} runs ({2}), the slowest at {3}", first.name, runs.size(),
                    place, Seconds(slowest));
    return Format("{0} {1} in all {2} runs ({3})", first.name, OutcomeName(first.result.outcome),
                  runs.size(), place);
  }
  std::string out = Format("{0} went wrong in {1} of {2} runs ({3}):", first.name, wrong.size(),
                           runs.size(), place);
  // With five faulty runs the first three are spelt out and the line ends in "and 2 more", which
  // keeps a level that fails everywhere readable.
  for (size_t i = 0; i < wrong.size() && i < kFaultsSpelt; ++i) {
    const AttemptRecord& r = *wrong[i];
    out += (i ? ", " : " ") + RunPlace(r, bySeed, byWindow, byShift) + " ";
    out += r.result.error.empty() ? std::string(OutcomeName(r.result.outcome)) + " at " +
                                        Seconds(r.result.seconds) + HiddenText(r)
                                  : "not played: " + r.result.error;
  }
  if (wrong.size() > kFaultsSpelt) out += Format(" and {0} more", wrong.size() - kFaultsSpelt);
  return out + " (" + ExpectName(first.expect) + ")";
}

}  // namespace

const char* ExpectName(Expect e) {
  switch (e) {
    case Expect::Win:
      return "must win";
    case Expect::NotWin:
      return "must not win";
    case Expect::Fail:
      return "must fail";
    case Expect::Undecided:
      return "must neither win nor fail";
  }
  return "?";
}

bool Meets(Outcome outcome, Expect expect) {
  switch (expect) {
    case Expect::Win:
      return outcome == Outcome::Won;
    case Expect::NotWin:
      return outcome != Outcome::Won;
    case Expect::Fail:
      return outcome == Outcome::Failed;
    case Expect::Undecided:
      return outcome == Outcome::Undecided;
  }
  // Reached only by a value outside the enum, which then counts as not met.
  return false;
}

std::string WindowSize::Text() const {
  return Format("{0}x{1}", width, height);
}

bool LevelCheck::ok() const {
  // all_of is true for an empty list, so a level on which nothing was played has to be ruled out
  // separately.
  return error.empty() && !attempts.empty() &&
         std::all_of(attempts.begin(), attempts.end(),
                     [](const AttemptRecord& r) { return r.ok(); });
}

// The pointer leads into `attempts`, so adding further records may leave it dangling.
const AttemptRecord* LevelCheck::Find(const std::string& name) const {
  for (const AttemptRecord& r : attempts)
    if (r.name == name) return &r;
  return nullptr;
}

std::string LevelCheck::Line() const {
  std::string head = std::string(ok() ? "ok   " : "FAIL ") + level.file;
  if (level.levelNumber > 0)
    head += level.poolEntry > 0 ? Format(" (pool {0})", level.poolEntry)
                                : Format(" (level {0})", level.levelNumber);
  if (!error.empty()) return head + ": " + error;
  // Attempts by name, in the order they were first played.
  std::vector<std::string> names;
  std::map<std::string, std::vector<const AttemptRecord*>> runs;
  for (const AttemptRecord& r : attempts) {
    // The map sorts by name, so `names` holds the play order. The count must be taken before
    // runs[r.name] below, which creates the entry.
    if (!runs.count(r.name)) names.push_back(r.name);
    runs[r.name].push_back(&r);
  }
  std::string body;
  for (const std::string& n : names) {
    const auto& list = runs[n];
    body += (body.empty() ? "" : "; ") + (list.size() == 1 ? OneRun(*list[0]) : ManyRuns(list));
  }
  return head + ": " + body;
}

// Expects c.solutionFile to be filled in, and adds to c.attempts without clearing it, which lets
// CheckLevels call it once per window on the same check.
void CheckLevelInSession(LevelSession& session, const LevelEntry& level, const CheckerDef& def,
                         LevelCheck& c) {
  if (level.levelNumber <= 0) {
    c.error = "not listed in " + session.def().sceneName + ", so it cannot be played";
    return;
  }
  InputScriptResult solution = LoadInputScript(c.solutionFile);
  if (!solution.ok()) {
    c.error = solution.error;
    return;
  }
  const WindowSize window{session.def().width, session.def().height};
  std::vector<uint32_t> seeds = def.seeds;
  // From here `seeds` has at least one entry, which the seeds.front() calls for the trials depend
  // on.
  if (seeds.empty()) seeds.push_back(session.def().seed);
  // The unshifted run comes first and exactly once: shifts of 3, 0, 3 and -3 are played as 0, 3,
  // -3.
  std::vector<int> shifts{0};
  for (int s : def.shifts)
    if (s != 0 && std::find(shifts.begin(), shifts.end(), s) == shifts.end()) shifts.push_back(s);
  for (int shift : shifts) {
    InputScript script;
    // A shift that can't be applied becomes a failed attempt instead of c.error, so the remaining
    // shifts and the trials still run.
    const std::string err = ShiftScript(*solution.script, shift, script);
    // Seeds multiply with shifts: three of each make nine solution runs per window.
    for (uint32_t seed : seeds) {
      AttemptRecord r{"solution", Expect::Win, seed, window, shift, {}};
      r.result = err.empty() ? session.Play(level, script, seed) : NotPlayed(err);
      c.attempts.push_back(std::move(r));
      if (!err.empty()) break;  // the same for every seed
    }
  }
  // Trials are played once per window, unshifted and under the first seed; one that could not be
  // made still leaves a record, so the level fails rather than passing without it.
  for (Trial& t : session.mode().Trials(session, level, *solution.script, def)) {
    AttemptRecord r{t.name, t.expect, seeds.front(), window, 0, {}};
    r.result = t.error.empty() ? session.Play(level, t.script, seeds.front()) : NotPlayed(t.error);
    c.attempts.push_back(std::move(r));
  }
}

LevelCheck CheckLevel(LevelSession& session, const LevelEntry& level, const CheckerDef& def) {
  LevelCheck c;
  c.level = level;
  c.solutionFile = SolutionFile(session.def().dataDir, level);
  CheckLevelInSession(session, level, def, c);
  return c;
}

bool CheckReport::ok() const {
  // Selecting no levels is a failure too, because nothing was proved.
  if (!error.empty() || levels.empty()) return false;
  return std::all_of(levels.begin(), levels.end(), [](const LevelCheck& c) { return c.ok(); });
}

CheckReport CheckLevels(const LevelMode& mode, const CheckerDef& def) {
  CheckReport report;
  LevelSelection selection = def.levels;
  // The selection's own folder is overridden so that the campaign is read from the same data the
  // sessions play.
  selection.dataDir = def.session.dataDir;
  const CampaignInfo campaign = ReadCampaign(mode.Campaign(), selection);
  report.sceneName = campaign.def.sceneName;
  for (const LevelEntry& level : campaign.ToPlay(selection, &report.drafts)) {
    LevelCheck c;
    c.level = level;
    c.solutionFile = SolutionFile(def.session.dataDir, level);
    report.levels.push_back(std::move(c));
  }
  std::vector<WindowSize> windows = def.windows;
  if (windows.empty()) windows.push_back({def.session.width, def.session.height});
  // One game at a time: a session per window, each over every level.
  for (const WindowSize& w : windows) {
    SessionDef sd = def.session;
    sd.width = w.width;
    sd.height = w.height;
    // Local to the loop body, so this session is destroyed before the next window's is built.
    LevelSession session(mode, sd);
    if (std::string err = session.Init(); !err.empty()) {
      report.error = err;
      // A start failure on a later window also discards the results of earlier windows, leaving
      // just the error to report.
      report.levels.clear();
      return report;
    }
    for (LevelCheck& c : report.levels)
      if (c.error.empty()) CheckLevelInSession(session, c.level, def, c);
  }
  return report;
}

}  // namespace ink
