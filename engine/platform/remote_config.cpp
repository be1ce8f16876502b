#include "engine/platform/remote_config.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace ink {

const char* FetchStatusName(FetchStatus status) {
  switch (status) {
    case FetchStatus::NoFetchYet:
      return "NoFetchYet";
    case FetchStatus::Pending:
      return "Pending";
    case FetchStatus::Success:
      return "Success";
    case FetchStatus::Failure:
      return "Failure";
  }
  return "?";
}

std::string FetchTimeText(FetchClock::time_point time) {
  std::time_t t = FetchClock::to_time_t(time);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return text;
}

// One fetch or activation. Set on the game thread before it goes to the worker.
struct RemoteConfigService::Request {
  enum class Kind { Fetch, Activate };
  Kind kind = Kind::Fetch;
  MainThreadQueue* queue = nullptr;
  RemoteConfigBehaviour behaviour = RemoteConfigBehaviour::Normal;
  std::string path;
  std::chrono::milliseconds latency{0};
  std::chrono::milliseconds timeout{0};
  uint64_t epoch = 0;
  FetchCallback fetchDone;
  ActivateCallback activateDone;
};

// What a worker found, carried to the game thread.
struct RemoteConfigService::Outcome {
  bool completed = false;
  bool success = false;
  nlohmann::json values;
  std::string problem;  // a log line about the settings file, or empty
};

namespace {

constexpr size_t kMaxSettingsBytes = 1 << 20;

// The settings file's text, read on the worker without ever holding it for good. A regular file
// is read at once. Anything else (a pipe, a device) stands for a slow network: `slow` is called
// first, so frames stop waiting, and the read ends with data, with the cancel signal on
// cancelFd, or at the timeout.
bool ReadSettingsText(const std::string& path, int cancelFd, std::chrono::milliseconds timeout,
                      const std::function<void()>& slow, std::string& text, std::string& problem) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    problem = Format("Remote config: cannot read {0}: {1}", path, std::strerror(errno));
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    problem = Format("Remote config: cannot read {0}: not a file", path);
    ::close(fd);
    return false;
  }
  if (!S_ISREG(st.st_mode) && slow) slow();
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  char buffer[4096];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, size_t(n));
      if (text.size() > kMaxSettingsBytes) {
        problem = Format("Remote config: {0} is larger than {1} bytes", path, kMaxSettingsBytes);
        ok = false;
        break;
      }
      continue;
    }
    if (n == 0) break;  // the end
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      problem = Format("Remote config: cannot read {0}: {1}", path, std::strerror(errno));
      ok = false;
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      problem = Format("Remote config: no answer from {0} within {1} s", path,
                       std::chrono::duration<double>(timeout).count());
      ok = false;
      break;
    }
    pollfd waits[2] = {{fd, POLLIN, 0}, {cancelFd, POLLIN, 0}};
    if (::poll(waits, cancelFd >= 0 ? 2 : 1, int(std::min<int64_t>(left.count(), 1000))) > 0 &&
        cancelFd >= 0 && (waits[1].revents & POLLIN)) {
      problem = Format("Remote config: the fetch from {0} was cancelled", path);
      ok = false;
      break;
    }
  }
  ::close(fd);
  return ok;
}

// Reads the settings file on the worker; the problem text names the file.
bool ReadValues(const std::string& path, int cancelFd, std::chrono::milliseconds timeout,
                const std::function<void()>& slow, nlohmann::json& values, std::string& problem) {
  if (path.empty()) {
    problem = "Remote config: no settings file is set";
    return false;
  }
  std::string text;
  if (!ReadSettingsText(path, cancelFd, timeout, slow, text, problem)) return false;
  return ParseRemoteValues(text, path, values, problem);
}

}  // namespace

bool ParseRemoteValues(std::string_view text, const std::string& path, nlohmann::json& values,
                       std::string& problem) {
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    problem = Format("Remote config: {0} is not valid JSON", path);
    return false;
  }
  if (!doc.is_object()) {
    problem = Format("Remote config: {0} holds no JSON object of values", path);
    return false;
  }
  values = std::move(doc);
  return true;
}

bool RemoteBool(const nlohmann::json& values, std::string_view name, bool defaultValue) {
  auto it = values.find(name);
  if (it == values.end()) return defaultValue;
  if (it->is_boolean()) return it->get<bool>();
  if (it->is_number()) return it->get<double>() != 0;
  if (it->is_string()) {
    const std::string& s = it->get_ref<const std::string&>();
    if (s == "true" || s == "1") return true;
    if (s == "false" || s == "0") return false;
  }
  return defaultValue;
}

RemoteConfigService& RemoteConfigService::Instance() {
  static RemoteConfigService service;
  return service;
}

void RemoteConfigService::SetSettingsFile(std::string path) {
  std::lock_guard lock(mutex_);
  path_ = std::move(path);
}

std::string RemoteConfigService::SettingsFile() const {
  std::lock_guard lock(mutex_);
  return path_;
}

void RemoteConfigService::SetBehaviour(RemoteConfigBehaviour behaviour) {
  std::lock_guard lock(mutex_);
  behaviour_ = behaviour;
}

RemoteConfigBehaviour RemoteConfigService::Behaviour() const {
  std::lock_guard lock(mutex_);
  return behaviour_;
}

void RemoteConfigService::SetFetchLatency(std::chrono::milliseconds latency) {
  std::lock_guard lock(mutex_);
  latency_ = latency;
}

void RemoteConfigService::SetClock(std::function<FetchClock::time_point()> clock) {
  std::lock_guard lock(mutex_);
  clock_ = std::move(clock);
}

void RemoteConfigService::FetchAsync(FetchCallback done) {
  auto request = std::make_shared<Request>();
  request->kind = Request::Kind::Fetch;
  request->fetchDone = std::move(done);
  {
    std::lock_guard lock(mutex_);
    request->behaviour = behaviour_;
    request->path = path_;
    request->latency = latency_;
    request->timeout = timeout_;
    status_ = FetchStatus::Pending;
  }
  Start(std::move(request));
}

void RemoteConfigService::ActivateAsync(ActivateCallback done) {
  auto request = std::make_shared<Request>();
  request->kind = Request::Kind::Activate;
  request->activateDone = std::move(done);
  Start(std::move(request));
}

void RemoteConfigService::Start(std::shared_ptr<Request> request) {
  request->queue = &Runtime::Get().mainThread();
  {
    std::lock_guard lock(mutex_);
    request->epoch = epoch_;
    // A stalled fetch holds no token, so headless frames go on without it.
    if (request->kind == Request::Kind::Fetch &&
        request->behaviour == RemoteConfigBehaviour::Stall) {
      stalled_.push_back(std::move(request));
      return;
    }
  }
  Queue(std::move(request));
}

void RemoteConfigService::Queue(std::shared_ptr<Request> request) {
  const bool fetch = request->kind == Request::Kind::Fetch;
  const double delay = fetch ? std::chrono::duration<double>(request->latency).count() : 0;
  // A fetch stands for the network: it may wait on a slow settings file, so it never runs on
  // the game thread. An activation only hands over what was fetched.
  worker_.Schedule(
      delay, [this, request] { Run(*request); }, true,
      fetch ? TaskWaits::OnOutside : TaskWaits::Never);
}

void RemoteConfigService::Run(const Request& request) {
  Outcome outcome;
  if (request.kind == Request::Kind::Fetch) {
    switch (request.behaviour) {
      case RemoteConfigBehaviour::Normal:
        outcome.completed = true;
        outcome.success = ReadValues(
            request.path, CancelFd(), request.timeout, [this] { worker_.LetGo(); }, outcome.values,
            outcome.problem);
        break;
      case RemoteConfigBehaviour::FailFetch:
        outcome.completed = true;
        break;
      case RemoteConfigBehaviour::EndIncomplete:
      case RemoteConfigBehaviour::Stall:
        break;
    }
  }

  // Checked and posted under the lock: once Shutdown has moved the epoch on, nothing more is
  // posted.
  std::lock_guard lock(mutex_);
  if (request.epoch != epoch_) return;
  uint64_t epoch = request.epoch;
  if (request.kind == Request::Kind::Fetch) {
    FetchCallback done = request.fetchDone;
    request.queue->Post(
        [this, epoch, outcome = std::move(outcome), done] { Deliver(epoch, outcome, done); });
  } else {
    ActivateCallback done = request.activateDone;
    request.queue->Post([this, epoch, done] {
      bool activated;
      {
        std::lock_guard lock(mutex_);
        if (epoch != epoch_) return;
        activated = fetchedPending_;
        if (fetchedPending_) active_ = fetched_;
        fetchedPending_ = false;
      }
      if (done) done(activated);
    });
  }
}

void RemoteConfigService::Deliver(uint64_t epoch, const Outcome& outcome,
                                  const FetchCallback& done) {
  FetchTaskResult result;
  {
    std::lock_guard lock(mutex_);
    if (epoch != epoch_) return;
    if (outcome.completed) {
      if (outcome.success) {
        fetched_ = outcome.values;
        fetchedPending_ = true;
        status_ = FetchStatus::Success;
        fetchTime_ = clock_ ? clock_() : FetchClock::now();
      } else {
        status_ = FetchStatus::Failure;
      }
    }
    result.completed = outcome.completed;
    result.lastFetchStatus = status_;
    result.fetchTime = fetchTime_;
  }
  // Logged here rather than on the worker, so the log reads the same on every run.
  if (!outcome.problem.empty()) Log(outcome.problem);
  if (done) done(result);
}

bool RemoteConfigService::GetBool(std::string_view name, bool defaultValue) const {
  std::lock_guard lock(mutex_);
  return RemoteBool(active_, name, defaultValue);
}

FetchStatus RemoteConfigService::LastFetchStatus() const {
  std::lock_guard lock(mutex_);
  return status_;
}

FetchClock::time_point RemoteConfigService::LastFetchTime() const {
  std::lock_guard lock(mutex_);
  return fetchTime_;
}

int RemoteConfigService::StalledCount() const {
  std::lock_guard lock(mutex_);
  return int(stalled_.size());
}

void RemoteConfigService::ReleaseStalled() {
  std::vector<std::shared_ptr<Request>> released;
  {
    std::lock_guard lock(mutex_);
    released.swap(stalled_);
  }
  for (auto& r : released) {
    r->behaviour = RemoteConfigBehaviour::Normal;
    // From now on it will end soon, so it holds a token like any other fetch.
    Queue(std::move(r));
  }
}

void RemoteConfigService::SetFetchTimeout(std::chrono::milliseconds timeout) {
  std::lock_guard lock(mutex_);
  timeout_ = timeout;
}

int RemoteConfigService::CancelFd() {
  std::lock_guard lock(mutex_);
  if (cancelFd_ < 0) cancelFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return cancelFd_;
}

void RemoteConfigService::Shutdown() {
  int cancel;
  {
    std::lock_guard lock(mutex_);
    ++epoch_;
    stalled_.clear();
    cancel = cancelFd_;
  }
  // A fetch waiting on a slow file wakes and gives up, so the worker ends at once.
  // (An eventfd write or read of 8 bytes cannot fail short.)
  uint64_t signal = 1;
  if (cancel >= 0) [[maybe_unused]]
    ssize_t n = ::write(cancel, &signal, sizeof signal);
  worker_.Shutdown();
  if (cancel >= 0) [[maybe_unused]]
    ssize_t n = ::read(cancel, &signal, sizeof signal);
}

void RemoteConfigService::Reset() {
  Shutdown();
  std::lock_guard lock(mutex_);
  path_.clear();
  behaviour_ = RemoteConfigBehaviour::Normal;
  latency_ = std::chrono::milliseconds(0);
  timeout_ = kDefaultFetchTimeout;
  clock_ = nullptr;
  fetched_ = nlohmann::json::object();
  fetchedPending_ = false;
  active_ = nlohmann::json::object();
  status_ = FetchStatus::NoFetchYet;
  fetchTime_ = {};
}

}  // namespace ink
