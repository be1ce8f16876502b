#pragma once
// The routines and the delayed and repeating calls of one runtime, in both clocks. The runtime
// drives it once a frame: routines resume after Update, then delayed calls fall due. What a
// component starts here ends with the component (destroyed, or for routines deactivated).
//
// Game thread only. Times are seconds on the clock each wait or call names.
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/core/slot_table.h"
#include "engine/core/time.h"

namespace ink {

using RoutineId = Id;
using TimerId = Id;

class Scheduler {
 public:
  explicit Scheduler(const TimeState& time) : time_(time) {}
  ~Scheduler();  // frees every routine's frames
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Runs the routine up to its first wait; it belongs to the owner component.
  RoutineId StartRoutine(Id owner, Routine routine);
  void StopRoutine(RoutineId id);
  void StopRoutinesOf(Id owner);
  size_t RoutineCount() const;  // running or waiting

  // A call after delay seconds, then every period seconds when period > 0. A null owner's
  // calls live as long as the runtime.
  TimerId AddTimer(Id owner, Clock clock, double delay, double period, std::function<void()> fn);
  void CancelTimer(TimerId id);
  void CancelTimersOf(Id owner);

  // Once a frame, in this order. A routine is never resumed twice in one frame.
  void ResumeRoutines();
  void RunTimers();

 private:
  struct Timer {
    Id owner;
    Clock clock = Clock::Game;
    double due = 0;
    double period = 0;
    std::function<void()> fn;
  };
  void Resume(RoutineState& st);
  void Finish(RoutineState& st);

  const TimeState& time_;
  // Routines resume, and calls fall due, in the order they were made.
  SlotTable<std::unique_ptr<RoutineState>> routines_;
  std::vector<RoutineId> routineOrder_;  // may hold ended ones until the next resume pass
  SlotTable<Timer> timers_;
  std::vector<TimerId> timerOrder_;     // may hold cancelled ones until the next run
  std::vector<TimerId> newTimerOrder_;  // made while the calls run: due from the next frame
  bool inTimers_ = false;
};

}  // namespace ink
