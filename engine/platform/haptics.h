#pragma once
// A light impact vibration: a short, soft rumble on every connected game controller. Every call
// is counted and logged, so tests and headless runs see what a player would have felt. Game
// controllers are picked up lazily, at the first call, and again whenever one is plugged in or
// out; without SDL's game-controller support (headless machines) only the count and the log
// line remain. Main thread only, like the rest of the game.
#include <cstdint>

namespace ink {

// The rumble of one light impact.
struct RumbleDef {
  uint16_t lowFrequency = 0x1800;   // strength of the heavy motor, 0..0xFFFF
  uint16_t highFrequency = 0x5000;  // strength of the light motor, 0..0xFFFF
  uint32_t durationMs = 30;         // ms; a tap, not a buzz
};
inline constexpr RumbleDef kLightImpactRumble{};

struct Haptics {
  // Fire and forget; logs "Haptics: light impact".
  static void LightImpact();
  static int LightImpactCount();  // calls since start (or the last reset)
  static void ResetCount();
  // Game controllers currently open for rumble.
  static int OpenControllers();
  // Off: impacts are counted and logged but no controller is looked for or opened. Headless
  // runs switch it off: nobody holds a controller there, and starting SDL's controller support
  // costs a frame 15 ms (every attempt of the level tools starts it again).
  static void SetRumbleEnabled(bool on);
};

}  // namespace ink
