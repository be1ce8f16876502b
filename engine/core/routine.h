#pragma once
// Routines: C++20 coroutines owned by a component, resumed once a frame after Update.
//
//   Routine Blink() {
//     co_await WaitForSeconds{1.5};          // game time: frozen at time scale 0
//     co_await WaitForSecondsRealtime{0.1};  // real time: runs at time scale 0
//     co_await NextFrame{};
//     co_await WaitUntil{[this] { return done; }};  // capture this, pointers, plain values
//     co_await OtherRoutine();               // runs it to its end, then continues
//   }
//   StartCoroutine(Blink());
//
// A routine runs synchronously up to its first wait when started, and is never resumed twice
// in one frame.
#include <coroutine>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

#include "engine/core/handle.h"

namespace ink {

struct RoutineState;

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
    void await_resume() noexcept {}
  };

  struct promise_type {
    RoutineState* state = nullptr;
    std::coroutine_handle<> continuation;
    std::exception_ptr error;
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  Handle Release() { return std::exchange(handle_, {}); }
  bool valid() const { return bool(handle_); }

  // Awaiting a routine from another runs it as a nested step.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept;
  void await_resume();

 private:
  Handle handle_;
};

enum class WaitKind { None, GameSeconds, RealSeconds, NextFrame, Condition };

// What the scheduler keeps per running routine.
struct RoutineState {
  Id id;
  Id owner;  // component
  Routine::Handle root;
  std::coroutine_handle<> current;  // innermost suspended frame
  WaitKind wait = WaitKind::None;
  double until = 0;  // for timed waits, on the wait's clock
  uint64_t suspendedFrame = 0;
  std::function<bool()> condition;
  bool running = false;
  bool finished = false;
};

namespace detail {
// Records the wait in the routine's state; used by the awaiters below.
void Suspend(Routine::Handle h, WaitKind kind, double seconds, std::function<bool()> cond);
}  // namespace detail

struct WaitForSeconds {  // game seconds
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { detail::Suspend(h, WaitKind::GameSeconds, seconds, {}); }
  void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { detail::Suspend(h, WaitKind::RealSeconds, seconds, {}); }
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { detail::Suspend(h, WaitKind::NextFrame, 0, {}); }
  void await_resume() const noexcept {}
};

// g++ 12 destroys a temporary made inside a co_await expression twice. A condition that
// captured an owner (a shared_ptr, a string) would be freed twice, so conditions may capture
// only what needs no destructor: `this`, pointers, plain values.
template <class F>
constexpr void CheckCondition() {
  static_assert(std::is_trivially_destructible_v<F>,
                "a routine's wait condition may capture only this, pointers and plain values");
}

struct WaitUntil {
  template <class F>
  WaitUntil(F f) : condition(std::move(f)) {  // NOLINT: built from a lambda in co_await
    CheckCondition<F>();
  }
  std::function<bool()> condition;
  bool await_ready() const { return false; }
  void await_suspend(Routine::Handle h) {
    detail::Suspend(h, WaitKind::Condition, 0, std::move(condition));
  }
  void await_resume() const noexcept {}
};

struct WaitWhile {
  template <class F>
  WaitWhile(F f) : condition(std::move(f)) {  // NOLINT
    CheckCondition<F>();
  }
  std::function<bool()> condition;
  bool await_ready() const { return false; }
  void await_suspend(Routine::Handle h) {
    detail::Suspend(h, WaitKind::Condition, 0, [c = std::move(condition)] { return !c(); });
  }
  void await_resume() const noexcept {}
};

}  // namespace ink
