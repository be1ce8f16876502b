#pragma once
// Debug log of the game: one line per entry, to stderr, to an optional file and to any
// number of in-process listeners (tests read the log this way).
//
// The terminal shows what a player should see (warnings and errors) unless asked for more;
// the file keeps every line, each stamped with the frame number and the game time at which
// it was logged ("[frame 120, 2.000 s] text").
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/format.h"

namespace ink {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
  LogLevel level = LogLevel::Info;
  std::string text;
};

using LogListener = std::function<void(const LogEntry&)>;

void Log(std::string_view text);         // a plain debug line
void LogWarning(std::string_view text);  // written as "[warning] text"
void LogError(std::string_view text);    // written as "[error] text"
// A failed check, just before the process aborts: "[fatal] text" to stderr whether or not the
// log writes there, and to the log file; listeners are not called.
void LogFatal(std::string_view text);

// Listeners and sinks are process-wide and thread-safe: SDK stand-ins log from their threads.
int AddLogListener(LogListener listener);  // returns an id for RemoveLogListener
void RemoveLogListener(int id);
bool SetLogFile(const std::string& path);  // empty path closes the file; false when it can't open
void SetLogToStderr(bool on);              // on by default
// The least level that reaches stderr: Info (every line, the default) or Warning.
void SetLogStderrLevel(LogLevel least);
// The stamp of the file's lines from now on; the runtime sets it as each frame starts.
void SetLogClock(uint64_t frame, double gameTime);

// Collects every line while alive; the usual way a test checks what the game logged.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogEntry> Entries() const;
  std::vector<std::string> Lines() const;      // texts only
  bool Contains(std::string_view text) const;  // a line equal to text
  bool ContainsSubstring(std::string_view part) const;
  int Count(std::string_view text) const;
  void Clear();

 private:
  struct State;
  std::shared_ptr<State> state_;
  int id_;
};

}  // namespace ink
