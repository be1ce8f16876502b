#pragma once
// The progression service: a status (start, complete, fail, quit) and a level label per mode.
// One object for the whole run; a second copy destroys itself when it wakes.
#include <string>

#include "engine/core/component.h"
#include "engine/platform/analytics_sink.h"

namespace ink {

class AnalyticsMediator : public Component {
 public:
  static Ref<AnalyticsMediator> instance;

  void Awake() override;
  void Start() override;

  void GAsendprogressDTS(ProgressionStatus status, int levelnumber);
  void GAsendprogressSD(ProgressionStatus status, int levelnumber);
  void GAsendprogressMonster(ProgressionStatus status, int levelnumber);

  void AnalyticsSendLevelStartDTS(int LevelNumber);
  void AnalyticsSendLevelCompleteDTS(int LevelNumber);
  void AnalyticsSendLevelFailDTS(int LevelNumber);
  void AnalyticsSendLevelQuitDTS(int LevelNumber);

  void AnalyticsSendLevelStartSD(int LevelNumber);
  void AnalyticsSendLevelCompleteSD(int LevelNumber);
  void AnalyticsSendLevelFailSD(int LevelNumber);
  void AnalyticsSendLevelQuitSD(int LevelNumber);

  void AnalyticsSendLevelStartMonster(int LevelNumber);
  void AnalyticsSendLevelCompleteMonster(int LevelNumber);
  void AnalyticsSendLevelFailMonster(int LevelNumber);
  void AnalyticsSendLevelQuitMonster(int LevelNumber);
};

// "ZEP_LevelDTS_7" and its kin: the label format with the level in decimal.
std::string ProgressionLabelDTS(int levelNumber);
std::string ProgressionLabelSD(int levelNumber);
std::string ProgressionLabelMonster(int levelNumber);

// The analytics files live beside the saved progress unless the runner has said otherwise.
// Does nothing while the progress is kept in memory only.
void UseSaveFolderForAnalytics();

}  // namespace ink
