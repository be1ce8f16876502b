// The saved-progress register, the privacy notice, the remote configuration reader and the
// two platform pieces under them: the URL opener and the remote configuration stand-in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "engine/core/check.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/data/data_set.h"
#include "engine/platform/remote_config.h"
#include "engine/platform/url_opener.h"
#include "engine/store/prefs.h"
#include "game/shell/outside_links.h"
#include "game/shell/privacy_policy.h"
#include "game/shell/progress_keys.h"
#include "game/shell/remote_config_script.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Drives the shell's saved progress and its outside connections through real objects, frames and
// files. Stored values go to an in-memory store that the fixtures install in Prefs. A remote fetch
// runs in two rounds: a worker queues the fetch result, a frame delivers it and the script asks
// for activation, and a later frame delivers that answer, after which the value is written. The
// remote service and the URL opener keep process-wide state, so their fixtures reset it around the
// tests. Many tests depend on this order of settling background work, running a frame and then
// looking.
constexpr double kFrame = 1.0 / 60.0;

// A fresh in-memory store for every test, so no test sees another's progress.
class FreshStore : public ::testing::Test {
 protected:
  void SetUp() override { Prefs::Use(store.get()); }
  // Unhooks the store while it still exists; the member is destroyed after TearDown.
  void TearDown() override { Prefs::Use(nullptr); }
  std::unique_ptr<Store> store = Store::Open(":memory:");
};

// ---------------------------------------------------------------- key register

struct FamilyCase {
  keys::KeyFamily family;
  int n;
  const char* key;
};

TEST(FamilyKey, PrefixAndPlainDecimal) {
  const FamilyCase cases[] = {
      {keys::KeyFamily::UnlockedSkin, 0, "unlockedSkin0"},
      {keys::KeyFamily::UnlockedSkin, 2, "unlockedSkin2"},
      {keys::KeyFamily::UnlockShown, 1, "unlockShown1"},
      {keys::KeyFamily::UnlockShown, 3, "unlockShown3"},
      {keys::KeyFamily::Skin, 3, "skin3"},
      {keys::KeyFamily::Skin, 10, "skin10"},  // no leading zero before one digit, none kept
      {keys::KeyFamily::UnlockedSkin, 105, "unlockedSkin105"},
      {keys::KeyFamily::Skin, INT_MAX, "skin2147483647"},
  };
  for (const auto& c : cases) EXPECT_EQ(keys::FamilyKey(c.family, c.n), c.key) << "n = " << c.n;
}

TEST(FamilyKeyDeathTest, NegativeNumberIsOurBug) {
#if !INKFALL_CHECKS
  GTEST_SKIP() << "checks are compiled out in this build (-DINKFALL_CHECKS=OFF)";
#else
  // The threadsafe style starts the test binary afresh for the dying child instead of continuing
  // in a plain fork, which matters once a process may have other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(keys::FamilyKey(keys::KeyFamily::UnlockedSkin, -1), "never negative");
#endif
}

struct KeyCase {
  keys::Key key;
  const char* text;
  int32_t readDefault;
};

// The texts that are easy to "fix" by mistake, and every default that is not 0.
TEST(ProgressKeys, TextsAndDefaultsMatchTheSaveFormat) {
  // Level numbers read as 1 and remaining videos as 2 when nothing is stored; the other keys
  // listed read as 0. Changing a text here would orphan the value that existing saves hold under
  // the old one.
  const KeyCase cases[] = {
      {keys::kShowMainManu, "ShowMainManu", 0},
      {keys::kHasShownUnlockPopup, "hasShownUnlockPopup", 0},
      {keys::kHasShownUnlockPopupMonster, "hasShownUnlockPopupMonster", 0},
      {keys::kGameStartOneTime, "GameStartOneTime", 0},
      {keys::kPolicy, "POLICY", 0},
      {keys::kChangeQuorlin, "changeQuorlin", 0},
      {keys::kInappReviewDTS, "inappReviewDTS", 0},
      {keys::kHintsAvailableSD, "hintsAvailableSD", 0},
      {keys::kAvailableHints, "availableHints", 0},
      {keys::kSdUnlocked, "sdUnlocked", 0},
      {keys::kTotalCoinsDTS, "totalCoinsDTS", 0},
      {keys::kLvlNo, "lvlNo", 1},
      {keys::kCurrentLevelNumberDTS, "currentLevelNumberDTS", 1},
      {keys::kRandomLevelNumberDTS, "randomLevelNumberDTS", 1},
      {keys::kCurrentLevelNumberSD, "currentLevelNumberSD", 1},
      {keys::kRandomLevelNumberSD, "randomLevelNumberSD", 1},
      {keys::kRemainingVideosForSD, "remainingVideosForSD", 2},
      {keys::kRemainingVideosForMonster, "remainingVideosForMonster", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.key.name, c.text);
    EXPECT_EQ(c.key.readDefault, c.readDefault) << c.text;
  }
  // The next-step default is a separate constant from the key's own read default: the same missing
  // key gives 1 in a plain read and 0 here.
  EXPECT_EQ(keys::kRandomLevelNumberDTSNextStepDefault, 0);
}

// ---------------------------------------------------------------- privacy notice

class PrivacyPolicyTest : public FreshStore {
 protected:
  void SetUp() override {
    FreshStore::SetUp();
    UrlOpener::ClearRecord();
  }
  // Undoes SetUp in reverse, so a URL recorded by one test cannot be counted by the next.
  void TearDown() override {
    UrlOpener::ClearRecord();
    FreshStore::TearDown();
  }
  // A scene start: a panel in the given state and the notice, then the first frame.
  PrivacyPolicy& StartScene(Runtime& rt, bool panelActive) {
    Object& panel = rt.CreateObject("PolicyPanel");
    panel.SetActive(panelActive);
    auto* policy = rt.CreateObject("Privacy").AddComponent<PrivacyPolicy>();
    policy->policyPanel = &panel;
    rt.Frame(kFrame);
    return *policy;
  }
  bool PanelShown(PrivacyPolicy& p) { return p.policyPanel->activeSelf(); }
};

struct StartCase {
  std::optional<int> stored;  // nullopt: the key was never written
  bool panelActiveBefore;
  bool shown;
};

TEST_F(PrivacyPolicyTest, StartShowsThePanelOnlyWhileNotAccepted) {
  // Each case starts the panel in the opposite state to the expected one, so doing nothing would
  // fail. The value 7 shows that acceptance is not a comparison with exactly 1.
  const StartCase cases[] = {
      {std::nullopt, false, true}, {0, false, true}, {1, true, false}, {7, true, false}};
  for (const auto& c : cases) {
    // All cases share one store, so the case without a key has to come first; after the second
    // case the key exists for good.
    if (c.stored) Prefs::SetInt("POLICY", *c.stored);
    Runtime rt;
    PrivacyPolicy& p = StartScene(rt, c.panelActiveBefore);
    EXPECT_EQ(PanelShown(p), c.shown) << "stored " << c.stored.value_or(-1);
  }
}

// Each block is a separate start of the game: a new runtime and new objects, with just the store
// carried over.
TEST_F(PrivacyPolicyTest, LaterBringsTheNoticeBackAcceptDoesNot) {
  {
    Runtime rt;
    PrivacyPolicy& p = StartScene(rt, false);
    ASSERT_TRUE(PanelShown(p));
    p.Later();
    EXPECT_FALSE(PanelShown(p));
    EXPECT_FALSE(Prefs::HasKey("POLICY")) << "Later writes nothing";
  }
  {
    Runtime rt;
    PrivacyPolicy& p = StartScene(rt, false);
    EXPECT_TRUE(PanelShown(p)) << "the notice returns at the next start";
    p.Accept();
    EXPECT_FALSE(PanelShown(p));
    EXPECT_EQ(Prefs::GetInt("POLICY", 0), 1);
    EXPECT_EQ(p.GetPolicyValue(), 1);
  }
  {
    Runtime rt;
    // The panel starts active, so finding it hidden proves that the stored 1 was read and acted
    // on.
    PrivacyPolicy& p = StartScene(rt, true);
    EXPECT_FALSE(PanelShown(p)) << "accepted once, never shown again";
  }
}

TEST_F(PrivacyPolicyTest, RedirectionOpensThePrivacyPageOnce) {
  Runtime rt;
  PrivacyPolicy& p = StartScene(rt, false);
  p.PrivacyPolicyRedirection();
  // Comparing the whole list catches a missing call as well as a double one.
  EXPECT_EQ(UrlOpener::Opened(), std::vector<std::string>{Links().privacy});
  // Reading the policy is not accepting it.
  EXPECT_FALSE(Prefs::HasKey("POLICY"));
}

// Scene data names the fields and calls the operations by name, as the notice's buttons do.
TEST_F(PrivacyPolicyTest, SceneDataBindsFieldsAndOperations) {
  Runtime rt;
  const ScratchDir dir("shell");
  DataSet data(dir.string());
  nlohmann::json doc = nlohmann::json::parse(R"({"objects": [
    {"name": "Canvas", "children": [{"name": "Notice", "active": false}]},
    {"name": "Privacy", "components": [{"type": "PrivacyPolicy",
      "policyPanel": "Canvas/Notice"}]}]})");
  // The loader ignores the requested name, so loading "Menu" builds the document above.
  rt.SetSceneLoader(
      [&](std::string_view, Id scene) { return data.LoadSceneJson(doc, "privacy.json", scene); });
  ASSERT_EQ(rt.LoadSceneNow("Menu"), "");
  // The notice is inactive in the scene data and the key is absent, so this frame has to switch it
  // on through the bound panel field.
  rt.Frame(kFrame);
  Object* notice = rt.FindByPath("Canvas/Notice", rt.activeScene());
  auto* p = rt.FindByPath("Privacy", rt.activeScene())->GetComponent<PrivacyPolicy>();
  ASSERT_TRUE(notice && p);
  EXPECT_TRUE(notice->activeSelf());

  // CallMethod answers with an error text; empty means the name was found and the call went
  // through.
  EXPECT_EQ(CallMethod(*p, "PrivacyPolicyRedirection", {}), "");
  EXPECT_EQ(UrlOpener::Opened(), std::vector<std::string>{Links().privacy});
  EXPECT_EQ(CallMethod(*p, "Later", {}), "");
  EXPECT_FALSE(notice->activeSelf());
  // The argument is stored as given, 5, and Accept then overwrites it with 1, so the two
  // operations can be told apart in the store.
  EXPECT_EQ(CallMethod(*p, "SetPolicyValue", 5), "");
  EXPECT_EQ(Prefs::GetInt("POLICY", 0), 5);
  EXPECT_EQ(CallMethod(*p, "Accept", {}), "");
  EXPECT_EQ(Prefs::GetInt("POLICY", 0), 1);
}

// ---------------------------------------------------------------- remote configuration

const FetchClock::time_point kFetchTime = FetchClock::from_time_t(1714564800);
constexpr const char* kLoadedLine =
    "Remote data loaded and ready for use. Last fetch time 2024-05-01 12:00:00 UTC.";

class RemoteConfigTest : public FreshStore {
 protected:
  // The service is shared by the whole process, so Reset comes first and the settings file and
  // clock are set on top of a clean state. The fixed clock is what makes the logged fetch time
  // predictable.
  void SetUp() override {
    FreshStore::SetUp();
    settings = dir / "remote-config.json";
    service.Reset();
    service.SetSettingsFile(settings.string());
    service.SetClock([] { return kFetchTime; });
  }
  void TearDown() override {
    service.Reset();  // while rt is alive: workers joined, tokens given back
    FreshStore::TearDown();
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before a fetch
  // can read it.
  void WriteSettings(const std::string& text) { std::ofstream(settings) << text; }
  // Frames the way a headless run plays them: work in flight lands before the next frame.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(rt.mainThread().WaitSettled(2000ms));
      rt.Frame(kFrame);
    }
  }
  // The log without the lines about the settings file.
  std::vector<std::string> ScriptLines() const {
    std::vector<std::string> out;
    for (auto& line : log.Lines())
      if (line.find(settings.string()) == std::string::npos) out.push_back(line);
    return out;
  }
  // Any of the reader's own texts, whatever else the runtime logged.
  bool ScriptSpoke() const {
    for (const char* part :
         {"Retrieval hasn't finished.", "was unsuccessful", "Remote data loaded", "change quorlin"})
      if (log.ContainsSubstring(part)) return true;
    return false;
  }
  // Counts lines, not mentions: a line holding the path twice still adds 1.
  int LinesNamingTheFile() const {
    int n = 0;
    for (auto& line : log.Lines()) n += line.find(settings.string()) != std::string::npos;
    return n;
  }

  RemoteConfigService& service = RemoteConfigService::Instance();
  ScratchDir dir{"shell"};
  fs::path settings;
  Runtime rt;
  LogCapture log;
};

// One fetch from start to end: what the file holds, how the service behaves, the stored value on
// both sides and the exact log lines in order.
struct OutcomeCase {
  const char* name;
  std::optional<std::string> file;  // nullopt: no settings file
  RemoteConfigBehaviour behaviour;
  std::optional<int> before;  // "changeQuorlin" before the fetch; nullopt: never written
  std::optional<int> after;
  std::vector<std::string> lines;
  bool namesTheFile;
};

// One log entry with a line break inside, so it is a single element in the expected lists.
const std::string kFailedLines = "FetchComplete was unsuccessful\nLastFetchStatus: Failure";

TEST_F(RemoteConfigTest, FetchOutcomes) {
  using B = RemoteConfigBehaviour;
  // A successful fetch without the key still writes: the stored 1 becomes 0. A failed or
  // unfinished one writes nothing, so a stored 1 stays 1 and an absent key stays absent.
  const OutcomeCase cases[] = {
      {"true",
       R"({"changeQuorlin": true})",
       B::Normal,
       std::nullopt,
       1,
       {kLoadedLine, "change quorlin = True"},
       false},
      {"false over 1",
       R"({"changeQuorlin": false})",
       B::Normal,
       1,
       0,
       {kLoadedLine, "change quorlin = False"},
       false},
      {"absent reads false",
       R"({"other": 1})",
       B::Normal,
       1,
       0,
       {kLoadedLine, "change quorlin = False"},
       false},
      {"failed fetch", R"({"changeQuorlin": true})", B::FailFetch, 0, 0, {kFailedLines}, false},
      {"no file", std::nullopt, B::Normal, 1, 1, {kFailedLines}, true},
      {"bad JSON", "{\"changeQuorlin\": tru", B::Normal, 1, 1, {kFailedLines}, true},
      {"not an object", "[true]", B::Normal, std::nullopt, std::nullopt, {kFailedLines}, true},
      {"unfinished",
       R"({"changeQuorlin": true})",
       B::EndIncomplete,
       1,
       1,
       {"Retrieval hasn't finished."},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A store per case keeps the key one case writes from becoming the starting value of the next.
    auto caseStore = Store::Open(":memory:");
    Prefs::Use(caseStore.get());
    service.Reset();
    service.SetSettingsFile(settings.string());
    service.SetClock([] { return kFetchTime; });
    service.SetBehaviour(c.behaviour);
    // Removes the previous case's file; otherwise "no file" would read old settings.
    fs::remove(settings);
    if (c.file) WriteSettings(*c.file);
    if (c.before) Prefs::SetInt("changeQuorlin", *c.before);
    log.Clear();

    Object& o = rt.CreateObject("RemoteConfig");
    o.AddComponent<RemoteConfigScript>();
    // Two frames are enough, one for the fetch result and one for the activation. The two spare
    // ones would bring out a repeated line or write.
    Frames(4);
    EXPECT_EQ(ScriptLines(), c.lines);
    EXPECT_EQ(LinesNamingTheFile(), c.namesTheFile ? 1 : 0);
    if (c.after)
      EXPECT_EQ(Prefs::GetInt("changeQuorlin", -1), *c.after);
    else
      EXPECT_FALSE(Prefs::HasKey("changeQuorlin"));
    // Removes the script before the next case, so a single script answers per fetch.
    rt.DestroyImmediate(o);
  }
  // The last case's store ended with its loop pass, so Prefs goes back to the fixture's store.
  Prefs::Use(store.get());
}

// Settings that are no plain file: each fetch fails with one line naming it, and none of them
// holds the frames or the worker for good (a pipe stands for a network that never answers).
TEST_F(RemoteConfigTest, SettingsThatAreNoPlainFileFailTheFetchWithALine) {
  // One obstacle at the settings path: make puts it there, and says is the part of the log line
  // that tells this failure from the others.
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* says;
  };
  // Held outside the loop so the pipe stays open while the fetch is waiting on it.
  int writer = -1;
  const Case cases[] = {
      {"a folder", [&] { fs::create_directory(settings); }, "not a file"},
      {"an endless device", [&] { fs::create_symlink("/dev/zero", settings); }, "larger than"},
      {"a pipe that never delivers",
       [&] {
         ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0);
         // Opening for reading and writing does not wait for a partner, and it keeps a write end
         // open: the service's read meets neither data nor end of file, so the timeout has to end
         // it.
         writer = ::open(settings.c_str(), O_RDWR | O_NONBLOCK);
         ASSERT_GE(writer, 0);
       },
       "no answer from"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.Reset();
    service.SetSettingsFile(settings.string());
    // Set after Reset and kept short, since the pipe case has to run into it.
    service.SetFetchTimeout(50ms);
    // The previous obstacle may be a folder or a link; remove_all deletes a link itself and does
    // not touch its target.
    fs::remove_all(settings);
    c.make();
    log.Clear();
    Object& o = rt.CreateObject("RemoteConfig");
    o.AddComponent<RemoteConfigScript>();
    // Polls until the failure is logged, since the moment depends on the worker. With 5 ms of
    // sleep per turn, 200 turns allow at least a second, and a quick failure ends the loop early.
    for (int i = 0; i < 200 && LinesNamingTheFile() == 0; ++i) {
      Frames(1);
      std::this_thread::sleep_for(5ms);
    }
    // Lets the failed result reach the script and gives a second line the chance to show up.
    Frames(2);
    // An ASSERT because the next check prints the first log line, which must exist.
    ASSERT_EQ(LinesNamingTheFile(), 1);
    EXPECT_TRUE(log.ContainsSubstring(c.says)) << log.Lines()[0];
    EXPECT_EQ(ScriptLines(), std::vector<std::string>{kFailedLines});
    rt.DestroyImmediate(o);
  }
  ::close(writer);
}

// A stalled fetch has started but holds no work token. Its status stays Pending and frames run on
// until ReleaseStalled lets the answer come, after which the usual fetch and activation rounds
// follow.
TEST_F(RemoteConfigTest, AStalledFetchLogsAndWritesNothingUntilReleased) {
  WriteSettings(R"({"changeQuorlin": true})");
  service.SetBehaviour(RemoteConfigBehaviour::Stall);
  rt.CreateObject("RemoteConfig").AddComponent<RemoteConfigScript>();
  EXPECT_EQ(rt.mainThread().InFlight(), 0) << "a stalled fetch must not hold up headless frames";
  // If the stalled fetch counted as work in flight, WaitSettled would use up its 2 s and fail
  // here.
  Frames(10);
  EXPECT_EQ(service.StalledCount(), 1);
  EXPECT_FALSE(ScriptSpoke());
  EXPECT_FALSE(Prefs::HasKey("changeQuorlin"));
  EXPECT_EQ(service.LastFetchStatus(), FetchStatus::Pending);

  service.ReleaseStalled();
  // One frame for the fetch result, one for the activation and one spare.
  Frames(3);
  EXPECT_EQ(service.StalledCount(), 0);
  EXPECT_EQ(Prefs::GetInt("changeQuorlin", -1), 1);
  EXPECT_TRUE(log.Contains("change quorlin = True"));
}

// The moments at which the script can vanish: with the fetch open, between fetch and activation,
// or along with its whole scene.
enum class GoneWhen { BeforeFetchEnds, BeforeActivationEnds, SceneUnloaded };

TEST_F(RemoteConfigTest, AScriptGoneBeforeTheAnswerTouchesNothing) {
  WriteSettings(R"({"changeQuorlin": true})");
  for (GoneWhen when :
       {GoneWhen::BeforeFetchEnds, GoneWhen::BeforeActivationEnds, GoneWhen::SceneUnloaded}) {
    SCOPED_TRACE(int(when));
    auto caseStore = Store::Open(":memory:");
    Prefs::Use(caseStore.get());
    log.Clear();
    // The activation case needs its fetch to finish, so it runs normally. The other two hold the
    // fetch open so that the script is certain to be gone before the answer.
    service.SetBehaviour(when == GoneWhen::BeforeActivationEnds ? RemoteConfigBehaviour::Normal
                                                                : RemoteConfigBehaviour::Stall);
    rt.SetSceneLoader([](std::string_view, Id) { return std::string(); });
    // Makes "Splash" the active scene, so the object created next goes away when "Menu" replaces
    // it.
    ASSERT_EQ(rt.LoadSceneNow("Splash"), "");
    Object& o = rt.CreateObject("RemoteConfig");
    o.AddComponent<RemoteConfigScript>();
    switch (when) {
      case GoneWhen::BeforeFetchEnds:
        rt.DestroyImmediate(o);
        break;
      case GoneWhen::BeforeActivationEnds:
        // The fetch result lands at the start of this frame and asks for activation.
        Frames(1);
        // Confirms that the case is where it should be: the fetch result has arrived but the
        // activation answer has not. Had the script already spoken, the destruction would come too
        // late to test anything.
        ASSERT_FALSE(ScriptSpoke());
        rt.DestroyImmediate(o);
        break;
      case GoneWhen::SceneUnloaded:
        ASSERT_EQ(rt.LoadSceneNow("Menu"), "");
        break;
    }
    // Matters for the two stalled cases, whose answers now arrive for a script that no longer
    // exists.
    service.ReleaseStalled();
    // More than the two frames a living script needs, so silence means the answer was dropped and
    // not merely late.
    Frames(4);
    EXPECT_FALSE(ScriptSpoke());
    EXPECT_FALSE(Prefs::HasKey("changeQuorlin"));
  }
  Prefs::Use(store.get());
}

// The runtime goes away after the quit callbacks, so no answer may still be on its way.
TEST_F(RemoteConfigTest, QuittingStopsWaitingForTheAnswer) {
  WriteSettings(R"({"changeQuorlin": true})");
  // Long enough that the answer is certain to be outstanding when Quit is called.
  service.SetFetchLatency(60s);
  rt.CreateObject("RemoteConfig").AddComponent<RemoteConfigScript>();
  // The fetch starts as soon as the component is added, before any frame has run.
  ASSERT_EQ(rt.mainThread().InFlight(), 1);
  rt.Quit();
  // The token must come back at once, not after the 60 s latency.
  EXPECT_EQ(rt.mainThread().InFlight(), 0);
  rt.Frame(kFrame);
  EXPECT_FALSE(ScriptSpoke());
  EXPECT_FALSE(Prefs::HasKey("changeQuorlin"));
}

// Follows one result through its stages: in flight on the worker, then queued with the token
// returned, then delivered by a frame. WaitSettled covers just the first stage, so it can return
// before the callback has run.
TEST_F(RemoteConfigTest, AFetchHoldsAWorkTokenUntilItsResultIsQueued) {
  // An empty object is valid settings, so this fetch counts as a success.
  WriteSettings("{}");
  service.SetFetchLatency(50ms);
  std::optional<FetchTaskResult> got;
  service.FetchAsync([&](const FetchTaskResult& r) { got = r; });
  EXPECT_EQ(rt.mainThread().InFlight(), 1);
  ASSERT_TRUE(rt.mainThread().WaitSettled(2000ms));
  EXPECT_EQ(rt.mainThread().Pending(), 1u);
  EXPECT_FALSE(got) << "results arrive on the game thread, in a frame";
  rt.Frame(kFrame);
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->completed);
  EXPECT_EQ(got->lastFetchStatus, FetchStatus::Success);
  EXPECT_EQ(got->fetchTime, kFetchTime);
}

TEST_F(RemoteConfigTest, ShutdownDropsAnswersInFlightAndGivesTokensBack) {
  WriteSettings(R"({"changeQuorlin": true})");
  // The latency is taken when FetchAsync is called: this fetch keeps its 60 s although the value
  // is set to 0 before the next one.
  service.SetFetchLatency(60s);  // far longer than the test: Shutdown must cut the wait short
  int fetched = 0, activated = 0;
  service.FetchAsync([&](const FetchTaskResult&) { ++fetched; });
  service.SetFetchLatency(0ms);
  service.FetchAsync([&](const FetchTaskResult&) { ++fetched; });
  service.ActivateAsync([&](bool) { ++activated; });
  // Let the quick fetch and the activation post their answers; the slow one is still asleep.
  auto deadline = std::chrono::steady_clock::now() + 2s;
  // WaitSettled would wait for the slow fetch too, so this polls instead: three tokens are out at
  // first, and the loop ends when one is left, with two answers queued.
  while (rt.mainThread().InFlight() > 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(rt.mainThread().InFlight(), 1);
  EXPECT_EQ(rt.mainThread().Pending(), 2u);
  auto before = std::chrono::steady_clock::now();
  service.Shutdown();
  // Five seconds is generous for joining the workers, yet far below the 60 s that an uninterrupted
  // sleep would take.
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
  EXPECT_EQ(rt.mainThread().InFlight(), 0);
  // The frame would deliver anything still queued, so the zero counts show that the two waiting
  // answers were dropped along with the sleeping one.
  rt.Frame(kFrame);
  EXPECT_EQ(fetched, 0);
  EXPECT_EQ(activated, 0);
  EXPECT_EQ(service.SettingsFile(), settings.string()) << "Shutdown keeps the settings";
}

// Values pass through two stages: a fetch brings them in, and an activation makes them readable.
// Until then GetBool gives the fallback even for a key that was fetched.
TEST_F(RemoteConfigTest, ValuesAnswerOnlyOnceActivated) {
  WriteSettings(R"({"t": true, "f": false, "one": 1, "zero": 0, "half": 0.5,
                    "ts": "true", "fs": "false", "s1": "1", "s0": "0", "yes": "yes",
                    "null": null, "list": [true]})");
  bool fetched = false;
  service.FetchAsync([&](const FetchTaskResult&) { fetched = true; });
  Frames(1);
  ASSERT_TRUE(fetched);
  EXPECT_FALSE(service.GetBool("t", false)) << "fetched but not activated yet";

  // Optional, so that an answer of false can be told from no answer yet.
  std::optional<bool> activated;
  service.ActivateAsync([&](bool a) { activated = a; });
  Frames(1);
  EXPECT_EQ(activated, true);

  struct BoolCase {
    const char* name;
    bool fallback;
    bool expected;
  };
  // Where a value can be read, the fallback is its opposite, so the expected result cannot come
  // from the fallback: 0.5 gives true over false, "0" gives false over true. Other text, null, a
  // list and a missing key give the fallback back.
  const BoolCase cases[] = {
      {"t", false, true},     {"f", true, false},      {"one", false, true},
      {"zero", true, false},  {"half", false, true},   {"ts", false, true},
      {"fs", true, false},    {"s1", false, true},     {"s0", true, false},
      {"yes", false, false},  {"yes", true, true},     {"null", true, true},
      {"list", false, false}, {"missing", true, true}, {"missing", false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(service.GetBool(c.name, c.fallback), c.expected)
        << c.name << " with default " << c.fallback;

  // Cleared so that the earlier true cannot pass for the second answer.
  activated.reset();
  service.ActivateAsync([&](bool a) { activated = a; });
  Frames(1);
  EXPECT_EQ(activated, false) << "nothing new was fetched";
}

// ---------------------------------------------------------------- URL opener

class UrlOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override { UrlOpener::ClearRecord(); }
  void TearDown() override {
    // Launched programs may still be running, and some are scripts in dir, so they finish before
    // the opener settings are restored and the folder is removed.
    EXPECT_TRUE(UrlOpener::WaitForLaunches(5000ms));
    UrlOpener::SetLaunchEnabled(false);
    UrlOpener::SetOpenerProgram("xdg-open");
    UrlOpener::ClearRecord();
  }
  ScratchDir dir{"shell"};
  LogCapture log;
};

// What counts is the first character: "-x" and "--help" are refused, while the "-1" inside a query
// is accepted. Refused and empty addresses are not recorded, and a repeated address is recorded
// again.
TEST_F(UrlOpenerTest, RefusesWhatTheOpenerWouldReadAsAnOptionAndRecordsTheRestInOrder) {
  EXPECT_TRUE(UrlOpener::Open("https://inkfall.example/a"));
  EXPECT_FALSE(UrlOpener::Open("-x"));
  EXPECT_FALSE(UrlOpener::Open(""));
  EXPECT_FALSE(UrlOpener::Open("--help"));
  EXPECT_TRUE(UrlOpener::Open("https://inkfall.example/b?x=-1"));
  EXPECT_TRUE(UrlOpener::Open("https://inkfall.example/a"));
  EXPECT_EQ(UrlOpener::Opened(),
            (std::vector<std::string>{"https://inkfall.example/a", "https://inkfall.example/b?x=-1",
                                      "https://inkfall.example/a"}));
  int refusals = 0;
  for (auto& line : log.Lines()) refusals += line.find("refused") != std::string::npos;
  EXPECT_EQ(refusals, 3);
}

// The address reaches the opener as one literal argument: no shell ever reads it.
TEST_F(UrlOpenerTest, LaunchesTheOpenerWithTheAddressAsOneArgument) {
  fs::path script = dir / "opener.sh";
  fs::path out = dir / "args.txt";
  // The script writes its argument count and its first argument on separate lines. The stream
  // closes with the statement, so the file is complete before it is run.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" << out.string() << "'\n";
  // A new file has no execute permission, and without it the opener could not be started.
  fs::permissions(script, fs::perms::owner_all);
  UrlOpener::SetOpenerProgram(script.string());
  UrlOpener::SetLaunchEnabled(true);

  // Holds characters that a shell acts on: a semicolon, quotes, substitutions, spaces and a star.
  // If a shell read the text, the touch commands would leave the files semi or subst behind.
  std::string url = "https://inkfall.example/x?a=1;touch '" + (dir / "semi").string() +
                    "'&b=$(touch '" + (dir / "subst").string() + "') `id` \"q\" *";
  ASSERT_TRUE(UrlOpener::Open(url));
  // The launch runs beside the test, so args.txt is complete only after this wait.
  ASSERT_TRUE(UrlOpener::WaitForLaunches(5000ms));
  // A count of 1 shows that the address was not split at its spaces; the second line shows that it
  // arrived unchanged.
  EXPECT_EQ(ReadText(out), "1\n" + url + "\n");
  EXPECT_FALSE(fs::exists(dir / "semi"));
  EXPECT_FALSE(fs::exists(dir / "subst"));
  EXPECT_EQ(UrlOpener::Opened(), std::vector<std::string>{url});
}

TEST_F(UrlOpenerTest, AFailingOpenerIsOneLogLineAndPlayGoesOn) {
  struct FailCase {
    std::string program;
    const char* says;
  };
  // The first two cannot be started, one by full path and one by a bare name; the third starts and
  // ends with a non-zero status.
  const FailCase cases[] = {
      {(dir / "no-such-opener").string(), "cannot start"},
      {"inkfall-no-such-opener-on-path", "cannot start"},
      {"/bin/false", "exited with status 1"},
  };
  UrlOpener::SetLaunchEnabled(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    log.Clear();
    UrlOpener::SetOpenerProgram(c.program);
    // Open reports that the address was accepted, not that the launch worked, so it is true even
    // for these openers; the failure shows up later in the log.
    EXPECT_TRUE(UrlOpener::Open("https://inkfall.example/more"));
    ASSERT_TRUE(UrlOpener::WaitForLaunches(5000ms));
    // Exactly one line, and an ASSERT because the next check prints it on failure.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.ContainsSubstring(c.says)) << log.Lines()[0];
    EXPECT_TRUE(log.ContainsSubstring("https://inkfall.example/more"));
  }
}

// ---------------------------------------------------------------- outside pages

// One file of addresses for every caller; a bad entry is one line naming the file and the
// key, and that page keeps its built-in address.
TEST(OutsideLinksTest, TheLinksFileIsReadStrictly) {
  const ScratchDir dir("links");
  struct Case {
    const char* what;
    const char* text;  // nullptr: no file
    std::string privacy;
    std::string error;  // a part of the line, "" for none
  };
  // A default-constructed OutsideLinks carries the built-in addresses, which is what a rejected
  // entry has to leave in place.
  const std::string kept = OutsideLinks{}.privacy;
  for (const Case& c : std::vector<Case>{
           {"all three", R"({"$comment": "x", "privacy": "https://a.example/p",
              "moreGames": "https://a.example/g", "storePage": "http://a.example/s"})",
            "https://a.example/p", ""},
           {"one given", R"({"privacy": "https://a.example/p"})", "https://a.example/p", ""},
           {"not an address", R"({"privacy": "file:///etc/passwd"})", kept,
            "/privacy: expected an http or https address"},
           {"an option in disguise", R"({"privacy": "--help"})", kept,
            "/privacy: expected an http or https address"},
           {"not text", R"({"privacy": 3})", kept, "/privacy: expected an http or https address"},
           {"misspelt", R"({"privcy": "https://a.example/p"})", kept, "/privcy: unknown page"},
           {"not JSON", "{", kept, "not valid JSON"},
           {"no file", nullptr, kept, "cannot open file"},
       }) {
    SCOPED_TRACE(c.what);
    fs::path file = dir / "links.json";
    // Clears the previous case's file, so the case without text really has none.
    fs::remove(file);
    if (c.text) std::ofstream(file) << c.text;
    std::string error;
    // The links are usable even when error is filled in: a misspelt key gives an error and the
    // built-in privacy address together.
    OutsideLinks links = LoadOutsideLinks(file.string(), &error);
    EXPECT_EQ(links.privacy, c.privacy);
    if (c.error.empty()) {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_NE(error.find(file.string()), std::string::npos) << error;
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  // The shipped file holds every page and nothing else.
  std::string error;
  // The shipped file passes through the same strict reading, so an unknown key or an address that
  // is not http or https would fill error.
  LoadOutsideLinks(std::string(INKFALL_TEST_DATA_DIR) + "/links.json", &error);
  EXPECT_EQ(error, "");
}

}  // namespace
}  // namespace ink
