/*
 * Reads memory figures from /proc, the allocator and the process limits, and names the system
 * version. ReadRam and ReadHeap consult the override first: a refusal wins, then an injected
 * figure, then the real read. Both real reads go through one line parser, FieldBytes, and ReadHeap
 * falls back on ReadRam when the process has no limit of its own. The override is shared without a
 * lock, so calls must stay on one thread.
 */
#include "engine/platform/device_memory.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/core/format.h"

namespace ink {
namespace {

std::optional<DeviceMemoryOverride>& Override() {
  static std::optional<DeviceMemoryOverride> o;
  return o;
}

bool ReadFile(const char* path, std::string* text, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = Format("cannot read {0}: {1}", path, std::strerror(errno));
    return false;
  }
  std::stringstream s;
  // The stream is copied until it ends, because files under /proc report a size of 0.
  s << in.rdbuf();
  *text = s.str();
  return true;
}

// "Name:   1234 kB" -> 1234 * 1024. Lines without a unit are taken as bytes.
bool FieldBytes(std::string_view text, std::string_view field, int64_t* bytes) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // The colon must follow the name directly and the name must start the line, so "Cached"
    // matches neither "SwapCached:" nor a longer name beginning with it.
    if (line.size() <= field.size() || line.substr(0, field.size()) != field ||
        line[field.size()] != ':')
      continue;
    std::string_view rest = line.substr(field.size() + 1);
    size_t digits = rest.find_first_not_of(" \t");
    if (digits == std::string_view::npos) return false;
    // from_chars does not skip leading blanks, so they are removed first. A value too large for 64
    // bits comes back as an error and the field counts as unreadable.
    rest.remove_prefix(digits);
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (ec != std::errc() || value < 0) return false;
    std::string_view unit(ptr, size_t(rest.data() + rest.size() - ptr));
    // With nothing but blanks left, find_first_not_of gives npos; min turns that into the full
    // length, so the unit ends up empty and the value stays in bytes.
    unit.remove_prefix(std::min(unit.find_first_not_of(" \t"), unit.size()));
    if (unit.substr(0, 2) == "kB") value *= 1024;
    *bytes = value;
    return true;
  }
  return false;
}

// The smallest of the process's data and address-space limits, or 0 when neither is set.
int64_t ProcessLimit() {
  int64_t limit = 0;
  for (int resource : {RLIMIT_DATA, RLIMIT_AS}) {
    rlimit r{};
    // The soft limit is the one the kernel enforces. An unlimited or unreadable resource is left
    // out, so it cannot lower the result.
    if (getrlimit(resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY) continue;
    int64_t v = int64_t(std::min<rlim_t>(r.rlim_cur, rlim_t(INT64_MAX)));
    limit = limit == 0 ? v : std::min(limit, v);
  }
  return limit;
}

}  // namespace

bool DeviceMemory::ParseStatusBytes(std::string_view text, std::string_view field, int64_t* bytes) {
  return FieldBytes(text, field, bytes);
}

bool DeviceMemory::ParseMeminfo(std::string_view text, RamFigures* out) {
  // Figures are gathered in a local and handed over at the end, so a failed parse leaves the
  // caller's struct as it was.
  RamFigures r;
  if (!FieldBytes(text, "MemTotal", &r.totalMem) || r.totalMem <= 0) return false;
  if (!FieldBytes(text, "MemAvailable", &r.availMem)) {
    // Kernels before 3.14 have no estimate; free memory plus the page cache is the old one.
    int64_t freeBytes = 0, buffers = 0, cached = 0;
    if (!FieldBytes(text, "MemFree", &freeBytes)) return false;
    // These two may be missing and then count as 0. MemFree 1000 kB, Buffers 200 kB and Cached
    // 3000 kB give 4200 kB, which is cut to MemTotal below if that is smaller.
    FieldBytes(text, "Buffers", &buffers);
    FieldBytes(text, "Cached", &cached);
    r.availMem = freeBytes + buffers + cached;
  }
  r.availMem = std::min(r.availMem, r.totalMem);
  *out = r;
  return true;
}

DeviceReading<RamFigures> DeviceMemory::ReadRam() {
  DeviceReading<RamFigures> reading;
  if (auto& o = Override()) {
    if (!o->refuse.empty()) {
      reading.error = o->refuse;
      return reading;
    }
    if (o->ram) {
      reading.value = o->ram;
      return reading;
    }
  }
  std::string text;
  if (!ReadFile("/proc/meminfo", &text, &reading.error)) return reading;
  RamFigures r;
  if (!ParseMeminfo(text, &r)) {
    reading.error = "/proc/meminfo has no readable MemTotal and MemAvailable";
    return reading;
  }
  reading.value = r;
  return reading;
}

DeviceReading<HeapFigures> DeviceMemory::ReadHeap() {
  DeviceReading<HeapFigures> reading;
  if (auto& o = Override()) {
    if (!o->refuse.empty()) {
      reading.error = o->refuse;
      return reading;
    }
    if (o->heap) {
      reading.value = o->heap;
      return reading;
    }
  }
  std::string text;
  if (!ReadFile("/proc/self/status", &text, &reading.error)) return reading;
  HeapFigures h;
  if (!ParseStatusBytes(text, "VmRSS", &h.totalMemory) || h.totalMemory <= 0) {
    reading.error = "/proc/self/status has no readable VmRSS";
    return reading;
  }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
  struct mallinfo2 info = mallinfo2();
  // The allocator's free blocks can include pages that are not in RAM, so the figure is capped to
  // keep freeMemory within totalMemory. Where mallinfo2 does not exist (glibc before 2.33) it
  // stays 0.
  h.freeMemory = int64_t(std::min<size_t>(info.fordblks, size_t(h.totalMemory)));
#endif
  h.maxMemory = ProcessLimit();
  if (h.maxMemory == 0) {
    // An injected RAM figure counts here too, so a test can steer the budget without injecting a
    // heap.
    DeviceReading<RamFigures> ram = ReadRam();
    if (!ram.ok()) {
      reading.error = ram.error;
      return reading;
    }
    // With 16 GiB of RAM the budget is 2 GiB; a process already holding 3 GiB gets 3 GiB from the
    // max below.
    h.maxMemory = ram.value->totalMem / 8;
  }
  h.maxMemory = std::max(h.maxMemory, h.totalMemory);
  reading.value = h;
  return reading;
}

std::optional<int> DeviceMemory::ApiLevel() {
  // A level comes from the override alone, and an override that leaves it empty reports none.
  if (auto& o = Override()) return o->apiLevel;
  return std::nullopt;
}

std::string DeviceMemory::SystemVersion() {
  if (std::optional<int> level = ApiLevel()) return Format("API level {0}", *level);
  utsname u{};
  if (uname(&u) != 0) return "unknown";
  return Format("{0} {1}", u.sysname, u.release);
}

bool DeviceMemory::IsMeasuredVersion(const std::vector<std::string>& levels) {
  std::optional<int> level = ApiLevel();
  if (!level) return true;
  for (const std::string& entry : levels) {
    std::string_view s = entry;
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    int v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The number must fill the whole trimmed entry: " 33 " matches level 33, while "33a" and an
    // empty entry match nothing.
    if (ec == std::errc() && ptr == s.data() + s.size() && !s.empty() && v == *level) return true;
  }
  return false;
}

void DeviceMemory::SetOverride(DeviceMemoryOverride o) {
  Override() = std::move(o);
}

void DeviceMemory::ClearOverride() {
  Override().reset();
}

}  // namespace ink
