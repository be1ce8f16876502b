// The memory monitor: states from injected figures, the version gate, the analytics switch,
// lazy creation, and the device layer's real Linux figures.
#include "game/services/memory_advisor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/platform/analytics_sink.h"
#include "engine/platform/device_memory.h"
#include "engine/platform/event_sdk.h"
#include "engine/store/prefs.h"
#include "game/services/analytics_connection.h"
#include "game/services/analytics_switch.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Length in seconds of the single step handed to Runtime::Frame.
constexpr double kFrame = 1.0 / 60.0;
// Being 64-bit, it widens the products it takes part in: 8192 * kMiB is 8589934592, more than a
// 32-bit int holds.
constexpr int64_t kMiB = 1024 * 1024;

// Heap and RAM figures from shares: max heap 1024 MiB, RAM 8192 MiB.
DeviceMemoryOverride Figures(double heapFreeShare, double ramFreeShare,
                             std::optional<int> apiLevel = std::nullopt) {
  DeviceMemoryOverride o;
  HeapFigures h;
  h.maxMemory = 1024 * kMiB;
  // With freeMemory at 0 the whole heap counts as used, so the free share is measured against the
  // maximum. Figures(0.25, ...) gives 768 MiB used of 1024. The cast cuts to whole MiB: 0.15 gives
  // 870 used and 154 free, a share of 0.1504.
  h.totalMemory = int64_t((1.0 - heapFreeShare) * 1024) * kMiB;
  h.freeMemory = 0;
  RamFigures r;
  r.totalMem = 8192 * kMiB;
  // Cut to whole MiB as well: a share of 0.05 is 409 of 8192. At 0.125 it is 1024 MiB, still above
  // the 512 MiB a half-used heap could grow by, so there the share alone decides the state.
  r.availMem = int64_t(ramFreeShare * 8192) * kMiB;
  o.heap = h;
  o.ram = r;
  // Left empty it stands for a platform without API levels, where the version list does not stop
  // the measurement.
  o.apiLevel = apiLevel;
  return o;
}

// Runs a monitor against an in-memory store, a scratch folder for the analytics file and injected
// device figures. Prefs, the analytics switch, the device override and the monitor's sInstance are
// shared by the whole process, so SetUp and TearDown bracket them and a test that needs a fresh
// monitor clears sInstance itself.
class MemoryAdvisorTest : public ::testing::Test {
 protected:
  // The store and the folder are put in place before the connection component exists, so that
  // whatever it reads or writes lands in this test's own data.
  void SetUp() override {
    Prefs::Use(store.get());
    SetAnalyticsUserDir(dir.string());
    SetAnalyticsEnabled(false);  // so a check that turns it on shows
    connection = rt.CreateObject("AnalyticsConnection").AddComponent<AnalyticsConnection>();
  }
  // These settings outlive the fixture. Prefs must let go of the store here, because the members
  // are destroyed right after TearDown and the pointer would be left dangling.
  void TearDown() override {
    EventSdk::Instance().Reset();
    DeviceMemory::ClearOverride();
    SetAnalyticsUserDir("");
    SetAnalyticsEnabled(true);
    Prefs::Use(nullptr);
  }

  // The memory events written so far, in order (the service's own login is left out).
  std::vector<std::string> MemoryEvents() const {
    // A file that does not exist gives an empty list, which is what the tests expecting no report
    // rely on. Each line is one JSON object; a malformed line makes the parser throw and so fails
    // the test.
    std::vector<std::string> names;
    std::ifstream in(dir / "analytics/events.jsonl");
    for (std::string line; std::getline(in, line);) {
      std::string name = nlohmann::json::parse(line)["name"];
      if (name != EventSdk::kEventLogin) names.push_back(name);
    }
    return names;
  }
  // An advisor in the scene, woken, its first frame not run yet.
  MemoryAdvisor& Advisor() { return *rt.CreateObject("Advisor").AddComponent<MemoryAdvisor>(); }

  // Declared first and therefore destroyed last: the runtime goes first, then the store, then the
  // folder.
  ScratchDir dir{"memory"};
  std::unique_ptr<Store> store = Store::Open(":memory:");
  Runtime rt;
  AnalyticsConnection* connection = nullptr;
};

// Maps a state to the exact event name found in the analytics file. The spelling is part of the
// comparison, so it has to match what the monitor sends. Without a default label, a compiler with
// switch warnings on can point out an enumerator that was added but not handled.
const char* EventFor(MemoryState s) {
  switch (s) {
    case MemoryState::OK:
      return "Memory_state_ok";
    case MemoryState::ApproachingLimit:
      return "ApprochingLimit";
    case MemoryState::Critical:
      return "CriticleLimit";
  }
  return "?";
}

// One row of the state table; what is printed when the row fails.
struct StateCase {
  const char* what;
  DeviceMemoryOverride figures;
  MemoryState expected;
};

// Shares well above every threshold, with the heap's headroom (max - used) and the available
// RAM given in MiB: RAM 2048 MiB, heap max 1024 MiB.
DeviceMemoryOverride Headroom(int64_t headroomMiB, int64_t availMiB) {
  DeviceMemoryOverride o;
  // The fields are maximum, total and free. The 10 MiB added to the total is also the free part,
  // so used memory is exactly 1024 - headroomMiB. For 600: total 434, free 10, used 424, and 1024
  // - 424 = 600.
  o.heap = HeapFigures{1024 * kMiB, (1024 - headroomMiB) * kMiB + 10 * kMiB, 10 * kMiB};
  // 512 of 2048 MiB is a 25% share, above the 0.15 limit, so only the headroom comparison can make
  // the state critical.
  o.ram = RamFigures{2048 * kMiB, availMiB * kMiB};
  return o;
}

// A fresh monitor per case: the RAM record is read once per monitor.
MemoryState Measure(Runtime& rt, const DeviceMemoryOverride& figures) {
  DeviceMemory::SetOverride(figures);
  // A live instance makes a later copy remove itself, so the slot is emptied before each new
  // monitor.
  MemoryAdvisor::sInstance.Reset();
  Object& o = rt.CreateObject("Case");
  MemoryAdvisor& a = *o.AddComponent<MemoryAdvisor>();
  bool measured = a.CalculateMemoryState();
  // Copied out before the object is destroyed, since the component goes with it.
  MemoryState state = a.memoryState;
  rt.DestroyImmediate(o);
  // EXPECT and not ASSERT: the fatal form returns without a value, which a function returning a
  // state does not allow.
  EXPECT_TRUE(measured);
  return state;
}

TEST_F(MemoryAdvisorTest, EachStateFromInjectedFigures) {
  // The shares sit on either side of the default limits: 25% heap is between 0.2 and 0.3, 12.5%
  // RAM between 0.1 and 0.15. The last three rows fix the headroom rule as strictly greater: 600
  // over 512 is critical, 512 over 512 is not.
  const StateCase cases[] = {
      {"plenty of both", Figures(0.5, 0.5), MemoryState::OK},
      {"25% heap free", Figures(0.25, 0.5), MemoryState::ApproachingLimit},
      {"15% heap free", Figures(0.15, 0.5), MemoryState::Critical},
      {"12.5% RAM free", Figures(0.5, 0.125), MemoryState::ApproachingLimit},
      {"5% RAM free", Figures(0.5, 0.05), MemoryState::Critical},
      {"low heap over plenty of RAM", Figures(0.1, 0.9), MemoryState::Critical},
      // The heap could grow past what the system can still give: critical whatever the shares.
      {"headroom above available RAM", Headroom(600, 512), MemoryState::Critical},
      {"headroom equal to available RAM", Headroom(512, 512), MemoryState::OK},
      {"headroom just below available RAM", Headroom(511, 512), MemoryState::OK},
  };
  for (const auto& c : cases) EXPECT_EQ(Measure(rt, c.figures), c.expected) << c.what;
}

// The thresholds are read from their text at every check, so a setting can move them.
TEST_F(MemoryAdvisorTest, ThresholdsComeFromTheirText) {
  MemoryAdvisor& a = Advisor();
  // Exact comparison of doubles works here as long as the parsed text gives the same value as the
  // literal.
  EXPECT_EQ(a.criticalHeap, 0.2);
  EXPECT_EQ(a.criticalRam, 0.1);
  EXPECT_EQ(a.nearCriticalHeap, 0.3);
  EXPECT_EQ(a.nearCriticalRam, 0.15);
  EXPECT_EQ(a.advisorSDKs,
            (std::vector<std::string>{"33", "32", "31", "30", "29", "28", "27", "26"}));

  DeviceMemory::SetOverride(Figures(0.5, 0.5));
  // The order is critical heap, critical RAM, near-critical heap, near-critical RAM. Half of the
  // heap is free, which passes the default 0.2 but falls below 0.6, so the same figures turn
  // critical without a separate call to assignValues.
  a.MemAdvisor = "0.6,0.1,0.7,0.15";
  a.CheckMemory();
  EXPECT_EQ(a.criticalHeap, 0.6);
  EXPECT_EQ(a.nearCriticalHeap, 0.7);
  EXPECT_EQ(a.memoryState, MemoryState::Critical);

  LogCapture log;
  // Three parts instead of four, one of them not a number. The first part is readable, yet
  // criticalHeap stays at 0.6 and does not become 0.2, so a bad text is not applied up to its
  // first error.
  a.MemAdvisor = "0.2,oops,0.3";
  a.assignValues();
  EXPECT_EQ(a.criticalHeap, 0.6) << "a bad text keeps what was there";
  EXPECT_TRUE(log.ContainsSubstring("0.2,oops,0.3"));
}

// ---------------------------------------------------------------- the report

TEST_F(MemoryAdvisorTest, CheckSendsOneEventAndOnlyOkSwitchesAnalyticsOn) {
  struct Case {
    double heapFree;
    MemoryState state;
  };
  const Case cases[] = {
      {0.5, MemoryState::OK}, {0.25, MemoryState::ApproachingLimit}, {0.1, MemoryState::Critical}};
  for (const auto& c : cases) {
    // Both starting positions are needed: from off, only OK may turn the switch on; from on, the
    // other two states must leave it on.
    for (bool before : {false, true}) {
      // The file is appended to across rounds, so it is removed to let the comparison see this
      // round's single event.
      fs::remove_all(dir / "analytics");
      SetAnalyticsEnabled(before);
      DeviceMemory::SetOverride(Figures(c.heapFree, 0.5));
      MemoryAdvisor::sInstance.Reset();
      Object& o = rt.CreateObject("Case");
      o.AddComponent<MemoryAdvisor>()->CheckMemory();
      EXPECT_EQ(MemoryEvents(), std::vector<std::string>{EventFor(c.state)});
      EXPECT_EQ(AnalyticsEnabled(), c.state == MemoryState::OK ? true : before)
          << EventFor(c.state) << " with the switch " << before;
      // Destroyed before any frame runs, because a monitor's first frame does a check of its own
      // and would add a second event.
      rt.DestroyImmediate(o);
    }
  }
}

TEST_F(MemoryAdvisorTest, CheckLogsAndReportsFigures) {
  DeviceMemoryOverride o;
  // Chosen so the rounding shows: 1536 MB is 1.5 GB and prints as 1, and used memory is 600 - 88 =
  // 512 MB, which prints as 0 GB.
  o.heap = HeapFigures{1536 * kMiB, 600 * kMiB, 88 * kMiB};
  // 3.5 * 1024 = 3584 MB prints as 3 GB, and 2047 MB, one short of two GB, prints as 1.
  o.ram = RamFigures{int64_t(3.5 * 1024) * kMiB, 2047 * kMiB};
  DeviceMemory::SetOverride(o);
  LogCapture log;
  Advisor().CheckMemory();
  EXPECT_TRUE(log.Contains("MemeoryCheck"));
  // Whole MB and GB, rounded toward zero.
  EXPECT_TRUE(
      log.ContainsSubstring("aaa Heap maxMemory=1536MB/1GB totalMemory=600MB/0GB "
                            "freeMemory=88MB/0GB usedMemory=512MB/0GB heapFree="));
  EXPECT_TRUE(log.ContainsSubstring("aaa Ram maxRam=3584MB/3GB availRam=2047MB/1GB"));
}

// On a platform that reports an API level only the listed ones are measured; elsewhere the
// monitor says OK at every check, whatever the figures.
TEST_F(MemoryAdvisorTest, VersionGate) {
  struct Case {
    std::optional<int> level;
    MemoryState state;
  };
  // 33 and 26 are the two ends of the list, 34 and 25 the levels just outside it. An empty level
  // is measured like a listed one.
  const Case cases[] = {{34, MemoryState::OK},       {25, MemoryState::OK},
                        {33, MemoryState::Critical}, {26, MemoryState::Critical},
                        {30, MemoryState::Critical}, {std::nullopt, MemoryState::Critical}};
  for (const auto& c : cases) {
    fs::remove_all(dir / "analytics");
    // Only 5% of the heap is free, so an OK can come only from the gate and not from the figures.
    DeviceMemory::SetOverride(Figures(0.05, 0.5, c.level));
    MemoryAdvisor::sInstance.Reset();
    Object& o = rt.CreateObject("Case");
    MemoryAdvisor& a = *o.AddComponent<MemoryAdvisor>();
    a.CheckMemory();
    // The second check shows that the gate's answer holds beyond the first one and that each check
    // sends its own event.
    a.CheckMemory();
    std::string what = c.level ? std::to_string(*c.level) : "desktop";
    EXPECT_EQ(MemoryEvents(), std::vector<std::string>(2, EventFor(c.state))) << what;
    // With no API level reported, sdkVer is 0.
    EXPECT_EQ(a.sdkVer, c.level.value_or(0)) << what;
    rt.DestroyImmediate(o);
  }
}

TEST_F(MemoryAdvisorTest, RamFiguresAreThoseOfTheFirstMeasurement) {
  MemoryAdvisor& a = Advisor();
  DeviceMemory::SetOverride(Figures(0.5, 0.5));
  a.CheckMemory();
  EXPECT_EQ(a.memoryState, MemoryState::OK);
  // The RAM gets short, but the record is not read again: still OK.
  DeviceMemory::SetOverride(Figures(0.5, 0.01));
  // A fresh reading would be 81 MiB of 8192, far under the 0.1 limit, so OK shows that the first
  // record is still in use.
  a.CheckMemory();
  EXPECT_EQ(a.memoryState, MemoryState::OK);
  // The heap is read at every measurement.
  DeviceMemory::SetOverride(Figures(0.1, 0.01));
  a.CheckMemory();
  EXPECT_EQ(a.memoryState, MemoryState::Critical);
}

TEST_F(MemoryAdvisorTest, RefusedFigureFailsTheCheckWithoutAReport) {
  DeviceMemoryOverride o = Figures(0.5, 0.5);
  // Makes the device reads fail with this text, which the monitor is expected to pass on to the
  // log.
  o.refuse = "cannot read /proc/meminfo: Permission denied";
  DeviceMemory::SetOverride(o);
  LogCapture log;
  MemoryAdvisor& a = Advisor();
  a.CheckMemory();
  EXPECT_TRUE(MemoryEvents().empty());
  // Still off, as SetUp left it: a check that fails does not count as OK.
  EXPECT_FALSE(AnalyticsEnabled());
  EXPECT_TRUE(log.ContainsSubstring("/proc/meminfo"));
  // The device recovers: the set-up runs again and the next check reports.
  DeviceMemory::SetOverride(Figures(0.5, 0.5));
  a.CheckMemory();
  // Exactly one event, from the second check; the refused one left nothing behind, and the failure
  // was not remembered.
  EXPECT_EQ(MemoryEvents(), std::vector<std::string>{"Memory_state_ok"});
}

TEST_F(MemoryAdvisorTest, StateChangedIsRaisedOnlyOnAChange) {
  std::vector<MemoryState> heard;
  // Listeners belong to the class and not to one monitor, so this can be added before the monitor
  // exists. The lambda refers to the local vector and has to be removed before the test returns.
  int id = MemoryAdvisor::AddMemoryStateChanged([&](MemoryState s) { heard.push_back(s); });
  MemoryAdvisor& a = Advisor();
  // Six measurements give three calls: the first OK equals the starting state, the repeated 0.5
  // and 0.1 change nothing, and the return to 0.5 is a change again.
  for (double heapFree : {0.5, 0.5, 0.25, 0.1, 0.1, 0.5}) {
    DeviceMemory::SetOverride(Figures(heapFree, 0.5));
    a.CalculateMemoryState();
  }
  EXPECT_EQ(heard, (std::vector<MemoryState>{MemoryState::ApproachingLimit, MemoryState::Critical,
                                             MemoryState::OK}));
  MemoryAdvisor::RemoveMemoryStateChanged(id);
  DeviceMemory::SetOverride(Figures(0.1, 0.5));
  // Passing true measures again. The state does go from OK to critical, so the unchanged count
  // below proves the listener is gone.
  EXPECT_EQ(a.GetMemoryState(true), MemoryState::Critical);
  EXPECT_EQ(heard.size(), 3u);
}

// ---------------------------------------------------------------- creation and lifetime

TEST_F(MemoryAdvisorTest, FirstLevelStartCreatesTheMonitorAndChecksTwice) {
  DeviceMemory::SetOverride(Figures(0.5, 0.5));
  MemoryAdvisor::sInstance.Reset();
  // What a level start does.
  MemoryAdvisor::Instance().CheckMemory();
  // Instance() found no monitor and made an object of this name. It sits in the persistent scene,
  // which is kept when levels change.
  Object* made = rt.Find("MemoryAdvisor");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->scene(), rt.persistentScene());
  EXPECT_EQ(MemoryEvents().size(), 1u);
  rt.Frame(kFrame);  // the monitor's own first frame
  // One event from the explicit check and one from the monitor's first frame.
  EXPECT_EQ(MemoryEvents(), (std::vector<std::string>{"Memory_state_ok", "Memory_state_ok"}));
  EXPECT_EQ(&MemoryAdvisor::Instance(), made->GetComponent<MemoryAdvisor>());
  EXPECT_EQ(rt.FindObjectsOfType<MemoryAdvisor>().size(), 1u);
}

TEST_F(MemoryAdvisorTest, InstanceFindsTheSceneOneAndASecondCopyGoes) {
  DeviceMemory::SetOverride(Figures(0.5, 0.5));
  MemoryAdvisor& first = Advisor();
  // With the slot empty, Instance() has to find the monitor already in the scene and must not make
  // another.
  MemoryAdvisor::sInstance.Reset();  // as if nothing had asked yet
  EXPECT_EQ(&MemoryAdvisor::Instance(), &first);
  // A reference that can be asked whether its object is still alive; a plain pointer would dangle
  // once the copy is destroyed during the frame.
  ObjectRef second = rt.CreateObject("Second").AddComponent<MemoryAdvisor>()->objectRef();
  rt.Frame(kFrame);
  EXPECT_FALSE(second.alive());
  EXPECT_EQ(MemoryAdvisor::sInstance.get(), &first);
  EXPECT_EQ(MemoryEvents().size(), 1u) << "only the live monitor's first frame checks";
}

TEST_F(MemoryAdvisorTest, CriticalPanelOffRestoresTheTimeScale) {
  MemoryAdvisor& a = Advisor();
  // The scale is already 0 before the panel call, so the first expectation only shows that opening
  // the panel leaves it alone. Closing sets it to 1.
  Time::SetTimeScale(0);
  a.CriticalPannel();
  EXPECT_EQ(Time::timeScale(), 0);
  a.CriticalPanneloff();
  EXPECT_EQ(Time::timeScale(), 1);
}

// ---------------------------------------------------------------- the device layer

TEST(DeviceMemory, RealLinuxFiguresAreSane) {
  DeviceMemory::ClearOverride();
  auto heap = DeviceMemory::ReadHeap();
  auto ram = DeviceMemory::ReadRam();
  // Fatal, since the values are dereferenced below.
  ASSERT_TRUE(heap.ok()) << heap.error;
  ASSERT_TRUE(ram.ok()) << ram.error;
  EXPECT_GT(heap.value->totalMemory, 1 * kMiB);
  // The relations hold on any machine: free lies between 0 and total, and total does not exceed
  // the maximum.
  EXPECT_GE(heap.value->freeMemory, 0);
  EXPECT_LE(heap.value->freeMemory, heap.value->totalMemory);
  EXPECT_GE(heap.value->maxMemory, heap.value->totalMemory);
  EXPECT_GT(ram.value->totalMem, 64 * kMiB);
  EXPECT_GT(ram.value->availMem, 0);
  EXPECT_LE(ram.value->availMem, ram.value->totalMem);
  EXPECT_FALSE(DeviceMemory::ApiLevel().has_value());
  // Searching backwards from position 0 can match only at the very start, so this tests for the
  // prefix.
  EXPECT_EQ(DeviceMemory::SystemVersion().rfind("Linux ", 0), 0u) << DeviceMemory::SystemVersion();
}

TEST(DeviceMemory, ParsesMeminfo) {
  struct Case {
    const char* what;
    const char* text;
    bool ok;
    // Expected figures are in kB as in the text, while the parser returns bytes, hence the factor
    // 1024 below. In the row without MemAvailable, 100 free + 20 buffers + 300 cached = 420.
    int64_t total, avail;  // kB
  };
  const Case cases[] = {
      {"usual", "MemTotal:       16303424 kB\nMemFree:  1000 kB\nMemAvailable:   9000000 kB\n",
       true, 16303424, 9000000},
      {"no estimate: free plus page cache",
       "MemTotal: 4000 kB\nMemFree: 100 kB\nBuffers: 20 kB\nCached: 300 kB\n", true, 4000, 420},
      {"no total", "MemFree: 100 kB\nMemAvailable: 200 kB\n", false, 0, 0},
      {"garbage value", "MemTotal: lots kB\nMemAvailable: 1 kB\n", false, 0, 0},
      {"a longer name is not the field", "MemTotalX: 5 kB\nMemTotal: 8 kB\nMemAvailable: 2 kB\n",
       true, 8, 2},
  };
  for (const auto& c : cases) {
    RamFigures r;
    ASSERT_EQ(DeviceMemory::ParseMeminfo(c.text, &r), c.ok) << c.what;
    // A rejected text gives no figures to compare.
    if (!c.ok) continue;
    EXPECT_EQ(r.totalMem, c.total * 1024) << c.what;
    EXPECT_EQ(r.availMem, c.avail * 1024) << c.what;
  }
  int64_t rss = 0;
  // The name picks the line, the tab and spaces before the number are skipped, and the result is
  // in bytes: 2048 kB is 2097152.
  EXPECT_TRUE(DeviceMemory::ParseStatusBytes("Name:\tx\nVmRSS:\t   2048 kB\n", "VmRSS", &rss));
  EXPECT_EQ(rss, 2048 * 1024);
}

TEST(DeviceMemory, MeasuredVersionList) {
  // A leading space does not hinder a match, and an entry that is not a number is passed over
  // without spoiling the rest.
  const std::vector<std::string> list = {"33", " 30", "x", "26"};
  struct Case {
    std::optional<int> level;
    bool measured;
  };
  // 0 is a reported level that is not on the list, so it is refused; having no level at all is
  // measured.
  const Case cases[] = {{33, true},  {30, true}, {26, true},          {34, false},
                        {25, false}, {0, false}, {std::nullopt, true}};
  for (const auto& c : cases) {
    DeviceMemoryOverride o;
    o.apiLevel = c.level;
    DeviceMemory::SetOverride(o);
    EXPECT_EQ(DeviceMemory::IsMeasuredVersion(list), c.measured)
        << (c.level ? std::to_string(*c.level) : "desktop");
  }
  DeviceMemory::ClearOverride();
}

}  // namespace
}  // namespace ink
