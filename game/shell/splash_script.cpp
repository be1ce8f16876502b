#include "game/shell/splash_script.h"

#include "engine/core/runtime.h"
#include "game/shell/loading_screen.h"

namespace ink {

INK_COMPONENT(SplashScript) {}

void SplashScript::Start() {
  StartCoroutine(LoadMenu());
}

// Game time: anything that pauses the game at launch holds the title back with it.
Routine SplashScript::LoadMenu() {
  co_await LoadAfterLoadingScreen({}, loadingTime, WaitClock::Game, kMenuScene);
}

}  // namespace ink
