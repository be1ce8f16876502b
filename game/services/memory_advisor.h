#pragma once
// The memory monitor: classifies the memory headroom as OK, approaching the limit or critical
// at the start of every mode-1 and mode-2 level and once when it is created, reports the
// state to the event service, and switches analytics on when the memory is fine.
//
// The figures come from the device layer (engine/platform/device_memory.h). On a platform
// that reports an API level only the levels listed in ADVISOR_SDKs are measured; elsewhere
// the state is always OK. The desktop reports none and is measured for real.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/platform/device_memory.h"

namespace ink {

enum class MemoryState : int32_t { OK = 0, ApproachingLimit = 1, Critical = 2 };
template <>
struct EnumTraits<MemoryState> {
  static constexpr const char* names[] = {"OK", "ApproachingLimit", "Critical"};
};

class MemoryAdvisor : public Component {
 public:
  using StateHandler = std::function<void(MemoryState)>;

  // Texts, parsed at every check, so settings may replace them.
  std::string ADVISOR_SDKs = "33,32,31,30,29,28,27,26";  // API levels that are measured
  std::string MemAdvisor = "0.2,0.1,0.3,0.15";           // the four thresholds below, in this order
  std::vector<std::string> advisorSDKs;
  double criticalHeap = 0.2;      // critical below this free share of the heap
  double criticalRam = 0.1;       // critical below this free share of the RAM
  double nearCriticalHeap = 0.3;  // approaching the limit below this free heap share
  double nearCriticalRam = 0.15;  // approaching the limit below this free RAM share
  static Ref<MemoryAdvisor> sInstance;
  MemoryState memoryState = MemoryState::OK;
  bool isAwakeDone = false;
  // The system's RAM record, filled once at set-up: every later check of the run sees the
  // figures of the first one.
  std::optional<RamFigures> memoryInfo;
  int sdkVer = 0;  // the reported API level; 0 where the platform reports none

  // The live monitor: the one in the loaded scenes, else a new object "MemoryAdvisor".
  static MemoryAdvisor& Instance();

  void Awake() override;
  void Start() override;
  void Reflect(FieldVisitor& v) override;

  // Logs "MemeoryCheck", measures, and sends one of the three memory events.
  void CheckMemory();
  MemoryState GetMemoryState(bool recalculate);
  // Measures; false when the device refused a figure (logged, state kept).
  bool CalculateMemoryState();

  // Raised with the new state whenever a measurement changes it.
  static int AddMemoryStateChanged(StateHandler handler);  // returns an id
  static void RemoveMemoryStateChanged(int id);

  void CriticalPannel();     // does nothing
  void CriticalPanneloff();  // time scale back to 1

  void assignValues();

 private:
  bool calculateForAndroid();
  void SetState(MemoryState state);
  bool measured_ = false;  // the set-up found a version that is measured
};

}  // namespace ink
