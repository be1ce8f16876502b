/*
 * Collects functions posted under a mutex and runs them in posting order on whichever thread calls
 * Drain. A separate count of work in flight lets WaitSettled block until that work has ended.
 */
#include "engine/core/main_thread_queue.h"

namespace ink {

void MainThreadQueue::Post(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
  }
  changed_.notify_all();
}

int MainThreadQueue::Drain() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // Swapping lets the functions run unlocked, so one may call Post; what it posts waits for the
    // next Drain.
    batch.swap(queue_);
  }
  int n = 0;
  for (auto& fn : batch) {
    fn();
    ++n;
  }
  return n;
}

size_t MainThreadQueue::Pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void MainThreadQueue::BeginWork() {
  std::lock_guard lock(mutex_);
  ++inFlight_;
}

void MainThreadQueue::EndWork() {
  {
    std::lock_guard lock(mutex_);
    --inFlight_;
  }
  changed_.notify_all();
}

int MainThreadQueue::InFlight() const {
  std::lock_guard lock(mutex_);
  return inFlight_;
}

bool MainThreadQueue::WaitSettled(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // Returns false on timeout. Posted functions may still be queued when this returns true.
  return changed_.wait_for(lock, timeout, [this] { return inFlight_ <= 0; });
}

}  // namespace ink
