/*
 * Drives coroutines and timed calls from handles. Each kind has a slot table holding the state and
 * an order vector holding ids; a pass walks the vector by index, skips ids that no longer resolve,
 * and sweeps them out at the end. StartRoutine runs a routine at once through Resume, and
 * ResumeRoutines continues it later when its wait is over. Stopping goes through Finish, which
 * marks the state but leaves its table entry for the next pass to remove.
 */
#include "engine/core/scheduler.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/core/safe_call.h"

namespace ink {

Scheduler::~Scheduler() {
  routines_.ForEach([](RoutineId, std::unique_ptr<RoutineState>& st) {
    if (st->root) st->root.destroy();
  });
}

// ---- routines ----

RoutineId Scheduler::StartRoutine(Id owner, Routine routine) {
  if (!routine.valid()) return {};
  // The state sits on the heap so that st and the pointer in the promise stay valid when a routine
  // starts another and the table grows.
  auto made = std::make_unique<RoutineState>();
  RoutineState& st = *made;
  st.id = routines_.Insert(std::move(made));
  st.owner = owner;
  st.root = routine.Release();
  st.root.promise().state = &st;
  st.current = st.root;
  routineOrder_.push_back(st.id);
  RoutineId id = st.id;
  Resume(st);
  return id;
}

void Scheduler::Resume(RoutineState& st) {
  st.running = true;
  // Cleared before resuming, so a wait recorded while the routine runs is not wiped.
  st.wait = WaitKind::None;
  st.current.resume();
  st.running = false;
  if (st.root && st.root.done()) {
    // Read before the frame is destroyed, since the promise lives inside it.
    if (auto err = st.root.promise().error) {
      Component* owner = ResolveComponent(st.owner);
      try {
        std::rethrow_exception(err);
      } catch (const std::exception& e) {
        LogError(Format("Exception in routine of {0}: {1}",
                        owner ? owner->typeName() : std::string("?"), e.what()));
      } catch (...) {
        LogError("Exception in routine");
      }
    }
    st.finished = true;
  }
  // Also covers a routine stopped during its own run, whose frame Finish had to leave alone.
  if (st.finished && st.root) {
    st.root.destroy();
    st.root = {};
  }
}

// A routine stopped from inside itself keeps its frame until it suspends.
void Scheduler::Finish(RoutineState& st) {
  if (st.finished) return;
  st.finished = true;
  if (!st.running && st.root) {
    st.root.destroy();
    st.root = {};
  }
}

void Scheduler::StopRoutine(RoutineId id) {
  if (std::unique_ptr<RoutineState>* st = routines_.Get(id)) Finish(**st);
}

void Scheduler::StopRoutinesOf(Id owner) {
  routines_.ForEach([&](RoutineId, std::unique_ptr<RoutineState>& st) {
    if (st->owner == owner) Finish(*st);
  });
}

size_t Scheduler::RoutineCount() const {
  size_t n = 0;
  // Ended routines stay in the table until the next pass, so they are not counted.
  routines_.ForEach(
      [&](RoutineId, const std::unique_ptr<RoutineState>& st) { n += st->finished ? 0 : 1; });
  return n;
}

void Scheduler::ResumeRoutines() {
  uint64_t frame = time_.frameCount;
  // By index: a resumed routine may start others, which wait for the next frame.
  for (size_t i = 0; i < routineOrder_.size(); ++i) {
    std::unique_ptr<RoutineState>* found = routines_.Get(routineOrder_[i]);
    if (!found) continue;
    RoutineState* st = found->get();
    // With suspendedFrame 10, a routine is passed over while frameCount is 10 and considered from
    // 11.
    if (st->finished || st->running || st->suspendedFrame >= frame) continue;
    if (!ResolveComponent(st->owner)) {
      Finish(*st);
      continue;
    }
    bool ready = false;
    switch (st->wait) {
      case WaitKind::GameSeconds:
        ready = time_.time + kTimeEpsilon >= st->until;
        break;
      case WaitKind::RealSeconds:
        ready = time_.unscaledTime + kTimeEpsilon >= st->until;
        break;
      case WaitKind::NextFrame:
        ready = true;
        break;
      case WaitKind::None:
        ready = true;
        break;
      case WaitKind::Condition: {
        Component* owner = ResolveComponent(st->owner);
        // A condition that throws leaves ready false, so it is asked again next frame.
        SafeCall("routine condition", owner, [&] { ready = st->condition && st->condition(); });
        break;
      }
    }
    if (ready) Resume(*st);
  }
  std::erase_if(routineOrder_, [this](RoutineId id) {
    std::unique_ptr<RoutineState>* st = routines_.Get(id);
    // A finished routine that is still running keeps its entry, because Resume touches the state
    // once the coroutine returns.
    if (!st || !(*st)->finished || (*st)->running) return st == nullptr;
    routines_.Remove(id);
    return true;
  });
}

// ---- delayed calls ----

TimerId Scheduler::AddTimer(Id owner, Clock clock, double delay, double period,
                            std::function<void()> fn) {
  TimerId id = timers_.Insert(
      {owner, clock, time_.Now(clock) + std::max(0.0, delay), period, std::move(fn)});
  (inTimers_ ? newTimerOrder_ : timerOrder_).push_back(id);
  return id;
}

void Scheduler::CancelTimer(TimerId id) {
  if (timers_.Contains(id)) timers_.Remove(id);
}

void Scheduler::CancelTimersOf(Id owner) {
  // Without this, a null owner would match and cancel every ownerless call.
  if (owner.IsNull()) return;
  timers_.ForEach([&](TimerId id, Timer& t) {
    if (t.owner == owner) timers_.Remove(id);
  });
}

void Scheduler::RunTimers() {
  inTimers_ = true;
  for (size_t i = 0; i < timerOrder_.size(); ++i) {
    const TimerId id = timerOrder_[i];
    Timer* t = timers_.Get(id);
    if (!t) continue;
    Component* owner = ResolveComponent(t->owner);
    if (!t->owner.IsNull() && !owner) {
      timers_.Remove(id);
      continue;
    }
    // A call due at 1.0 runs when its clock reads 0.9999995.
    if (time_.Now(t->clock) + kTimeEpsilon < t->due) continue;
    // The call may add or cancel calls, this one included: take what it needs first.
    std::function<void()> fn;
    if (t->period > 0) {
      // Steps from the due time, not from now, so the rhythm does not drift. With period 0.1 and
      // due 1.0, a frame at 1.35 calls once and sets 1.1; the backlog is worked off one call per
      // frame.
      t->due += t->period;
      fn = t->fn;
    } else {
      fn = std::move(timers_.Remove(id).fn);
    }
    SafeCall("delayed call", owner, fn);
  }
  inTimers_ = false;
  std::erase_if(timerOrder_, [this](TimerId id) { return !timers_.Contains(id); });
  // Ids cancelled during the pass may come along; the next run skips them.
  timerOrder_.insert(timerOrder_.end(), newTimerOrder_.begin(), newTimerOrder_.end());
  newTimerOrder_.clear();
}

}  // namespace ink
