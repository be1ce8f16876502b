#include "engine/core/scheduler.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/core/safe_call.h"

namespace ink {

Scheduler::~Scheduler() {
  for (auto& st : routines_)
    if (st->root) st->root.destroy();
}

// ---- routines ----

RoutineId Scheduler::StartRoutine(Id owner, Routine routine) {
  if (!routine.valid()) return {};
  auto st = std::make_unique<RoutineState>();
  st->id = {uint32_t(routines_.size()), NextGeneration()};
  st->owner = owner;
  st->root = routine.Release();
  st->root.promise().state = st.get();
  st->current = st->root;
  RoutineState* raw = st.get();
  routines_.push_back(std::move(st));
  RoutineId id = raw->id;
  Resume(*raw);
  return id;
}

void Scheduler::Resume(RoutineState& st) {
  st.running = true;
  st.wait = WaitKind::None;
  st.current.resume();
  st.running = false;
  if (st.root && st.root.done()) {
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
  if (st.finished && st.root) {
    st.root.destroy();
    st.root = {};
  }
}

void Scheduler::StopRoutine(RoutineId id) {
  for (auto& st : routines_)
    if (st->id == id && !st->finished) {
      st->finished = true;
      if (!st->running && st->root) {
        st->root.destroy();
        st->root = {};
      }
    }
}

void Scheduler::StopRoutinesOf(Id owner) {
  for (auto& st : routines_)
    if (st->owner == owner && !st->finished) {
      st->finished = true;
      if (!st->running && st->root) {
        st->root.destroy();
        st->root = {};
      }
    }
}

size_t Scheduler::RoutineCount() const {
  size_t n = 0;
  for (auto& st : routines_) n += st->finished ? 0 : 1;
  return n;
}

void Scheduler::ResumeRoutines() {
  uint64_t frame = time_.frameCount;
  for (size_t i = 0; i < routines_.size(); ++i) {
    RoutineState* st = routines_[i].get();
    if (st->finished || st->running || st->suspendedFrame >= frame) continue;
    if (!ResolveComponent(st->owner)) {
      StopRoutine(st->id);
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
        SafeCall("routine condition", owner, [&] { ready = st->condition && st->condition(); });
        break;
      }
    }
    if (ready) Resume(*st);
  }
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                 [](const std::unique_ptr<RoutineState>& s) {
                                   return s->finished && !s->running;
                                 }),
                  routines_.end());
}

// ---- delayed calls ----

TimerId Scheduler::AddTimer(Id owner, Clock clock, double delay, double period,
                            std::function<void()> fn) {
  Timer t{{0, NextGeneration()}, owner, clock, time_.Now(clock) + std::max(0.0, delay), period,
          std::move(fn)};
  TimerId id = t.id;
  (inTimers_ ? newTimers_ : timers_).push_back(std::move(t));
  return id;
}

void Scheduler::CancelTimer(TimerId id) {
  for (auto* list : {&timers_, &newTimers_})
    for (auto& t : *list)
      if (t.id == id) t.cancelled = true;
}

void Scheduler::CancelTimersOf(Id owner) {
  if (owner.IsNull()) return;
  for (auto* list : {&timers_, &newTimers_})
    for (auto& t : *list)
      if (t.owner == owner) t.cancelled = true;
}

void Scheduler::RunTimers() {
  inTimers_ = true;
  for (size_t i = 0; i < timers_.size(); ++i) {
    if (timers_[i].cancelled) continue;
    if (!timers_[i].owner.IsNull() && !ResolveComponent(timers_[i].owner)) {
      timers_[i].cancelled = true;
      continue;
    }
    if (time_.Now(timers_[i].clock) + kTimeEpsilon < timers_[i].due) continue;
    if (timers_[i].period > 0)
      timers_[i].due += timers_[i].period;
    else
      timers_[i].cancelled = true;
    std::function<void()> fn = timers_[i].fn;  // the list may change under the call
    SafeCall("delayed call", ResolveComponent(timers_[i].owner), fn);
  }
  inTimers_ = false;
  timers_.erase(
      std::remove_if(timers_.begin(), timers_.end(), [](const Timer& t) { return t.cancelled; }),
      timers_.end());
  for (auto& t : newTimers_) timers_.push_back(std::move(t));
  newTimers_.clear();
}

}  // namespace ink
