/*
 * Turns the joystick's laid-out pixel rect into a circle in world units through the main camera. A
 * reading for another window goes through the same live scene: the screen size is changed, the
 * fitters run, the zone is read, and size and fit are put back. The list for the checked screens
 * is built from such readings, one after another.
 */
#include "game/monster/level_tools/joystick_zone.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/joystick.h"
#include "engine/ui/ui_system.h"
#include "game/monster/game_controller.h"
#include "game/shell/resolution_adjust.h"

namespace ink::monster_plan {

std::optional<JoystickZone> JoystickZoneNow() {
  const GameController* controller = GameController::Instance.get();
  const Joystick* stick = controller ? controller->GetJoystick() : nullptr;
  const UiSystem* ui = UiSystem::Get();
  const Camera* camera = Camera::main();
  if (!stick || !ui || !camera || !stick->object().activeInHierarchy()) return std::nullopt;
  const std::optional<PixelRect> rect = ui->ScreenRect(stick->object());
  if (!rect || rect->w <= 0 || rect->h <= 0) return std::nullopt;
  // The rect is top-left origin, the camera's screen points bottom-left.
  const Vec2 centre{rect->x + rect->w * 0.5f,
                    float(Runtime::Get().screenHeight()) - rect->y - rect->h * 0.5f};
  // On a screen 720 px high, a rect with y 500 and h 200 has its centre at 720 - 500 - 100 = 120
  // px from the bottom.
  JoystickZone zone;
  zone.centre = camera->ScreenToWorldPoint({centre, 0}).xy();
  zone.radius = std::min(rect->w, rect->h) * 0.5f * camera->UnitsPerPixel();
  return zone;
}

std::optional<JoystickZone> JoystickZoneOn(int width, int height) {
  Runtime& rt = Runtime::Get();
  const int w = rt.screenWidth(), h = rt.screenHeight();
  auto fit = [&rt] {
    for (ResolutionAdjust* fitter : rt.FindObjectsOfType<ResolutionAdjust>()) fitter->Fit();
  };
  // The size must be set before fitting, and the zone read before the size goes back, as
  // JoystickZoneNow uses the current screen height.
  rt.SetScreenSize(width, height);
  fit();
  const std::optional<JoystickZone> zone = JoystickZoneNow();
  rt.SetScreenSize(w, h);
  fit();
  return zone;
}

std::vector<JoystickZone> JoystickZonesOnCheckedScreens() {
  std::vector<JoystickZone> zones;
  // A screen without a zone is left out, so an index in the result need not match one in
  // kCheckedScreens.
  for (auto [w, h] : kCheckedScreens)
    if (std::optional<JoystickZone> z = JoystickZoneOn(w, h)) zones.push_back(*z);
  return zones;
}

}  // namespace ink::monster_plan
