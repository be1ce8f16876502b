#pragma once
// The worker thread behind the SDK stand-ins: tasks run on it at a steady-clock time, later
// and never inside the call that asked, the way a real SDK answers on its own thread.
//
// A task may hold a work token on the game's main-thread queue. It is taken on the game thread
// when the task is scheduled, so the frame loop sees it before its next frame, and given back
// after the task ran (whatever the task posted is queued by then) or when Shutdown drops it.
//
// Tasks run one at a time, in due order, equal due times in scheduling order, with no lock of
// the worker's held, so they may schedule more. The thread starts with the first task.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace ink {

class MainThreadQueue;

class TimedWorker {
 public:
  TimedWorker() = default;
  // Drops what is pending and joins. At exit the runtimes may be gone: no token is given back.
  ~TimedWorker();
  TimedWorker(const TimedWorker&) = delete;
  TimedWorker& operator=(const TimedWorker&) = delete;

  // Runs fn on the worker after the delay (below 0 counts as 0). Callable from any thread;
  // holdToken only from the game thread, as it needs a current runtime.
  void Schedule(double delaySeconds, std::function<void()> fn, bool holdToken);
  // Drops the pending tasks, lets a running one finish, joins the thread, then gives back the
  // dropped tasks' tokens. Not from a task. The next Schedule starts a new thread.
  void Shutdown();
  bool OnWorkerThread() const;
  // Scheduled and not started yet.
  size_t Pending() const;

 private:
  using Clock = std::chrono::steady_clock;
  struct Task {
    std::function<void()> fn;
    MainThreadQueue* tokenQueue = nullptr;  // EndWork owed on it after fn
  };
  // Due time, then order of scheduling, so equal delays keep their order.
  using Tasks = std::multimap<std::pair<Clock::time_point, uint64_t>, Task>;

  void Run();
  // Takes the tasks and the thread out; the caller joins and settles the tokens.
  std::thread Stop(Tasks& dropped);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
  std::thread::id threadId_;
  bool stopping_ = false;
  Tasks tasks_;
  uint64_t nextTask_ = 0;
};

}  // namespace ink
