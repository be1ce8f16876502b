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

namespace {
// The worker whose task the game thread is running inside Settle, if any.
thread_local const void* taskRunHere = nullptr;
}  // namespace

// Everything the thread touches lives here, shared with it: an abandoned thread keeps its own
// state alive and never reaches the worker object again.
struct TimedWorker::State : ClockListener {
  struct Task {
    std::function<void()> fn;
    MainThreadQueue* tokenQueue = nullptr;  // EndWork owed on it after fn
    TaskWaits waits = TaskWaits::Never;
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
  // The task running now: where, whether the frame loop waits for it, and the token it owes.
  bool running = false;
  bool runningHere = false;  // by Settle, on the game thread
  TaskWaits runningWaits = TaskWaits::Never;
  bool waitedFor = false;
  MainThreadQueue* runningToken = nullptr;

  void Run();
  // Under the lock, which it lets go while the task runs: runs the first task.
  void RunFirst(std::unique_lock<std::mutex>& lock, bool here);
  // Under the lock: the first task is the thread's to run now. On the virtual clock the thread
  // takes only the tasks that may wait; Settle runs the rest.
  bool ThreadsTurn(StandInClock::Duration now) const {
    if (running || tasks.empty()) return false;
    const auto& [key, task] = *tasks.begin();
    return key.first <= now && (!StandInClock::IsVirtual() || task.waits == TaskWaits::OnOutside);
  }
  // Under the lock: the frame loop waits for the thread, which runs, or is about to run, a
  // task due by `now` that holds a token.
  bool ThreadOwesFrame(StandInClock::Duration now) const {
    if (stopping || exited) return false;
    if (running) return waitedFor;  // a late one holds up whatever queues behind it, not us
    return ThreadsTurn(now) && tasks.begin()->second.tokenQueue;
  }
  bool InTask() const {
    return running && (runningHere ? taskRunHere == this : std::this_thread::get_id() == threadId);
  }
  // Under the lock: gives back the running task's token, once.
  void SettleRunningToken() {
    if (runningToken) runningToken->EndWork();
    runningToken = nullptr;
    waitedFor = false;
  }

  void ClockMoved() override {
    std::lock_guard lock(mutex);
    // The thread sleeps until a task of its own is due; waking it every frame for nothing cost
    // a headless run a quarter of its time in thread switches.
    if (!StandInClock::IsVirtual() || ThreadsTurn(StandInClock::Now())) wake.notify_all();
  }
  bool SettleDue(StandInClock::Duration now,
                 std::chrono::steady_clock::time_point deadline) override {
    std::unique_lock lock(mutex);
    for (;;) {
      if (stopping || exited) return true;
      if (ThreadOwesFrame(now)) {
        wake.notify_all();
        if (!changed.wait_until(lock, deadline, [&] { return !ThreadOwesFrame(now); })) {
          if (running && waitedFor) {
            waitedFor = false;
            LogWarning(
                "A stand-in service has not answered in time; the game goes on without waiting "
                "for it");
          }
          return false;
        }
        continue;
      }
      // Behind a task on the thread (one that let go, or holds no token) nothing runs yet.
      if (running || tasks.empty() || tasks.begin()->first.first > now) return true;
      if (ThreadsTurn(now)) {
        wake.notify_all();  // the thread's, and the frame does not wait for it
        return true;
      }
      RunFirst(lock, true);
    }
  }
};

void TimedWorker::State::RunFirst(std::unique_lock<std::mutex>& lock, bool here) {
  auto first = tasks.begin();
  Task task = std::move(first->second);
  tasks.erase(first);
  running = true;
  runningHere = here;
  runningWaits = task.waits;
  waitedFor = task.tokenQueue != nullptr;
  runningToken = task.tokenQueue;
  lock.unlock();
  // Tasks are the SDKs' and the game's: they run with no lock of ours held.
  const void* outer = taskRunHere;
  if (here) taskRunHere = this;
  if (task.fn) task.fn();
  task.fn = nullptr;
  taskRunHere = outer;
  lock.lock();
  // After the task, so whatever it posted is queued when the frame loop goes on. Under the
  // lock, so an abandoning Shutdown and this never both give the token back.
  SettleRunningToken();
  running = false;
  runningHere = false;
  changed.notify_all();
}

void TimedWorker::State::Run() {
  std::unique_lock lock(mutex);
  while (!stopping) {
    if (ThreadsTurn(StandInClock::Now())) {
      RunFirst(lock, false);
      continue;
    }
    // Virtual time moves only with the frame loop, which wakes us when a task of ours is due
    // (after running its own ones, when one was in front); real time passes alone.
    if (StandInClock::IsVirtual() || running || tasks.empty())
      wake.wait(lock);
    else
      wake.wait_until(lock, StandInClock::RealDeadline(tasks.begin()->first.first));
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

void TimedWorker::Schedule(double delaySeconds, std::function<void()> fn, bool holdToken,
                           TaskWaits waits) {
  State::Task task;
  task.fn = std::move(fn);
  task.waits = waits;
  if (holdToken) {
    task.tokenQueue = &Runtime::Get().mainThread();
    task.tokenQueue->BeginWork();
  }
  const auto delay = std::chrono::duration_cast<StandInClock::Duration>(
      std::chrono::duration<double>(std::max(0.0, delaySeconds)));
  State& s = *state_;
  bool wakeThread;
  {
    std::lock_guard lock(s.mutex);
    const StandInClock::Duration now = StandInClock::Now();
    s.tasks.emplace(std::make_pair(now + delay, s.nextTask++), std::move(task));
    if (s.threadId == std::thread::id{}) {
      s.stopping = false;
      s.exited = false;
      std::thread thread([state = state_] { state->Run(); });
      s.threadId = thread.get_id();
      thread.detach();  // ended through the state; Shutdown waits on `exited`
    }
    // On the virtual clock the thread has nothing to do for a task Settle runs.
    wakeThread = !StandInClock::IsVirtual() || s.ThreadsTurn(now);
  }
  if (wakeThread) s.wake.notify_all();
}

void TimedWorker::Shutdown(std::chrono::milliseconds patience) {
  INK_CHECK(!InTask(), "Shutdown from a task");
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

bool TimedWorker::InTask() const {
  std::lock_guard lock(state_->mutex);
  return state_->InTask();
}

size_t TimedWorker::Pending() const {
  std::lock_guard lock(state_->mutex);
  return state_->tasks.size();
}

void TimedWorker::LetGo() {
  State& s = *state_;
  std::lock_guard lock(s.mutex);
  if (!s.InTask()) return;
  // Headless, a task said never to wait runs on the game thread: it must not start now.
  INK_CHECK(s.runningWaits == TaskWaits::OnOutside, "LetGo from a task scheduled to never wait");
  s.SettleRunningToken();
  s.changed.notify_all();
}

}  // namespace ink
