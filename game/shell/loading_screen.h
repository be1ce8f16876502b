#pragma once
// The step every scene change of the game takes: put up a loading screen, wait, load the next
// scene. A routine, started on the component that owns the wait (it ends with that component's
// object, like any routine):
//
//   StartCoroutine(LoadAfterLoadingScreen(loadingScreen, 2, WaitClock::Real, "MainMenu"));
//   co_await LoadAfterLoadingScreen(loadingScreen, loadingTime, WaitClock::Real, kThisScene);
//
// Game thread only. Seconds are game seconds (they stand still at time scale 0) or real ones.
#include <string_view>

#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace ink {

enum class WaitClock { Game, Real };

// Shows `screen` (when set) and waits `seconds` on `clock`.
Routine ShowLoadingScreen(ObjectRef screen, float seconds, WaitClock clock);
// Shows `screen`, waits, then asks for `scene` (it loads at the end of that frame). The name is
// copied before the first wait, so a view of a caller's string is enough.
Routine LoadAfterLoadingScreen(ObjectRef screen, float seconds, WaitClock clock,
                               std::string_view scene);

}  // namespace ink
