#pragma once
// Where mode 3's on-screen joystick covers the level on the current window: its base (a
// circle, half the shorter side of its rect), in world units, read from the live scene through
// the UI's layout and the main camera. The level tools keep the creature's way out of it: a
// player steering there cannot see the creature under the thumb.
//
// Game thread only. Units: world units.
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/math.h"

namespace ink::monster_plan {

struct JoystickZone {
  Vec2 centre;
  float radius = 0;
};

// The window shapes every level is checked on, px: wide, 4:3 and portrait.
inline constexpr std::array<std::pair<int, int>, 3> kCheckedScreens{
    {{1280, 720}, {960, 720}, {720, 1280}}};

// The zone on this frame, or none while the joystick is not on screen (no controller, no
// joystick, its canvas hidden).
std::optional<JoystickZone> JoystickZoneNow();
// The zone as it would be on a window of that size: the screen size is set and the camera
// fitted to it for the reading, then both put back.
std::optional<JoystickZone> JoystickZoneOn(int width, int height);
// The zones on each of kCheckedScreens where the joystick is on screen.
std::vector<JoystickZone> JoystickZonesOnCheckedScreens();

}  // namespace ink::monster_plan
