#pragma once
// Plays a mode's levels in the real game, headless and in-process: each attempt loads the mode
// scene with the level's number in the saved progress, plays an input script and asks the
// mode, frame by frame, whether the level is won or failed. One session holds one game at a
// time (the runner owns the process-wide runtime), so two sessions must not play at once.
// Game thread only: the session's own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/input_script.h"
#include "engine/runner/run_options.h"
#include "engine/runner/runner.h"
#include "game/level_tools/campaign.h"

namespace ink {

class LevelMode;

enum class Outcome { Won, Failed, Undecided };
const char* OutcomeName(Outcome o);  // "won", "failed", "undecided"

// What the mode sees of an attempt on one frame.
enum class Verdict {
  Playing,
  WinPending,  // won, but the win can still turn into a loss (mode 1: until its win screen)
  Won,
  Failed,
  Broken,  // the attempt cannot go on (the mode's manager went away); the mode says why
};

struct AttemptResult {
  Outcome outcome = Outcome::Undecided;
  double seconds = 0;  // from the level's first frame to the outcome (or to the time limit), s
  std::string error;   // the attempt could not be played: scene or level would not load
  std::vector<float> frameSeconds;  // with SessionDef::timeFrames: each played frame's wall time
  std::vector<Runner::StepCost> frameCosts;  // with timeFrames: where each one's time went
  std::string hidden;  // the mode's first Hidden line, with its time: "at 1.2 s the ..."
};

struct SessionDef {
  std::string dataDir;
  std::string userDir;       // empty: a fresh temporary folder, removed with the session
  std::string sceneName;     // empty: the mode's scene
  uint32_t seed = 1;         // reseeded before every attempt, so attempts do not depend on order
  double settleSeconds = 8;  // after the script ends, how long to wait for an outcome, s
  double maxSeconds = 60;    // an attempt never runs longer than this, s
  int width = 1280, height = 720;  // screen, px
  bool pictures = false;           // render into memory (for thumbnails) instead of nowhere
  bool timeFrames = false;         // time every frame of an attempt (benchmarks)
  // A real window, sound device and clock instead of the headless game (memory measurements).
  bool window = false;
  // A new game for every attempt: needed where motions run on the time since the game
  // started (mode 1's swings); without it attempts only reload the scene, which is faster.
  bool freshGamePerAttempt = true;
};

class LevelSession {
 public:
  LevelSession(const LevelMode& mode, SessionDef def);
  ~LevelSession();
  LevelSession(const LevelSession&) = delete;
  LevelSession& operator=(const LevelSession&) = delete;

  // "" or one line: the game would not start.
  std::string Init();
  // Places the level and plays the script until the level is won or failed, the script has
  // ended and settleSeconds passed, or maxSeconds passed. Under the session's seed, or `seed`.
  AttemptResult Play(const LevelEntry& level, const InputScript& script);
  AttemptResult Play(const LevelEntry& level, const InputScript& script, uint32_t seed);
  // Places the level, plays `opening` to its end if given, then runs until `frames` frames
  // have passed since the level started; "" or why not.
  std::string Place(const LevelEntry& level, int frames = 1, const InputScript* opening = nullptr);
  // Places the level, starts `script` and calls onFrame(frame) after the level's first frame
  // and after every later one (the first is frame 1) until it returns false or maxSeconds have
  // passed: for a bot that reads the scene while the script plays. "" or why the level could
  // not be placed or the game stopped.
  std::string Run(const LevelEntry& level, const InputScript& script,
                  const std::function<bool(long frame)>& onFrame);
  // The script Run (or Play) plays has no command left.
  bool ScriptFinished() const;

  Runner& runner() { return *runner_; }
  const SessionDef& def() const { return def_; }
  const LevelMode& mode() const { return mode_; }

 private:
  std::string StartGame();
  std::string LoadLevel(const LevelEntry& level, uint32_t seed);
  void PlayScript(const InputScript& script);

  const LevelMode& mode_;
  SessionDef def_;
  std::string tempUserDir_;
  RunOptions options_;
  std::unique_ptr<Runner> runner_;
};

// Frames of the headless clock that `seconds` take, rounded up.
long HeadlessFrames(double seconds);

}  // namespace ink
