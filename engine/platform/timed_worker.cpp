#include "engine/platform/timed_worker.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "engine/core/check.h"
#include "engine/core/log.h"
#include "engine/core/main_thread_queue.h"
#include "engine/core/runtime.h"
#include "engine/platform/stand_in_clock.h"

namespace ink {

// Everything the thread touches lives here, shared with it: an abandoned thread keeps its own
// state alive and never reaches the worker object again.
struct TimedWorker::State : ClockListener {
  struct Task {
    std::function<void()> fn;
    MainThreadQueue* tokenQueue = nullptr;  // EndWork owed on it after fn
  };
  // Due time on the stand-in clock, then order of scheduling, so equal delays keep their order.
  using Tasks = std::multimap<std::pair<StandInClock::Duration, uint64_t>, Task>;

  mutable std::mutex mutex;
  std::condition_variable wake;     // to the thread: a task, the clock moved, stop
  std::condition_variable changed;  // from the thread: a task ended, the thread ended
  Tasks tasks;
  uint64_t nextTask = 0;
  bool stopping = false;
  bool exited = false;
  std::thread::id threadId;
  // The task running now: whether the frame loop waits for it, and the token it owes.
  bool running = false;
  bool waitedFor = false;
  MainThreadQueue* runningToken = nullptr;

  void Run();
  // Under the lock: a task the frame loop should wait for is due by `now` or running.
  bool OwesFrame(StandInClock::Duration now) const {
    if (stopping || exited) return false;
    if (running) return waitedFor;  // a late one holds up whatever queues behind it, not us
    for (const auto& [key, task] : tasks) {
      if (key.first > now) break;
      if (task.tokenQueue) return true;
    }
    return false;
  }
  // Under the lock: gives back the running task's token, once.
  void SettleRunningToken() {
    if (runningToken) runningToken->EndWork();
    runningToken = nullptr;
    waitedFor = false;
  }

  void ClockMoved() override {
    std::lock_guard lock(mutex);
    // The thread sleeps until its first task is due; waking it every frame for nothing cost
    // a headless run a quarter of its time in thread switches.
    if (!StandInClock::IsVirtual() ||
        (!tasks.empty() && tasks.begin()->first.first <= StandInClock::Now()))
      wake.notify_all();
  }
  bool SettleDue(StandInClock::Duration now,
                 std::chrono::steady_clock::time_point deadline) override {
    std::unique_lock lock(mutex);
    if (changed.wait_until(lock, deadline, [&] { return !OwesFrame(now); })) return true;
    if (running && waitedFor) {
      waitedFor = false;
      LogWarning(
          "A stand-in service has not answered in time; the game goes on without waiting for it");
    }
    return false;
  }
};

void TimedWorker::State::Run() {
  std::unique_lock lock(mutex);
  while (!stopping) {
    if (tasks.empty()) {
      wake.wait(lock);
      continue;
    }
    auto first = tasks.begin();
    const StandInClock::Duration due = first->first.first;
    if (StandInClock::Now() < due) {
      // Virtual time moves only with the frame loop, which wakes us; real time passes alone.
      if (StandInClock::IsVirtual())
        wake.wait(lock);
      else
        wake.wait_until(lock, StandInClock::RealDeadline(due));
      continue;
    }
    Task task = std::move(first->second);
    tasks.erase(first);
    running = true;
    waitedFor = task.tokenQueue != nullptr;
    runningToken = task.tokenQueue;
    lock.unlock();
    // Tasks are the SDKs' and the game's: they run with no lock of ours held.
    if (task.fn) task.fn();
    task.fn = nullptr;
    lock.lock();
    // After the task, so whatever it posted is queued when the frame loop wakes. Under the
    // lock, so an abandoning Shutdown and this never both give the token back.
    SettleRunningToken();
    running = false;
    changed.notify_all();
  }
  exited = true;
  changed.notify_all();
}

TimedWorker::TimedWorker() : state_(std::make_shared<State>()) {
  StandInClock::Register(state_);
}

TimedWorker::~TimedWorker() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->tasks.clear();
    state_->runningToken = nullptr;  // the queues may be gone at exit
  }
  state_->wake.notify_all();
  // The thread (if any) holds its own reference to the state and ends by itself.
}

void TimedWorker::Schedule(double delaySeconds, std::function<void()> fn, bool holdToken) {
  State::Task task;
  task.fn = std::move(fn);
  if (holdToken) {
    task.tokenQueue = &Runtime::Get().mainThread();
    task.tokenQueue->BeginWork();
  }
  const auto delay = std::chrono::duration_cast<StandInClock::Duration>(
      std::chrono::duration<double>(std::max(0.0, delaySeconds)));
  State& s = *state_;
  {
    std::lock_guard lock(s.mutex);
    s.tasks.emplace(std::make_pair(StandInClock::Now() + delay, s.nextTask++), std::move(task));
    if (s.threadId == std::thread::id{}) {
      s.stopping = false;
      s.exited = false;
      std::thread thread([state = state_] { state->Run(); });
      s.threadId = thread.get_id();
      thread.detach();  // ended through the state; Shutdown waits on `exited`
    }
  }
  s.wake.notify_all();
}

void TimedWorker::Shutdown(std::chrono::milliseconds patience) {
  INK_CHECK(!OnWorkerThread(), "Shutdown from a task");
  State& s = *state_;
  State::Tasks dropped;
  bool abandoned = false;
  {
    std::unique_lock lock(s.mutex);
    if (s.threadId == std::thread::id{}) return;
    s.stopping = true;
    dropped.swap(s.tasks);
    s.wake.notify_all();
    if (!s.changed.wait_for(lock, patience, [&] { return s.exited; })) {
      abandoned = true;
      s.SettleRunningToken();
    }
  }
  for (auto& [key, task] : dropped)
    if (task.tokenQueue) task.tokenQueue->EndWork();
  if (abandoned) {
    LogWarning(
        "A stand-in service's task did not end when the game stopped it; it was left behind");
    // The abandoned thread keeps the old state; this worker starts afresh.
    state_ = std::make_shared<State>();
    StandInClock::Register(state_);
    return;
  }
  std::lock_guard lock(s.mutex);
  s.threadId = {};
  s.stopping = false;
}

bool TimedWorker::OnWorkerThread() const {
  std::lock_guard lock(state_->mutex);
  return std::this_thread::get_id() == state_->threadId;
}

size_t TimedWorker::Pending() const {
  std::lock_guard lock(state_->mutex);
  return state_->tasks.size();
}

void TimedWorker::LetGo() {
  State& s = *state_;
  std::lock_guard lock(s.mutex);
  if (std::this_thread::get_id() != s.threadId || !s.running) return;
  s.SettleRunningToken();
  s.changed.notify_all();
}

}  // namespace ink
