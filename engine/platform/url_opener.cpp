#include "engine/platform/url_opener.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/core/log.h"

extern char** environ;

namespace ink {
namespace {

struct OpenerState {
  std::mutex mutex;
  std::condition_variable reaped;
  std::vector<std::string> opened;
  std::vector<std::string> failed;  // not yet handed to the player
  bool launch = false;
  std::string program = "xdg-open";
  int running = 0;  // launched openers not yet reaped
};

// Never destroyed: reaper threads may still be waiting on a child while the process exits.
OpenerState& State() {
  static OpenerState* state = new OpenerState;
  return *state;
}

// Waits for one child so it does not linger as a zombie; a failure of the opener is one line.
void Reap(pid_t pid, std::string program, std::string url) {
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  bool failed = false;
  if (r == pid) {
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
      LogWarning(Format("URL opener: {0} exited with status {1} for {2}", program,
                        WEXITSTATUS(status), url));
      failed = true;
    } else if (WIFSIGNALED(status)) {
      LogWarning(Format("URL opener: {0} was killed by signal {1} for {2}", program,
                        WTERMSIG(status), url));
      failed = true;
    }
  }
  OpenerState& s = State();
  {
    std::lock_guard lock(s.mutex);
    --s.running;
    if (failed) s.failed.push_back(url);
  }
  s.reaped.notify_all();
}

// Starts the opener with the address as its one argument; no shell ever sees the address.
void Launch(const std::string& program, const std::string& url) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  // The browser needs none of our input or open files (the save file, the log).
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
  // Our threads may block signals or ignore SIGPIPE; the opener starts with the defaults.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::string arg0 = program;
  std::string arg1 = url;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  OpenerState& s = State();
  int rc;
  {
    // Counted before the child exists, so WaitForLaunches never misses one.
    std::lock_guard lock(s.mutex);
    rc = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv, environ);
    if (rc == 0) ++s.running;
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    LogWarning(
        Format("URL opener: cannot start {0} for {1}: {2}", program, url, std::strerror(rc)));
    std::lock_guard lock(s.mutex);
    s.failed.push_back(url);
    return;
  }
  std::thread(Reap, pid, program, url).detach();
}

}  // namespace

bool UrlOpener::Open(const std::string& url) {
  if (url.empty()) {
    Log("URL opener: refused an empty address");
    return false;
  }
  if (url.front() == '-') {
    Log(Format("URL opener: refused \"{0}\": an address may not start with '-'", url));
    return false;
  }
  OpenerState& s = State();
  bool launch;
  std::string program;
  {
    std::lock_guard lock(s.mutex);
    s.opened.push_back(url);
    launch = s.launch;
    program = s.program;
  }
  if (launch) Launch(program, url);
  return true;
}

std::vector<std::string> UrlOpener::Opened() {
  OpenerState& s = State();
  std::lock_guard lock(s.mutex);
  return s.opened;
}

void UrlOpener::ClearRecord() {
  OpenerState& s = State();
  std::lock_guard lock(s.mutex);
  s.opened.clear();
  s.failed.clear();
}

std::vector<std::string> UrlOpener::TakeFailures() {
  OpenerState& s = State();
  std::lock_guard lock(s.mutex);
  std::vector<std::string> out;
  out.swap(s.failed);
  return out;
}

void UrlOpener::SetLaunchEnabled(bool on) {
  OpenerState& s = State();
  std::lock_guard lock(s.mutex);
  s.launch = on;
}

bool UrlOpener::LaunchEnabled() {
  OpenerState& s = State();
  std::lock_guard lock(s.mutex);
  return s.launch;
}

void UrlOpener::SetOpenerProgram(std::string program) {
  OpenerState& s = State();
  std::lock_guard lock(s.mutex);
  s.program = std::move(program);
}

std::string UrlOpener::OpenerProgram() {
  OpenerState& s = State();
  std::lock_guard lock(s.mutex);
  return s.program;
}

bool UrlOpener::WaitForLaunches(std::chrono::milliseconds timeout) {
  OpenerState& s = State();
  std::unique_lock lock(s.mutex);
  return s.reaped.wait_for(lock, timeout, [&] { return s.running == 0; });
}

}  // namespace ink
