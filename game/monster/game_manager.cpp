/*
 * Resets the static flags; ResetVars leaves isRestarted and gameIndex alone because GameController
 * reads them afterwards to replay a level.
 */
#include "game/monster/game_manager.h"

namespace ink {

GameManager& GameManager::Instance() {
  static GameManager holder;
  return holder;
}

void GameManager::ResetVars() {
  levelFail = false;
}

void GameManager::ResetForNewRun() {
  levelNumber = 0;
  gameIndex = 0;
  isRestarted = false;
  levelFail = false;
  isTarget = false;
  canTakeInput = true;
}

}  // namespace ink
