#pragma once
// Plays mode-1 levels in the real game, headless and in-process: each attempt reloads the mode
// scene with the level's number in the saved progress, plays an input script and watches the
// game manager for the win or the fail. The checker plays every level's stored solution and
// two attempts that must not win (no stroke; a stroke far from every enemy).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/input_script.h"
#include "engine/runner/run_options.h"
#include "game/dts/level_tools/level_validator.h"

namespace ink {

class Component;
class Runner;

enum class Outcome { Won, Failed, Undecided };
const char* OutcomeName(Outcome o);  // "won", "failed", "undecided"

struct AttemptResult {
  Outcome outcome = Outcome::Undecided;
  double seconds = 0;  // from the level's first frame to the outcome (or to the time limit), s
  std::string error;   // the attempt could not be played: scene or level would not load
  std::vector<float> frameSeconds;  // with SessionDef::timeFrames: each played frame's wall time
};

struct SessionDef {
  std::string dataDir;
  std::string userDir;  // empty: a fresh temporary folder, removed with the session
  std::string sceneName = "GameplayDTS";
  uint32_t seed = 1;         // reseeded before every attempt, so attempts do not depend on order
  double settleSeconds = 8;  // after the script ends, how long to wait for an outcome, s
  double maxSeconds = 60;    // an attempt never runs longer than this, s
  int width = 1280, height = 720;  // screen, px
  bool pictures = false;           // render into memory (for thumbnails) instead of nowhere
  bool timeFrames = false;         // time every frame of an attempt (benchmarks)
};

struct Area {
  Vec2 min, max;  // world units
  Vec2 Center() const { return (min + max) * 0.5f; }
  Vec2 Size() const { return max - min; }
};

// How a player sets a level's wheel or box off: a tap on the world object whose TouchBinding
// calls it, or, in levels made before touch bindings, a click on a UI button that does.
struct MechanismTouch {
  bool hasPoint = false;
  Vec2 point;              // world units: the centre of the bound object's collider
  std::string buttonPath;  // a `click` path, when no touch binding calls the mechanism
  bool IsSet() const { return hasPoint || !buttonPath.empty(); }
  std::string Describe() const;  // "tap (-5.2, 0.45)", "click Level/Touch/Wheel" or "none"
};

// What a placed level looks like to a player: where one may draw, where the characters are,
// and how its mechanism (if any) is set off.
struct LevelLayout {
  bool hasDrawArea = false;
  Area drawArea;
  std::vector<Vec2> enemies, friends;  // world positions
  MechanismTouch mechanism;            // not set in levels without a wheel or a box
  MechanismTouch platform;             // a platform whose first leg waits for a touch
};

// What a player touches after the stroke: the wheel or the box; else a waiting platform, unless
// the opening already tapped something (a platform set off before the stroke).
MechanismTouch TouchAfterStroke(const LevelLayout& layout, const InputScript& prelude);

// One headless game kept across attempts, so the data is read once.
class LevelSession {
 public:
  explicit LevelSession(SessionDef def);
  ~LevelSession();
  LevelSession(const LevelSession&) = delete;
  LevelSession& operator=(const LevelSession&) = delete;

  // "" or one line: the game would not start.
  std::string Init();
  // Places the level and plays the script until the level is won or failed, the script has
  // ended and settleSeconds passed, or maxSeconds passed.
  AttemptResult Play(const LevelEntry& level, const InputScript& script);
  // Places the level, plays `opening` to its end if given, then runs until `frames` frames
  // have passed since the level started; "" or why not.
  std::string Place(const LevelEntry& level, int frames = 1, const InputScript* opening = nullptr);
  // The layout of the level placed last.
  LevelLayout Layout() const;

  Runner& runner() { return *runner_; }
  const SessionDef& def() const { return def_; }

 private:
  std::string StartGame();
  std::string LoadLevel(const LevelEntry& level);
  void PlayScript(const InputScript& script);

  SessionDef def_;
  std::string tempUserDir_;
  RunOptions options_;
  std::unique_ptr<Runner> runner_;
};

// A stroke as an input script: settle, drag along the points, then (for a level whose
// mechanism waits for a touch) tap it, or click its button, once the line counts as drawn.
struct StrokeScriptDef {
  double settleSeconds = 0.3;  // before the press, s
  double drawSeconds = 0.4;    // the drag, s
  double clickAfter = 0.7;     // after the release, before the mechanism's touch, s
};
// The stroke follows `prelude` when one is given.
InputScript StrokeScript(const std::vector<Vec2>& points, const MechanismTouch& mechanism,
                         const StrokeScriptDef& def = {}, const InputScript* prelude = nullptr);
// The mechanism's touch in the current scene: the centre of the collider of an active
// TouchBinding whose onTouchDown calls one of `methods` on `mechanism`, else the path of a
// button whose click does; not set when neither exists.
MechanismTouch FindMechanismTouch(const Component& mechanism,
                                  std::initializer_list<const char*> methods);
// What a stored solution does before its first stroke: the clicks that close a screen greeting
// the level (a rating, an offer) and taps that set a mechanism off. The bot's strokes start
// the same way.
InputScript SolutionPrelude(const InputScript& solution);
// The prelude of the level's stored solution; empty when it has none (or none that parses).
InputScript LevelPrelude(const std::string& dataDir, const LevelEntry& level);
// A script as the text of a script file, one command a line.
std::string ScriptText(const InputScript& script);
// A script that only waits: the player never draws.
InputScript IdleScript(double seconds);
// A short stroke at the top of the draw area, as far sideways from every enemy as it can be.
std::vector<Vec2> MissStroke(const LevelLayout& layout);

struct LevelCheck {
  LevelEntry level;
  std::string solutionFile;
  AttemptResult solution, noStroke, miss;
  bool missFromFile = false;  // the designer's own miss script was played
  std::string error;          // no solution, a script that does not parse, a level that won't play
  bool ok() const;            // solution won, neither miss won, no error
  std::string Line() const;   // one line for the report
};

struct CheckerDef {
  SessionDef session;
  ValidatorDef levels;         // which levels (scene, folder, only)
  double noStrokeSeconds = 6;  // how long the player does nothing, s
};

// Solution files sit beside the levels: data/levels/dts/level_07.solution.txt for the template
// levels/dts/level_07; an optional level_07.miss.txt replaces the generated miss stroke.
std::string SolutionFile(const std::string& dataDir, const LevelEntry& level);
std::string MissFile(const std::string& dataDir, const LevelEntry& level);

LevelCheck CheckLevel(LevelSession& session, const LevelEntry& level, const CheckerDef& def);
// Every level the scene lists (or def.levels.only); an empty list with `error` set when the
// game does not start.
struct CheckReport {
  std::vector<LevelCheck> levels;
  std::string error;
  bool ok() const;
};
CheckReport CheckLevels(const CheckerDef& def);

}  // namespace ink
