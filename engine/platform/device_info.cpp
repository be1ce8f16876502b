/*
 * Answers questions about the device from the memory layer, the interface list and the programs on
 * PATH. Reachability takes an override if there is one, else feeds the real interfaces through
 * Classify. OpenNetworkSettings picks a program or the fallback address, launches it when
 * launching is on, and records what it asked for. The override, program list, fallback and records
 * share one mutex, held just long enough to copy or change them; started programs are collected by
 * detached threads.
 */
#include "engine/platform/device_info.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/platform/url_opener.h"

extern char** environ;

namespace ink {
namespace {

// The mutex guards the other members. Code that needs them for longer work copies them out and
// lets go of the lock first.
struct DeviceState {
  std::mutex mutex;
  std::optional<DeviceInfoOverride> override;
  // Desktops differ; the first of these that is installed shows the network settings.
  std::vector<SettingsProgram> programs{
      {{"gnome-control-center", "wifi"}},
      {{"systemsettings", "kcm_networkmanagement"}},
      {{"nm-connection-editor"}},
  };
  std::string fallbackUrl;
  std::vector<std::string> requests;
};

// Never destroyed: reaper threads may still touch the log while the process exits.
DeviceState& State() {
  static DeviceState* state = new DeviceState;
  return *state;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  // substr stops at the end of a shorter string, so a name shorter than the prefix compares
  // unequal instead of reading past its end.
  return s.substr(0, prefix.size()) == prefix;
}

// Turns the system's list into plain entries, so that real and injected interfaces go through the
// same Classify. If the list cannot be had, the result is empty, which Classify reports as
// NotReachable.
std::vector<InterfaceAddress> ReadInterfaces() {
  std::vector<InterfaceAddress> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    Log(Format("Device: cannot list the network interfaces: {0}", std::strerror(errno)));
    return out;
  }
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    InterfaceAddress a;
    a.name = i->ifa_name ? i->ifa_name : "";
    a.up = i->ifa_flags & IFF_UP;
    a.running = i->ifa_flags & IFF_RUNNING;
    a.loopback = i->ifa_flags & IFF_LOOPBACK;
    // The system may list an interface with no address at all, so the pointer is checked before
    // the family is read.
    if (i->ifa_addr) {
      a.family = i->ifa_addr->sa_family;
      if (a.family == AF_INET) {
        uint32_t ip = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
        a.linkLocal = (ip >> 16) == 0xA9FE;  // 169.254.0.0/16
      } else if (a.family == AF_INET6) {
        const uint8_t* b = reinterpret_cast<sockaddr_in6*>(i->ifa_addr)->sin6_addr.s6_addr;
        // Ten bits are compared: all of the first byte and the top two of the second. fe80 and
        // febf match, fec0 does not.
        a.linkLocal = b[0] == 0xfe && (b[1] & 0xc0) == 0x80;  // fe80::/10
      } else {
        a.family = 0;  // a link-layer entry: no address
      }
    }
    out.push_back(std::move(a));
  }
  freeifaddrs(list);
  return out;
}

// Collects one started program so it does not linger as a zombie.
void Reap(pid_t pid, std::string program) {
  int status = 0;
  pid_t r;
  do {
    // A signal can interrupt the wait before the child has ended, so EINTR means waiting again.
    r = waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r == pid && WIFEXITED(status) && WEXITSTATUS(status) != 0)
    Log(Format("Device: {0} exited with status {1}", program, WEXITSTATUS(status)));
}

// Tells whether the program could be started, without starting it. A name holding a '/' is tested
// as a path of its own; other names are tried in each PATH directory in order, with empty entries
// skipped.
bool OnPath(const std::string& program) {
  auto executable = [](const std::string& path) {
    struct stat st {};
    // A directory can carry the execute bit too, so a regular file is demanded as well.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
  };
  if (program.find('/') != std::string::npos) return executable(program);
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    size_t colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    if (!dir.empty() && executable(std::string(dir) + "/" + program)) return true;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return false;
}

// Starts the program with its own argument vector; no shell ever sees the arguments.
void Spawn(const std::vector<std::string>& args) {
  // posix_spawnp wants mutable, null-terminated strings. argv points into this copy, so the copy
  // must stay unchanged and alive until the call returns.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The program gets an empty input rather than sharing the game's terminal.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A child inherits the signal mask of the thread that starts it; the empty mask keeps signals
  // blocked here from staying blocked there.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawnp returns the error number itself, so strerror is given rc and not errno.
  if (rc != 0) {
    Log(Format("Device: cannot start {0}: {1}", args[0], std::strerror(rc)));
    return;
  }
  // Waiting for the program here would stall the caller until the player closed the settings
  // window.
  std::thread(Reap, pid, args[0]).detach();
}

// Makes the text kept in the request record, such as "gnome-control-center wifi". It is for
// reading back; Spawn gets the separate arguments.
std::string Joined(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += (s.empty() ? "" : " ") + a;
  return s;
}

}  // namespace

const char* NetworkReachabilityName(NetworkReachability r) {
  switch (r) {
    case NetworkReachability::NotReachable:
      return "NotReachable";
    case NetworkReachability::ReachableViaCarrierDataNetwork:
      return "ReachableViaCarrierDataNetwork";
    case NetworkReachability::ReachableViaLocalAreaNetwork:
      return "ReachableViaLocalAreaNetwork";
  }
  return "?";
}

DeviceReading<int> DeviceInfo::SystemMemoryMB() {
  DeviceReading<RamFigures> ram = DeviceMemory::ReadRam();
  if (!ram.ok()) return {std::nullopt, ram.error};
  // The division is done in 64 bits before narrowing to int, and rounds down: 8589934592 bytes
  // give 8192.
  return {int(ram.value->totalMem / (1024 * 1024)), {}};
}

bool DeviceInfo::IsCarrierLinkName(std::string_view name) {
  for (std::string_view p : {"wwan", "wwp", "ppp", "rmnet", "usb"})
    if (StartsWith(name, p)) return true;
  return false;
}

bool DeviceInfo::IsVirtualLinkName(std::string_view name) {
  for (std::string_view p : {"docker", "veth", "br-", "virbr", "lxc", "lxd", "vmnet", "vboxnet",
                             "tun", "tap", "wg", "zt", "tailscale"})
    if (StartsWith(name, p)) return true;
  return false;
}

// One usable local link decides the answer at once, wherever it stands in the list, while a modem
// is just remembered. With docker0 and wwan0 up the first is passed over and the result is the
// carrier network; add eth0 and it becomes the local one.
NetworkReachability DeviceInfo::Classify(const std::vector<InterfaceAddress>& interfaces) {
  bool carrier = false;
  for (const InterfaceAddress& a : interfaces) {
    if (!a.up || !a.running || a.loopback || a.family == 0 || a.linkLocal) continue;
    if (IsVirtualLinkName(a.name)) continue;
    // A local network wins over a modem, as a phone prefers its Wi-Fi.
    if (!IsCarrierLinkName(a.name)) return NetworkReachability::ReachableViaLocalAreaNetwork;
    carrier = true;
  }
  return carrier ? NetworkReachability::ReachableViaCarrierDataNetwork
                 : NetworkReachability::NotReachable;
}

NetworkReachability DeviceInfo::Reachability() {
  std::optional<DeviceInfoOverride> o;
  {
    DeviceState& s = State();
    std::lock_guard lock(s.mutex);
    o = s.override;
  }
  // A fixed answer beats injected interfaces, and an override with neither falls through to the
  // real ones.
  if (o && o->reachability) return *o->reachability;
  if (o && o->interfaces) return Classify(*o->interfaces);
  return Classify(ReadInterfaces());
}

std::string DeviceInfo::OpenNetworkSettings() {
  DeviceState& s = State();
  std::vector<SettingsProgram> programs;
  std::string fallback;
  {
    std::lock_guard lock(s.mutex);
    programs = s.programs;
    fallback = s.fallbackUrl;
  }
  std::string asked;
  const SettingsProgram* chosen = nullptr;
  for (const SettingsProgram& p : programs)
    if (!p.argv.empty() && OnPath(p.argv[0])) {
      chosen = &p;
      break;
    }
  if (chosen) {
    asked = Joined(chosen->argv);
    if (UrlOpener::LaunchEnabled()) Spawn(chosen->argv);
  } else if (!fallback.empty()) {
    asked = fallback;
    UrlOpener::Open(fallback);  // records, and launches only in windowed play
  } else {
    Log("Device: no program to show the network settings was found");
  }
  if (!asked.empty()) {
    // The lock was released during the launch and is taken again for the record. An empty request
    // is not recorded.
    std::lock_guard lock(s.mutex);
    s.requests.push_back(asked);
  }
  return asked;
}

void DeviceInfo::SetSettingsPrograms(std::vector<SettingsProgram> programs,
                                     std::string fallbackUrl) {
  DeviceState& s = State();
  // List and fallback change under one lock, so OpenNetworkSettings copies a pair that belongs
  // together.
  std::lock_guard lock(s.mutex);
  s.programs = std::move(programs);
  s.fallbackUrl = std::move(fallbackUrl);
}

std::vector<std::string> DeviceInfo::NetworkSettingsRequests() {
  DeviceState& s = State();
  std::lock_guard lock(s.mutex);
  return s.requests;
}

void DeviceInfo::ClearNetworkSettingsRequests() {
  DeviceState& s = State();
  std::lock_guard lock(s.mutex);
  s.requests.clear();
}

void DeviceInfo::SetOverride(DeviceInfoOverride o) {
  DeviceState& s = State();
  std::lock_guard lock(s.mutex);
  s.override = std::move(o);
}

void DeviceInfo::ClearOverride() {
  DeviceState& s = State();
  std::lock_guard lock(s.mutex);
  s.override.reset();
}

}  // namespace ink
