/*
 * Sends one level milestone to both analytics services and keeps the flag that can hold it back.
 * ReportLevel tests the flag, asks ProgressionGoesFirst for the order and runs two closures, one
 * per service. Each closure looks up its service's instance at that moment and passes it to
 * SendEvent or SendProgress, which pick the method for the mode and status. A missing service
 * costs only its own half of the report.
 */
#include "game/services/analytics_switch.h"

#include <atomic>

#include "engine/core/log.h"
#include "game/services/analytics_connection.h"
#include "game/services/analytics_mediator.h"

namespace ink {
namespace {

// Atomic, so it can be read and set from different threads without a lock.
std::atomic<bool> enabled{true};

using Status = ProgressionStatus;

// Neither level of switch has a default, so a value outside the listed ones sends nothing.
// changeQuorlin reaches only the DTS start, completion and failure; the DTS quit and the other two
// modes ignore it.
void SendEvent(AnalyticsConnection& c, AnalyticsMode mode, Status status, int level,
               bool changeQuorlin) {
  switch (mode) {
    case AnalyticsMode::DTS:
      switch (status) {
        case Status::Start:
          return c.LevelStartedDTS(level, changeQuorlin);
        case Status::Complete:
          return c.LevelCompleteDTS(level, changeQuorlin);
        case Status::Fail:
          return c.LevelFailDTS(level, changeQuorlin);
        case Status::Quit:
          return c.LevelQuitDTS(level);
      }
      return;
    case AnalyticsMode::SD:
      switch (status) {
        case Status::Start:
          return c.LevelStartedSD(level);
        case Status::Complete:
          return c.LevelCompleteSD(level);
        case Status::Fail:
          return c.LevelFailSD(level);
        case Status::Quit:
          return c.LevelQuitSD(level);
      }
      return;
    case AnalyticsMode::Monster:
      switch (status) {
        case Status::Start:
          return c.LevelStartedMonster(level);
        case Status::Complete:
          return c.LevelCompleteMonster(level);
        case Status::Fail:
          return c.LevelFailMonster(level);
        case Status::Quit:
          return c.LevelQuitMonster(level);
      }
      return;
  }
}

// Takes no look flag because the progression labels do not vary with it: level 5 is ZEP_LevelDTS_5
// in either look.
void SendProgress(AnalyticsMediator& m, AnalyticsMode mode, Status status, int level) {
  switch (mode) {
    case AnalyticsMode::DTS:
      switch (status) {
        case Status::Start:
          return m.AnalyticsSendLevelStartDTS(level);
        case Status::Complete:
          return m.AnalyticsSendLevelCompleteDTS(level);
        case Status::Fail:
          return m.AnalyticsSendLevelFailDTS(level);
        case Status::Quit:
          return m.AnalyticsSendLevelQuitDTS(level);
      }
      return;
    case AnalyticsMode::SD:
      switch (status) {
        case Status::Start:
          return m.AnalyticsSendLevelStartSD(level);
        case Status::Complete:
          return m.AnalyticsSendLevelCompleteSD(level);
        case Status::Fail:
          return m.AnalyticsSendLevelFailSD(level);
        case Status::Quit:
          return m.AnalyticsSendLevelQuitSD(level);
      }
      return;
    case AnalyticsMode::Monster:
      // Mode 3 hands the status over as it is; its per-status wrappers are unused.
      return m.GAsendprogressMonster(status, level);
  }
}

}  // namespace

bool AnalyticsEnabled() {
  return enabled.load();
}

void SetAnalyticsEnabled(bool on) {
  enabled.store(on);
}

bool ProgressionGoesFirst(AnalyticsMode mode, ProgressionStatus status) {
  switch (mode) {
    case AnalyticsMode::DTS:
      return status == Status::Fail;
    case AnalyticsMode::SD:
      return false;
    case AnalyticsMode::Monster:
      return status != Status::Quit;
  }
  // Reached only by a value outside the three modes; the event service then goes first.
  return false;
}

void ReportLevel(AnalyticsMode mode, ProgressionStatus status, int levelNumber,
                 bool changeQuorlin) {
  // The flag is read once, before either service is called, so a change made midway cannot split a
  // milestone between them.
  if (status != Status::Quit && !AnalyticsEnabled()) return;
  // Capturing by reference works because both closures run before ReportLevel returns; one kept
  // for later would refer to dead arguments.
  auto event = [&] {
    if (AnalyticsConnection* c = AnalyticsConnection::instance.get())
      SendEvent(*c, mode, status, levelNumber, changeQuorlin);
    else
      Log("Analytics: no AnalyticsConnection is alive; the level event is not sent");
  };
  auto progress = [&] {
    if (AnalyticsMediator* m = AnalyticsMediator::instance.get())
      SendProgress(*m, mode, status, levelNumber);
    else
      Log("Analytics: no AnalyticsMediator is alive; the progression report is not sent");
  };
  // A DTS failure runs progress and then event, while an SD failure runs event and then progress.
  if (ProgressionGoesFirst(mode, status)) {
    progress();
    event();
  } else {
    event();
    progress();
  }
}

}  // namespace ink
