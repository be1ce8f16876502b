#pragma once
// Local stand-ins for the two analytics services: each appends one JSON object a line to a
// file under the user folder, so tests, bots and a curious player can read what the game
// reported.
//
//   USERDIR/analytics/progression.jsonl   {"status":"Start","label":"ZEP_LevelSD_3","time":...}
//   USERDIR/analytics/events.jsonl        {"name":"SD_LevelStart_V1",
//                                          "parameters":{"SD_Current_Level":"3"},"time":...}
//
// Each record is written with one append, so a killed game leaves whole lines. A sink that
// cannot write (no user folder set, an unwritable folder, a full disk) logs one line naming
// the file and drops the record; it logs again only after a write has worked or the folder
// has changed. Play goes on either way.
//
// Thread-safe: the event service's start-up check reports from a worker thread.
#include <chrono>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ink {

using AnalyticsClock = std::chrono::system_clock;

// Where both sinks write: DIR/analytics/. Empty (the default) records nothing.
void SetAnalyticsUserDir(std::string dir);
std::string AnalyticsUserDir();
// Where record times come from (tests pin it); the system clock by default, empty resets.
void SetAnalyticsClock(std::function<AnalyticsClock::time_point()> clock);
// "2024-05-01T12:00:00.250Z": UTC, milliseconds.
std::string AnalyticsTimeText(AnalyticsClock::time_point time);

class JsonLinesSink {
 public:
  explicit JsonLinesSink(std::string fileName) : fileName_(std::move(fileName)) {}
  JsonLinesSink(const JsonLinesSink&) = delete;
  JsonLinesSink& operator=(const JsonLinesSink&) = delete;

  // USERDIR/analytics/<file name>, or "" when no user folder is set.
  std::string Path() const;
  // Adds "time" last and appends the record as one line; false when it was dropped.
  bool Append(nlohmann::ordered_json record);

 private:
  std::string fileName_;
  std::mutex mutex_;
  bool complained_ = false;    // a failure was logged and nothing has worked since
  std::string complainedDir_;  // the folder that failure was about
};

// The progression service takes a status and a level label.
enum class ProgressionStatus { Start, Complete, Fail, Quit };
const char* ProgressionStatusName(ProgressionStatus status);  // "Start", "Complete", ...

class ProgressionSink {
 public:
  static ProgressionSink& Instance();  // one per process

  // Set-up the game does once at start; recording does not wait for it.
  void Initialize();
  bool initialized() const;
  // {"status", "label", "time"}; false when the record was dropped.
  bool AddProgressionEvent(ProgressionStatus status, std::string_view label);
  JsonLinesSink& sink() { return sink_; }
  // Back to not initialised (tests).
  void Reset();

 private:
  ProgressionSink() : sink_("progression.jsonl") {}
  JsonLinesSink sink_;
  mutable std::mutex mutex_;
  bool initialized_ = false;
};

// One named text parameter of an event.
using EventParameter = std::pair<std::string, std::string>;

// The file behind the event service; EventSdk is what the game talks to.
JsonLinesSink& EventsSink();
// {"name", "parameters" (an object of texts), "time"}; false when the record was dropped.
bool AppendEvent(std::string_view name, const std::vector<EventParameter>& parameters);

}  // namespace ink
