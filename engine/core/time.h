#pragma once
// The two clocks of a runtime. Game time follows the time scale (0 is the pause); real time
// does not. Headless runs drive both from a virtual clock, so no wall-clock time passes.
//
// Game thread only. Seconds throughout.
#include <cstdint>

namespace ink {

enum class Clock { Game, Real };  // game time follows the time scale; real time does not

// Absorbs the rounding of summed 1/60 s frames when a wait or a delayed call falls due.
inline constexpr double kTimeEpsilon = 1e-6;  // seconds

struct TimeState {
  double time = 0;          // scaled seconds since start
  double unscaledTime = 0;  // real seconds since start
  double fixedTime = 0;     // scaled seconds of fixed steps run
  float deltaTime = 0;      // scaled seconds of this frame (fixedDeltaTime inside fixed steps)
  float unscaledDeltaTime = 0;
  float fixedDeltaTime = 1.0f / 60.0f;  // usually 1/60
  float timeScale = 1;  // the game's own scale; held pauses stop time whatever it says
  int pauseHolds = 0;   // full-screen panels open now, each holding the game still
  float maximumDeltaTime = 1.0f / 3.0f;  // a frame never advances game time more than this
  int maxFixedStepsPerFrame = 3;         // a frame's game time is at most this many fixed steps
  uint64_t frameCount = 0;
  bool inFixedStep = false;
  double fixedAccumulator = 0;

  double Now(Clock clock) const { return clock == Clock::Real ? unscaledTime : time; }
};

// The current runtime's clocks, for game code.
struct Time {
  static double time();
  static double unscaledTime();
  static float deltaTime();
  static float unscaledDeltaTime();
  static float fixedDeltaTime();
  // 0 while any pause is held, else the game's own scale.
  static float timeScale();
  // The game's own scale: a win, a fail or a freeze sets it; under a held pause it applies
  // once the last hold is released.
  static void SetTimeScale(float scale);
  // Pauses counted, not flagged: a panel holds one while it is open and releases it when it
  // closes, so the game runs again only when nothing that paused it is still open.
  static void HoldPause();
  static void ReleasePause();
  static int pauseHolds();
  static uint64_t frameCount();
};

}  // namespace ink
