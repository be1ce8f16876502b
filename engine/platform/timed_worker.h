#pragma once
// The worker behind the SDK stand-ins: tasks run at a time of the stand-in clock (steady time in
// a window, virtual time in a headless run), later and never inside the call that asked, the
// way a real SDK answers on its own thread.
//
// Where a task runs. In a window, every task runs on the worker's own thread. On the virtual
// clock, a task that never waits (TaskWaits::Never: it computes, calls back, posts) is run by
// StandInClock::Settle on the game thread, between two frames, in the worker's task context
// (InTask() is true, Schedule and LetGo behave as on the thread): handing it to another thread
// and waiting for that thread to wake cost a headless frame more than the task itself. A task
// that may wait on the world outside the game (TaskWaits::OnOutside: a pipe, the network)
// always runs on the worker's thread, so nothing outside can hold the game thread.
//
// A task may hold a work token on the game's main-thread queue. It is taken on the game thread
// when the task is scheduled, so the frame loop sees it before its next frame, and given back
// after the task ran (whatever the task posted is queued by then) or when Shutdown drops it.
// On the virtual clock Settle runs, or waits for, the token tasks that have come due, so a
// headless run with the same inputs gives the same frames.
//
// Nothing outside can hang the game through a worker: a task about to wait on the outside
// world calls LetGo() so frames stop waiting for it, Settle stops waiting for a task that
// overruns its patience, and Shutdown abandons a task that does not end in time.
//
// Tasks run one at a time, in due order, equal due times in scheduling order, wherever each
// runs, with no lock of the worker's held, so they may schedule more. The thread starts with
// the first task.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

namespace ink {

// What a task may wait on; decided by whoever schedules it.
enum class TaskWaits {
  Never,      // runs to its end on its own: headless, it runs on the game thread
  OnOutside,  // may wait on the outside world: always on the worker's thread, LetGo() first
};

class TimedWorker {
 public:
  TimedWorker();
  // Drops what is pending and ends the thread. At exit the runtimes may be gone: no token is
  // given back.
  ~TimedWorker();
  TimedWorker(const TimedWorker&) = delete;
  TimedWorker& operator=(const TimedWorker&) = delete;

  // Runs fn after the delay (below 0 counts as 0). Callable from any thread; holdToken only
  // from the game thread or a task, as it needs a current runtime.
  void Schedule(double delaySeconds, std::function<void()> fn, bool holdToken,
                TaskWaits waits = TaskWaits::Never);
  // Drops the pending tasks, lets a running one finish for up to `patience`, ends the thread,
  // then gives back the tokens. A task still running then is abandoned with a log line: its
  // thread is left to end on its own and its token is given back now. Not from a task. The
  // next Schedule starts a new thread.
  void Shutdown(std::chrono::milliseconds patience = kShutdownPatience);
  // On the worker's own thread.
  bool OnWorkerThread() const;
  // Inside one of this worker's tasks, on its thread or run by Settle on the game thread.
  bool InTask() const;
  // Scheduled and not started yet.
  size_t Pending() const;
  // From inside a TaskWaits::OnOutside task, before it waits on something outside the game
  // (a pipe, the network): its token is given back now and frames no longer wait for it.
  void LetGo();

  // How long Shutdown waits for a running task.
  static constexpr std::chrono::milliseconds kShutdownPatience{500};

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace ink
