/*
 * Reports level milestones to the progression service as a status plus a label naming the mode and
 * level. Each per-status method fixes the status and calls its mode's GAsendprogress method, which
 * builds the label and hands both to the sink. Awake sets the analytics folder, initialises the
 * sink and only then publishes instance, so a caller that comes through instance finds the sink
 * already initialised.
 */
#include "game/services/analytics_mediator.h"

#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/store/prefs.h"
#include "game/shell/progress_keys.h"

namespace ink {

INK_COMPONENT(AnalyticsMediator) {}

Ref<AnalyticsMediator> AnalyticsMediator::instance;

void UseSaveFolderForAnalytics() {
  // A folder that is already set is kept, so the first caller decides and later calls change
  // nothing. Both analytics components call this when they wake, in whichever order that happens.
  if (!AnalyticsUserDir().empty()) return;
  std::string save = Prefs::Current().Path();
  if (save.empty() || save == ":memory:") return;
  std::filesystem::path folder = std::filesystem::path(save).parent_path();
  // A bare file name has no parent path and would give an empty folder, so the current directory
  // stands in: "data/save" gives "data", "save" gives ".".
  SetAnalyticsUserDir(folder.empty() ? "." : folder.string());
}

std::string ProgressionLabelDTS(int levelNumber) {
  return Format("ZEP_LevelDTS_{0}", levelNumber);
}
std::string ProgressionLabelSD(int levelNumber) {
  return Format("ZEP_LevelSD_{0}", levelNumber);
}
std::string ProgressionLabelMonster(int levelNumber) {
  return Format("ZEP_LevelMonster_{0}", levelNumber);
}

void AnalyticsMediator::Awake() {
  // A second copy must leave before Initialize, or the sink would be initialised again.
  if (instance.alive()) {
    Destroy(objectRef());
    return;
  }
  UseSaveFolderForAnalytics();
  ProgressionSink::Instance().Initialize();
  instance = this;
  DontDestroyOnLoad(object());
  Log("Done_Initialization");
}

void AnalyticsMediator::Start() {
  // A copy that destroyed itself in Awake still gets its Start this frame.
  if (instance.get() != this) return;
  // Written only while it reads 0, so once 1 is stored later starts leave it alone.
  if (keys::Read(keys::kGameStartOneTime) == 0) keys::Write(keys::kGameStartOneTime, 1);
}

// The status travels beside the label, not in it: a start and a failure of level 7 share
// ZEP_LevelDTS_7.
void AnalyticsMediator::GAsendprogressDTS(ProgressionStatus status, int levelnumber) {
  ProgressionSink::Instance().AddProgressionEvent(status, ProgressionLabelDTS(levelnumber));
}
void AnalyticsMediator::GAsendprogressSD(ProgressionStatus status, int levelnumber) {
  ProgressionSink::Instance().AddProgressionEvent(status, ProgressionLabelSD(levelnumber));
}
void AnalyticsMediator::GAsendprogressMonster(ProgressionStatus status, int levelnumber) {
  ProgressionSink::Instance().AddProgressionEvent(status, ProgressionLabelMonster(levelnumber));
}

using S = ProgressionStatus;

void AnalyticsMediator::AnalyticsSendLevelStartDTS(int n) {
  GAsendprogressDTS(S::Start, n);
}
void AnalyticsMediator::AnalyticsSendLevelCompleteDTS(int n) {
  GAsendprogressDTS(S::Complete, n);
}
void AnalyticsMediator::AnalyticsSendLevelFailDTS(int n) {
  GAsendprogressDTS(S::Fail, n);
}
void AnalyticsMediator::AnalyticsSendLevelQuitDTS(int n) {
  GAsendprogressDTS(S::Quit, n);
}

void AnalyticsMediator::AnalyticsSendLevelStartSD(int n) {
  GAsendprogressSD(S::Start, n);
}
void AnalyticsMediator::AnalyticsSendLevelCompleteSD(int n) {
  GAsendprogressSD(S::Complete, n);
}
void AnalyticsMediator::AnalyticsSendLevelFailSD(int n) {
  GAsendprogressSD(S::Fail, n);
}
void AnalyticsMediator::AnalyticsSendLevelQuitSD(int n) {
  GAsendprogressSD(S::Quit, n);
}

void AnalyticsMediator::AnalyticsSendLevelStartMonster(int n) {
  GAsendprogressMonster(S::Start, n);
}
void AnalyticsMediator::AnalyticsSendLevelCompleteMonster(int n) {
  GAsendprogressMonster(S::Complete, n);
}
void AnalyticsMediator::AnalyticsSendLevelFailMonster(int n) {
  GAsendprogressMonster(S::Fail, n);
}
void AnalyticsMediator::AnalyticsSendLevelQuitMonster(int n) {
  GAsendprogressMonster(S::Quit, n);
}

}  // namespace ink
