#pragma once
// The analytics switch: level start, completion and failure reports go out only while it is
// on. On from the start; the memory monitor switches it on after every check that finds the
// memory fine, and nothing switches it off. The rewarded video broker will own it; until then
// this is its one home.
//
// The callers test it, not the services: ReportLevel() below is the one place that does, for
// every mode.
#include "engine/platform/analytics_sink.h"

namespace ink {

bool AnalyticsEnabled();
void SetAnalyticsEnabled(bool on);

enum class AnalyticsMode { DTS, SD, Monster };

// One level milestone to both services, one after the other, in the order each mode keeps
// (ProgressionGoesFirst). Start, Complete and Fail are skipped while the switch is off; Quit is
// always sent. changeQuorlin picks mode 1's look prefix. A service missing from the scenes is
// logged and skipped.
void ReportLevel(AnalyticsMode mode, ProgressionStatus status, int levelNumber,
                 bool changeQuorlin = false);
// Whether the progression service hears of this milestone before the event service: mode 1
// reports a failure to it first, mode 3 every milestone but the quit; otherwise the event
// service goes first.
bool ProgressionGoesFirst(AnalyticsMode mode, ProgressionStatus status);

}  // namespace ink
