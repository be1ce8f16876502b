/*
 * Turns heap and RAM figures into one of three states and passes it on to subscribers, the event
 * service and the analytics switch. A check re-reads the settings texts, measures, stores the
 * result through SetState, then reports from the live monitor. The RAM record is kept from the
 * first good reading while the heap is read afresh each time. The subscriber list belongs to no
 * single monitor, so handlers stay registered when one is replaced.
 */
#include "game/services/memory_advisor.h"

#include <charconv>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "game/services/analytics_connection.h"
#include "game/services/analytics_switch.h"

namespace ink {

INK_COMPONENT(MemoryAdvisor) {
  t.Method("CheckMemory", &MemoryAdvisor::CheckMemory)
      .Method("CriticalPannel", &MemoryAdvisor::CriticalPannel)
      .Method("CriticalPanneloff", &MemoryAdvisor::CriticalPanneloff);
}

Ref<MemoryAdvisor> MemoryAdvisor::sInstance;

namespace {

struct Subscriber {
  int id;
  MemoryAdvisor::StateHandler handler;
};

// Built on first use, so a handler can be added before there is a monitor.
std::vector<Subscriber>& Subscribers() {
  static std::vector<Subscriber> list;
  return list;
}
int nextSubscriber = 1;

// Empty pieces are kept: "26,,27" gives three parts, and an empty text gives one empty part.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (true) {
    size_t comma = text.find(',', at);
    parts.push_back(text.substr(at, comma == std::string::npos ? comma : comma - at));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return parts;
}

bool ParseDouble(std::string_view s, double* out) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  double v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The number must use up the whole trimmed text: " 0.2 " passes, "0.2x" stops early and fails.
  // On failure *out is left alone.
  if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) return false;
  *out = v;
  return true;
}

constexpr double kMB = 1024.0 * 1024.0;
constexpr double kGB = kMB * 1024.0;

// Whole MB and GB, rounded toward zero.
int64_t ToMB(int64_t bytes) {
  return int64_t(double(bytes) / kMB);
}
int64_t ToGB(int64_t bytes) {
  return int64_t(double(bytes) / kGB);
}

}  // namespace

MemoryAdvisor& MemoryAdvisor::Instance() {
  if (!sInstance.alive()) sInstance = Runtime::Get().FindObjectOfType<MemoryAdvisor>();
  if (!sInstance.alive()) {
    Object& o = Runtime::Get().CreateObject("MemoryAdvisor");
    sInstance = o.AddComponent<MemoryAdvisor>();
  }
  MemoryAdvisor& advisor = *sInstance;
  // A monitor found in the scene may not have woken yet, so it is set up here; isAwakeDone makes a
  // repeated call return at once.
  advisor.Awake();
  return advisor;
}

void MemoryAdvisor::Awake() {
  if (sInstance.alive() && sInstance.get() != this) {
    Destroy(objectRef());
    return;
  }
  if (isAwakeDone) return;
  sInstance = this;
  isAwakeDone = true;
  DontDestroyOnLoad(object());
  assignValues();
}

void MemoryAdvisor::Start() {
  if (sInstance.get() != this) return;
  CheckMemory();
}

void MemoryAdvisor::Reflect(FieldVisitor& v) {
  v("ADVISOR_SDKs", ADVISOR_SDKs);
  v("MemAdvisor", MemAdvisor);
}

void MemoryAdvisor::assignValues() {
  advisorSDKs = Split(ADVISOR_SDKs);
  std::vector<std::string> parts = Split(MemAdvisor);
  double* targets[] = {&criticalHeap, &criticalRam, &nearCriticalHeap, &nearCriticalRam};
  // Parsed aside first, so one bad piece leaves all four thresholds as they were. Pieces past the
  // fourth are ignored.
  double parsed[4];
  bool ok = parts.size() >= 4;
  for (size_t i = 0; ok && i < 4; ++i) ok = ParseDouble(parts[i], &parsed[i]);
  if (!ok) {
    // A bad setting keeps the thresholds we had rather than measuring against garbage.
    LogError(
        Format("MemoryAdvisor: the thresholds \"{0}\" are not four numbers; kept {1},{2},{3},{4}",
               MemAdvisor, criticalHeap, criticalRam, nearCriticalHeap, nearCriticalRam));
    return;
  }
  for (size_t i = 0; i < 4; ++i) *targets[i] = parsed[i];
}

bool MemoryAdvisor::calculateForAndroid() {
  // memoryInfo is filled only once a measured version has given its RAM figures. Until then each
  // call repeats the set-up, so a refused reading is tried again.
  if (!memoryInfo) {
    sdkVer = DeviceMemory::ApiLevel().value_or(0);
    measured_ = DeviceMemory::IsMeasuredVersion(advisorSDKs);
    if (measured_) {
      DeviceReading<RamFigures> ram = DeviceMemory::ReadRam();
      if (!ram.ok()) {
        LogError(Format("MemoryAdvisor: {0}", ram.error));
        return false;
      }
      memoryInfo = ram.value;
    }
  }
  if (!measured_) {
    SetState(MemoryState::OK);
    return true;
  }
  DeviceReading<HeapFigures> heap = DeviceMemory::ReadHeap();
  if (!heap.ok()) {
    LogError(Format("MemoryAdvisor: {0}", heap.error));
    return false;
  }
  const int64_t maxMemory = heap.value->maxMemory;
  const int64_t totalMemory = heap.value->totalMemory;
  const int64_t freeMemory = heap.value->freeMemory;
  const int64_t usedMemory = totalMemory - freeMemory;
  const int64_t totalMem = memoryInfo->totalMem;
  const int64_t availMem = memoryInfo->availMem;
  const int64_t usedRam = totalMem - availMem;
  // Both totals are divisors below.
  if (maxMemory <= 0 || totalMem <= 0) {
    LogError(Format("MemoryAdvisor: the device reported no memory (heap {0}, RAM {1} bytes)",
                    maxMemory, totalMem));
    return false;
  }
  // Use is held against the maximum, not the current total, so room the heap can still grow into
  // counts as free. With maximum 512 MB, total 200 and free 80, used is 120 and heapFree about
  // 0.77.
  const double heapFree = 1.0 - double(usedMemory) / double(maxMemory);
  const double ramFree = 1.0 - double(usedRam) / double(totalMem);
  Log(
      Format("aaa Heap maxMemory={0}MB/{1}GB totalMemory={2}MB/{3}GB freeMemory={4}MB/{5}GB "
             "usedMemory={6}MB/{7}GB heapFree={8}",
             ToMB(maxMemory), ToGB(maxMemory), ToMB(totalMemory), ToGB(totalMemory),
             ToMB(freeMemory), ToGB(freeMemory), ToMB(usedMemory), ToGB(usedMemory), heapFree));
  Log(Format("aaa Ram maxRam={0}MB/{1}GB availRam={2}MB/{3}GB usedRam={4}MB/{5}GB ramFree={6}",
             ToMB(totalMem), ToGB(totalMem), ToMB(availMem), ToGB(availMem), ToMB(usedRam),
             ToGB(usedRam), ramFree));

  MemoryState state = MemoryState::OK;
  // Critical is tested first because a low share can be under both limits. The last test catches a
  // heap with more room to grow than there is RAM left: 392 MB of room against 300 MB available is
  // critical whatever the shares. With 600 of 4096 MB available, ramFree is about 0.146, which the
  // default thresholds make ApproachingLimit.
  if (heapFree < criticalHeap || ramFree < criticalRam || (maxMemory - usedMemory) > availMem)
    state = MemoryState::Critical;
  else if (heapFree < nearCriticalHeap || ramFree < nearCriticalRam)
    state = MemoryState::ApproachingLimit;
  SetState(state);
  return true;
}

void MemoryAdvisor::SetState(MemoryState state) {
  if (state != memoryState && !Subscribers().empty()) {
    // A handler may unsubscribe; call the ones there were.
    auto subscribers = Subscribers();
    for (auto& s : subscribers) s.handler(state);
  }
  // Stored after the handlers have run, so one that reads memoryState still sees the previous
  // state; the new one is its argument.
  memoryState = state;
}

bool MemoryAdvisor::CalculateMemoryState() {
  return calculateForAndroid();
}

MemoryState MemoryAdvisor::GetMemoryState(bool recalculate) {
  // If the measurement fails, the last known state is returned.
  if (recalculate) calculateForAndroid();
  return memoryState;
}

void MemoryAdvisor::CheckMemory() {
  Log("MemeoryCheck");
  assignValues();
  if (!calculateForAndroid()) return;
  // The report comes from the live monitor, which may be a different object from this one.
  MemoryAdvisor& advisor = Instance();
  // A device that refuses a figure makes this check fail: no report, play goes on.
  if (!advisor.calculateForAndroid()) return;
  AnalyticsConnection* events = AnalyticsConnection::instance.get();
  if (!events) Log("MemoryAdvisor: no AnalyticsConnection is alive; the memory event is not sent");
  switch (advisor.memoryState) {
    case MemoryState::OK:
      if (events) events->MemoryStateOk();
      // Only OK touches the switch; the other states leave analytics as it was.
      SetAnalyticsEnabled(true);
      break;
    case MemoryState::ApproachingLimit:
      if (events) events->ApprochingLimit();
      break;
    case MemoryState::Critical:
      if (events) events->CriticleLimit();
      break;
  }
}

int MemoryAdvisor::AddMemoryStateChanged(StateHandler handler) {
  int id = nextSubscriber++;
  Subscribers().push_back({id, std::move(handler)});
  return id;
}

void MemoryAdvisor::RemoveMemoryStateChanged(int id) {
  auto& list = Subscribers();
  std::erase_if(list, [id](const Subscriber& s) { return s.id == id; });
}

void MemoryAdvisor::CriticalPannel() {}

void MemoryAdvisor::CriticalPanneloff() {
  Time::SetTimeScale(1);
}

}  // namespace ink
