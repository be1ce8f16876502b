#pragma once
// Mode 3's game flags. They are static: they live for the whole run and outlive the scene
// reloads that every new attempt makes, so the level just played (its template index, whether
// the player asked to replay it) is known to the next load.
//
// Game thread only.
namespace ink {

class GameManager {
 public:
  static inline int levelNumber = 0;       // 1-based, loaded from "lvlNo" at every scene load
  static inline int gameIndex = 0;         // 0-based index into GameController::Levels
  static inline bool isRestarted = false;  // this load replays the level just played
  static inline bool levelFail = false;    // a hazard has struck in this level
  static inline bool isTarget = false;     // a target has been reached in this level
  static inline bool canTakeInput = true;  // the joystick is read

  // The holder whose only use is ResetVars().
  static GameManager& Instance();
  // A new attempt: no hazard has struck yet.
  void ResetVars();

  // Every flag as at launch. Tests and tools play many runs in one process.
  static void ResetForNewRun();
};

}  // namespace ink
