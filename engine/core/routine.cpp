/*
 * Passes control between nested routines and records what a suspended one waits for. Awaiting a
 * child makes it current and starts it; when it ends, its parent becomes current and resumes
 * directly.
 */
#include "engine/core/routine.h"

#include "engine/core/check.h"
#include "engine/core/runtime.h"

namespace ink {

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
  promise_type& p = h.promise();
  if (p.continuation) {
    if (p.state) p.state->current = p.continuation;
    return p.continuation;
  }
  // With no parent to continue, control goes back to whoever resumed the routine.
  return std::noop_coroutine();
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
  promise_type& child = handle_.promise();
  child.state = parent.promise().state;
  child.continuation = parent;
  if (child.state) child.state->current = handle_;
  return handle_;
}

void Routine::await_resume() {
  // A child's exception is kept in its promise and surfaces here, in the parent.
  if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
}

namespace detail {
void Suspend(Routine::Handle h, WaitKind kind, double seconds, std::function<bool()> cond) {
  RoutineState* st = h.promise().state;
  INK_CHECK(st, "a wait was awaited outside a started routine");
  TimeState& t = Runtime::Get().time();
  st->current = h;
  st->wait = kind;
  st->suspendedFrame = t.frameCount;
  // Fixed at suspension on the wait's own clock: 1.5 seconds at time 10 gives 11.5.
  st->until = (kind == WaitKind::RealSeconds ? t.unscaledTime : t.time) + seconds;
  st->condition = std::move(cond);
}
}  // namespace detail

}  // namespace ink
