#pragma once
// The clock the outside-service stand-ins keep their delays on (an ad that loads in 0.8 s, a
// consent form in 0.3 s). In a window it is the steady clock. A headless run switches it to
// virtual time that only the frame loop moves, one frame at a time: a 0.8 s load then lands
// 48 frames later whatever the machine is doing, and costs no wall time at all.
//
// Threads: UseVirtual, UseReal, Advance and Settle on the game thread; Now from any thread.
// Workers register themselves (TimedWorker does) to be woken when virtual time moves and to be
// settled when work comes due: Settle runs their due tasks that never wait on the game thread,
// and waits for the ones that may wait, which run on the workers' threads.
#include <chrono>
#include <memory>

namespace ink {

// What the clock needs of a worker; implemented by TimedWorker.
class ClockListener {
 public:
  virtual ~ClockListener() = default;
  // Virtual time moved: look again at what is due.
  virtual void ClockMoved() = 0;
  // Runs here, in due order, the tasks due by `now` that never wait, and blocks while the
  // worker's thread runs a due one the frame loop should wait for, until `deadline`; false on
  // the deadline (the task running then is treated as late, and later frames do not wait for
  // it).
  virtual bool SettleDue(std::chrono::nanoseconds now,
                         std::chrono::steady_clock::time_point deadline) = 0;
};

class StandInClock {
 public:
  using Duration = std::chrono::nanoseconds;

  // Time since the clock started: steady-clock time, or virtual time.
  static Duration Now();
  static bool IsVirtual();
  // Virtual time from 0, moved only by Advance. For headless runs.
  static void UseVirtual();
  // Back to the steady clock (the default).
  static void UseReal();
  // Moves virtual time on by `seconds` and wakes the workers; nothing in real mode.
  static void Advance(double seconds);
  // Runs every task that has come due, on this thread, or waits for it where it runs on a
  // worker's thread (one that may wait on the outside world), each worker for at most
  // `patience` (a stand-in stuck on the outside world holds up one frame once, never the game).
  // True when nothing was late. Returns at once in real mode.
  static bool Settle(std::chrono::milliseconds patience);

  static void Register(std::weak_ptr<ClockListener> listener);

  // The steady-clock moment of a due time in real mode.
  static std::chrono::steady_clock::time_point RealDeadline(Duration due);
};

}  // namespace ink
