// The rewarded video broker, the ads network initialiser, the reward receivers, and the local
// ads network they stand on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/ads_sdk.h"
#include "engine/platform/stand_in_clock.h"
#include "engine/store/prefs.h"
#include "engine/ui/button.h"
#include "game/services/analytics_switch.h"
#include "game/services/mediation_manager.h"
#include "game/services/mediation_network_manager.h"
#include "game/services/reward_receivers.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr double kFrame = 1.0 / 60.0;

// Stands in for one of the four scene managers: it sets its instance when it wakes, like the
// real ones, and counts what it receives.
template <int N>
class FakeManager : public Component {
 public:
  static inline Ref<FakeManager> instance;
  static inline int received = 0;
  static inline double receivedAt = -1;  // real seconds
  void Awake() override { instance = this; }
  void Receive() {
    ++received;
    receivedAt = Time::unscaledTime();
  }
};
using FakeDTS = FakeManager<0>;
using FakeSD = FakeManager<1>;
using FakeUi = FakeManager<2>;
using FakeMenu = FakeManager<3>;

template <int N>
void ResetFake() {
  FakeManager<N>::instance.Reset();
  FakeManager<N>::received = 0;
  FakeManager<N>::receivedAt = -1;
}

int TotalReceived() {
  return FakeDTS::received + FakeSD::received + FakeUi::received + FakeMenu::received;
}

// The ads network with quick loads, a one-second video, and a broker scene set: "MainMenu"
// holds the menu manager, "GameplayDTS" the mode-1 manager, and so on.
class BrokerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    Prefs::Use(store.get());
    SetAnalyticsEnabled(true);
    AdsSdk::Instance().Reset();
    AdsSdkDef def;
    def.initDelaySeconds = 0;
    def.loadDelaySeconds = 0.01;
    def.videoSeconds = 1;
    AdsSdk::Instance().Configure(def);
    MediationManager::instance.Reset();
    ResetFake<0>();
    ResetFake<1>();
    ResetFake<2>();
    ResetFake<3>();
    RewardReceivers::Bind(RewardReceiver::GameManagerDTS, &FakeDTS::instance, &FakeDTS::Receive);
    RewardReceivers::Bind(RewardReceiver::GameManagerSD, &FakeSD::instance, &FakeSD::Receive);
    RewardReceivers::Bind(RewardReceiver::UiManager, &FakeUi::instance, &FakeUi::Receive);
    RewardReceivers::Bind(RewardReceiver::MainMenuScript, &FakeMenu::instance, &FakeMenu::Receive);
    rt.SetSceneLoader([](std::string_view name, Id scene) -> std::string {
      Object& o = Runtime::Get().CreateObject(std::string(name) + "Manager", scene);
      if (name == "GameplayDTS")
        o.AddComponent<FakeDTS>();
      else if (name == "GameplaySD")
        o.AddComponent<FakeSD>();
      else if (name == "GamePlay_TM")
        o.AddComponent<FakeUi>();
      else if (name == "MainMenu")
        o.AddComponent<FakeMenu>();
      else if (name != "Empty")
        return "no scene " + std::string(name);
      return {};
    });
  }
  void TearDown() override {
    // Before the runtime goes: no network thread may post into its queue afterwards.
    AdsSdk::Instance().Reset();
    if (headless) StandInClock::UseReal();
    for (int i = 0; i < kRewardReceiverCount; ++i)
      RewardReceivers::Unbind(static_cast<RewardReceiver>(i));
    Prefs::Use(nullptr);
    SetLogToStderr(true);
  }

  // A headless run's frames: the network's delays on the virtual clock, settled between frames
  // as the runner does. Call first in a test.
  void PlayHeadless() {
    headless = true;
    StandInClock::UseVirtual();
  }
  // A frame as the runner plays it: work in flight lands first.
  void Frame() {
    if (headless) {
      settling = true;
      StandInClock::Settle(2000ms);
      StandInClock::Advance(kFrame);
      StandInClock::Settle(2000ms);
      settling = false;
    } else {
      rt.mainThread().WaitSettled(2000ms);
    }
    rt.Frame(kFrame);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  template <class F>
  bool FramesUntil(F&& condition, int maxFrames = 600) {
    for (int i = 0; i < maxFrames && !condition(); ++i) Frame();
    return condition();
  }

  MediationManager& Boot() {
    Object& o = rt.CreateObject("Ads");
    auto* broker = o.AddComponent<MediationManager>();
    Frame();  // Start: the first load goes out
    return *broker;
  }
  MediationManager& BootWithAd() {
    MediationManager& broker = Boot();
    EXPECT_TRUE(FramesUntil([&] { return broker._rewardedAd != nullptr; }));
    return broker;
  }
  void LoadSceneNow(const char* name) { ASSERT_EQ(rt.LoadSceneNow(name), ""); }
  RewardedVideoOverlay* Overlay() { return rt.FindObjectOfType<RewardedVideoOverlay>(); }
  void CloseVideo() {
    RewardedVideoOverlay* overlay = Overlay();
    ASSERT_NE(overlay, nullptr);
    // The close button, as the player taps it.
    Transform* close = overlay->transform().Find("CloseButton");
    ASSERT_NE(close, nullptr);
    close->object().GetComponent<Button>()->Click();
  }
  // Watches the held ad to its end and closes it.
  void WatchWholeVideo(MediationManager& broker) {
    broker.ShowRewardedAd();
    ASSERT_TRUE(FramesUntil([&] { return Overlay() && Overlay()->watchedToEnd(); }));
    CloseVideo();
  }

  bool headless = false;
  bool settling = false;  // between two headless frames
  ScratchDir dir{"ads"};
  std::unique_ptr<Store> store = Store::Open(":memory:");
  Runtime rt;
  LogCapture log;
};

// ---------------------------------------------------------------- the whole path

TEST_F(BrokerTest, WatchedVideoPaysTheLiveManagerOnceAndTheCloseReloadsOnce) {
  LoadSceneNow("GameplayDTS");
  MediationManager& broker = BootWithAd();
  EXPECT_TRUE(log.Contains("Loading rewarded ad."));
  EXPECT_TRUE(log.ContainsSubstring("Rewarded ad loaded with response : InkfallLocalVideo ad 1"));
  uint64_t shownSerial = broker._rewardedAd->serial();

  broker.ShowRewardedAd();
  EXPECT_TRUE(log.Contains("Showing rewarded ad."));
  ASSERT_NE(Overlay(), nullptr);
  ASSERT_TRUE(FramesUntil([&] { return log.Contains("Rewarded ad paid 15000 USD."); }, 5));
  EXPECT_TRUE(log.Contains("Rewarded ad full screen content opened."));
  EXPECT_TRUE(log.Contains("Rewarded ad recorded an impression."));
  EXPECT_EQ(FakeDTS::received, 0) << "nothing is paid before the video ends";

  ASSERT_TRUE(FramesUntil([&] { return FakeDTS::received > 0; }, 120));
  EXPECT_TRUE(log.Contains("Rewarded ad granted a reward: 1 Reward"));
  EXPECT_EQ(log.Count("rewarded callback called"), 1);

  CloseVideo();
  ASSERT_TRUE(FramesUntil([&] { return log.Contains("Rewarded ad full screen content closed."); }));
  ASSERT_TRUE(FramesUntil([&] { return broker._rewardedAd != nullptr; }));
  Frames(60);
  EXPECT_EQ(FakeDTS::received, 1);
  EXPECT_EQ(FakeMenu::received, 0);
  EXPECT_EQ(log.Count("rewarded callback called"), 1);
  EXPECT_EQ(log.Count("Destroying rewarded ad."), 1);
  EXPECT_EQ(AdsSdk::Instance().Stats().loadsRequested, 2) << "the first, then one reload";
  EXPECT_NE(broker._rewardedAd->serial(), shownSerial);
  EXPECT_EQ(Overlay(), nullptr);
}

// One ad loaded, shown, clicked, watched and closed, every network event noted with where it
// ran.
struct NetworkEvent {
  std::string name;
  bool onSdkThread = false;
  bool onGameThread = false;
  bool betweenFrames = false;
};

class NetworkEventsTest : public BrokerTest {
 public:
  std::vector<NetworkEvent> PlayOneAd() {
    AdsSdk& sdk = AdsSdk::Instance();
    const std::thread::id gameThread = std::this_thread::get_id();
    std::mutex m;
    std::vector<NetworkEvent> events;
    auto note = [&](const char* what) {
      std::lock_guard lock(m);
      events.push_back(
          {what, sdk.OnSdkThread(), std::this_thread::get_id() == gameThread, settling});
    };
    std::shared_ptr<RewardedAd> ad;
    sdk.LoadRewarded("unit", AdRequest{}, [&](std::shared_ptr<RewardedAd> a, const AdError*) {
      note("loaded");
      std::lock_guard lock(m);
      ad = a;
    });
    EXPECT_TRUE(FramesUntil([&] {
      std::lock_guard lock(m);
      return ad != nullptr;
    }));
    if (!ad) return {};
    ad->OnAdPaid([&](const AdValue&) { note("paid"); });
    ad->OnAdImpressionRecorded([&] { note("impression"); });
    ad->OnAdClicked([&] { note("clicked"); });
    ad->OnAdFullScreenContentOpened([&] { note("opened"); });
    ad->OnAdFullScreenContentClosed([&] { note("closed"); });
    ad->OnAdFullScreenContentFailed([&](const AdError*) { note("failed"); });
    EXPECT_TRUE(ad->CanShowAd());
    ad->Show([&](const AdReward&) { note("reward"); });
    EXPECT_FALSE(ad->CanShowAd()) << "an ad shows once";
    Frame();
    Overlay()->Click();
    EXPECT_TRUE(FramesUntil([&] { return Overlay()->watchedToEnd(); }));
    CloseVideo();
    Frames(2);
    std::lock_guard lock(m);
    std::vector<std::string> names;
    for (const NetworkEvent& e : events) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"loaded", "opened", "impression", "paid", "clicked",
                                               "reward", "closed"}));
    return events;
  }
};

TEST_F(NetworkEventsTest, InAWindowTheyArriveOnTheNetworksThreadInOrder) {
  for (const NetworkEvent& e : PlayOneAd()) {
    EXPECT_TRUE(e.onSdkThread) << e.name;
    EXPECT_FALSE(e.onGameThread) << e.name;
  }
}

// Headless, the network's events come without a thread hand-over: on the game thread, but
// still in the network's task, between two frames, never inside the game's call that caused
// them (a show, a click, a close), in the same order.
TEST_F(NetworkEventsTest, HeadlessTheyArriveBetweenFramesOnTheGameThreadInOrder) {
  PlayHeadless();
  for (const NetworkEvent& e : PlayOneAd()) {
    EXPECT_TRUE(e.onGameThread) << e.name;
    EXPECT_TRUE(e.betweenFrames) << e.name << " ran inside a frame or inside the call";
  }
}

// Run on the game thread or not, a network callback is foreign to the game: the broker takes
// the loaded ad only from the main-thread queue, at the start of the next frame.
TEST_F(BrokerTest, HeadlessTheLoadedAdReachesTheBrokerOnlyThroughTheQueue) {
  PlayHeadless();
  MediationManager& broker = Boot();
  for (int i = 0; i < 60; ++i) {
    StandInClock::Settle(2000ms);
    StandInClock::Advance(kFrame);
    StandInClock::Settle(2000ms);
    if (AdsSdk::Instance().Stats().loadsFilled > 0) break;
    rt.Frame(kFrame);
  }
  ASSERT_EQ(AdsSdk::Instance().Stats().loadsFilled, 1);
  EXPECT_EQ(broker._rewardedAd, nullptr) << "the load's callback touched the broker itself";
  EXPECT_EQ(rt.mainThread().Pending(), 1u);
  rt.Frame(kFrame);
  EXPECT_NE(broker._rewardedAd, nullptr);
}

TEST_F(BrokerTest, VideoCountsDownInRealTimeAndPausesNothing) {
  LoadSceneNow("MainMenu");
  MediationManager& broker = BootWithAd();
  broker.ShowRewardedAd();
  Frame();
  RewardedVideoOverlay* overlay = Overlay();
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(Time::timeScale(), 1.0f);
  double before = overlay->secondsLeft();
  double gameTime = Time::time();
  Frames(30);
  EXPECT_NEAR(before - overlay->secondsLeft(), 0.5, 1e-3);
  EXPECT_NEAR(Time::time() - gameTime, 0.5, 1e-3) << "the game goes on behind the video";
  // A scene change behind the video leaves it on screen.
  rt.LoadScene("GameplaySD");
  Frame();
  EXPECT_EQ(Overlay(), overlay);
  EXPECT_FALSE(overlay->watchedToEnd());
}

// ---------------------------------------------------------------- timing of the dispatch

TEST_F(BrokerTest, RewardArrivesAFixedRealDelayAfterTheVideoEndsEvenWhenPaused) {
  LoadSceneNow("MainMenu");
  MediationManager& broker = Boot();
  for (float scale : {1.0f, 0.0f}) {
    SCOPED_TRACE(scale);
    ResetFake<3>();
    LoadSceneNow("MainMenu");
    ASSERT_TRUE(FramesUntil([&] { return broker._rewardedAd != nullptr; }));
    Time::SetTimeScale(scale);
    broker.ShowRewardedAd();
    ASSERT_TRUE(FramesUntil([&] { return Overlay() && Overlay()->watchedToEnd(); }));
    double ended = Time::unscaledTime();
    double gameTime = Time::time();
    // The report lands on the next frame; 0.15 s of real time after that, the manager hears.
    while (FakeMenu::received == 0 && Time::unscaledTime() < ended + 1) {
      Frame();
      if (Time::unscaledTime() < ended + MediationManager::kRewardDispatchDelay) {
        EXPECT_EQ(FakeMenu::received, 0) << "early, at " << Time::unscaledTime() - ended;
      }
    }
    ASSERT_EQ(FakeMenu::received, 1);
    EXPECT_GE(FakeMenu::receivedAt - ended, MediationManager::kRewardDispatchDelay - 1e-6);
    EXPECT_LE(FakeMenu::receivedAt - ended, MediationManager::kRewardDispatchDelay + 2 * kFrame);
    if (scale == 0) {
      EXPECT_EQ(Time::time(), gameTime);
    }
    CloseVideo();
    Frames(3);
    Time::SetTimeScale(1);
  }
}

TEST_F(BrokerTest, RewardGoesToWhicheverManagerIsAliveWhenItLands) {
  struct Case {
    const char* askedIn;
    const char* liveAtDispatch;
    int FakeDTSGets, FakeSDGets, FakeUiGets, FakeMenuGets;
  };
  const Case cases[] = {
      {"MainMenu", "MainMenu", 0, 0, 0, 1},
      {"GameplayDTS", "GameplayDTS", 1, 0, 0, 0},
      {"GamePlay_TM", "GamePlay_TM", 0, 0, 1, 0},
      // The player leaves the scene between the reward and its dispatch.
      {"GameplayDTS", "MainMenu", 0, 0, 0, 1},
      {"MainMenu", "GameplaySD", 0, 1, 0, 0},
      {"GameplaySD", "Empty", 0, 0, 0, 0},
  };
  MediationManager* broker = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.askedIn) + " -> " + c.liveAtDispatch);
    ResetFake<0>();
    ResetFake<1>();
    ResetFake<2>();
    ResetFake<3>();
    LoadSceneNow(c.askedIn);
    if (!broker) broker = &Boot();
    ASSERT_TRUE(FramesUntil([&] { return broker->_rewardedAd != nullptr; }));
    log.Clear();
    broker->ShowRewardedAd();
    ASSERT_TRUE(FramesUntil([&] { return Overlay() && Overlay()->watchedToEnd(); }));
    Frame();  // the reward report lands; its dispatch is 0.15 s away
    ASSERT_EQ(TotalReceived(), 0);
    if (std::string(c.askedIn) != c.liveAtDispatch) LoadSceneNow(c.liveAtDispatch);
    ASSERT_TRUE(FramesUntil([&] { return log.Contains("rewarded callback called"); }, 30));
    Frames(30);
    EXPECT_EQ(FakeDTS::received, c.FakeDTSGets);
    EXPECT_EQ(FakeSD::received, c.FakeSDGets);
    EXPECT_EQ(FakeUi::received, c.FakeUiGets);
    EXPECT_EQ(FakeMenu::received, c.FakeMenuGets);
    EXPECT_EQ(log.Count("rewarded callback called"), 1);
    CloseVideo();
    Frames(3);
  }
}

// The fixed order and the "first live one" rule, with handles left behind by dead managers.
TEST_F(BrokerTest, ReceiversTakeTheFirstLiveInFixedOrder) {
  struct Case {
    bool dts, sd, ui, menu;  // which managers exist
    bool dtsDestroyed;       // the mode-1 manager existed, but is gone now
    int expected;            // receiving slot, or -1
  };
  const Case cases[] = {
      {false, false, false, false, false, -1}, {false, false, false, true, false, 3},
      {true, false, false, true, false, 0},    {false, true, true, true, false, 1},
      {false, false, true, true, false, 2},    {true, true, true, true, false, 0},
      {true, false, false, true, true, 3},     {true, false, false, false, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dts << c.sd << c.ui << c.menu << c.dtsDestroyed);
    LoadSceneNow("Empty");
    ResetFake<0>();
    ResetFake<1>();
    ResetFake<2>();
    ResetFake<3>();
    Object& o = rt.CreateObject("Managers");
    if (c.dts) o.AddComponent<FakeDTS>();
    if (c.sd) o.AddComponent<FakeSD>();
    if (c.ui) o.AddComponent<FakeUi>();
    if (c.menu) o.AddComponent<FakeMenu>();
    if (c.dtsDestroyed) {
      Destroy(o.GetComponent<FakeDTS>());
      Frame();
    }
    std::optional<RewardReceiver> got = RewardReceivers::Deliver();
    EXPECT_EQ(got ? int(*got) : -1, c.expected);
    int counts[] = {FakeDTS::received, FakeSD::received, FakeUi::received, FakeMenu::received};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(counts[i], i == c.expected ? 1 : 0) << "slot " << i;
  }
}

TEST_F(BrokerTest, RewardWithNoManagerAliveOnlyLogs) {
  LoadSceneNow("Empty");
  MediationManager& broker = Boot();
  log.Clear();
  broker.AllRewardedAds_Success();
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"rewarded callback called"});
  EXPECT_EQ(TotalReceived(), 0);
}

// ---------------------------------------------------------------- loads and shows that fail

TEST_F(BrokerTest, FailedLoadsAreLoggedLeaveTheSlotEmptyAndAreNotRetried) {
  struct Case {
    AdLoadBehaviour behaviour;
    const char* error;
  };
  const Case cases[] = {
      {AdLoadBehaviour::Fail, "Rewarded ad failed to load an ad with error : No fill"},
      {AdLoadBehaviour::NoAdNoError,
       "Unexpected error: Rewarded load event fired with null ad and null error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    AdsSdk::Instance().Reset();
    AdsSdkDef def;
    def.loadDelaySeconds = 0.01;
    AdsSdk::Instance().Configure(def);
    AdsSdk::Instance().SetLoadBehaviour(c.behaviour);
    MediationManager::instance.Reset();
    log.Clear();
    MediationManager& broker = Boot();
    ASSERT_TRUE(FramesUntil([] { return AdsSdk::Instance().Stats().loadsFailed == 1; }));
    Frames(60);
    EXPECT_EQ(broker._rewardedAd, nullptr);
    EXPECT_EQ(AdsSdk::Instance().Stats().loadsRequested, 1) << "no retry of its own";
    bool logged = false;
    for (const LogEntry& e : log.Entries())
      if (e.text.rfind(c.error, 0) == 0) logged = e.level == LogLevel::Error;
    EXPECT_TRUE(logged);

    // The next request for a video is what loads again.
    broker.ShowRewardedAd();
    EXPECT_TRUE(log.Contains("Rewarded ad is not ready yet."));
    EXPECT_EQ(AdsSdk::Instance().Stats().loadsRequested, 2);
    EXPECT_EQ(AdsSdk::Instance().Stats().shows, 0);
    Destroy(broker.objectRef());
    Frame();
  }
}

TEST_F(BrokerTest, ShowsThatDoNotPayKeepTheGameUntouched) {
  struct Case {
    const char* name;
    AdShowBehaviour behaviour;
    bool keepsSameAd;     // the slot still holds the ad that was asked to show
    int loadsAfterwards;  // loads requested after the show, in all
    const char* logged;
  };
  const Case cases[] = {
      {"refused", AdShowBehaviour::RefuseToShow, false, 1, "Rewarded ad is not ready yet."},
      {"failed to open", AdShowBehaviour::FailToOpen, true, 0,
       "Rewarded ad failed to open full screen content with error : The video player could not "
       "open."},
      {"closed early", AdShowBehaviour::PlayerClosesEarly, false, 1,
       "Rewarded ad full screen content closed."},
  };
  LoadSceneNow("GameplaySD");
  MediationManager& broker = BootWithAd();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(FramesUntil([&] { return broker._rewardedAd != nullptr; }));
    AdsSdk::Instance().SetShowBehaviour(c.behaviour);
    std::shared_ptr<RewardedAd> asked = broker._rewardedAd;
    int loadsBefore = AdsSdk::Instance().Stats().loadsRequested;
    log.Clear();
    broker.ShowRewardedAd();
    ASSERT_TRUE(FramesUntil([&] { return log.Contains(c.logged); }, 120));
    ASSERT_TRUE(FramesUntil([&] { return broker._rewardedAd != nullptr; }));
    Frames(30);
    EXPECT_EQ(Overlay(), nullptr);
    EXPECT_EQ(TotalReceived(), 0);
    EXPECT_FALSE(log.Contains("rewarded callback called"));
    EXPECT_EQ(broker._rewardedAd == asked, c.keepsSameAd);
    EXPECT_EQ(AdsSdk::Instance().Stats().loadsRequested - loadsBefore, c.loadsAfterwards);
    AdsSdk::Instance().SetShowBehaviour(AdShowBehaviour::Play);
  }
}

// ---------------------------------------------------------------- the slot

TEST_F(BrokerTest, AskingBeforeTheFirstLoadEndsStartsASecondAndTheLaterIsHeld) {
  AdsSdkDef def = AdsSdk::Instance().Settings();
  def.loadDelaySeconds = 0.05;
  AdsSdk::Instance().Configure(def);
  LoadSceneNow("MainMenu");
  Object& o = rt.CreateObject("Ads");
  auto* broker = o.AddComponent<MediationManager>();
  rt.Frame(kFrame);  // Start, with no waiting for the load it sends
  broker->ShowRewardedAd();
  EXPECT_TRUE(log.Contains("Rewarded ad is not ready yet."));
  ASSERT_TRUE(FramesUntil([] { return AdsSdk::Instance().Stats().loadsFilled == 2; }));
  Frames(2);
  ASSERT_NE(broker->_rewardedAd, nullptr);
  EXPECT_EQ(broker->_rewardedAd->serial(), 2u);
  EXPECT_EQ(log.Count("Loading rewarded ad."), 2);
  EXPECT_EQ(AdsSdk::Instance().Stats().shows, 0);
  Frames(30);
  EXPECT_EQ(TotalReceived(), 0);
}

TEST_F(BrokerTest, RequestDropsTheHeldAdAndDestroyReleasesIt) {
  MediationManager& broker = BootWithAd();
  std::shared_ptr<RewardedAd> first = broker._rewardedAd;
  log.Clear();
  broker.RequestRewardedAd();
  EXPECT_EQ(log.Lines(),
            (std::vector<std::string>{"Destroying rewarded ad.", "Loading rewarded ad."}));
  EXPECT_TRUE(first->destroyed());
  EXPECT_EQ(broker._rewardedAd, nullptr);
  ASSERT_TRUE(FramesUntil([&] { return broker._rewardedAd != nullptr; }));

  log.Clear();
  broker.LogResponseInfoRewarded();
  EXPECT_EQ(log.Lines(), std::vector<std::string>{broker._rewardedAd->ResponseInfo()});
  broker.DestroyRewardedAd();
  broker.DestroyRewardedAd();
  EXPECT_EQ(log.Count("Destroying rewarded ad."), 1);
  EXPECT_EQ(broker._rewardedAd, nullptr);
  log.Clear();
  broker.LogResponseInfoRewarded();
  EXPECT_TRUE(log.Lines().empty());
}

// ---------------------------------------------------------------- set-up

TEST_F(BrokerTest, TheFirstBrokerStaysTheInstance) {
  MediationManager& first = BootWithAd();
  // Its scene is loaded again: a second broker wakes and starts.
  Object& again = rt.CreateObject("Ads");
  auto* second = again.AddComponent<MediationManager>();
  Frames(10);
  EXPECT_EQ(MediationManager::instance.get(), &first);
  EXPECT_EQ(AdsSdk::Instance().Stats().loadsRequested, 1) << "only the first loads";
  EXPECT_EQ(second->_rewardedAd, nullptr);
  EXPECT_EQ(first.object().scene(), rt.persistentScene());

  // Once the first is gone for good, the next broker that wakes takes over.
  Destroy(first.objectRef());
  Frame();
  Object& later = rt.CreateObject("Ads");
  auto* third = later.AddComponent<MediationManager>();
  EXPECT_EQ(MediationManager::instance.get(), third);
}

TEST_F(BrokerTest, ShowAnalyticsIsTheGameWideSwitch) {
  MediationManager& broker = Boot();
  EXPECT_TRUE(broker.showAnalytics) << "on by default";
  broker.showAnalytics = false;
  EXPECT_FALSE(AnalyticsEnabled());
  SetAnalyticsEnabled(true);
  EXPECT_TRUE(MediationManager::instance->showAnalytics);
  SetAnalyticsEnabled(false);
  EXPECT_FALSE(broker.showAnalytics);
  SetAnalyticsEnabled(true);
}

TEST_F(BrokerTest, NetworkManagerLogsEveryAdapter) {
  AdsSdkDef def = AdsSdk::Instance().Settings();
  def.adapters = {{"LocalVideo", AdapterState::Ready}, {"HouseAds", AdapterState::NotReady}};
  AdsSdk::Instance().Configure(def);
  rt.CreateObject("Network").AddComponent<MediationNetworkManager>();
  ASSERT_TRUE(FramesUntil([&] { return log.ContainsSubstring("Adapter: LocalVideo"); }));
  Frames(2);
  EXPECT_TRUE(log.Contains("Adapter: LocalVideo is initialized."));
  EXPECT_TRUE(log.Contains("Adapter: HouseAds not ready."));
  EXPECT_EQ(AdsSdk::Instance().Stats().initializations, 1);
}

// ---------------------------------------------------------------- many threads at once

// The network's thread raising thousands of events while the frame loop asks for videos at
// random and changes scene: every reward the network grants reaches exactly one live manager.
// Run in a ThreadSanitizer build, this is also the race check of the ad slot.
TEST_F(BrokerTest, StressEveryEarnedRewardIsDispatchedOnce) {
  AdsSdkDef def;
  def.initDelaySeconds = 0;
  def.loadDelaySeconds = 0;
  def.videoSeconds = 2 * kFrame;
  def.autoCloseSeconds = 0;
  AdsSdk::Instance().Configure(def);
  LoadSceneNow("MainMenu");
  Object& o = rt.CreateObject("Ads");
  MediationManager* broker = o.AddComponent<MediationManager>();
  o.AddComponent<MediationNetworkManager>();

  std::mt19937 random(7);
  const char* scenes[] = {"MainMenu", "GameplayDTS", "GameplaySD", "GamePlay_TM"};
  const AdShowBehaviour shows[] = {AdShowBehaviour::Play, AdShowBehaviour::Play,
                                   AdShowBehaviour::Play, AdShowBehaviour::PlayerClosesEarly,
                                   AdShowBehaviour::FailToOpen};
  auto deadline = std::chrono::steady_clock::now() + 20s;
  long frames = 0;
  while (AdsSdk::Instance().Stats().rewards < 1000 && std::chrono::steady_clock::now() < deadline) {
    // No waiting for the network here: its events land whenever they land.
    rt.Frame(kFrame);
    ++frames;
    int roll = int(random() % 100);
    if (roll < 40) {
      AdsSdk::Instance().SetShowBehaviour(shows[random() % std::size(shows)]);
      broker->ShowRewardedAd();
    } else if (roll < 45) {
      rt.LoadScene(scenes[random() % std::size(scenes)]);
    }
    if (frames % 8 == 0) std::this_thread::yield();
  }
  // Let everything in flight land: the last rewards are 0.15 s away.
  AdsSdk::Instance().SetShowBehaviour(AdShowBehaviour::Play);
  for (int i = 0; i < 120; ++i) Frame();
  AdsSdkStats stats = AdsSdk::Instance().Stats();
  EXPECT_GE(stats.rewards, 1000) << "timed out after " << frames << " frames";
  EXPECT_GT(stats.opened + stats.closed + stats.loadsFilled + stats.failedToOpen, 3000);
  EXPECT_EQ(TotalReceived(), stats.rewards);
  EXPECT_EQ(log.Count("rewarded callback called"), stats.rewards);
  EXPECT_EQ(log.Count("Rewarded ad granted a reward: 1 Reward"), stats.rewards);
  EXPECT_EQ(MediationManager::instance.get(), broker);
}

}  // namespace
}  // namespace ink
