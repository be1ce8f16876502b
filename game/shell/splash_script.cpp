#include "game/shell/splash_script.h"

#include "engine/core/runtime.h"

namespace ink {

INK_COMPONENT(SplashScript) {}

void SplashScript::Start() {
  StartCoroutine(LoadMenu());
}

// Game time: anything that pauses the game at launch holds the title back with it.
Routine SplashScript::LoadMenu() {
  co_await WaitForSeconds{loadingTime};
  LoadScene(kMenuScene);
}

}  // namespace ink
