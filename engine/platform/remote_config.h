#pragma once
// Local stand-in for a remote configuration service: the remote values are a JSON object in a
// settings file, e.g. {"changeQuorlin": true}.
//
// Like the real thing it is asynchronous. A fetch reads the file on a worker thread and its
// task result arrives on the game thread, through the runtime's main-thread queue; activation
// (making the fetched values the ones GetBool answers from) is a second asynchronous step
// (headless, it runs between two frames on the game thread; a fetch never does).
// A fetch that will end soon holds a work token, so headless runs wait for it and the same
// inputs give the same frames; a stalled one holds none, and neither does a fetch from a file
// that is not a regular one (a pipe stands for a slow network): it ends with data, at the fetch
// timeout, or at Shutdown, which cancels it. Workers never touch game state: the results are
// applied, and the callbacks run, inside the posted closures.
//
// Call everything from the game thread. Shutdown() (or Reset()) must run before the runtime
// that asked for a fetch is destroyed, so no worker posts into a queue that is gone.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/timed_worker.h"

namespace ink {

class MainThreadQueue;

enum class FetchStatus {
  NoFetchYet,  // nothing has been fetched since start (or Reset)
  Pending,     // a fetch is under way, or the last task ended before finishing
  Success,
  Failure,
};
const char* FetchStatusName(FetchStatus status);  // "NoFetchYet", "Pending", "Success", "Failure"

using FetchClock = std::chrono::system_clock;

struct FetchTaskResult {
  bool completed = false;  // the task ran to its end, whether the fetch succeeded or not
  FetchStatus lastFetchStatus = FetchStatus::NoFetchYet;
  FetchClock::time_point fetchTime{};  // of the last successful fetch; the epoch when none
};

// "2024-05-01 12:00:00 UTC".
std::string FetchTimeText(FetchClock::time_point time);

// The values a settings file's text holds: true and `values`, or false and a line naming the
// file in `problem`. Any text, damaged or not.
bool ParseRemoteValues(std::string_view text, const std::string& path, nlohmann::json& values,
                       std::string& problem);
// A boolean from parsed values: a JSON bool, a number (non-zero is true) or the text "true",
// "false", "1" or "0"; anything else, or a missing name, gives the default.
bool RemoteBool(const nlohmann::json& values, std::string_view name, bool defaultValue);

// How the stand-in behaves, so tests can reach each path the real service can take.
enum class RemoteConfigBehaviour {
  Normal,         // read the settings file (missing or unreadable: a failed fetch)
  FailFetch,      // the task completes, the fetch does not succeed
  EndIncomplete,  // the task ends without completing
  Stall,          // the task never ends until ReleaseStalled() or Reset()
};

class RemoteConfigService {
 public:
  using FetchCallback = std::function<void(const FetchTaskResult&)>;
  // True when newly fetched values became active; false when there was nothing new.
  using ActivateCallback = std::function<void(bool activated)>;

  static RemoteConfigService& Instance();  // one per process

  RemoteConfigService() = default;
  RemoteConfigService(const RemoteConfigService&) = delete;
  RemoteConfigService& operator=(const RemoteConfigService&) = delete;

  void SetSettingsFile(std::string path);
  std::string SettingsFile() const;
  // Taken by each fetch when it is asked for.
  void SetBehaviour(RemoteConfigBehaviour behaviour);
  RemoteConfigBehaviour Behaviour() const;
  // How long a fetch takes on its worker, like a network round trip; 0 by default.
  void SetFetchLatency(std::chrono::milliseconds latency);
  // How long a fetch from a slow file may wait for its data before it fails.
  void SetFetchTimeout(std::chrono::milliseconds timeout);
  static constexpr std::chrono::milliseconds kDefaultFetchTimeout{60000};
  // Where fetch times come from (tests pin it); the system clock by default.
  void SetClock(std::function<FetchClock::time_point()> clock);

  // Both need a current runtime; the callback runs on the game thread in a later frame,
  // never inside the call.
  void FetchAsync(FetchCallback done);
  void ActivateAsync(ActivateCallback done);

  // Over the activated values: a JSON bool, a number (non-zero is true) or the text "true",
  // "false", "1" or "0"; anything else, or a missing name, gives the default.
  bool GetBool(std::string_view name, bool defaultValue) const;
  FetchStatus LastFetchStatus() const;
  FetchClock::time_point LastFetchTime() const;

  int StalledCount() const;
  // Stalled fetches go on as normal fetches (and hold a work token from now on).
  void ReleaseStalled();

  // Ends everything in flight: results not yet delivered are dropped, the worker is joined,
  // tokens given back. Values and settings stay.
  void Shutdown();
  // Shutdown(), then back to a fresh service: no values, no settings file, Normal behaviour,
  // no latency, the system clock.
  void Reset();

 private:
  struct Request;
  struct Outcome;
  void Start(std::shared_ptr<Request> request);
  // Hands a request to the worker, holding a work token until its result is posted.
  void Queue(std::shared_ptr<Request> request);
  void Run(const Request& request);
  void Deliver(uint64_t epoch, const Outcome& outcome, const FetchCallback& done);
  // Signalled by Shutdown to end a fetch waiting on a slow file; made on first use.
  int CancelFd();

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Request>> stalled_;  // not on the worker until released
  uint64_t epoch_ = 1;  // bumped by Shutdown: closures of an older epoch do nothing

  std::string path_;
  RemoteConfigBehaviour behaviour_ = RemoteConfigBehaviour::Normal;
  std::chrono::milliseconds latency_{0};
  std::chrono::milliseconds timeout_ = kDefaultFetchTimeout;
  std::function<FetchClock::time_point()> clock_;
  int cancelFd_ = -1;

  nlohmann::json fetched_ = nlohmann::json::object();
  bool fetchedPending_ = false;  // fetched values not activated yet
  nlohmann::json active_ = nlohmann::json::object();
  FetchStatus status_ = FetchStatus::NoFetchYet;
  FetchClock::time_point fetchTime_{};
  // Last, so it is joined before the state its tasks use goes.
  TimedWorker worker_;
};

}  // namespace ink
