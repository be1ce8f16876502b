#pragma once
// The part of the level tools that each mode writes; everything else (reading the campaign,
// the validator's loading and reporting, the near-copy check, playing attempts in a session,
// the checker's seeds, windows and timing shifts, the solver's share, the gallery) is shared.
//
// A mode plugs in with one class and one line:
//
//   class SdLevelMode : public LevelMode { ... };          // game/sd/level_tools/
//   const LevelMode& SdLevels();                           // its one instance
//   // game/level_tools/level_modes.cpp: add SdLevels() to the list
//
// after which `level_validate --mode sd`, `level_check --mode sd 1 2 P3`, `level_solve` and
// `level_gallery` serve it. What a mode must say:
//
// - its campaign: scene, level folder, the component fields that list its levels;
// - the validator's rules for one loaded level tree (and for the scene, if any);
// - how an attempt is set up (the saved keys that pick the level), that the right level was
//   placed, and, frame by frame, whether it is won or failed;
// - the attempts the checker plays besides the solution, with what each must come to;
// - its solver (SolveByCandidates plays a list of scripts and gives the share; a mode with a
//   planner of its own writes Solve in full).
//
// Game thread only, like the sessions the hooks run in.
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input_script.h"
#include "game/level_tools/campaign.h"
#include "game/level_tools/level_checker.h"
#include "game/level_tools/level_layout.h"
#include "game/level_tools/level_scripts.h"
#include "game/level_tools/level_session.h"
#include "game/level_tools/level_solver.h"

namespace ink {

class Object;
class Runner;

class LevelMode {
 public:
  virtual ~LevelMode() = default;

  // The word after --mode, and the folder of its levels under templates/levels/.
  virtual const char* Name() const = 0;
  // For --help: "mode 1, the falling stroke".
  virtual const char* Title() const = 0;
  virtual CampaignDef Campaign() const = 0;
  // A session for this mode's levels, with its settle and limit times and whether every
  // attempt needs a new game; callers fill in the data folder and what else they need.
  virtual SessionDef DefaultSession() const { return {}; }

  // ---- validator ----
  // Problems of the mode scene itself, read from campaign.scene (e.g. the drawer's layer mask).
  virtual std::vector<LevelProblem> CheckScene(const CampaignInfo&) const { return {}; }
  // Problems of one loaded level tree (a template prototype; the runtime's layers are the
  // project's). One problem a line, naming the file and the object.
  virtual std::vector<LevelProblem> CheckLevel(const Object& root, const std::string& file,
                                               const CampaignInfo& campaign) const = 0;
  // What counts as one piece of a level for the near-copy check.
  virtual LayoutRules Layout() const { return {}; }

  // ---- playing ----
  // Writes the saved progress that makes the scene place `level`.
  virtual void WriteProgress(const LevelEntry& level) const = 0;
  // After the scene's first frame: "" when it placed `level`, else why not (a level that does
  // not load: the loader's line).
  virtual std::string CheckPlaced(const LevelEntry& level, Runner& runner) const = 0;
  // The attempt on this frame; `why` is set with Verdict::Broken.
  virtual Verdict Watch(Runner& runner, std::string& why) const = 0;
  // What the player cannot see on this frame though the attempt goes there (mode 3: the
  // creature under the on-screen joystick), as one line, or "". Asked on every frame the
  // checker plays; a line on a run that must win fails it.
  virtual std::string Hidden(Runner&) const { return {}; }
  // What a stored solution does before it plays the level; the bot and the gallery start so.
  virtual InputScript Opening(const InputScript& solution) const {
    return SolutionPrelude(solution);
  }

  // ---- checker ----
  // The attempts besides the stored solution, in the order they are reported.
  virtual std::vector<Trial> Trials(LevelSession& session, const LevelEntry& level,
                                    const InputScript& solution, const CheckerDef& def) const = 0;
  // What every shipped level must prove on this window in the test command (mode 1: its
  // solution wins under seed 1, as played).
  virtual ProofDef Proof(const WindowSize&) const { return {}; }

  // ---- solver ----
  virtual SolveReport Solve(LevelSession& session, const LevelEntry& level,
                            const SolveOptions& options) const = 0;
};

// Every mode the tools know, in menu order.
const std::vector<const LevelMode*>& LevelModes();
// The mode of that name, or null.
const LevelMode* FindLevelMode(std::string_view name);
// "dts, sd, monster": for usage lines.
std::string LevelModeNames();

inline CampaignInfo ReadCampaign(const LevelMode& mode, const LevelSelection& selection) {
  return ReadCampaign(mode.Campaign(), selection);
}

// The opening of the level's stored solution (empty when it has none, or none that parses).
InputScript LevelOpening(const LevelMode& mode, const std::string& dataDir,
                         const LevelEntry& level);

}  // namespace ink
