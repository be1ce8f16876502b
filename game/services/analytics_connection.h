#pragma once
// The event service: named events with at most one text parameter. The names are what the
// reports are counted by, so they stay exactly as they are, misspellings included.
//
// The first object to wake is `instance` for the whole run; later copies stay inert. Its first
// frame starts the service's dependency check, whose answer arrives on a worker thread and
// touches only the service and the log.
#include <string>

#include "engine/core/component.h"

namespace ink {

class AnalyticsConnection : public Component {
 public:
  static Ref<AnalyticsConnection> instance;

  void Awake() override;
  void Start() override;

  // Mode 1: changeQuorlin picks the look prefix, "Egg" or "DTS".
  void LevelStartedDTS(int LevelNumber, bool changeQuorlin);
  void LevelCompleteDTS(int LevelNumber, bool changeQuorlin);
  void LevelFailDTS(int LevelNumber, bool changeQuorlin);
  void LevelStartedSD(int LevelNumber);
  void LevelCompleteSD(int LevelNumber);
  void LevelFailSD(int LevelNumber);
  void LevelStartedMonster(int LevelNumber);
  void LevelCompleteMonster(int LevelNumber);
  void LevelFailMonster(int LevelNumber);
  // Each also logs "user quitting level <mode> " and the level.
  void LevelQuitDTS(int LevelNumber);
  void LevelQuitSD(int LevelNumber);
  void LevelQuitMonster(int LevelNumber);
  // s from 1 to 3; skin 0 is never reported.
  void SkinUnlocked(int s);
  void MemoryStateOk();
  void ApprochingLimit();
  void CriticleLimit();
  void HighQuality();
  void MediumQuality();
  void LowQuality();
  // Without a level: nothing in the game sends these.
  void LevelStartedDTS();
  void LevelStartedSD();
  void LevelStartedMonster();

  // "Egg" with the alternate look, "DTS" without.
  static std::string LookPrefix(bool changeQuorlin);
  // The name sent for a skin number: "simple", "gold", "police", "camera".
  static const char* SkinName(int s);

 private:
  static void SendLevel(const std::string& event, const std::string& parameter, int level);
};

}  // namespace ink
