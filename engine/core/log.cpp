/*
 * Sends each log entry to stderr, an optional file and the registered listeners, through one
 * process-wide set of sinks. Log, LogWarning and LogError share Write, which does its output under
 * the sinks' mutex and calls the listeners after releasing it. LogFatal takes a separate path that
 * cannot wait for that mutex. LogCapture is itself a listener that stores entries under a mutex of
 * its own.
 */
#include "engine/core/log.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>

namespace ink {
namespace {

// The mutex guards everything here but the two atomics, which the game thread sets without
// locking.
struct Sinks {
  std::mutex mutex;
  std::map<int, LogListener> listeners;
  int nextId = 1;
  FILE* file = nullptr;
  bool toStderr = true;
  LogLevel stderrLevel = LogLevel::Info;
  // Read by any thread that logs; written by the game thread once a frame.
  std::atomic<uint64_t> frame{0};
  std::atomic<double> gameTime{0};
};

Sinks& GetSinks() {
  // Built on first use, so code that logs during static initialisation finds it ready.
  static Sinks sinks;
  return sinks;
}

void Write(LogLevel level, std::string_view text) {
  Sinks& s = GetSinks();
  // Listeners receive this entry, whose text has no "[warning]" or "[error]" prefix; only stderr
  // and the file show one.
  LogEntry entry{level, std::string(text)};
  std::string line;
  switch (level) {
    case LogLevel::Info:
      line = entry.text;
      break;
    case LogLevel::Warning:
      line = "[warning] " + entry.text;
      break;
    case LogLevel::Error:
      line = "[error] " + entry.text;
      break;
  }
  std::vector<LogListener> listeners;
  {
    std::lock_guard lock(s.mutex);
    if (s.toStderr && level >= s.stderrLevel) std::fprintf(stderr, "%s\n", line.c_str());
    if (s.file) {
      char stamp[64];
      std::snprintf(stamp, sizeof stamp, "[frame %llu, %.3f s] ",
                    static_cast<unsigned long long>(s.frame.load(std::memory_order_relaxed)),
                    s.gameTime.load(std::memory_order_relaxed));
      // Every line of a many-line entry is stamped, so the file reads one line at a time.
      size_t start = 0;
      // For "a\nb" (size 3) the first pass writes "a" and sets start to 2, the second writes "b"
      // and sets it to 4, which ends the loop. An empty text still gets one stamped line.
      do {
        size_t end = line.find('\n', start);
        if (end == std::string::npos) end = line.size();
        std::fprintf(s.file, "%s%.*s\n", stamp, int(end - start), line.c_str() + start);
        start = end + 1;
      } while (start <= line.size());
      // Flushed for each entry, so lines already logged are not left in the stdio buffer if the
      // process aborts.
      std::fflush(s.file);
    }
    // Copying the functions keeps them valid even if a listener removes itself during the calls
    // below.
    for (auto& [id, l] : s.listeners) listeners.push_back(l);
  }
  // Listeners run outside the lock so one may log or remove itself.
  for (auto& l : listeners) l(entry);
}

}  // namespace

void Log(std::string_view text) {
  Write(LogLevel::Info, text);
}
void LogWarning(std::string_view text) {
  Write(LogLevel::Warning, text);
}
void LogError(std::string_view text) {
  Write(LogLevel::Error, text);
}

void LogFatal(std::string_view text) {
  Sinks& s = GetSinks();
  // Written before the lock is tried, so stderr gets the line even when the mutex is held
  // elsewhere.
  std::fprintf(stderr, "[fatal] %.*s\n", int(text.size()), text.data());
  std::fflush(stderr);
  // The failing code may be holding the lock itself: then the file goes without the line.
  std::unique_lock lock(s.mutex, std::try_to_lock);
  if (lock.owns_lock() && s.file) {
    std::fprintf(s.file, "[fatal] %.*s\n", int(text.size()), text.data());
    std::fflush(s.file);
  }
}

int AddLogListener(LogListener listener) {
  Sinks& s = GetSinks();
  std::lock_guard lock(s.mutex);
  int id = s.nextId++;
  s.listeners[id] = std::move(listener);
  return id;
}

void RemoveLogListener(int id) {
  Sinks& s = GetSinks();
  std::lock_guard lock(s.mutex);
  // A Write that has already copied the list may still call this listener after the removal. An
  // unknown id is ignored.
  s.listeners.erase(id);
}

bool SetLogFile(const std::string& path) {
  Sinks& s = GetSinks();
  std::lock_guard lock(s.mutex);
  // The old file is closed first, so if the new one fails to open, logging goes on without a file.
  if (s.file) {
    std::fclose(s.file);
    s.file = nullptr;
  }
  if (path.empty()) return true;
  // Mode "w" empties an existing file.
  s.file = std::fopen(path.c_str(), "w");
  return s.file != nullptr;
}

void SetLogToStderr(bool on) {
  Sinks& s = GetSinks();
  std::lock_guard lock(s.mutex);
  s.toStderr = on;
}

void SetLogStderrLevel(LogLevel least) {
  Sinks& s = GetSinks();
  std::lock_guard lock(s.mutex);
  s.stderrLevel = least;
}

void SetLogClock(uint64_t frame, double gameTime) {
  Sinks& s = GetSinks();
  // Relaxed order is enough because these values only stamp lines and no other data depends on
  // them.
  s.frame.store(frame, std::memory_order_relaxed);
  s.gameTime.store(gameTime, std::memory_order_relaxed);
}

// Needs its own mutex because listeners run outside the sinks' lock, possibly on several threads
// at once.
struct LogCapture::State {
  mutable std::mutex mutex;
  std::vector<LogEntry> entries;
};

LogCapture::LogCapture() : state_(std::make_shared<State>()) {
  // The listener holds the state too: a line logged from another thread may still be
  // arriving while the capture goes away.
  std::shared_ptr<State> st = state_;
  id_ = AddLogListener([st](const LogEntry& e) {
    std::lock_guard lock(st->mutex);
    st->entries.push_back(e);
  });
}

LogCapture::~LogCapture() {
  RemoveLogListener(id_);
}

std::vector<LogEntry> LogCapture::Entries() const {
  std::lock_guard lock(state_->mutex);
  // Returns a copy, so callers can loop over it while other threads go on logging.
  return state_->entries;
}

std::vector<std::string> LogCapture::Lines() const {
  std::vector<std::string> out;
  for (auto& e : Entries()) out.push_back(e.text);
  return out;
}

bool LogCapture::Contains(std::string_view text) const {
  return Count(text) > 0;
}

bool LogCapture::ContainsSubstring(std::string_view part) const {
  for (auto& e : Entries())
    if (e.text.find(part) != std::string::npos) return true;
  return false;
}

int LogCapture::Count(std::string_view text) const {
  int n = 0;
  for (auto& e : Entries()) n += e.text == text ? 1 : 0;
  return n;
}

void LogCapture::Clear() {
  std::lock_guard lock(state_->mutex);
  state_->entries.clear();
}

}  // namespace ink
