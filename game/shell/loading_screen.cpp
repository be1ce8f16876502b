#include "game/shell/loading_screen.h"

#include <string>

#include "engine/core/runtime.h"
#include "game/shell/show_hide.h"

namespace ink {

Routine ShowLoadingScreen(ObjectRef screen, float seconds, WaitClock clock) {
  SetShown(screen, true);
  if (clock == WaitClock::Game)
    co_await WaitForSeconds{seconds};
  else
    co_await WaitForSecondsRealtime{seconds};
}

Routine LoadAfterLoadingScreen(ObjectRef screen, float seconds, WaitClock clock,
                               std::string_view scene) {
  std::string name(scene);
  co_await ShowLoadingScreen(screen, seconds, clock);
  LoadScene(std::move(name));
}

}  // namespace ink
