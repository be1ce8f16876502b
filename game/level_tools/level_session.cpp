/*
 * Runs attempts at a level inside one owned game. Init settles the options and starts the game,
 * and must succeed before anything is played. Play, Place and Run each go through LoadLevel, which
 * resets what the last attempt left and steps the level's first frame, so their frame counts start
 * at 1. Play then alternates between asking the mode for a verdict and stepping the runner, until
 * the mode decides or time runs out.
 */
#include "game/level_tools/level_session.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>

#include "engine/core/format.h"
#include "engine/core/runtime.h"
#include "engine/input/input_system.h"
#include "engine/render/camera.h"
#include "engine/runner/runner.h"
#include "game/level_tools/level_mode.h"

namespace ink {

namespace fs = std::filesystem;

// Rounding up means a short positive time still takes a whole frame: 0.01 s is one frame.
long HeadlessFrames(double seconds) {
  return long(std::ceil(seconds / Runner::kHeadlessFrame));
}

const char* OutcomeName(Outcome o) {
  switch (o) {
    case Outcome::Won:
      return "won";
    case Outcome::Failed:
      return "failed";
    case Outcome::Undecided:
      return "undecided";
  }
  return "?";
}

// The mode is kept by reference and must outlive the session. The scene name is filled in here, so
// the rest of the session reads it from def_ alone.
LevelSession::LevelSession(const LevelMode& mode, SessionDef def)
    : mode_(mode), def_(std::move(def)) {
  if (def_.sceneName.empty()) def_.sceneName = mode_.Campaign().sceneName;
}

LevelSession::~LevelSession() {
  // The game goes before its folder, so it is not still running on files that are being deleted.
  // tempUserDir_ is set only when Init made the folder, so a folder the caller named is left
  // alone.
  runner_.reset();
  if (!tempUserDir_.empty()) {
    std::error_code ec;
    fs::remove_all(tempUserDir_, ec);
  }
}

std::string LevelSession::Init() {
  RunOptions o;
  o.headless = !def_.window;
  o.scene = def_.sceneName;
  o.dataDir = def_.dataDir;
  o.seed = def_.seed;
  o.width = def_.width;
  o.height = def_.height;
  o.userDir = def_.userDir;
  if (o.userDir.empty()) {
    // The process id keeps concurrent tools apart and the counter keeps sessions of one process
    // apart. The folder is emptied first, since an earlier process with the same id may have left
    // one behind.
    static std::atomic<int> counter{0};
    tempUserDir_ =
        (fs::temp_directory_path() /
         ("inkfall-level-tools-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
            .string();
    std::error_code ec;
    fs::remove_all(tempUserDir_, ec);
    o.userDir = tempUserDir_;
  }
  if (def_.pictures) {
    // The runner renders into memory only when asked for a screenshot; a frame that never
    // comes keeps the file from being written.
    o.screenshotFile = (fs::path(o.userDir) / "unused.png").string();
    o.screenshotFrame = std::numeric_limits<long>::max();
  }
  // Kept because StartGame builds every later game from the same options, user folder included.
  options_ = o;
  return StartGame();
}

std::string LevelSession::StartGame() {
  runner_.reset();  // one game at a time: the runner owns the process-wide runtime
  // Assigning without the reset above would construct the new runner while the old one was still
  // alive.
  runner_ = std::make_unique<Runner>(options_);
  return runner_->Init();
}

std::string LevelSession::LoadLevel(const LevelEntry& level, uint32_t seed) {
  if (!runner_) return "the session was not started";
  if (level.levelNumber <= 0)
    return level.file + ": not listed in " + def_.sceneName + ", so it cannot be played";
  if (def_.freshGamePerAttempt)
    if (std::string err = StartGame(); !err.empty()) return err;
  // Comes after a new game has started and before the scene loads, because the scene chooses its
  // level from this progress.
  mode_.WriteProgress(level);

  Runtime& rt = runner_->runtime();
  // Seeded before the scene loads, so random draws made while placing the level repeat as well.
  rt.random().Seed(seed);
  Time::SetTimeScale(1);
  InputSystem* input = rt.GetSystem<InputSystem>();
  input->PlayScript(InputScript{}, [](Vec2 world) { return world; });  // the last one stops
  // and lets go of what it held: a script cut short by the level's end never released its keys
  // or stick, and the next attempt would start already steering.
  input->state().Push(InputEvent::ReleaseAll());
  input->state().BeginFrame();
  if (std::string err = rt.LoadSceneNow(def_.sceneName); !err.empty())
    return def_.sceneName + ": " + err;
  // CheckPlaced looks at the scene after its first frame, so one step has to run here.
  if (!runner_->Step()) return "the game stopped while placing the level";
  return mode_.CheckPlaced(level, *runner_);
}

std::string LevelSession::Place(const LevelEntry& level, int frames, const InputScript* opening) {
  if (std::string err = LoadLevel(level, def_.seed); !err.empty()) return err;
  long ran = 1;
  if (opening) {
    PlayScript(*opening);
    const InputSystem* input = runner_->runtime().GetSystem<InputSystem>();
    for (const long limit = HeadlessFrames(def_.maxSeconds);
         !input->scriptFinished() && ran < limit; ++ran)
      if (!runner_->Step()) return "the game stopped";
  }
  // Frames spent on the opening count towards `frames`: if 20 have run and 30 are wanted, 10 more
  // follow. A longer opening is not cut back to `frames`; only maxSeconds limits it.
  for (; ran < frames; ++ran)
    if (!runner_->Step()) return "the game stopped";
  return {};
}

std::string LevelSession::Run(const LevelEntry& level, const InputScript& script,
                              const std::function<bool(long frame)>& onFrame) {
  if (std::string err = LoadLevel(level, def_.seed); !err.empty()) return err;
  PlayScript(script);
  const long maxFrames = HeadlessFrames(def_.maxSeconds);
  // The callback comes before the limit test, so it also sees the last frame: with maxFrames 3 it
  // is called for frames 1, 2 and 3, with two steps between.
  for (long frame = 1; onFrame(frame) && frame < maxFrames; ++frame)
    if (!runner_->Step()) return "the game stopped";
  return {};
}

bool LevelSession::ScriptFinished() const {
  const InputSystem* input = runner_ ? runner_->runtime().GetSystem<InputSystem>() : nullptr;
  return !input || input->scriptFinished();
}

// The camera is looked up at each conversion, so a point follows a camera that has moved or been
// replaced. With no main camera a fixed view stands in. The lambda holds the runtime by reference
// and must not outlive this game.
void LevelSession::PlayScript(const InputScript& script) {
  Runtime& rt = runner_->runtime();
  rt.GetSystem<InputSystem>()->PlayScript(script, [&rt](Vec2 world) {
    if (Camera* cam = Camera::main()) return cam->WorldToScreenPoint({world, 0}).xy();
    return Camera::WorldToScreen(world, {}, 5, rt.screenWidth(), rt.screenHeight());
  });
}

AttemptResult LevelSession::Play(const LevelEntry& level, const InputScript& script) {
  return Play(level, script, def_.seed);
}

AttemptResult LevelSession::Play(const LevelEntry& level, const InputScript& script,
                                 uint32_t seed) {
  AttemptResult result;
  if (std::string err = LoadLevel(level, seed); !err.empty()) {
    result.error = err;
    return result;
  }
  PlayScript(script);
  const InputSystem* input = runner_->runtime().GetSystem<InputSystem>();

  const long maxFrames = HeadlessFrames(def_.maxSeconds);
  const long settleFrames = HeadlessFrames(def_.settleSeconds);
  long frames = 1;  // the level's first frame ran while placing it
  // -1 means not yet, for both marks.
  long finishedAt = -1;
  long wonAt = -1;
  for (;;) {
    std::string why;
    const Verdict verdict = mode_.Watch(*runner_, why);
    if (verdict == Verdict::Broken) {
      result.error = why;
      break;
    }
    // Only the first hidden line is kept; after it the mode is no longer asked.
    if (result.hidden.empty())
      if (std::string hidden = mode_.Hidden(*runner_); !hidden.empty())
        result.hidden =
            Format("at {0} s {1}", std::round(double(frames) * Runner::kHeadlessFrame * 100) / 100,
                   hidden);
    // A win the mode still holds open can turn into a loss: it counts once the mode says won.
    if (verdict == Verdict::Failed) {
      result.outcome = Outcome::Failed;
      // Drops a pending win, so the attempt is timed to the loss.
      wonAt = -1;
      break;
    }
    if (verdict == Verdict::WinPending || verdict == Verdict::Won) {
      // Keeps the first frame the win showed: pending at frame 90 and closed at 150, it is timed
      // at 90.
      if (wonAt < 0) wonAt = frames;
      if (verdict == Verdict::Won) {
        result.outcome = Outcome::Won;
        break;
      }
    }
    if (finishedAt < 0 && input->scriptFinished()) finishedAt = frames;
    // The settle wait runs from the script's end: finished at frame 120 with settleFrames 480, the
    // attempt stops at 600. Once a win has shown, only a verdict, an error or maxFrames ends it,
    // which gives the mode time to close the win.
    if (frames >= maxFrames ||
        (wonAt < 0 && finishedAt >= 0 && frames - finishedAt >= settleFrames))
      break;
    // Only the step is timed; the mode's own checks stay outside the measurement.
    const auto frameStart = std::chrono::steady_clock::now();
    const bool stepped = runner_->Step();
    if (def_.timeFrames) {
      result.frameSeconds.push_back(
          std::chrono::duration<float>(std::chrono::steady_clock::now() - frameStart).count());
      result.frameCosts.push_back(runner_->lastStep());
    }
    if (!stepped) {
      result.error = "the script quit the game";
      break;
    }
    ++frames;
  }
  if (wonAt >= 0 && result.outcome == Outcome::Undecided && result.error.empty())
    result.outcome = Outcome::Won;  // out of time before the mode closed the win, and no loss
  // A win is timed from when it first showed, not from when the mode closed it.
  result.seconds = double(wonAt >= 0 ? wonAt : frames) * Runner::kHeadlessFrame;
  return result;
}

}  // namespace ink
