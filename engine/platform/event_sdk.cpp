/*
 * Simulates an event service whose dependency check ends with whatever status was set beforehand,
 * and appends named events through AppendEvent while collection is on. One mutex guards the
 * settings, counters and app shared by callers and the worker. A check copies its settings, waits
 * on the worker, reports through its callback, then leaves the in-flight count. Events don't
 * consult the check result.
 */
#include "engine/platform/event_sdk.h"

#include "engine/platform/analytics_sink.h"

namespace ink {

const char* DependencyStatusName(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available:
      return "Available";
    case DependencyStatus::Missing:
      return "Missing";
    case DependencyStatus::Disabled:
      return "Disabled";
    case DependencyStatus::UpdateRequired:
      return "UpdateRequired";
    case DependencyStatus::Failed:
      return "Failed";
  }
  return "?";
}

EventSdk& EventSdk::Instance() {
  static EventSdk sdk;
  return sdk;
}

void EventSdk::SetCheckResult(DependencyStatus status) {
  std::lock_guard lock(mutex_);
  result_ = status;
}

void EventSdk::SetCheckLatency(std::chrono::milliseconds latency) {
  std::lock_guard lock(mutex_);
  latency_ = latency;
}

void EventSdk::CheckAndFixDependenciesAsync(CheckCallback done) {
  DependencyStatus result;
  std::chrono::milliseconds latency;
  {
    // Status and latency are copied here, so later setter calls affect only later checks. A
    // latency of 250 ms reaches the worker as 0.25 s.
    std::lock_guard lock(mutex_);
    result = result_;
    latency = latency_;
    ++started_;
    ++inFlight_;
  }
  worker_.Schedule(
      std::chrono::duration<double>(latency).count(),
      [this, result, done = std::move(done)] {
        // The callback may call back into the service (log an event, take the app).
        if (done) done(result);
        // Locked only after the callback returns: the mutex is not recursive, and LogEvent or
        // DefaultInstance called from the callback takes it too.
        std::lock_guard lock(mutex_);
        --inFlight_;
      },
      true);
}

int EventSdk::ChecksStarted() const {
  std::lock_guard lock(mutex_);
  return started_;
}

int EventSdk::ChecksInFlight() const {
  std::lock_guard lock(mutex_);
  return inFlight_;
}

EventApp& EventSdk::DefaultInstance() {
  std::lock_guard lock(mutex_);
  if (!app_) app_ = std::make_unique<EventApp>();
  return *app_;
}

bool EventSdk::defaultInstanceTaken() const {
  std::lock_guard lock(mutex_);
  return app_ != nullptr;
}

void EventSdk::SetAnalyticsCollectionEnabled(bool on) {
  std::lock_guard lock(mutex_);
  collection_ = on;
}

bool EventSdk::analyticsCollectionEnabled() const {
  std::lock_guard lock(mutex_);
  return collection_;
}

void EventSdk::LogEvent(std::string_view name) {
  if (!analyticsCollectionEnabled()) return;
  AppendEvent(name, {});
}

void EventSdk::LogEvent(std::string_view name, std::string_view parameterName,
                        std::string_view parameterValue) {
  if (!analyticsCollectionEnabled()) return;
  AppendEvent(name, {{std::string(parameterName), std::string(parameterValue)}});
}

void EventSdk::Shutdown() {
  // Must come before the lock: a check that is finishing needs the mutex to lower the count, so
  // joining while holding it would deadlock.
  worker_.Shutdown();
  std::lock_guard lock(mutex_);
  inFlight_ = 0;  // the dropped checks never end
}

void EventSdk::Reset() {
  Shutdown();
  std::lock_guard lock(mutex_);
  result_ = DependencyStatus::Available;
  latency_ = std::chrono::milliseconds(0);
  started_ = 0;
  // References handed out by DefaultInstance dangle from here on.
  app_.reset();
  collection_ = true;
}

}  // namespace ink
