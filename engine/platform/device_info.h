#pragma once
// What the game asks of the device: how much memory the system has, whether the network can
// be reached and how, and the desktop's network settings. (The graphics quality presets are
// the renderer's: engine/render/quality.h.)
//
// Memory comes from the memory layer (device_memory.h, /proc/meminfo on Linux). Reachability
// is read from the system's interfaces (getifaddrs): an interface that is up, running, not the
// loopback and holds an address other than a link-local one counts as a link. Names of mobile
// modems and tethered phones (wwan*, wwp*, ppp*, rmnet*, usb*) make a carrier-like link;
// anything else real (Wi-Fi, cable) a local network. Bridges and tunnels of containers and
// virtual machines lead nowhere by themselves and are passed over. Tests inject what they
// need through SetOverride.
//
// Game thread only, except where a function says otherwise.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/device_memory.h"

namespace ink {

enum class NetworkReachability {
  NotReachable = 0,
  ReachableViaCarrierDataNetwork = 1,
  ReachableViaLocalAreaNetwork = 2,
};
const char* NetworkReachabilityName(NetworkReachability r);

// One interface as the system reports it (one entry per address).
struct InterfaceAddress {
  std::string name;      // "wlp3s0", "eth0", "wwan0"
  bool up = false;       // administratively up
  bool running = false;  // has a carrier
  bool loopback = false;
  int family = 0;          // AF_INET, AF_INET6 or 0 when the entry carries no address
  bool linkLocal = false;  // 169.254.0.0/16 or fe80::/10
};

// A program started with an argument vector (never a shell) to show the network settings.
struct SettingsProgram {
  std::vector<std::string> argv;  // argv[0] is looked up on PATH unless it holds a '/'
};

struct DeviceInfoOverride {
  std::optional<NetworkReachability> reachability;
  std::optional<std::vector<InterfaceAddress>> interfaces;  // classified as the real ones are
};

class DeviceInfo {
 public:
  // Total system memory in megabytes (1 MB = 1024 * 1024 bytes), or why it could not be read.
  static DeviceReading<int> SystemMemoryMB();

  static NetworkReachability Reachability();
  // The classification behind Reachability(), for tests and tools.
  static NetworkReachability Classify(const std::vector<InterfaceAddress>& interfaces);
  static bool IsCarrierLinkName(std::string_view name);
  static bool IsVirtualLinkName(std::string_view name);

  // Shows the desktop's network settings: the first program of the list found on PATH is
  // started with its argument vector; without one, the address (if any) goes to the URL
  // opener. Only while the URL opener's launching is on (windowed play); every request is
  // recorded either way. Returns what it asked for, "" when nothing could be found.
  static std::string OpenNetworkSettings();
  static void SetSettingsPrograms(std::vector<SettingsProgram> programs, std::string fallbackUrl);
  static std::vector<std::string> NetworkSettingsRequests();  // what each call asked for
  static void ClearNetworkSettingsRequests();

  static void SetOverride(DeviceInfoOverride o);
  static void ClearOverride();
};

}  // namespace ink
