#pragma once
// The first scene of the game: shows the title for a moment, then opens the main menu.
#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace ink {

class SplashScript : public Component {
 public:
  static constexpr const char* kMenuScene = "MainMenu";

  float loadingTime = 2.5f;  // game seconds before the menu loads

  void Start() override;
  void Reflect(FieldVisitor& v) override { v("loadingTime", loadingTime); }

 private:
  Routine LoadMenu();
};

}  // namespace ink
