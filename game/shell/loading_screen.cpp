#include "game/shell/loading_screen.h"

#include <string>

#include "engine/core/runtime.h"
#include "game/shell/show_hide.h"

namespace ink {

namespace {
// Seconds on either clock, as one awaiter: clang 14 crashes splitting a coroutine that awaits
// a different type in each arm of an if.
struct WaitOnClock {
  WaitClock clock;
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) {
    detail::Suspend(h, clock == WaitClock::Game ? WaitKind::GameSeconds : WaitKind::RealSeconds,
                    seconds, {});
  }
  void await_resume() const noexcept {}
};
}  // namespace

Routine ShowLoadingScreen(ObjectRef screen, float seconds, WaitClock clock) {
  SetShown(screen, true);
  co_await WaitOnClock{clock, seconds};
}

Routine LoadAfterLoadingScreen(ObjectRef screen, float seconds, WaitClock clock,
                               std::string_view scene) {
  std::string name(scene);
  co_await ShowLoadingScreen(screen, seconds, clock);
  LoadScene(std::move(name));
}

}  // namespace ink
