#pragma once
// Memory figures of this process and of the system, for the memory monitor.
//
// On Linux they are read for real:
//   heap:  totalMemory = what the process holds in RAM (VmRSS of /proc/self/status);
//          freeMemory  = what of it the allocator holds unused (mallinfo2);
//          maxMemory   = the process's data or address-space limit when one is set, else
//                        an eighth of the system's RAM, a per-app budget the way phones give
//                        one (never below what the process already holds);
//   RAM:   totalMem and availMem = MemTotal and MemAvailable of /proc/meminfo.
// A phone-style platform reports an API level; the desktop reports none, and is measured
// whatever the list of measured levels says. Tests inject figures, a level, or a refusal.
//
// Game thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ink {

struct HeapFigures {
  int64_t maxMemory = 0;    // bytes the heap may grow to
  int64_t totalMemory = 0;  // bytes held now
  int64_t freeMemory = 0;   // bytes of totalMemory not in use
};

struct RamFigures {
  int64_t totalMem = 0;  // bytes of RAM in the system
  int64_t availMem = 0;  // bytes the system could still give out
};

// A figure read, or why it could not be (naming the file or call that failed).
template <class T>
struct DeviceReading {
  std::optional<T> value;
  std::string error;
  bool ok() const { return value.has_value(); }
};

// What tests put in place of the system; each part left empty is read for real.
struct DeviceMemoryOverride {
  std::optional<HeapFigures> heap;
  std::optional<RamFigures> ram;
  std::optional<int> apiLevel;  // pretend to be a platform that reports one
  std::string refuse;           // non-empty: every read fails with this text
};

class DeviceMemory {
 public:
  static DeviceReading<HeapFigures> ReadHeap();
  static DeviceReading<RamFigures> ReadRam();

  // The API level of a phone-style platform; none on the desktop.
  static std::optional<int> ApiLevel();
  // "Linux 6.1.0-18-amd64", or "API level 33" where one is reported.
  static std::string SystemVersion();
  // Whether the memory of this system is measured: a reported API level must match an entry
  // of the list (entries parsed as integers, in order; unreadable ones match nothing); a
  // platform without one is always measured.
  static bool IsMeasuredVersion(const std::vector<std::string>& levels);

  static void SetOverride(DeviceMemoryOverride o);
  static void ClearOverride();

  // The parsers behind the real reads, for tests. Values in bytes; false when a field is
  // missing or unreadable.
  static bool ParseMeminfo(std::string_view text, RamFigures* out);
  static bool ParseStatusBytes(std::string_view text, std::string_view field, int64_t* bytes);
};

}  // namespace ink
