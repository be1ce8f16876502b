#include "engine/platform/event_sdk.h"

#include <thread>

#include "engine/core/runtime.h"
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

// One dependency check; its fields are guarded by the service's mutex.
struct EventSdk::Check {
  MainThreadQueue* queue = nullptr;
  DependencyStatus result = DependencyStatus::Available;
  std::chrono::milliseconds latency{0};
  CheckCallback done;
  bool cancelled = false;
  bool giveBackToken = true;
  bool finished = false;
  std::thread thread;
};

EventSdk& EventSdk::Instance() {
  static EventSdk sdk;
  return sdk;
}

// At exit the runtime may be gone already: join the workers, touch no queue.
EventSdk::~EventSdk() {
  Cancel(false);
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
  auto check = std::make_shared<Check>();
  check->done = std::move(done);
  check->queue = &Runtime::Get().mainThread();
  // Taken on the game thread, so the frame loop sees it before its next frame.
  check->queue->BeginWork();
  std::lock_guard lock(mutex_);
  // Finished workers are joined here so threads never pile up.
  for (auto it = checks_.begin(); it != checks_.end();) {
    if ((*it)->finished) {
      if ((*it)->thread.joinable()) (*it)->thread.join();
      it = checks_.erase(it);
    } else {
      ++it;
    }
  }
  check->result = result_;
  check->latency = latency_;
  ++started_;
  checks_.push_back(check);
  check->thread = std::thread([this, check] { Run(check); });
}

void EventSdk::Run(std::shared_ptr<Check> check) {
  std::unique_lock lock(mutex_);
  if (check->latency.count() > 0)
    wake_.wait_for(lock, check->latency, [&] { return check->cancelled; });
  if (!check->cancelled) {
    // The callback may call back into the service (log an event, take the app).
    lock.unlock();
    if (check->done) check->done(check->result);
    lock.lock();
  }
  if (!check->cancelled || check->giveBackToken) check->queue->EndWork();
  check->finished = true;
}

int EventSdk::ChecksStarted() const {
  std::lock_guard lock(mutex_);
  return started_;
}

int EventSdk::ChecksInFlight() const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const auto& c : checks_) n += c->finished ? 0 : 1;
  return n;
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

void EventSdk::Cancel(bool giveBackTokens) {
  std::vector<std::shared_ptr<Check>> checks;
  {
    std::lock_guard lock(mutex_);
    for (auto& c : checks_) {
      // A callback already running finishes; only waiting ones are called off.
      c->cancelled = true;
      c->giveBackToken = giveBackTokens;
    }
    checks.swap(checks_);
  }
  wake_.notify_all();
  for (auto& c : checks)
    if (c->thread.joinable()) c->thread.join();
}

void EventSdk::Shutdown() {
  Cancel(true);
}

void EventSdk::Reset() {
  Shutdown();
  std::lock_guard lock(mutex_);
  result_ = DependencyStatus::Available;
  latency_ = std::chrono::milliseconds(0);
  started_ = 0;
  app_.reset();
  collection_ = true;
}

}  // namespace ink
