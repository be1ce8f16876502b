#pragma once
// Local stand-in for the event analytics service: named events with text parameters, written
// to USERDIR/analytics/events.jsonl (see analytics_sink.h).
//
// Like the real service it has a start-up check of its platform dependencies that runs on a
// worker thread and reports there, not inside the game's call (headless, between two frames on
// the game thread, see TimedWorker); the report may only touch this service and the log. Tests tell
// the check which status to end with. A check in flight holds a work token on the game's
// main-thread queue, so headless runs wait for it and the same inputs log the same lines in the
// same frames.
//
// Events are recorded whether or not a check has run or succeeded; only switching collection
// off stops them. Thread-safe. Shutdown() (or Reset()) must run before the runtime that asked
// for a check is destroyed.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/platform/timed_worker.h"

namespace ink {

enum class DependencyStatus {
  Available,       // everything the service needs is there
  Missing,         // a required component is not installed
  Disabled,        // installed but switched off by the user or the system
  UpdateRequired,  // installed but too old
  Failed,          // the check itself went wrong
};
const char* DependencyStatusName(DependencyStatus status);  // "Available", "Missing", ...

// The configured app the service sends for; taking it is what real set-up starts with.
struct EventApp {
  std::string name = "inkfall";
};

class EventSdk {
 public:
  using CheckCallback = std::function<void(DependencyStatus)>;
  // Sent by the game once the check says the service can be used.
  static constexpr const char* kEventLogin = "login";

  static EventSdk& Instance();  // one per process

  EventSdk() = default;
  EventSdk(const EventSdk&) = delete;
  EventSdk& operator=(const EventSdk&) = delete;

  // What the next checks report, and how long they take on their worker.
  void SetCheckResult(DependencyStatus status);
  void SetCheckLatency(std::chrono::milliseconds latency);

  // Needs a current runtime. `done` runs later on a worker thread, never inside the call.
  void CheckAndFixDependenciesAsync(CheckCallback done);
  int ChecksStarted() const;
  int ChecksInFlight() const;

  EventApp& DefaultInstance();  // created on first use
  bool defaultInstanceTaken() const;

  void SetAnalyticsCollectionEnabled(bool on);  // on from the start
  bool analyticsCollectionEnabled() const;

  // One event, no parameter or one; dropped while collection is off.
  void LogEvent(std::string_view name);
  void LogEvent(std::string_view name, std::string_view parameterName,
                std::string_view parameterValue);

  // Ends checks in flight: callbacks not yet called never run, the worker is joined, tokens
  // given back.
  void Shutdown();
  // Shutdown(), then a fresh service: Available, no latency, collection on, no app taken.
  void Reset();

 private:
  mutable std::mutex mutex_;
  DependencyStatus result_ = DependencyStatus::Available;
  std::chrono::milliseconds latency_{0};
  int started_ = 0;
  int inFlight_ = 0;  // started, callback not returned yet
  std::unique_ptr<EventApp> app_;
  bool collection_ = true;
  // Last, so it is joined before the state its checks use goes.
  TimedWorker worker_;
};

}  // namespace ink
