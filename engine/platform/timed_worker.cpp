#include "engine/platform/timed_worker.h"

#include <algorithm>

#include "engine/core/check.h"
#include "engine/core/main_thread_queue.h"
#include "engine/core/runtime.h"

namespace ink {

TimedWorker::~TimedWorker() {
  Tasks dropped;
  std::thread thread = Stop(dropped);
  if (thread.joinable()) thread.join();
}

void TimedWorker::Schedule(double delaySeconds, std::function<void()> fn, bool holdToken) {
  Task task;
  task.fn = std::move(fn);
  if (holdToken) {
    task.tokenQueue = &Runtime::Get().mainThread();
    task.tokenQueue->BeginWork();
  }
  auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                std::chrono::duration<double>(std::max(0.0, delaySeconds)));
  {
    std::lock_guard lock(mutex_);
    tasks_.emplace(std::make_pair(due, nextTask_++), std::move(task));
    if (!thread_.joinable()) {
      stopping_ = false;
      thread_ = std::thread([this] { Run(); });
      threadId_ = thread_.get_id();
    }
  }
  wake_.notify_all();
}

void TimedWorker::Run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (tasks_.empty()) {
      wake_.wait(lock);
      continue;
    }
    auto first = tasks_.begin();
    if (Clock::now() < first->first.first) {
      wake_.wait_until(lock, first->first.first);
      continue;
    }
    Task task = std::move(first->second);
    tasks_.erase(first);
    lock.unlock();
    // Tasks are the SDKs' and the game's: they run with no lock of ours held.
    if (task.fn) task.fn();
    // After the task, so whatever it posted is queued when the frame loop wakes.
    if (task.tokenQueue) task.tokenQueue->EndWork();
    lock.lock();
  }
}

std::thread TimedWorker::Stop(Tasks& dropped) {
  std::thread thread;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(tasks_);
    thread.swap(thread_);
  }
  wake_.notify_all();
  return thread;
}

void TimedWorker::Shutdown() {
  INK_CHECK(!OnWorkerThread(), "Shutdown from a task");
  Tasks dropped;
  std::thread thread = Stop(dropped);
  if (thread.joinable()) thread.join();
  {
    std::lock_guard lock(mutex_);
    threadId_ = {};
    stopping_ = false;
  }
  for (auto& [key, task] : dropped)
    if (task.tokenQueue) task.tokenQueue->EndWork();
}

bool TimedWorker::OnWorkerThread() const {
  std::lock_guard lock(mutex_);
  return std::this_thread::get_id() == threadId_;
}

size_t TimedWorker::Pending() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

}  // namespace ink
