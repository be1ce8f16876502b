#pragma once
// The one door from other threads into the game: SDK stand-ins post closures here and the
// frame loop runs them at the start of the next frame, on the game thread.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace ink {

class MainThreadQueue {
 public:
  void Post(std::function<void()> fn);
  // Runs everything posted so far; returns how many ran.
  int Drain();
  size_t Pending() const;

  // Work in flight on another thread that has promised to post back soon. Headless runs wait
  // for it so that a run with the same inputs gives the same frames.
  void BeginWork();
  void EndWork();
  int InFlight() const;
  // Blocks until nothing is in flight or the timeout passes; true when settled.
  bool WaitSettled(std::chrono::milliseconds timeout);

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> queue_;
  int inFlight_ = 0;
};

}  // namespace ink
