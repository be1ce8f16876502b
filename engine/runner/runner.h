#pragma once
// The game's composition root: builds a runtime with every engine system, opens the user's
// saved progress, loads the project and the first scene, and drives frames, in a window or
// headless on a virtual clock. app/main.cpp is a thin wrapper; tests and tools use this
// class in-process the same way.
#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/runtime.h"
#include "engine/data/data_set.h"
#include "engine/render/backend/render_backend.h"
#include "engine/runner/run_options.h"
#include "engine/runner/window_settings.h"

namespace ink {

class Store;
class InputSystem;
class InputRecorder;

class Runner {
 public:
  explicit Runner(RunOptions options);
  ~Runner();
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // "" or one line for the player: bad data, a scene that won't load, a bad input script.
  std::string Init();
  // One frame. False once the game should stop (quit asked, window closed, frames done).
  bool Step();
  // Steps until stopped, then quits normally. Returns the process exit status.
  int Run();
  // 0, or 1 once the game had to stop on an error (error() says which).
  int exitStatus() const { return exitStatus_; }
  // "" or the one line that stopped the game: a scene change with no way out.
  const std::string& error() const { return error_; }
  // Runs the quit callbacks (once) — also done by Run() and the destructor.
  void Quit();

  // Steps frames until the condition holds or maxFrames pass; true when it held.
  template <class F>
  bool StepUntil(F&& condition, long maxFrames) {
    for (long i = 0; i < maxFrames; ++i) {
      if (condition()) return true;
      if (!Step()) return condition();
    }
    return condition();
  }

  // Where the last Step's wall time went, s: a slow frame told apart as ours (game code,
  // physics, drawing) or the display's (handing over, presenting).
  struct StepCost {
    double events = 0;   // the window's events read
    double update = 0;   // game code: updates, routines, scene loads
    double physics = 0;  // the fixed steps
    double draw = 0;     // drawing into the backend
    double flush = 0;    // window: the frame's drawing handed to the renderer
    double wait = 0;     // window: our pacing to the frame rate
    double present = 0;  // window: presenting, vsync's wait included
    double whole = 0;
  };
  const StepCost& lastStep() const { return lastStep_; }

  Runtime& runtime() { return *runtime_; }
  DataSet& data() { return *data_; }
  const RunOptions& options() const { return options_; }
  long frame() const { return frame_; }
  RenderBackend* backend() { return backend_.get(); }
  const std::string& userDir() const { return userDir_; }
  // Init's answer to a windowed run without a display.
  static constexpr const char* kNoDisplay =
      "no display: run with --headless, or under a desktop session";
  // Frame length of the virtual clock, seconds.
  static constexpr double kHeadlessFrame = 1.0 / 60.0;
  // How long a headless frame waits, once, for a stand-in's task on its thread (one that may
  // wait on the outside world) that has come due.
  static constexpr std::chrono::milliseconds kStandInPatience{500};

 private:
  StepCost lastStep_;
  // Init's part that makes the game (runtime, data, store, systems, first scene); windowDef is
  // the window opening meanwhile on another thread.
  std::string InitGame(const BackendDef& windowDef);
  void PumpEvents();
  void ToggleFullscreen();  // F11
  // The window's size and fullscreen state into window_ (points), and to its file.
  void NoteWindow(bool save);
  void TakeScreenshotIfDue();
  // A scene change failed: the fallback scene instead, or a stop when that is the broken one.
  void AnswerFailedLoad();
  // Stops the run on an error: the line is logged, kept for error(), and the status is 1.
  void Stop(std::string error);

  RunOptions options_;
  std::string userDir_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<DataSet> data_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<RenderBackend> backend_;
  InputSystem* input_ = nullptr;
  std::ofstream recordOut_;  // --record: the session's input, as it is played
  std::unique_ptr<InputRecorder> recorder_;
  long frame_ = 0;
  bool stop_ = false;
  bool quitDone_ = false;
  uint64_t lastCounter_ = 0;
  bool screenshotTaken_ = false;
  WindowSettings window_;   // as the player left it, for the next launch
  std::string windowFile_;  // empty for headless runs
  std::string fallbackScene_;
  uint64_t failuresAnswered_ = 0;
  int exitStatus_ = 0;
  std::string error_;
};

}  // namespace ink
