// Mode 1's purse, skins, hints, rewarded videos and rating screen, on a small scene built in
// code: what the store screen and the win screen show, and what the saved progress holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/platform/ads_sdk.h"
#include "engine/platform/analytics_sink.h"
#include "engine/platform/event_sdk.h"
#include "engine/platform/review_api.h"
#include "engine/platform/url_opener.h"
#include "engine/store/prefs.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/dts/game_manager_dts.h"
#include "game/dts/level_handler_dts.h"
#include "game/services/analytics_connection.h"
#include "game/services/analytics_switch.h"
#include "game/services/app_rating.h"
#include "game/services/mediation_manager.h"
#include "game/shell/outside_links.h"
#include "game/shell/progress_keys.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

// Runs the mode-1 manager on a scene made of bare screens and labels, and compares what it shows
// with what it saves. A test writes coins, owned skins and the look to the preferences, then Play
// saves the level number and loads the scene, whose loader callback builds a fresh manager that
// starts from those saved values. After that the tests press the manager's buttons directly or pay
// a reward, and step whole frames where a wait is involved. Tables of cases share one runtime but
// open a new in-memory store for each case, so nothing bought in one case reaches the next.
constexpr double kFrame = 1.0 / 60.0;
constexpr int kSkins = 4;

// Marks skins as owned straight in the preferences, with no charge, event or selection. Own({1,
// 2}) sets unlockedSkin1 and unlockedSkin2 to 1. Call it before Play, so that the prices and the
// next character are worked out with these skins owned. Skin 0 needs no key: a fresh store already
// labels it "Unlocked".
void Own(std::initializer_list<int> skins) {
  for (int s : skins) Prefs::SetInt("unlockedSkin" + std::to_string(s), 1);
}

// The mode-1 scene as far as the purse and the store go: the manager with every screen of the
// store, the win screen and the rating screen, and a level whose handler holds the hint.
class DtsEconomyTest : public ::testing::Test {
 protected:
  // The singletons and platform services are process-wide and outlast a test, so each is brought
  // back to its starting state here, before the first object is created. The store is put in place
  // first, so that preferences read from then on come from this test's own memory database.
  void SetUp() override {
    SetLogToStderr(false);
    Prefs::Use(store.get());
    SetAnalyticsUserDir(dir.string());
    SetAnalyticsEnabled(true);
    UrlOpener::ClearRecord();
    ReviewApi::Instance().Reset();
    AdsSdk::Instance().Reset();
    GameManagerDTS::instance.Reset();
    LevelHandlerDTS::instance.Reset();
    MediationManager::instance.Reset();

    Object& services = rt.CreateObject("Services");
    // Kept across scene loads, because Play loads a scene every time and the reports must go on
    // reaching the same connection.
    rt.DontDestroyOnLoad(services);
    services.AddComponent<AnalyticsConnection>();

    // An empty string means the load succeeded, which is what Play asserts. A name other than
    // GameplayDTS gives an empty scene without an error.
    rt.SetSceneLoader([this](std::string_view name, Id scene) -> std::string {
      if (name == "GameplayDTS") BuildGameplay(scene);
      return {};
    });
  }

  void TearDown() override {
    AdsSdk::Instance().Reset();  // while the runtime lives: nothing may post into it later
    ReviewApi::Instance().Reset();
    EventSdk::Instance().Reset();
    SetAnalyticsUserDir("");
    SetAnalyticsEnabled(true);
    UrlOpener::ClearRecord();
    // The time scale is global, and the popup test leaves it at 0.
    Time::SetTimeScale(1);
    // Preferences hold a plain pointer to the fixture's store, so it is taken back before the
    // store is destroyed.
    Prefs::Use(nullptr);
    SetLogToStderr(true);
  }

  // Made hidden, so a screen that a test finds shown was turned on by the manager and not by the
  // set-up.
  ObjectRef Screen(Id scene, const std::string& name) {
    Object& o = rt.CreateObject(name, scene);
    o.SetActive(false);
    return o.ref();
  }
  Ref<Text> Label(Id scene, const std::string& name) {
    return rt.CreateObject(name, scene).AddComponent<Text>();
  }
  // The place in the list is the number the manager uses, for example the skin number, so
  // ShownIndices can be compared with skin numbers directly.
  std::vector<ObjectRef> Screens(Id scene, const std::string& name, int n) {
    std::vector<ObjectRef> out;
    for (int i = 0; i < n; ++i) out.push_back(Screen(scene, name + std::to_string(i)));
    return out;
  }

  // Fills the references that the purse, the store, the win screen and the rating need. There is
  // no level controller and there are no characters, so tests call the manager's methods
  // themselves instead of playing a level to its end.
  void BuildGameplay(Id scene) {
    Object& m = rt.CreateObject("Manager", scene);
    auto* gm = m.AddComponent<GameManagerDTS>();
    gm->loadingScreen = Screen(scene, "Loading");
    gm->animatedCoins = Screen(scene, "Coins");
    gm->hintsAdLable = Screen(scene, "HintVideoLabel");
    gm->coinsText = {Label(scene, "Purse"), Label(scene, "StorePurse")};
    gm->storeCoin = Screen(scene, "StoreCoin");
    gm->notEnoughCoins = Screen(scene, "NotEnoughCoins");
    gm->characterUnlocked = Screens(scene, "Unlocked", kSkins);
    for (int s = 0; s < kSkins; ++s) gm->pricesTexts.push_back(Label(scene, "Price"));
    gm->selectedImgs = Screens(scene, "Selected", kSkins);
    gm->watchVideoToUnlockSkinScreens = Screens(scene, "SkinOffer", kSkins);
    for (int s = 0; s < kSkins; ++s) {
      ObjectRef picture = Screen(scene, "WinSkin" + std::to_string(s));
      Object& fill = rt.CreateObject("Fill", scene);
      // The fill has to be the picture's first child, since PictureFill reads child 0. It starts
      // at 0, so a value seen later was set by the manager.
      fill.transform().SetParent(&picture->transform());
      fill.AddComponent<Image>()->SetFillAmount(0);
      gm->completeScreenSkins.push_back(picture);
    }
    Object& bar = rt.CreateObject("ProgressBar", scene);
    bar.AddComponent<Image>()->SetFillAmount(0);
    gm->percFiller = bar.ref();
    // This button, the next-character group and the store button start active, unlike the screens,
    // because the tests check that the manager hides them.
    gm->watchVideoPercBtn = rt.CreateObject("NextCharacterVideo", scene).ref();
    gm->animatedCoins2 = Screen(scene, "Coins200");
    gm->percentageText = Label(scene, "Percent");
    gm->completeScreenFiller = rt.CreateObject("NextCharacter", scene).ref();
    // Six images for five stars: the rating test expects stars 1 to 5 at indices 1 to 5, and index
    // 0 dark in each of its cases.
    gm->starImages = Screens(scene, "Star", 6);
    gm->rateUsScreen = Screen(scene, "RateUs");
    gm->storeBtn = rt.CreateObject("StoreButton", scene).ref();

    Object& levelRoot = rt.CreateObject("Level", scene);
    auto* handler = levelRoot.AddComponent<LevelHandlerDTS>();
    handler->hint = Screen(scene, "Hint");
  }

  // Sixty calls make one second, since kFrame is 1/60. Each frame first waits up to two seconds
  // for the main-thread queue to settle, so work from other threads doesn't make the frame counts
  // vary. A failed ASSERT leaves only this helper; the calling test carries on.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(rt.mainThread().WaitSettled(2000ms));
      rt.Frame(kFrame);
    }
  }
  void Play(int level) {
    // The level number has to be saved before the load, because the new manager takes it from the
    // preferences. The single frame afterwards lets the start screen fill in before a test looks
    // at it.
    Prefs::SetInt("currentLevelNumberDTS", level);
    ASSERT_EQ(rt.LoadSceneNow("GameplayDTS"), "");
    Frames(1);
  }
  // A broker whose network never fills, so each request for a video shows up in the log.
  void AddEmptyBroker() {
    AdsSdkDef def;
    // No delay before start-up and a load answer after 0.01 s, less than one frame of about 0.017
    // s, keep the broker from holding up the tests.
    def.initDelaySeconds = 0;
    def.loadDelaySeconds = 0.01;
    AdsSdk::Instance().Configure(def);
    AdsSdk::Instance().SetLoadBehaviour(AdLoadBehaviour::Fail);
    Object& o = rt.CreateObject("Ads");
    o.AddComponent<MediationManager>();
  }
  // Pays the reward as the broker does once a video has been watched.
  void Reward(int index) {
    // Sets the number directly instead of going through ShowRewarded, so neither its refusals nor
    // the stored hints come into play. The tests use 2 for the hint, 6 for skin 3, 7 for the level
    // bonus, 8 for the next character and 9 for 200 coins.
    gm().rewardedIndex = index;
    gm().ShowRewardedComplete();
  }

  GameManagerDTS& gm() { return *GameManagerDTS::instance; }
  static bool Shown(const ObjectRef& o) { return o->activeSelf(); }
  static float FillOf(const ObjectRef& o) { return o->GetComponent<Image>()->fillAmount(); }
  static float PictureFill(const ObjectRef& picture) {
    return FillOf(picture->transform().GetChild(0).object().ref());
  }
  // Returning the whole set of shown entries lets one comparison prove both that the right one is
  // on and that the others are off.
  std::vector<int> ShownIndices(const std::vector<ObjectRef>& list) {
    std::vector<int> out;
    for (size_t i = 0; i < list.size(); ++i)
      if (Shown(list[i])) out.push_back(int(i));
    return out;
  }
  Strings PriceLabels() {
    Strings out;
    for (const Ref<Text>& t : gm().pricesTexts) out.push_back(t->text);
    return out;
  }
  int Coins() { return Prefs::GetInt("totalCoinsDTS", 0); }
  Strings SkinEvents() {
    Strings out;
    // Reads the file afresh on each call, in the order written. If there is no file yet the loop
    // doesn't run, so "nothing reported" and "no file" both give an empty list.
    std::ifstream in(dir / "analytics" / "events.jsonl");
    for (std::string line; std::getline(in, line);) {
      auto r = nlohmann::json::parse(line);
      if (r["name"] == "skin_unlocked_v1") out.push_back(r["parameters"]["skin_unlocked_"]);
    }
    return out;
  }

  // Members are destroyed in reverse order: the runtime with its objects goes first, then the
  // store, then the folder the reports were written to.
  ScratchDir dir{"dts-economy"};
  std::unique_ptr<Store> store = Store::Open(":memory:");
  Runtime rt;
};

// ---------------------------------------------------------------- start screen

TEST_F(DtsEconomyTest, AFreshStoreShowsSkinZeroThePricesAndTheFirstCharacterAtTwentyPercent) {
  Play(1);
  EXPECT_EQ(PriceLabels(), (Strings{"Unlocked", "100", "200", "300"}));
  EXPECT_EQ(ShownIndices(gm().selectedImgs), std::vector<int>{0});
  EXPECT_EQ(gm().coinsText[0]->text, "0");
  EXPECT_EQ(gm().coinsText[1]->text, "0");
  EXPECT_EQ(gm().nextCharacterNum, 1);
  EXPECT_EQ(gm().percentageText->text, "20%");
  EXPECT_FLOAT_EQ(FillOf(gm().percFiller), 0.2f);
  EXPECT_EQ(ShownIndices(gm().completeScreenSkins), std::vector<int>{1});
  EXPECT_FLOAT_EQ(PictureFill(gm().completeScreenSkins[1]), 0.2f);
  EXPECT_TRUE(Shown(gm().hintsAdLable)) << "no stored hint: the hint button offers a video";
}

// The next character is the lowest skin not owned, and its progress is the level number over five
// times the skin number, capped at 1. Skin 1 at level 3 is 3/5, or 60%, and at level 9 it stays at
// 100%. Skin 3 at level 1 is 1/15, or 6.67%, which is cut to "6%" and not rounded to 7, while the
// fill keeps the exact fraction.
TEST_F(DtsEconomyTest, NextCharacterProgressCountsTheLevelNumberAndCutsThePercent) {
  struct Case {
    std::set<int> owned;
    int level;
    int next;
    const char* percent;
    float fill;
  };
  const Case cases[] = {
      {{}, 3, 1, "60%", 0.6f},        {{}, 9, 1, "100%", 1},
      {{1}, 7, 2, "70%", 0.7f},       {{2}, 7, 1, "100%", 1},  // the lowest one not owned
      {{1, 2}, 1, 3, "6%", 1 / 15.f}, {{1, 2}, 14, 3, "93%", 14 / 15.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Format("level {0}, next {1}", c.level, c.next));
    // The assignment destroys the old store while the preferences still point at it, so the next
    // line must follow at once, before anything reads or writes a preference.
    store = Store::Open(":memory:");
    Prefs::Use(store.get());
    for (int s : c.owned) Own({s});
    Play(c.level);
    EXPECT_EQ(gm().nextCharacterNum, c.next);
    EXPECT_EQ(gm().percentageText->text, c.percent);
    EXPECT_FLOAT_EQ(FillOf(gm().percFiller), c.fill);
    EXPECT_FLOAT_EQ(PictureFill(gm().completeScreenSkins[size_t(c.next)]), c.fill);
    EXPECT_TRUE(Shown(gm().completeScreenFiller));
  }
}

TEST_F(DtsEconomyTest, WithEverySkinOwnedTheNextCharacterGroupIsHidden) {
  Own({1, 2, 3});
  Play(4);
  EXPECT_FALSE(Shown(gm().completeScreenFiller));
  EXPECT_EQ(PriceLabels(), (Strings{"Unlocked", "Unlocked", "Unlocked", "Unlocked"}));
}

TEST_F(DtsEconomyTest, EveryFifthLevelFromTenOffersTheFirstSkinNotOwnedByVideo) {
  struct Case {
    int level;
    std::set<int> owned;
    bool alternateLook;
    std::vector<int> offers;
  };
  // Level 10 with skins 1 and 2 owned offers 3, and level 25 with 1 owned offers 2. Level 5 is too
  // early, 12 is no multiple of five, and at 20 nothing is left to offer. The alternate look
  // suppresses the offer even at level 10.
  const Case cases[] = {
      {10, {1, 2}, false, {3}},   {15, {}, false, {1}}, {25, {1}, false, {2}},
      {5, {}, false, {}},         {12, {}, false, {}},  {10, {}, true, {}},
      {20, {1, 2, 3}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    store = Store::Open(":memory:");
    Prefs::Use(store.get());
    for (int s : c.owned) Own({s});
    if (c.alternateLook) Prefs::SetInt("changeQuorlin", 1);
    Play(c.level);
    EXPECT_EQ(ShownIndices(gm().watchVideoToUnlockSkinScreens), c.offers);
    // The alternate look sells no skins.
    EXPECT_EQ(Shown(gm().storeBtn), !c.alternateLook);
    // Checked only for the alternate look, because in the normal look the group also depends on
    // ownership: with skins 1 to 3 owned, as at level 20, it is hidden too.
    if (c.alternateLook) {
      EXPECT_FALSE(Shown(gm().completeScreenFiller));
    }
  }
}

// ---------------------------------------------------------------- buying skins

TEST_F(DtsEconomyTest, BuyingASkin) {
  struct Case {
    const char* name;
    int coins;
    std::set<int> owned;
    int skin;
    int coinsAfter;
    int selectedAfter;
    bool popup;
    Strings reported;
  };
  // Skin 2 costs 200, so 250 coins leave 50. With 99 coins skin 1 at 100 is refused: the purse and
  // the selection stay, and only the popup opens. Skins already owned, skin 0 among them, are
  // selected at no cost and without an event, even with an empty purse.
  const Case cases[] = {
      {"enough coins", 250, {}, 2, 50, 2, false, {"police"}},
      {"one coin short", 99, {}, 1, 99, 0, true, {}},
      {"already owned", 0, {3}, 3, 0, 3, false, {}},
      {"the free skin", 0, {}, 0, 0, 0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store = Store::Open(":memory:");
    Prefs::Use(store.get());
    // The event service may still be writing the last case's lines from its own thread.
    EventSdk::Instance().Shutdown();
    std::error_code ec;
    // Clears the earlier cases' events, which SkinEvents would otherwise count again. The
    // error-code form keeps a folder that doesn't exist yet from throwing.
    fs::remove_all(dir / "analytics", ec);
    Prefs::SetInt("totalCoinsDTS", c.coins);
    for (int s : c.owned) Own({s});
    Play(1);
    gm().BuySkin(c.skin);
    EXPECT_EQ(Coins(), c.coinsAfter);
    EXPECT_EQ(gm().coinsText[1]->text, std::to_string(c.coinsAfter));
    EXPECT_EQ(Prefs::GetInt("selectedSkin", 0), c.selectedAfter);
    EXPECT_EQ(Shown(gm().notEnoughCoins), c.popup);
    EXPECT_EQ(SkinEvents(), c.reported);
    if (!c.popup) {
      EXPECT_EQ(ShownIndices(gm().selectedImgs), std::vector<int>{c.skin});
      EXPECT_EQ(PriceLabels()[size_t(c.skin)], "Unlocked");
      EXPECT_FALSE(Shown(gm().storeCoin));
    } else {
      EXPECT_EQ(PriceLabels()[size_t(c.skin)], "100");
      EXPECT_EQ(ShownIndices(gm().selectedImgs), std::vector<int>{0});
    }
  }
}

TEST_F(DtsEconomyTest, ABoughtSkinIsChargedAndAnnouncedOnce) {
  Prefs::SetInt("totalCoinsDTS", 250);
  Play(1);
  gm().BuySkin(2);
  EXPECT_EQ(ShownIndices(gm().characterUnlocked), std::vector<int>{2});
  EXPECT_EQ(gm().nextCharacterNum, 1) << "skin 1 is still the next one to earn";
  // Closed by hand, so that a second announcement of skin 2 would show up below. Switching to skin
  // 0 and back must leave the purse at 250 - 200 = 50 and the event list at one entry.
  gm().characterUnlocked[2]->SetActive(false);
  gm().BuySkin(0);
  gm().BuySkin(2);
  EXPECT_EQ(Coins(), 50);
  EXPECT_TRUE(ShownIndices(gm().characterUnlocked).empty());
  EXPECT_EQ(SkinEvents(), Strings{"police"});
  Play(2);
  EXPECT_EQ(ShownIndices(gm().selectedImgs), std::vector<int>{2}) << "the choice is saved";
}

TEST_F(DtsEconomyTest, ASkinWonByVideoCostsNothingAndLeavesTheProgressAsItWas) {
  Prefs::SetInt("totalCoinsDTS", 40);
  Play(3);
  // At level 3 the next character is skin 1 at 3/5. Winning skin 3 doesn't alter that, so the
  // label stays at 60%.
  Reward(6);  // skin 3
  EXPECT_EQ(Coins(), 40);
  EXPECT_EQ(Prefs::GetInt("unlockedSkin3", 0), 1);
  EXPECT_EQ(Prefs::GetInt("selectedSkin", 0), 3);
  EXPECT_EQ(PriceLabels()[3], "Unlocked");
  EXPECT_EQ(gm().percentageText->text, "60%");
  EXPECT_FALSE(gm().videoWatched);
  gm().BuySkin(0);  // a later change by hand recomputes it
  EXPECT_EQ(gm().nextCharacterNum, 1);
}

TEST_F(DtsEconomyTest, TheNextCharacterVideoGivesItAtFullProgress) {
  Prefs::SetInt("totalCoinsDTS", 10);
  Play(3);
  // Level 3 had reached 60%. The video gives skin 1 and fills both bars, and the win screen stays
  // on skin 1 at 100% instead of moving on to skin 2 at 30%.
  Reward(8);
  EXPECT_EQ(Prefs::GetInt("unlockedSkin1", 0), 1);
  EXPECT_EQ(Prefs::GetInt("selectedSkin", 0), 1);
  EXPECT_EQ(Coins(), 10);
  EXPECT_EQ(gm().percentageText->text, "100%");
  EXPECT_FLOAT_EQ(FillOf(gm().percFiller), 1);
  EXPECT_FLOAT_EQ(PictureFill(gm().completeScreenSkins[1]), 1);
  EXPECT_FALSE(Shown(gm().watchVideoPercBtn));
}

TEST_F(DtsEconomyTest, TwoHundredCoinsByVideoAndThePopupsGoAfterASecondEvenWhenPaused) {
  Play(1);
  gm().BuySkin(3);
  ASSERT_TRUE(Shown(gm().notEnoughCoins));
  // With game time stopped, the popups can close only if their waits run on real time. No frame
  // passes between opening the two, so both are still there after 59 frames and gone on the 60th.
  Time::SetTimeScale(0);
  Reward(9);
  EXPECT_EQ(Coins(), 200);
  EXPECT_EQ(gm().coinsText[0]->text, "200");
  EXPECT_TRUE(Shown(gm().animatedCoins2));
  Frames(59);
  EXPECT_TRUE(Shown(gm().animatedCoins2));
  EXPECT_TRUE(Shown(gm().notEnoughCoins));
  Frames(1);
  EXPECT_FALSE(Shown(gm().animatedCoins2));
  EXPECT_FALSE(Shown(gm().notEnoughCoins));
}

// ---------------------------------------------------------------- the level reward

TEST_F(DtsEconomyTest, TheBonusVideoAndTheNextButtonPayOnlyOnceBetweenThem) {
  struct Case {
    const char* name;
    bool videoFirst;
    int coins;
  };
  // The bonus is worth 150 and the plain claim 50, and whichever comes first shuts out the other.
  // Totals of 200 would mean both had paid.
  for (const Case& c : {Case{"video first", true, 150}, Case{"button first", false, 50}}) {
    SCOPED_TRACE(c.name);
    store = Store::Open(":memory:");
    Prefs::Use(store.get());
    Play(6);
    gm().CompleteLevelNew();
    if (c.videoFirst) {
      Reward(7);
      gm().NextLevel();
    } else {
      gm().NextLevel();
      Frames(61);  // the claim has paid when the late bonus lands
      Reward(7);
    }
    // Four seconds cover the claim, the save and the loading screen, so a second payment would
    // have landed by now. The level goes from 6 to 7 in both orders.
    Frames(240);
    EXPECT_EQ(Coins(), c.coins);
    EXPECT_EQ(Prefs::GetInt("currentLevelNumberDTS", 0), 7);
  }
}

TEST_F(DtsEconomyTest, AWatchedVideoPaysTheManagerOfTheLiveScene) {
  AdsSdkDef def;
  def.initDelaySeconds = 0;
  def.loadDelaySeconds = 0.01;
  def.videoSeconds = 1;
  def.autoCloseSeconds = 0.1;
  AdsSdk::Instance().Configure(def);
  Object& ads = rt.CreateObject("Ads");
  // The broker is made before the scene and has to survive its load, so that the reward finds the
  // manager Play creates afterwards.
  rt.DontDestroyOnLoad(ads);
  auto* broker = ads.AddComponent<MediationManager>();
  Play(1);
  // Waits at most 120 frames for a video to load and stops as soon as one is there. The later loop
  // has up to 300 frames for the one-second video, its closing and the payment.
  for (int i = 0; i < 120 && !broker->_rewardedAd; ++i) Frames(1);
  ASSERT_TRUE(broker->_rewardedAd);
  gm().ShowRewarded(9);
  for (int i = 0; i < 300 && Coins() == 0; ++i) Frames(1);
  EXPECT_EQ(Coins(), 200);
}

// ---------------------------------------------------------------- hints and video requests

TEST_F(DtsEconomyTest, StoredHintsShowTheHintWithoutAVideoUntilTheyRunOut) {
  AddEmptyBroker();
  Prefs::SetInt("availableHints", 3);
  Play(4);
  EXPECT_FALSE(Shown(gm().hintsAdLable));
  LogCapture log;
  for (int left = 2; left >= 0; --left) {
    // Hidden before each press, so that the hint must be shown again each time. The stored count
    // goes 3, 2, 1, 0, and the video label comes back with the last one used.
    LevelHandlerDTS::instance->hint->SetActive(false);
    gm().ShowRewarded(2);
    EXPECT_TRUE(Shown(LevelHandlerDTS::instance->hint));
    EXPECT_EQ(Prefs::GetInt("availableHints", -1), left);
  }
  EXPECT_TRUE(Shown(gm().hintsAdLable));
  EXPECT_EQ(log.Count("Rewarded ad is not ready yet."), 0);
  gm().ShowRewarded(2);
  EXPECT_EQ(log.Count("Rewarded ad is not ready yet."), 1) << "now the hint costs a video";
  EXPECT_EQ(gm().rewardedIndex, 2);
}

TEST_F(DtsEconomyTest, VideoRequestsAreRefusedOnceTheyCanNoLongerPay) {
  struct Case {
    int reward;
    bool drawn;
    bool claimed;
    bool asked;
  };
  const Case cases[] = {
      {1, true, true, true},                             // a skip is always worth it
      {2, true, false, false},                           // no hint once the line is down
      {2, false, false, true}, {3, true, false, true},   // skins are still on offer
      {9, true, false, true},  {9, false, true, false},  // the level is being left
      {7, false, false, true},
  };
  AddEmptyBroker();
  for (const Case& c : cases) {
    SCOPED_TRACE(Format("reward {0}, drawn {1}, claimed {2}", c.reward, c.drawn, c.claimed));
    Play(4);
    gm().hasDrawn = c.drawn;
    gm().hasClaimed = c.claimed;
    LogCapture log;
    gm().ShowRewarded(c.reward);
    // The network never fills, so a request that gets through leaves one "not ready" line and a
    // refused one leaves none. The capture is opened after Play, so lines from the load aren't
    // counted.
    EXPECT_EQ(log.Count("Rewarded ad is not ready yet."), c.asked ? 1 : 0);
    EXPECT_EQ(gm().rewardedIndex, c.reward) << "the number is written either way";
  }
}

TEST_F(DtsEconomyTest, AfterTheLineIsDownTheHintButtonShowsNothing) {
  AddEmptyBroker();
  Prefs::SetInt("availableHints", 2);
  Play(4);
  gm().hasDrawn = true;
  gm().ShowRewarded(2);
  EXPECT_FALSE(Shown(LevelHandlerDTS::instance->hint));
  EXPECT_EQ(Prefs::GetInt("availableHints", -1), 1) << "a stored hint is still used";
  Reward(2);
  EXPECT_FALSE(Shown(LevelHandlerDTS::instance->hint));
}

// ---------------------------------------------------------------- rating

// Seeds whose first pick from {0, 1} is the given one.
uint32_t SeedPicking(int pick) {
  // Tries seeds from 1 upward until the first draw gives the wanted number. Range leaves out its
  // upper bound, so only 0 and 1 can come up, and with another pick the loop would never end.
  for (uint32_t seed = 1;; ++seed) {
    RandomSource probe(seed);
    if (probe.Range(0, 2) == pick) return seed;
  }
}

TEST_F(DtsEconomyTest, EverySeventhLevelOffersEitherTheRatingScreenOrTheStoreReview) {
  struct Case {
    const char* name;
    int level;
    int pick;
    bool rated;
    bool reviewedBefore;
    bool screen;
    bool review;
  };
  const Case cases[] = {
      {"screen", 14, 1, false, false, true, false},
      {"screen, rated already", 14, 1, true, false, false, false},
      {"review", 7, 0, false, false, false, true},
      {"review, asked already", 7, 0, false, true, false, false},
      {"not a seventh level", 13, 0, false, false, false, false},
      {"not a seventh level either", 15, 1, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store = Store::Open(":memory:");
    Prefs::Use(store.get());
    ReviewApi::Instance().Reset();
    Object& rating = rt.CreateObject("Rating");
    rating.AddComponent<AppRating>();
    if (c.rated) Prefs::SetInt("hasUserRatedDTS", 1);
    if (c.reviewedBefore) Prefs::SetInt("inappReviewDTS", 1);
    // Seeded right before the load, so that the choice between screen and review is the first
    // draw. Another draw before that choice would use up the picked number and upset the table.
    rt.random().Seed(SeedPicking(c.pick));
    Play(c.level);
    EXPECT_EQ(Shown(gm().rateUsScreen), c.screen);
    EXPECT_EQ(ReviewApi::Instance().requestsStarted(), c.review ? 1 : 0);
    EXPECT_EQ(Prefs::GetInt("inappReviewDTS", 0), c.review || c.reviewedBefore ? 1 : 0);
    // The runtime is shared by the cases, so the rating object is removed before the next one adds
    // its own.
    rt.DestroyImmediate(rating);
  }
}

TEST_F(DtsEconomyTest, StarsAndSubmitOnTheRatingScreen) {
  struct Case {
    int stars;
    bool screenStays;
    bool storeOpened;
  };
  for (const Case& c : {Case{0, true, false}, Case{3, false, false}, Case{5, true, true}}) {
    SCOPED_TRACE(c.stars);
    store = Store::Open(":memory:");
    Prefs::Use(store.get());
    UrlOpener::ClearRecord();
    Play(2);
    gm().rateUsScreen->SetActive(true);
    // Five stars first, so the second call has to put stars out as well as light them: with 3,
    // stars 4 and 5 must go dark again.
    gm().GiveStars(5);
    gm().GiveStars(c.stars);
    std::vector<int> lit;
    for (int s = 1; s <= c.stars; ++s) lit.push_back(s);
    EXPECT_EQ(ShownIndices(gm().starImages), lit);
    gm().RateUs();
    EXPECT_EQ(Shown(gm().rateUsScreen), c.screenStays);
    EXPECT_EQ(UrlOpener::Opened(), c.storeOpened ? Strings{Links().storePage} : Strings{});
    EXPECT_EQ(Prefs::GetInt("hasUserRatedDTS", 0), 1);
  }
  // The last case, with five stars, left the screen open, so there is something to close.
  gm().CloseRateUs();
  EXPECT_FALSE(Shown(gm().rateUsScreen));
}

}  // namespace
}  // namespace ink
