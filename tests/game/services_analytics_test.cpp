// Analytics: the event and progression services, the level reports behind the analytics
// switch, and the two local sinks with the event service's asynchronous start-up check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/platform/analytics_sink.h"
#include "engine/platform/event_sdk.h"
#include "engine/store/prefs.h"
#include "game/services/analytics_connection.h"
#include "game/services/analytics_mediator.h"
#include "game/services/analytics_switch.h"
#include "game/shell/progress_keys.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the analytics components against real files in a scratch folder and compares whole JSON
// lines, so a changed name, key order or time format shows up as a failed string match. A call on
// the event or progression component, or a level report that fans out to both, ends as one
// appended line in that service's file, which the fixture reads back. The store, user folder,
// clock, on/off switch and event SDK are shared by the whole process, so the fixture sets them up
// and puts them back around each test. The SDK's start-up check begins on the first frame and
// answers on a worker, so tests that need its result play a frame and then wait for the main
// thread to settle.
constexpr double kFrame = 1.0 / 60.0;
// 2024-05-01 12:00:00.250 UTC: every record of these tests carries it.
constexpr auto kPinned = AnalyticsClock::time_point(1714564800250ms);
// The text form of kPinned, to be changed together with it: the last three digits of 1714564800250
// are the .250 here. It holds the bare member without a comma, which the two line builders below
// add.
constexpr const char* kTime = R"("time":"2024-05-01T12:00:00.250Z")";

// A file that does not exist gives an empty list, because the stream fails to open and getline
// stops at once. Tests rely on this to treat "nothing was written" and "the folder was wiped"
// alike.
std::vector<std::string> ReadLines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A fresh user folder, store and runtime per test; the two services live on one object each.
class AnalyticsTest : public ::testing::Test {
 protected:
  // The members below are already built when this runs, so the runtime exists before the store and
  // folder are chosen. Anything that depends on these settings must therefore be created in the
  // test body.
  void SetUp() override {
    Prefs::Use(store.get());
    SetAnalyticsUserDir(dir.string());
    SetAnalyticsClock([] { return kPinned; });
    SetAnalyticsEnabled(true);
  }
  void TearDown() override {
    EventSdk::Instance().Reset();  // while rt is alive: workers joined, tokens given back
    ProgressionSink::Instance().Reset();
    SetAnalyticsClock({});
    SetAnalyticsUserDir("");
    // One test ends with the switch off, so it is turned on again here rather than left to leak
    // into the next test.
    SetAnalyticsEnabled(true);
    Prefs::Use(nullptr);
  }

  // Frames the way a headless run plays them: work in flight lands before the next frame.
  void Frames(int n) {
    // The wait comes before each frame, so work started by the last frame is still running on
    // return. Tests that need its result call WaitSettled once more. A failed assertion here
    // leaves this helper, not the calling test.
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(rt->mainThread().WaitSettled(2000ms));
      rt->Frame(kFrame);
    }
  }
  // The component belongs to an object of the current runtime, so a test that calls Restart
  // creates it afterwards. No frame runs here, which means the start-up check has not begun yet.
  AnalyticsConnection& Connection(const char* name = "AnalyticsConnection") {
    return *rt->CreateObject(name).AddComponent<AnalyticsConnection>();
  }
  AnalyticsMediator& Mediator(const char* name = "AnalyticsMediator") {
    return *rt->CreateObject(name).AddComponent<AnalyticsMediator>();
  }
  // Reads the file anew on each call, and from the scratch folder whatever user folder is set at
  // the moment. Tests that point the sinks elsewhere still look here.
  std::vector<std::string> Events() const { return ReadLines(dir / "analytics/events.jsonl"); }
  std::vector<std::string> Progress() const {
    return ReadLines(dir / "analytics/progression.jsonl");
  }

  // Declaration order matters: members are destroyed in reverse, so the runtime goes first, then
  // the store, and the folder last, when nothing is left that could write into it.
  ScratchDir dir{"analytics"};
  std::unique_ptr<Store> store = Store::Open(":memory:");
  // Recreated by tests that need a fresh start; one runtime exists at a time.
  void Restart() {
    // Shut down first, while the old runtime is alive, because a waiting check holds a work token
    // of that runtime's main thread.
    EventSdk::Instance().Shutdown();
    // Needed although the next line assigns: make_unique would build the new runtime before the
    // old one was released, and two would exist for a moment.
    rt.reset();
    rt = std::make_unique<Runtime>();
  }

  std::unique_ptr<Runtime> rt = std::make_unique<Runtime>();
};

// Takes the parameters as ready JSON members without the outer braces, and escapes nothing. An
// empty string gives an empty object: EventLine("login", "") is
// {"name":"login","parameters":{},"time":"2024-05-01T12:00:00.250Z"}.
std::string EventLine(const std::string& name, const std::string& params) {
  return R"({"name":")" + name + R"(","parameters":{)" + params + "}," + kTime + "}";
}

// ProgressLine("Fail", "ZEP_LevelDTS_7") gives
// {"status":"Fail","label":"ZEP_LevelDTS_7","time":"2024-05-01T12:00:00.250Z"}. The member order
// is part of the comparison.
std::string ProgressLine(const std::string& status, const std::string& label) {
  return R"({"status":")" + status + R"(","label":")" + label + "\"," + kTime + "}";
}

// ---------------------------------------------------------------- the event service

struct EventCase {
  const char* what;
  // The generic lambdas of the table turn into this type, so a row can call any overload, with or
  // without arguments, through one signature.
  std::function<void(AnalyticsConnection&)> send;
  std::string line;
};

// Level numbers are expected as JSON strings, "12" and not 12. For the mode-1 start, complete and
// fail events the second argument picks the prefix, in both the event name and the parameter key:
// true gives Egg_, false gives DTS_.
TEST_F(AnalyticsTest, EveryEventOperationWritesItsNamesLetterForLetter) {
  // No frame is played in this test, so the start-up check never begins and no login event slips
  // in between the counted lines.
  AnalyticsConnection& c = Connection();
  const EventCase cases[] = {
      {"LevelStartedDTS look", [](auto& a) { a.LevelStartedDTS(12, true); },
       EventLine("Egg_LevelStart_V1", R"("Egg_Current_Level":"12")")},
      {"LevelStartedDTS plain", [](auto& a) { a.LevelStartedDTS(12, false); },
       EventLine("DTS_LevelStart_V1", R"("DTS_Current_Level":"12")")},
      {"LevelCompleteDTS look", [](auto& a) { a.LevelCompleteDTS(3, true); },
       EventLine("Egg_LevelCleared_V1", R"("Egg_Current_Level":"3")")},
      {"LevelCompleteDTS plain", [](auto& a) { a.LevelCompleteDTS(65, false); },
       EventLine("DTS_LevelCleared_V1", R"("DTS_Current_Level":"65")")},
      {"LevelFailDTS look", [](auto& a) { a.LevelFailDTS(7, true); },
       EventLine("Egg_LevelFailed_V1", R"("Egg_Current_Level":"7")")},
      {"LevelFailDTS plain", [](auto& a) { a.LevelFailDTS(7, false); },
       EventLine("DTS_LevelFailed_V1", R"("DTS_Current_Level":"7")")},
      {"LevelStartedSD", [](auto& a) { a.LevelStartedSD(3); },
       EventLine("SD_LevelStart_V1", R"("SD_Current_Level":"3")")},
      {"LevelCompleteSD", [](auto& a) { a.LevelCompleteSD(3); },
       EventLine("SD_LevelCleared_V1", R"("SD_Current_Level":"3")")},
      {"LevelFailSD", [](auto& a) { a.LevelFailSD(46); },
       EventLine("SD_LevelFailed_V1", R"("SD_Current_Level":"46")")},
      {"LevelStartedMonster", [](auto& a) { a.LevelStartedMonster(1); },
       EventLine("Monster_LevelStart_V1", R"("Monster_Current_Level":"1")")},
      {"LevelCompleteMonster", [](auto& a) { a.LevelCompleteMonster(2); },
       EventLine("Monster_LevelCleared_V1", R"("Monster_Current_Level":"2")")},
      {"LevelFailMonster", [](auto& a) { a.LevelFailMonster(10); },
       EventLine("Monster_LevelFailed_V1", R"("Monster_Current_Level":"10")")},
      {"LevelQuitDTS", [](auto& a) { a.LevelQuitDTS(4); },
       EventLine("DTS_Level_Quit_V1", R"("DTS_Level_Quit":"4")")},
      {"LevelQuitSD", [](auto& a) { a.LevelQuitSD(5); },
       EventLine("SD_Level_Quit_V1", R"("SD_Level_Quit":"5")")},
      {"LevelQuitMonster", [](auto& a) { a.LevelQuitMonster(6); },
       EventLine("Monster_Level_Quit_V1", R"("Monster_Level_Quit":"6")")},
      {"SkinUnlocked 1", [](auto& a) { a.SkinUnlocked(1); },
       EventLine("skin_unlocked_v1", R"("skin_unlocked_":"gold")")},
      {"SkinUnlocked 2", [](auto& a) { a.SkinUnlocked(2); },
       EventLine("skin_unlocked_v1", R"("skin_unlocked_":"police")")},
      {"SkinUnlocked 3", [](auto& a) { a.SkinUnlocked(3); },
       EventLine("skin_unlocked_v1", R"("skin_unlocked_":"camera")")},
      {"MemoryStateOk", [](auto& a) { a.MemoryStateOk(); }, EventLine("Memory_state_ok", "")},
      {"ApprochingLimit", [](auto& a) { a.ApprochingLimit(); }, EventLine("ApprochingLimit", "")},
      {"CriticleLimit", [](auto& a) { a.CriticleLimit(); }, EventLine("CriticleLimit", "")},
      {"HighQuality", [](auto& a) { a.HighQuality(); }, EventLine("Highquality", "")},
      {"MediumQuality", [](auto& a) { a.MediumQuality(); }, EventLine("Medquality", "")},
      {"LowQuality", [](auto& a) { a.LowQuality(); }, EventLine("Lowquality", "")},
      {"LevelStartedDTS()", [](auto& a) { a.LevelStartedDTS(); }, EventLine("LevelStartedDTS", "")},
      {"LevelStartedSD()", [](auto& a) { a.LevelStartedSD(); }, EventLine("LevelStartedSD", "")},
      {"LevelStartedMonster()", [](auto& a) { a.LevelStartedMonster(); },
       EventLine("LevelStartedMonster", "")},
  };
  for (const auto& c_ : cases) {
    // The file grows from row to row, so the count is taken again before each call. A row passes
    // when it adds exactly one line and that line is the last; the size assertion also keeps
    // back() off an empty list.
    size_t before = Events().size();
    c_.send(c);
    auto lines = Events();
    ASSERT_EQ(lines.size(), before + 1) << c_.what;
    EXPECT_EQ(lines.back(), c_.line) << c_.what;
  }
}

TEST_F(AnalyticsTest, QuitOperationsLogTheModeAndLevel) {
  AnalyticsConnection& c = Connection();
  LogCapture log;
  c.LevelQuitDTS(9);
  c.LevelQuitSD(10);
  c.LevelQuitMonster(11);
  EXPECT_TRUE(log.Contains("user quitting level dts 9"));
  EXPECT_TRUE(log.Contains("user quitting level sd 10"));
  EXPECT_TRUE(log.Contains("user quitting level monster 11"));
}

// ---------------------------------------------------------------- the progression service

struct ProgressCase {
  const char* what;
  std::function<void(AnalyticsMediator&)> send;
  std::string line;
};

// The first three rows pass the status themselves, while the other twelve call operations with the
// status built in. Both kinds must give the same label, ZEP_Level plus mode, underscore and the
// unpadded level, as in ZEP_LevelMonster_120.
TEST_F(AnalyticsTest, EveryProgressionOperationWritesStatusAndLabel) {
  AnalyticsMediator& m = Mediator();
  using S = ProgressionStatus;
  const ProgressCase cases[] = {
      {"GAsendprogressDTS", [](auto& a) { a.GAsendprogressDTS(S::Fail, 7); },
       ProgressLine("Fail", "ZEP_LevelDTS_7")},
      {"GAsendprogressSD", [](auto& a) { a.GAsendprogressSD(S::Complete, 3); },
       ProgressLine("Complete", "ZEP_LevelSD_3")},
      {"GAsendprogressMonster", [](auto& a) { a.GAsendprogressMonster(S::Quit, 12); },
       ProgressLine("Quit", "ZEP_LevelMonster_12")},
      {"StartDTS", [](auto& a) { a.AnalyticsSendLevelStartDTS(1); },
       ProgressLine("Start", "ZEP_LevelDTS_1")},
      {"CompleteDTS", [](auto& a) { a.AnalyticsSendLevelCompleteDTS(2); },
       ProgressLine("Complete", "ZEP_LevelDTS_2")},
      {"FailDTS", [](auto& a) { a.AnalyticsSendLevelFailDTS(3); },
       ProgressLine("Fail", "ZEP_LevelDTS_3")},
      {"QuitDTS", [](auto& a) { a.AnalyticsSendLevelQuitDTS(4); },
       ProgressLine("Quit", "ZEP_LevelDTS_4")},
      {"StartSD", [](auto& a) { a.AnalyticsSendLevelStartSD(5); },
       ProgressLine("Start", "ZEP_LevelSD_5")},
      {"CompleteSD", [](auto& a) { a.AnalyticsSendLevelCompleteSD(6); },
       ProgressLine("Complete", "ZEP_LevelSD_6")},
      {"FailSD", [](auto& a) { a.AnalyticsSendLevelFailSD(7); },
       ProgressLine("Fail", "ZEP_LevelSD_7")},
      {"QuitSD", [](auto& a) { a.AnalyticsSendLevelQuitSD(8); },
       ProgressLine("Quit", "ZEP_LevelSD_8")},
      {"StartMonster", [](auto& a) { a.AnalyticsSendLevelStartMonster(9); },
       ProgressLine("Start", "ZEP_LevelMonster_9")},
      {"CompleteMonster", [](auto& a) { a.AnalyticsSendLevelCompleteMonster(10); },
       ProgressLine("Complete", "ZEP_LevelMonster_10")},
      {"FailMonster", [](auto& a) { a.AnalyticsSendLevelFailMonster(11); },
       ProgressLine("Fail", "ZEP_LevelMonster_11")},
      {"QuitMonster", [](auto& a) { a.AnalyticsSendLevelQuitMonster(120); },
       ProgressLine("Quit", "ZEP_LevelMonster_120")},
  };
  for (const auto& c : cases) {
    // The same one-more-line check as for the events, here on the progression file.
    size_t before = Progress().size();
    c.send(m);
    auto lines = Progress();
    ASSERT_EQ(lines.size(), before + 1) << c.what;
    EXPECT_EQ(lines.back(), c.line) << c.what;
  }
}

TEST_F(AnalyticsTest, SecondProgressionObjectDestroysItself) {
  // Captured before either object is created, so that the count of Done_Initialization below
  // covers both of them.
  LogCapture log;
  AnalyticsMediator& first = Mediator("First");
  // Kept as an ObjectRef because the object is expected to go away: the reference can still be
  // asked whether it is alive, where a plain component reference would dangle.
  ObjectRef second = Mediator("Second").objectRef();
  // Checked before the first frame: adding the component is enough to initialise the sink, whereas
  // the duplicate is checked for removal after a frame has run.
  EXPECT_TRUE(ProgressionSink::Instance().initialized());
  Frames(1);
  EXPECT_EQ(AnalyticsMediator::instance.get(), &first);
  EXPECT_FALSE(second.alive());
  EXPECT_EQ(log.Count("Done_Initialization"), 1);
  EXPECT_EQ(first.object().scene(), rt->persistentScene());
}

// The first frame writes 1 only over a 0; any other value is left alone.
TEST_F(AnalyticsTest, GameStartOneTimeIsWrittenOnlyOverZero) {
  // Pairs of the value stored beforehand and the value expected after one frame. No stored value
  // counts as 0 and becomes 1, while 2 stays 2, which rules out a plain overwrite.
  const std::pair<std::optional<int>, int> cases[] = {{std::nullopt, 1}, {0, 1}, {1, 1}, {2, 2}};
  for (const auto& [stored, expected] : cases) {
    auto fresh = Store::Open(":memory:");
    // The store is switched and filled before Restart, so the new runtime and its mediator see the
    // prepared value from their beginning.
    Prefs::Use(fresh.get());
    if (stored) keys::Write(keys::kGameStartOneTime, *stored);
    Restart();
    rt->CreateObject("AnalyticsMediator").AddComponent<AnalyticsMediator>();
    // The default of -1 tells a missing key from a stored 0. With nothing stored this expects -1
    // now and 1 after the frame, so a write made too early, while the component is being added,
    // would be caught.
    EXPECT_EQ(fresh->GetInt("GameStartOneTime", -1), stored.value_or(-1))
        << "written before the first frame";
    rt->Frame(kFrame);
    EXPECT_EQ(fresh->GetInt("GameStartOneTime", -1), expected)
        << "stored " << (stored ? std::to_string(*stored) : "nothing");
    Restart();  // the store goes before the objects that may still write to it
    // The local store dies at the end of this round, so Prefs must point back at the fixture's
    // store before then.
    Prefs::Use(store.get());
  }
  // No event goes out for it.
  EXPECT_TRUE(Events().empty());
  EXPECT_TRUE(Progress().empty());
}

// ---------------------------------------------------------------- start-up of the event service

TEST_F(AnalyticsTest, SecondEventObjectStaysInertAndAlive) {
  // Unlike a second mediator, a second connection is not destroyed. It stays in its ordinary
  // scene, does not replace the instance and starts no check of its own.
  AnalyticsConnection& first = Connection("First");
  ObjectRef second = Connection("Second").objectRef();
  // Several frames are played so that a check begun late by the second object would still show in
  // the count below.
  Frames(3);
  EXPECT_EQ(AnalyticsConnection::instance.get(), &first);
  EXPECT_TRUE(second.alive());
  EXPECT_EQ(EventSdk::Instance().ChecksStarted(), 1);
  EXPECT_EQ(first.object().scene(), rt->persistentScene());
  EXPECT_NE(second->scene(), rt->persistentScene());
}

TEST_F(AnalyticsTest, AvailableDependenciesSendTheLoginEvent) {
  LogCapture log;
  Connection();
  EXPECT_EQ(EventSdk::Instance().ChecksStarted(), 0) << "the check starts on the first frame";
  // This frame starts the check. Its answer comes from a worker, so the wait on the next line is
  // needed before anything about the result can be read.
  Frames(1);
  ASSERT_TRUE(rt->mainThread().WaitSettled(2000ms));
  EXPECT_TRUE(EventSdk::Instance().defaultInstanceTaken());
  EXPECT_TRUE(EventSdk::Instance().analyticsCollectionEnabled());
  // Compares the whole list, so a second login or any other start-up event would fail here too.
  EXPECT_EQ(Events(), std::vector<std::string>{EventLine("login", "")});
  for (const auto& e : log.Entries()) EXPECT_NE(e.level, LogLevel::Error) << e.text;
}

TEST_F(AnalyticsTest, UnresolvedDependenciesLogTwoErrorsAndEventsStillGo) {
  // These are the statuses other than Available that the test tries; each gets a new runtime and a
  // reset SDK.
  const DependencyStatus statuses[] = {DependencyStatus::Missing, DependencyStatus::Disabled,
                                       DependencyStatus::UpdateRequired, DependencyStatus::Failed};
  for (DependencyStatus status : statuses) {
    Restart();
    EventSdk::Instance().Reset();
    // Must come after Reset, which is there to clear what the last round left behind, and before
    // the first frame, which starts the check that reports this status.
    EventSdk::Instance().SetCheckResult(status);
    // Removes the last round's event, so that the comparison at the end sees this round's line
    // alone.
    fs::remove_all(dir / "analytics");
    LogCapture log;
    AnalyticsConnection& c = Connection();
    Frames(1);
    ASSERT_TRUE(rt->mainThread().WaitSettled(2000ms));
    std::vector<std::string> errors;
    for (const auto& e : log.Entries())
      if (e.level == LogLevel::Error) errors.push_back(e.text);
    // A fatal check, since the lines below index both entries. The first error must name the
    // status and mention resolving, the second must say "not safe".
    ASSERT_EQ(errors.size(), 2u) << DependencyStatusName(status);
    EXPECT_NE(errors[0].find(DependencyStatusName(status)), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("resolve"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("not safe"), std::string::npos) << errors[1];
    EXPECT_FALSE(EventSdk::Instance().defaultInstanceTaken());
    // A failed check does not block events. The exact list also shows that no login event was sent
    // in this case.
    c.LevelStartedSD(2);
    EXPECT_EQ(Events(),
              std::vector<std::string>{EventLine("SD_LevelStart_V1", R"("SD_Current_Level":"2")")});
  }
}

// The answer comes on a worker, later; a headless frame loop waits for it through its token.
TEST_F(AnalyticsTest, DependencyCheckAnswersOnAWorkerAndHoldsAWorkToken) {
  EventSdk& sdk = EventSdk::Instance();
  // Long enough for the checks just after the call to run before the answer comes, yet far below
  // the 2000 ms the wait allows.
  sdk.SetCheckLatency(30ms);
  std::thread::id answeredOn;
  // Set after answeredOn in the callback and read before it in the test, so this atomic also makes
  // the plain thread id visible to the test thread.
  std::atomic<bool> answered{false};
  sdk.CheckAndFixDependenciesAsync([&](DependencyStatus status) {
    EXPECT_EQ(status, DependencyStatus::Available);
    answeredOn = std::this_thread::get_id();
    answered = true;
  });
  // The token is taken within the call itself, before the worker answers. Were it taken later, on
  // the worker, a frame loop could find nothing in flight and run on without waiting.
  EXPECT_EQ(rt->mainThread().InFlight(), 1);
  EXPECT_FALSE(answered.load()) << "never inside the call";
  ASSERT_TRUE(rt->mainThread().WaitSettled(2000ms));
  EXPECT_TRUE(answered.load());
  EXPECT_NE(answeredOn, std::this_thread::get_id());
  EXPECT_EQ(sdk.ChecksInFlight(), 0);
}

TEST_F(AnalyticsTest, ShutdownCallsOffAWaitingCheckAndGivesTheTokenBack) {
  EventSdk& sdk = EventSdk::Instance();
  // Far longer than the 5 s limit below, so the test passes when Shutdown cuts the wait short and
  // fails when it sits the latency out.
  sdk.SetCheckLatency(10s);
  bool called = false;
  sdk.CheckAndFixDependenciesAsync([&](DependencyStatus) { called = true; });
  auto began = std::chrono::steady_clock::now();
  sdk.Shutdown();
  EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
  // The callback is dropped, not called early with some status, and the token still has to come
  // back or a later WaitSettled would wait for work that never ends.
  EXPECT_FALSE(called);
  EXPECT_EQ(rt->mainThread().InFlight(), 0);
}

TEST_F(AnalyticsTest, CollectionSwitchedOffDropsEvents) {
  AnalyticsConnection& c = Connection();
  // Events sent while collection is off are lost, not queued: after it is switched on again the
  // file holds one line, from the second call, and not two.
  EventSdk::Instance().SetAnalyticsCollectionEnabled(false);
  c.LevelStartedSD(1);
  EXPECT_TRUE(Events().empty());
  EventSdk::Instance().SetAnalyticsCollectionEnabled(true);
  c.LevelStartedSD(1);
  EXPECT_EQ(Events().size(), 1u);
}

// ---------------------------------------------------------------- level reports and the switch

struct ReportCase {
  AnalyticsMode mode;
  ProgressionStatus status;
  int level;
  // Matters to mode 1 alone, and there not to quitting; the rows of the other two modes leave it
  // false.
  bool look;
  std::string event;
  std::string progress;
};

// One row for each pairing of the three modes with the four statuses, holding the exact line
// expected from both services for a single report.
std::vector<ReportCase> ReportCases() {
  using S = ProgressionStatus;
  using M = AnalyticsMode;
  return {
      {M::DTS, S::Start, 12, true, EventLine("Egg_LevelStart_V1", R"("Egg_Current_Level":"12")"),
       ProgressLine("Start", "ZEP_LevelDTS_12")},
      {M::DTS, S::Complete, 12, false,
       EventLine("DTS_LevelCleared_V1", R"("DTS_Current_Level":"12")"),
       ProgressLine("Complete", "ZEP_LevelDTS_12")},
      {M::DTS, S::Fail, 4, true, EventLine("Egg_LevelFailed_V1", R"("Egg_Current_Level":"4")"),
       ProgressLine("Fail", "ZEP_LevelDTS_4")},
      // The mode-1 quit event carries no look prefix.
      {M::DTS, S::Quit, 4, true, EventLine("DTS_Level_Quit_V1", R"("DTS_Level_Quit":"4")"),
       ProgressLine("Quit", "ZEP_LevelDTS_4")},
      {M::SD, S::Start, 3, false, EventLine("SD_LevelStart_V1", R"("SD_Current_Level":"3")"),
       ProgressLine("Start", "ZEP_LevelSD_3")},
      {M::SD, S::Complete, 3, false, EventLine("SD_LevelCleared_V1", R"("SD_Current_Level":"3")"),
       ProgressLine("Complete", "ZEP_LevelSD_3")},
      {M::SD, S::Fail, 3, false, EventLine("SD_LevelFailed_V1", R"("SD_Current_Level":"3")"),
       ProgressLine("Fail", "ZEP_LevelSD_3")},
      {M::SD, S::Quit, 3, false, EventLine("SD_Level_Quit_V1", R"("SD_Level_Quit":"3")"),
       ProgressLine("Quit", "ZEP_LevelSD_3")},
      {M::Monster, S::Start, 8, false,
       EventLine("Monster_LevelStart_V1", R"("Monster_Current_Level":"8")"),
       ProgressLine("Start", "ZEP_LevelMonster_8")},
      {M::Monster, S::Complete, 8, false,
       EventLine("Monster_LevelCleared_V1", R"("Monster_Current_Level":"8")"),
       ProgressLine("Complete", "ZEP_LevelMonster_8")},
      {M::Monster, S::Fail, 8, false,
       EventLine("Monster_LevelFailed_V1", R"("Monster_Current_Level":"8")"),
       ProgressLine("Fail", "ZEP_LevelMonster_8")},
      {M::Monster, S::Quit, 8, false,
       EventLine("Monster_Level_Quit_V1", R"("Monster_Level_Quit":"8")"),
       ProgressLine("Quit", "ZEP_LevelMonster_8")},
  };
}

TEST_F(AnalyticsTest, LevelReportsGoToBothServicesAndOnlyQuitPassesTheSwitchWhenOff) {
  Connection();
  Mediator();
  // The off round comes second and leaves the switch off; TearDown turns it on again.
  for (bool on : {true, false}) {
    SetAnalyticsEnabled(on);
    for (const ReportCase& c : ReportCases()) {
      // Both files go before each report, so a case expects either exactly one line in each or
      // none, and a dropped report simply leaves no file to read.
      fs::remove_all(dir / "analytics");
      ReportLevel(c.mode, c.status, c.level, c.look);
      // With the switch off, a Start report must leave both lists empty, while a Quit report must
      // still write one line to each.
      bool sent = on || c.status == ProgressionStatus::Quit;
      std::string what = std::string(on ? "on: " : "off: ") + c.event;
      EXPECT_EQ(Events(), sent ? std::vector<std::string>{c.event} : std::vector<std::string>{})
          << what;
      EXPECT_EQ(Progress(),
                sent ? std::vector<std::string>{c.progress} : std::vector<std::string>{})
          << what;
    }
  }
}

// Each mode reports to the two services in its own order: mode 3 tells the progression
// service first except when quitting, mode 2 the event service first every time.
TEST_F(AnalyticsTest, EachModeReportsToTheTwoServicesInItsOwnOrder) {
  Connection();
  Mediator();
  using S = ProgressionStatus;
  struct OrderCase {
    AnalyticsMode mode;
    S status;
    bool progressFirst;
  };
  const OrderCase cases[] = {
      {AnalyticsMode::Monster, S::Start, true}, {AnalyticsMode::Monster, S::Complete, true},
      {AnalyticsMode::Monster, S::Fail, true},  {AnalyticsMode::Monster, S::Quit, false},
      {AnalyticsMode::SD, S::Start, false},     {AnalyticsMode::SD, S::Complete, false},
      {AnalyticsMode::SD, S::Fail, false},      {AnalyticsMode::SD, S::Quit, false},
  };
  // Every record takes the next millisecond, so the times say which went out first.
  int64_t tick = 0;
  // The lambda refers to the local tick, so this clock must not be used once the test body has
  // ended; it is removed on the last line. The first record carries .251, the next .252.
  SetAnalyticsClock([&tick] { return kPinned + std::chrono::milliseconds(++tick); });
  auto timeOf = [](const std::string& line) {
    return nlohmann::json::parse(line)["time"].get<std::string>();
  };
  for (const OrderCase& c : cases) {
    fs::remove_all(dir / "analytics");
    ReportLevel(c.mode, c.status, 5);
    const std::vector<std::string> events = Events(), progress = Progress();
    const std::string what = std::to_string(int(c.mode)) + " " + ProgressionStatusName(c.status);
    ASSERT_EQ(events.size(), 1u) << what;
    ASSERT_EQ(progress.size(), 1u) << what;
    // The times are texts of equal width, so comparing them as strings compares them in time. For
    // a mode-3 start the first case gives .251 for progression and .252 for the event, hence true.
    EXPECT_EQ(timeOf(progress[0]) < timeOf(events[0]), c.progressFirst) << what;
  }
  SetAnalyticsClock({});
}

TEST_F(AnalyticsTest, ReportWithoutTheServicesIsLoggedNotACrash) {
  LogCapture log;
  // Neither component is created in this test, so both lookups come up empty. Two messages are
  // expected, because a missing first service must not keep the second from being tried.
  ReportLevel(AnalyticsMode::SD, ProgressionStatus::Start, 1);
  EXPECT_TRUE(log.ContainsSubstring("no AnalyticsConnection"));
  EXPECT_TRUE(log.ContainsSubstring("no AnalyticsMediator"));
  EXPECT_TRUE(Events().empty());
}

// ---------------------------------------------------------------- the sinks

TEST_F(AnalyticsTest, UnwritableFolderLogsOnceAndPlayGoesOn) {
  // A regular file where the user folder should be: nothing can be created under it.
  fs::path blocker = dir / "blocker";
  // The temporary stream closes at the end of this statement, so the regular file is in place
  // before the folder is set to its path.
  std::ofstream(blocker) << "x";
  SetAnalyticsUserDir(blocker.string());
  AnalyticsConnection& c = Connection();
  AnalyticsMediator& m = Mediator();
  // Starts after the components exist, so whatever they log while being created stays out of the
  // exact line counts below.
  LogCapture log;
  // Six records fail here, three for each file, yet two log lines are expected: each sink reports
  // its first failure and then keeps quiet.
  for (int i = 0; i < 3; ++i) {
    c.LevelStartedSD(i);
    m.AnalyticsSendLevelStartSD(i);
  }
  EXPECT_EQ(log.Lines().size(), 2u) << "one line for each file";
  EXPECT_TRUE(log.ContainsSubstring((blocker / "analytics" / "events.jsonl").string()));
  EXPECT_TRUE(log.ContainsSubstring((blocker / "analytics" / "progression.jsonl").string()));

  // Once the folder is fine again, records flow; a later failure is worth a new line.
  SetAnalyticsUserDir(dir.string());
  c.LevelStartedSD(9);
  EXPECT_EQ(Events().size(), 1u);
  SetAnalyticsUserDir(blocker.string());
  c.LevelStartedSD(10);
  // The two earlier lines plus one new one. Only the event service was used after the folder
  // changed back, so the third line is about the event file.
  EXPECT_EQ(log.Lines().size(), 3u);
}

TEST_F(AnalyticsTest, NoUserFolderDropsRecordsWithOneLine) {
  // The fixture's store lives in memory, so there is no save file whose folder could stand in for
  // the missing one. The last test of this file shows the other case.
  SetAnalyticsUserDir("");
  LogCapture log;
  EXPECT_FALSE(AppendEvent("a", {}));
  EXPECT_FALSE(AppendEvent("b", {}));
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.ContainsSubstring("events.jsonl"));
}

// Lines from many threads never tear or interleave.
TEST_F(AnalyticsTest, ConcurrentAppendsKeepWholeLines) {
  // 8 threads with 200 records each make 1600 lines. The 200 padding characters make each line
  // long, so a write done in pieces would be more likely to get mixed with another thread's.
  constexpr int kThreads = 8, kEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i)
        AppendEvent("e",
                    {{"who", std::to_string(t) + ":" + std::to_string(i) + std::string(200, 'x')}});
    });
  for (auto& t : threads) t.join();
  auto lines = Events();
  ASSERT_EQ(lines.size(), size_t(kThreads * kEach));
  std::set<std::string> seen;
  for (const auto& line : lines) {
    // Parsed with exceptions off, so a torn line comes back as discarded and is reported with its
    // text. Together the checks cover lost lines by count, broken ones by parsing, and repeated
    // ones by the set of distinct "thread:index" values.
    auto j = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << line;
    seen.insert(j["parameters"]["who"].get<std::string>());
  }
  EXPECT_EQ(seen.size(), lines.size());
}

TEST(AnalyticsTime, UtcWithMilliseconds) {
  EXPECT_EQ(AnalyticsTimeText(kPinned), "2024-05-01T12:00:00.250Z");
  EXPECT_EQ(AnalyticsTimeText(AnalyticsClock::time_point(0ms)), "1970-01-01T00:00:00.000Z");
  // Milliseconds are split off and not rounded: 1999 ms is second 01 with .999. The zero time
  // above checks that each field is padded to full width.
  EXPECT_EQ(AnalyticsTimeText(AnalyticsClock::time_point(1999ms)), "1970-01-01T00:00:01.999Z");
}

// The runner puts the save file in the user folder; the analytics files go beside it.
TEST_F(AnalyticsTest, WithoutAFolderTheSaveFilesFolderIsUsed) {
  SetAnalyticsUserDir("");
  // With no folder set, the analytics folder follows the path of the store in use. This one is
  // opened inside the scratch folder, which is why Events() finds the record without any change.
  auto onDisk = Store::Open((dir / "progress.db").string());
  Prefs::Use(onDisk.get());
  AnalyticsConnection& c = Connection();
  EXPECT_EQ(AnalyticsUserDir(), dir.string());
  c.LowQuality();
  EXPECT_EQ(Events(), std::vector<std::string>{EventLine("Lowquality", "")});
  // The on-disk store is destroyed at the end of this body, before TearDown runs and while the
  // runtime still lives, so Prefs must let go of it here.
  Prefs::Use(store.get());
}

}  // namespace
}  // namespace ink
