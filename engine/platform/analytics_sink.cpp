/*
 * Turns analytics records into JSON lines appended to files under the user folder. The two event
 * builders fill an ordered JSON object and pass it to a sink, which stamps the time, works out its
 * path and writes. The folder and the clock are process-wide settings behind one mutex, read
 * afresh for each record, so a change to either takes effect at the next append. Each sink has a
 * mutex of its own over the write and the failure state that keeps the log quiet.
 */
#include "engine/platform/analytics_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "engine/core/log.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

struct SinkSettings {
  std::mutex mutex;
  std::string userDir;
  std::function<AnalyticsClock::time_point()> clock;
};

// Built on first use, which the language makes thread-safe, so callers depend on no start-up
// order.
SinkSettings& Settings() {
  static SinkSettings settings;
  return settings;
}

AnalyticsClock::time_point Now() {
  SinkSettings& s = Settings();
  std::lock_guard lock(s.mutex);
  // A replacement clock runs with the settings mutex held, so it must not call the settings
  // functions here.
  return s.clock ? s.clock() : AnalyticsClock::now();
}

// The whole line in one write on an O_APPEND descriptor, so lines never interleave or tear.
std::string WriteLine(const std::string& path, const std::string& line) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  if (ec) return ec.message();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return std::strerror(errno);
  std::string error;
  size_t done = 0;
  // write may take only part of the line; the loop sends the rest, and a signal that interrupts it
  // just means another try.
  while (done < line.size()) {
    ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? std::strerror(errno) : "nothing written";
      break;
    }
    done += size_t(n);
  }
  // Closing can report a late write error; an earlier error is kept because it is nearer the
  // cause.
  if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
  return error;
}

}  // namespace

void SetAnalyticsUserDir(std::string dir) {
  SinkSettings& s = Settings();
  std::lock_guard lock(s.mutex);
  s.userDir = std::move(dir);
}

std::string AnalyticsUserDir() {
  SinkSettings& s = Settings();
  std::lock_guard lock(s.mutex);
  return s.userDir;
}

void SetAnalyticsClock(std::function<AnalyticsClock::time_point()> clock) {
  SinkSettings& s = Settings();
  std::lock_guard lock(s.mutex);
  s.clock = std::move(clock);
}

std::string AnalyticsTimeText(AnalyticsClock::time_point time) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
  // floor rounds towards the past, so the remainder stays within 0 to 999 even before 1970: -1 ms
  // gives second -1 and 999 millis.
  auto seconds = std::chrono::floor<std::chrono::seconds>(ms);
  int millis = int((ms - seconds).count());
  std::time_t t = std::time_t(seconds.count());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[40];
  size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  // Starts at the terminator strftime left, after the 19 characters of the date and time.
  std::snprintf(text + n, sizeof text - n, ".%03dZ", millis);
  return text;
}

std::string JsonLinesSink::Path() const {
  std::string dir = AnalyticsUserDir();
  if (dir.empty()) return "";
  return (fs::path(dir) / "analytics" / fileName_).string();
}

bool JsonLinesSink::Append(nlohmann::ordered_json record) {
  record["time"] = AnalyticsTimeText(Now());
  std::string dir = AnalyticsUserDir();
  std::string path = Path();
  std::lock_guard lock(mutex_);
  std::string error;
  if (path.empty())
    error = "no user folder is set";
  else
    error = WriteLine(path, record.dump() + "\n");
  if (error.empty()) {
    complained_ = false;
    return true;
  }
  // A hundred failures in one folder log one line; moving to another folder that fails too logs
  // one more.
  if (!complained_ || complainedDir_ != dir) {
    complained_ = true;
    complainedDir_ = dir;
    Log(Format("Analytics: cannot write {0}: {1}; records are dropped",
               path.empty() ? fileName_ : path, error));
  }
  return false;
}

const char* ProgressionStatusName(ProgressionStatus status) {
  switch (status) {
    case ProgressionStatus::Start:
      return "Start";
    case ProgressionStatus::Complete:
      return "Complete";
    case ProgressionStatus::Fail:
      return "Fail";
    case ProgressionStatus::Quit:
      return "Quit";
  }
  // Reached only by a value cast from outside the enum.
  return "?";
}

ProgressionSink& ProgressionSink::Instance() {
  static ProgressionSink sink;
  return sink;
}

void ProgressionSink::Initialize() {
  std::lock_guard lock(mutex_);
  initialized_ = true;
}

bool ProgressionSink::initialized() const {
  std::lock_guard lock(mutex_);
  return initialized_;
}

void ProgressionSink::Reset() {
  std::lock_guard lock(mutex_);
  initialized_ = false;
}

bool ProgressionSink::AddProgressionEvent(ProgressionStatus status, std::string_view label) {
  nlohmann::ordered_json record;
  record["status"] = ProgressionStatusName(status);
  record["label"] = std::string(label);
  return sink_.Append(std::move(record));
}

JsonLinesSink& EventsSink() {
  static JsonLinesSink sink("events.jsonl");
  return sink;
}

bool AppendEvent(std::string_view name, const std::vector<EventParameter>& parameters) {
  nlohmann::ordered_json record;
  record["name"] = std::string(name);
  // Made an object up front, so an event without parameters writes {} and not null.
  nlohmann::ordered_json params = nlohmann::ordered_json::object();
  // For a repeated key the last value wins.
  for (const auto& [key, value] : parameters) params[key] = value;
  record["parameters"] = std::move(params);
  return EventsSink().Append(std::move(record));
}

}  // namespace ink
