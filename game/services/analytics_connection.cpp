/*
 * Turns level milestones, skin unlocks, memory states and quality levels into named events for the
 * event service. Awake claims the shared instance, and Start, on that instance alone, begins the
 * dependency check whose callback enables collection and logs the login. Level methods build an
 * event name and a parameter name and pass them through SendLevel. No sending method waits for the
 * dependency check.
 */
#include "game/services/analytics_connection.h"

#include "engine/core/check.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/platform/event_sdk.h"
#include "game/services/analytics_mediator.h"

namespace ink {

INK_COMPONENT(AnalyticsConnection) {}

Ref<AnalyticsConnection> AnalyticsConnection::instance;

namespace {

// Indexed by skin number, so the order is part of the reported data: moving an entry changes the
// name sent for an existing skin.
constexpr const char* kSkinNames[] = {"simple", "gold", "police", "camera"};

// Runs on the check's worker thread: the service and the log only, never game state.
void OnDependenciesChecked(DependencyStatus status) {
  EventSdk& sdk = EventSdk::Instance();
  if (status == DependencyStatus::Available) {
    // Collection is switched on before the login event, so that event is logged with collection
    // already enabled.
    sdk.DefaultInstance();
    sdk.SetAnalyticsCollectionEnabled(true);
    sdk.LogEvent(EventSdk::kEventLogin);
    return;
  }
  LogError(Format("Could not resolve all event analytics dependencies: {0}",
                  DependencyStatusName(status)));
  LogError("Event analytics is not safe to use on this device.");
}

}  // namespace

void AnalyticsConnection::Awake() {
  // A later copy leaves before DontDestroyOnLoad, so it is not kept past its scene and instance
  // still points at the first.
  if (instance.alive()) return;
  UseSaveFolderForAnalytics();
  instance = this;
  DontDestroyOnLoad(object());
}

void AnalyticsConnection::Start() {
  // Without this test a later copy would start a second check and, on success, log a second login.
  if (instance.get() != this) return;
  EventSdk::Instance().CheckAndFixDependenciesAsync(OnDependenciesChecked);
}

std::string AnalyticsConnection::LookPrefix(bool changeQuorlin) {
  return changeQuorlin ? "Egg" : "DTS";
}

const char* AnalyticsConnection::SkinName(int s) {
  INK_CHECK(s >= 0 && s < int(std::size(kSkinNames)), "skin numbers run from 0 to 3");
  // The range is tested again so that, if execution goes on after the check, a bad number gives
  // null instead of an index outside the table. SkinUnlocked relies on that null.
  if (s < 0 || s >= int(std::size(kSkinNames))) return nullptr;
  return kSkinNames[s];
}

void AnalyticsConnection::SendLevel(const std::string& event, const std::string& parameter,
                                    int level) {
  // The level travels as decimal text: 12 is sent as "12".
  EventSdk::Instance().LogEvent(event, parameter, std::to_string(level));
}

void AnalyticsConnection::LevelStartedDTS(int n, bool changeQuorlin) {
  // With changeQuorlin true, level 7 goes out as Egg_LevelStart_V1 with Egg_Current_Level set to
  // "7"; with false both names begin with DTS.
  std::string p = LookPrefix(changeQuorlin);
  SendLevel(p + "_LevelStart_V1", p + "_Current_Level", n);
}
void AnalyticsConnection::LevelCompleteDTS(int n, bool changeQuorlin) {
  std::string p = LookPrefix(changeQuorlin);
  SendLevel(p + "_LevelCleared_V1", p + "_Current_Level", n);
}
void AnalyticsConnection::LevelFailDTS(int n, bool changeQuorlin) {
  std::string p = LookPrefix(changeQuorlin);
  SendLevel(p + "_LevelFailed_V1", p + "_Current_Level", n);
}

void AnalyticsConnection::LevelStartedSD(int n) {
  SendLevel("SD_LevelStart_V1", "SD_Current_Level", n);
}
void AnalyticsConnection::LevelCompleteSD(int n) {
  SendLevel("SD_LevelCleared_V1", "SD_Current_Level", n);
}
void AnalyticsConnection::LevelFailSD(int n) {
  SendLevel("SD_LevelFailed_V1", "SD_Current_Level", n);
}

void AnalyticsConnection::LevelStartedMonster(int n) {
  SendLevel("Monster_LevelStart_V1", "Monster_Current_Level", n);
}
void AnalyticsConnection::LevelCompleteMonster(int n) {
  SendLevel("Monster_LevelCleared_V1", "Monster_Current_Level", n);
}
void AnalyticsConnection::LevelFailMonster(int n) {
  SendLevel("Monster_LevelFailed_V1", "Monster_Current_Level", n);
}

// The quit event has no look prefix: it is the DTS one whatever the look.
void AnalyticsConnection::LevelQuitDTS(int n) {
  // A quit names its parameter DTS_Level_Quit, not DTS_Current_Level as the other milestones do.
  SendLevel("DTS_Level_Quit_V1", "DTS_Level_Quit", n);
  Log(Format("user quitting level dts {0}", n));
}
void AnalyticsConnection::LevelQuitSD(int n) {
  SendLevel("SD_Level_Quit_V1", "SD_Level_Quit", n);
  Log(Format("user quitting level sd {0}", n));
}
void AnalyticsConnection::LevelQuitMonster(int n) {
  SendLevel("Monster_Level_Quit_V1", "Monster_Level_Quit", n);
  Log(Format("user quitting level monster {0}", n));
}

void AnalyticsConnection::SkinUnlocked(int s) {
  const char* name = SkinName(s);
  // Ends here on null so that the service is not handed a missing name; skin 2 passes and is sent
  // as "police".
  if (!name) {
    LogError(Format("SkinUnlocked: no skin {0}", s));
    return;
  }
  EventSdk::Instance().LogEvent("skin_unlocked_v1", "skin_unlocked_", name);
}

void AnalyticsConnection::MemoryStateOk() {
  EventSdk::Instance().LogEvent("Memory_state_ok");
}
void AnalyticsConnection::ApprochingLimit() {
  EventSdk::Instance().LogEvent("ApprochingLimit");
}
void AnalyticsConnection::CriticleLimit() {
  EventSdk::Instance().LogEvent("CriticleLimit");
}
void AnalyticsConnection::HighQuality() {
  EventSdk::Instance().LogEvent("Highquality");
}
void AnalyticsConnection::MediumQuality() {
  EventSdk::Instance().LogEvent("Medquality");
}
void AnalyticsConnection::LowQuality() {
  EventSdk::Instance().LogEvent("Lowquality");
}

// The three overloads from here on differ from the level reports only in their argument list, so a
// call that leaves out the level compiles and sends this other event.
void AnalyticsConnection::LevelStartedDTS() {
  EventSdk::Instance().LogEvent("LevelStartedDTS");
}
void AnalyticsConnection::LevelStartedSD() {
  EventSdk::Instance().LogEvent("LevelStartedSD");
}
void AnalyticsConnection::LevelStartedMonster() {
  EventSdk::Instance().LogEvent("LevelStartedMonster");
}

}  // namespace ink
