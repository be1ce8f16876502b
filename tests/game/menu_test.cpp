// The splash and the main menu as a player meets them: the real game, headless, from a fresh
// user folder; buttons pressed by their paths, rewarded videos watched on the local ads
// network, and what the saved progress holds afterwards.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/input/input_system.h"
#include "engine/platform/ads_sdk.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/device_info.h"
#include "engine/platform/outside_page_popup.h"
#include "engine/platform/url_opener.h"
#include "engine/runner/runner.h"
#include "engine/store/prefs.h"
#include "engine/store/store.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "game/dts/sound_manager_dts.h"
#include "game/services/mediation_manager.h"
#include "game/shell/main_menu_script.h"
#include "game/shell/outside_links.h"
#include "game/shell/progress_keys.h"
#include "game/shell/wifi_checker.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

// Paths are looked up in the active scene. A Lock object holds the Buy and Video buttons of its
// mode.
constexpr const char* kSdLock = "Canvas/Modes/ModeSD/Lock";
constexpr const char* kTmLock = "Canvas/Modes/ModeTM/Lock";

// What the data holds for a mode's scene.
enum class SceneFile { Present, Missing, Broken };

// Drives the whole game through a Runner. A typical round closes the old game, empties the user
// folder, seeds the saved keys, launches, and then presses buttons and compares what is on screen
// with what is in Prefs. The order matters: keys are written while no game is running, and the
// scene files must be as wanted before the launch.
class MenuScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    options.headless = true;
    data = dir / "data";
    // A copy of the game's data in which every mode is built, whoever is building it; a case
    // takes a mode out or breaks its scene with WriteModeScene.
    fs::copy(INKFALL_TEST_DATA_DIR, data, fs::copy_options::recursive);
    // Modes 2 and 3 get a minimal scene, while mode 1 keeps the one from the copied data.
    WriteModeScene(2, SceneFile::Present);
    WriteModeScene(3, SceneFile::Present);
    options.dataDir = data.string();
    options.userDir = (dir / "user").string();
    // Half-second videos that close themselves at the end.
    AdsSdk::Instance().Reset();
    AdsSdkDef ads;
    ads.videoSeconds = 0.5;
    ads.autoCloseSeconds = 0;
    AdsSdk::Instance().Configure(ads);
    DeviceInfoOverride online;
    // Online, so that the connection popup does not appear in the tests.
    online.reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    DeviceInfo::SetOverride(online);
    // The record of opened pages is shared by the process, so entries from an earlier test are
    // dropped.
    UrlOpener::ClearRecord();
  }
  void TearDown() override {
    // The game goes first, before the ads and device settings it runs on are reset.
    runner.reset();
    AdsSdk::Instance().Reset();
    DeviceInfo::ClearOverride();
    SetLogToStderr(true);
  }

  // Replaces the scene file of a mode. The file is removed first, so Missing needs no further
  // step; removing one that is not there is no error.
  void WriteModeScene(int mode, SceneFile what) {
    fs::path file = data / "scenes" / (std::string(MainMenuScript::SceneForMode(mode)) + ".json");
    fs::remove(file);
    if (what == SceneFile::Present) std::ofstream(file) << R"({"objects": [{"name": "ModeRoot"}]})";
    // Valid JSON with a component type the game does not know, so the file exists and parses but
    // the scene cannot be built. The temporary stream closes at the end of the statement, which
    // leaves the file complete before the game reads it.
    if (what == SceneFile::Broken)
      std::ofstream(file)
          << R"({"objects": [{"name": "ModeRoot", "components": [{"type": "NoSuchThing"}]}]})";
  }
  // Writes keys as another mode would have, before the game starts.
  void Seed(std::vector<std::pair<std::string, int>> values) {
    // Opens the same database file the game uses and closes it on return, so the game started next
    // finds the values on disk.
    std::unique_ptr<Store> store =
        Store::Open((fs::path(options.userDir) / "progress.db").string());
    for (auto& [key, value] : values) store->SetInt(key, value);
  }
  // Starts the game (again) and plays until the menu has started.
  void Launch() {
    // The old game is destroyed before the new one is built; a plain assignment would construct
    // the second while the first still lives. The user folder stays, which makes a second launch a
    // restart with the same progress.
    runner.reset();
    runner = std::make_unique<Runner>(options);
    // Init returns an error text, empty on success.
    ASSERT_EQ(runner->Init(), "");
    // 400 is an upper bound in frames, well above the 2.5 s of the splash. A failed ASSERT in a
    // helper leaves only the helper, and the calling test goes on.
    ASSERT_TRUE(runner->StepUntil(
        [] { return MainMenuScript::instance && MainMenuScript::instance->started(); }, 400));
  }
  Runtime& rt() { return runner->runtime(); }
  // Valid once a launch has brought up the menu. Each launch builds a new menu, so the reference
  // should not be kept across one.
  MainMenuScript& menu() { return *MainMenuScript::instance; }
  std::string Scene() { return rt().SceneName(rt().activeScene()); }

  // Records a failure and returns null when the path is missing, so callers must cope with null.
  // Objects kept in the persistent scene are not found this way and are looked up through rt().
  Object* Find(const std::string& path) {
    Object* o = rt().FindByPath(path, rt().activeScene());
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  // A wrong path also gives false, but the failed expectation in Find keeps an EXPECT_FALSE from
  // passing on a misspelt name.
  bool Shown(const std::string& path) {
    Object* o = Find(path);
    return o && o->activeInHierarchy();
  }
  bool Pressable(const std::string& path) {
    Object* o = Find(path);
    Button* b = o ? o->GetComponent<Button>() : nullptr;
    return b && b->IsInteractable();
  }
  std::string Label(const std::string& path) {
    Object* o = Find(path);
    Text* t = o ? o->GetComponent<Text>() : nullptr;
    // A visible marker, so a missing label is not mistaken for an empty one.
    return t ? t->text : "<no text>";
  }
  // The way a scripted click presses a button: only a pressable one.
  void Click(const std::string& path) {
    ASSERT_TRUE(Pressable(path)) << path;
    Find(path)->GetComponent<Button>()->Click();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) runner->Step();
  }
  void Escape() {
    // Press and release go into separate frames, so each is seen on its own and a second call
    // counts as a new press. One call advances the game by two frames.
    InputSystem::Get()->state().Push(InputEvent::KeyDown("escape"));
    Frames(1);
    InputSystem::Get()->state().Push(InputEvent::KeyUp("escape"));
    Frames(1);
  }
  // Presses a video button and waits for the video to end and any reward to land.
  void WatchVideo(const std::function<void()>& press) {
    // A video has to be loaded before the press, or there would be nothing to show.
    ASSERT_TRUE(runner->StepUntil(
        [] { return MediationManager::instance && MediationManager::instance->_rewardedAd; }, 120));
    // Taken before the press, so the wait below ends on this video's closing and not on that of an
    // earlier one.
    int closed = AdsSdk::Instance().Stats().closed;
    press();
    Frames(2);
    EXPECT_TRUE(AdsSdk::Instance().IsShowing());
    EXPECT_EQ(Time::timeScale(), 0) << "the video freezes the game behind it";
    // A video lasts half a second, so 120 frames leave ample room.
    ASSERT_TRUE(runner->StepUntil([&] { return AdsSdk::Instance().Stats().closed > closed; }, 120));
    Frames(20);  // the reward reaches the menu 0.15 s after the network reports it
    EXPECT_EQ(Time::timeScale(), 1);
  }

  ScratchDir dir{"menu"};
  fs::path data;
  RunOptions options;
  std::unique_ptr<Runner> runner;
};

TEST_F(MenuScenario, LaunchShowsTheSplashThenAFreshMenuWithBothModesLocked) {
  // Started by hand, because Launch would run past the splash that is checked here.
  runner = std::make_unique<Runner>(options);
  ASSERT_EQ(runner->Init(), "");
  EXPECT_EQ(Scene(), "Splash");
  ASSERT_TRUE(runner->StepUntil([&] { return Scene() == "MainMenu"; }, 400));
  // Loaded at the end of the first frame whose game time reached 2.5 s.
  EXPECT_GE(rt().time().time, 2.5 - 1e-9);
  // The loading falls within one frame after 2.5 s; the small margin absorbs the rounding of
  // summed frame times.
  EXPECT_LT(rt().time().time, 2.5 + Runner::kHeadlessFrame + 1e-9);
  // One more frame lets the new scene's objects start before they are examined.
  Frames(1);

  ASSERT_TRUE(MainMenuScript::instance);
  EXPECT_TRUE(Pressable("Canvas/Modes/ModeDTS"));
  for (const char* mode : {"Canvas/Modes/ModeSD", "Canvas/Modes/ModeTM"}) {
    EXPECT_FALSE(Pressable(mode)) << mode;
    EXPECT_TRUE(Shown(std::string(mode) + "/Lock")) << mode;
    EXPECT_EQ(Label(std::string(mode) + "/Lock/Video/VideosLeft"), "2") << mode;
  }
  EXPECT_EQ(Label("Canvas/Purse/CoinsText"), "0");
  EXPECT_FALSE(Shown("Canvas/UnlockPopupSD"));
  EXPECT_FALSE(Shown("Canvas/UnlockPopupMonster"));
  EXPECT_TRUE(Shown("Canvas/PrivacyNotice"));

  // What the splash brought along is still there, kept across the load.
  ASSERT_TRUE(SoundManagerDTS::instance);
  EXPECT_EQ(SoundManagerDTS::instance->object().scene(), rt().persistentScene());
  EXPECT_EQ(rt().FindObjectsOfType<SoundManagerDTS>().size(), 1u) << "the menu's copy left";
  EXPECT_TRUE(SoundManagerDTS::instance->mainMenuSound->isPlaying());
  EXPECT_TRUE(MediationManager::instance);
  ASSERT_TRUE(WiFiChecker::Instance);
  // Searched in the persistent scene because the checker came along from the splash.
  Object* offline = rt().FindByPath("WiFiChecker/NoConnection", rt().persistentScene());
  ASSERT_NE(offline, nullptr);
  EXPECT_FALSE(offline->activeSelf()) << "online: no connection popup";
}

// Saved keys and what the menu makes of them. The open flags hold for both starts, the popup flags
// only for the first. Progress crosses over: winning in mode 1 opens mode 3, and winning in mode 3
// opens mode 2.
struct ProgressCase {
  const char* what;
  std::vector<std::pair<std::string, int>> stored;
  bool sdOpen, monsterOpen;
  bool sdPopup, monsterPopup;  // on the first start only
};

TEST_F(MenuScenario, ProgressInOneModeOpensTheNextWithItsPopupOnce) {
  for (const ProgressCase& c : std::vector<ProgressCase>{
           {"nothing played", {}, false, false, false, false},
           // Mode 1 stores the next level to play: winning level 1 leaves 2.
           {"mode-1 level 1 won", {{"currentLevelNumberDTS", 2}}, false, true, false, true},
           {"mode-3 level 1 won", {{"lvlNo", 2}}, true, false, true, false},
           {"both", {{"currentLevelNumberDTS", 9}, {"lvlNo", 4}}, true, true, true, true},
           {"bought earlier",
            {{"sdUnlocked", 1}, {"hasShownUnlockPopup", 1}},
            true,
            false,
            false,
            false},
       }) {
    SCOPED_TRACE(c.what);
    runner.reset();
    // Must come after the old game is closed, since that game has its database in this folder.
    fs::remove_all(options.userDir);
    Seed(c.stored);
    // The second start reuses the folder, so the popup stays away because the first start stored
    // that it was shown.
    for (int start = 0; start < 2; ++start) {
      SCOPED_TRACE(start == 0 ? "first start" : "second start");
      Launch();
      EXPECT_EQ(Pressable("Canvas/Modes/ModeSD"), c.sdOpen);
      EXPECT_EQ(Shown(kSdLock), !c.sdOpen);
      EXPECT_EQ(Pressable("Canvas/Modes/ModeTM"), c.monsterOpen);
      EXPECT_EQ(Shown(kTmLock), !c.monsterOpen);
      EXPECT_EQ(Shown("Canvas/UnlockPopupSD"), c.sdPopup && start == 0);
      EXPECT_EQ(Shown("Canvas/UnlockPopupMonster"), c.monsterPopup && start == 0);
      // The unlock is written to the saved keys at the start of the menu and not merely derived
      // for display.
      EXPECT_EQ(Prefs::GetInt("sdUnlocked"), c.sdOpen ? 1 : 0);
      EXPECT_EQ(Prefs::GetInt("monsterUnlocked"), c.monsterOpen ? 1 : 0);
    }
  }
}

// lockedCard and offer are the paths to press, unlockKey and popupKey the saved flags a purchase
// sets, and unlockPopup the panel that announces it.
struct BuyCase {
  const char* what;
  const char* lockedCard;
  const char* offer;
  int coins;
  bool opens;
  const char* unlockKey;
  const char* popupKey;
  const char* unlockPopup;
};

TEST_F(MenuScenario, BuyingAModeNeedsItsFullPrice) {
  // The price is 1000: 999 is refused and kept, 1000 leaves exactly 0, and 1500 leaves 500.
  for (const BuyCase& c : std::vector<BuyCase>{
           {"mode 2 at 999", "Canvas/Modes/ModeSD", "Canvas/BuyPopupSD", 999, false, "sdUnlocked",
            "hasShownUnlockPopup", "Canvas/UnlockPopupSD"},
           {"mode 2 at 1000", "Canvas/Modes/ModeSD", "Canvas/BuyPopupSD", 1000, true, "sdUnlocked",
            "hasShownUnlockPopup", "Canvas/UnlockPopupSD"},
           {"mode 3 at 1500", "Canvas/Modes/ModeTM", "Canvas/BuyPopupMonster", 1500, true,
            "monsterUnlocked", "hasShownUnlockPopupMonster", "Canvas/UnlockPopupMonster"},
       }) {
    SCOPED_TRACE(c.what);
    runner.reset();
    fs::remove_all(options.userDir);
    // POLICY at 1 marks the privacy notice as accepted, so it does not open over the menu.
    Seed({{"totalCoinsDTS", c.coins}, {"POLICY", 1}});
    Launch();
    std::string card = c.lockedCard;
    // Buying takes two presses: this one opens the offer, and the one on the offer's card pays.
    Click(card + "/Lock/Buy");
    EXPECT_TRUE(Shown(c.offer));
    Click(std::string(c.offer) + "/Card/Buy");
    Frames(1);
    int left = c.opens ? c.coins - 1000 : c.coins;
    EXPECT_EQ(Prefs::GetInt("totalCoinsDTS"), left);
    EXPECT_EQ(Label("Canvas/Purse/CoinsText"), std::to_string(left));
    EXPECT_EQ(Prefs::GetInt(c.unlockKey), c.opens ? 1 : 0);
    // The popup counts as shown at the moment of purchase, so it will not greet the player at the
    // next start.
    EXPECT_EQ(Prefs::GetInt(c.popupKey), c.opens ? 1 : 0);
    EXPECT_EQ(Shown("Canvas/NotEnoughCoins"), !c.opens);
    EXPECT_EQ(Shown(c.unlockPopup), c.opens);
    EXPECT_EQ(Shown(c.offer), !c.opens) << "a refusal leaves the offer open";
    EXPECT_EQ(Pressable(card), c.opens);
    EXPECT_EQ(Shown(card + "/Lock"), !c.opens);
  }
}

struct VideoUnlockCase {
  const char* card;
  // The number the menu's video call takes for the mode: 1 for mode 2, 2 for mode 3.
  int reward;
  const char* countKey;
  const char* unlockKey;
  const char* unlockPopup;
};

TEST_F(MenuScenario, TwoVideosOpenAModeAndAThirdRunsTheUnlockAgain) {
  for (const VideoUnlockCase& c : std::vector<VideoUnlockCase>{
           {"Canvas/Modes/ModeSD", 1, "remainingVideosForSD", "sdUnlocked", "Canvas/UnlockPopupSD"},
           {"Canvas/Modes/ModeTM", 2, "remainingVideosForMonster", "monsterUnlocked",
            "Canvas/UnlockPopupMonster"},
       }) {
    SCOPED_TRACE(c.card);
    runner.reset();
    fs::remove_all(options.userDir);
    Seed({{"POLICY", 1}});
    std::string card = c.card;
    Launch();
    WatchVideo([&] { Click(card + "/Lock/Video"); });
    // The second argument is the fallback for a key that was not stored, the same 2 a fresh card
    // shows. One video takes it from 2 to 1.
    EXPECT_EQ(Prefs::GetInt(c.countKey, 2), 1);
    EXPECT_EQ(Label(card + "/Lock/Video/VideosLeft"), "1");
    EXPECT_FALSE(Pressable(card));

    Launch();  // the count survives a restart
    EXPECT_EQ(Label(card + "/Lock/Video/VideosLeft"), "1");
    WatchVideo([&] { Click(card + "/Lock/Video"); });
    EXPECT_EQ(Prefs::GetInt(c.countKey, 2), 0);
    EXPECT_EQ(Prefs::GetInt(c.unlockKey), 1);
    EXPECT_TRUE(Pressable(card));
    EXPECT_FALSE(Shown(card + "/Lock"));
    EXPECT_TRUE(Shown(c.unlockPopup));

    // Closed first, so that its reappearance after the third video can be noticed.
    menu().ClosePopup();
    EXPECT_FALSE(Shown(c.unlockPopup));
    // The lock and its button are hidden by now, so the operation is called directly. The count
    // goes on from 0 to -1.
    WatchVideo([&] { menu().ShowRewardedVideoToUnlockMode(c.reward); });
    EXPECT_EQ(Prefs::GetInt(c.countKey, 2), -1);
    EXPECT_TRUE(Shown(c.unlockPopup)) << "the unlock steps run again, popup included";
  }
}

// A purse the game cannot read (text, from a newer build or a hand edit) shows as 0 with one
// line naming the key, and stays on disk as it was until coins really change; a full purse
// stops at the top instead of turning into a debt.
TEST_F(MenuScenario, APurseTheGameCannotReadIsLeftAloneAndAFullOneStaysFull) {
  const std::string file = (fs::path(options.userDir) / "progress.db").string();
  // Asks SQLite for the storage type of the purse through a connection of its own, so the answer
  // is about the file and not about what the game holds in memory.
  auto storedType = [&] {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT typeof(value) FROM prefs WHERE key = 'totalCoinsDTS'", -1, &stmt,
                       nullptr);
    // The text belongs to the statement and is gone after finalize, so it is copied into a string
    // here.
    std::string type = sqlite3_step(stmt) == SQLITE_ROW
                           ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))
                           : "missing";
    // The statement goes before the connection, because sqlite3_close refuses while one is still
    // open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return type;
  };
  // Stored as a number first, so that the row exists for the UPDATE below.
  Seed({{"POLICY", 1}, {"totalCoinsDTS", 1}});
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "UPDATE prefs SET value = 'lots' WHERE key = 'totalCoinsDTS'", nullptr,
                 nullptr, nullptr);
    sqlite3_close(db);
  }
  ASSERT_EQ(storedType(), "text");
  // Listening starts before the launch, since the purse may be read as soon as the menu starts.
  LogCapture log;
  Launch();
  Frames(30);
  EXPECT_EQ(Label("Canvas/Purse/CoinsText"), "0");
  int lines = 0;
  for (const std::string& line : log.Lines())
    lines += line.find("totalCoinsDTS holds text") != line.npos;
  // One line in total, although the game ran on for 30 frames after the menu had started.
  EXPECT_EQ(lines, 1);
  // The game is closed before the file is read, so anything it writes on the way out is covered
  // too.
  runner.reset();
  EXPECT_EQ(storedType(), "text") << "showing the purse wrote nothing over it";

  runner.reset();
  fs::remove_all(options.userDir);
  // Ten below the largest 32-bit value, so the 200 coins of a video would overshoot by 190. The
  // sum has to stop at 2147483647 and not wrap to a negative number.
  Seed({{"POLICY", 1}, {"totalCoinsDTS", std::numeric_limits<int32_t>::max() - 10}});
  Launch();
  WatchVideo([&] { Click("Canvas/FreeCoins"); });
  EXPECT_EQ(Prefs::GetInt("totalCoinsDTS"), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(Label("Canvas/Purse/CoinsText"), "2147483647");
}

TEST_F(MenuScenario, FreeCoinsVideoPaysTwoHundredWhateverThePurseHolds) {
  for (int coins : {0, 12345}) {
    SCOPED_TRACE(coins);
    runner.reset();
    fs::remove_all(options.userDir);
    Seed({{"totalCoinsDTS", coins}, {"POLICY", 1}});
    Launch();
    // Opened by hand to show that the payout also closes it.
    Find("Canvas/NotEnoughCoins")->SetActive(true);
    WatchVideo([&] { Click("Canvas/FreeCoins"); });
    EXPECT_EQ(Prefs::GetInt("totalCoinsDTS"), coins + 200);
    EXPECT_EQ(Label("Canvas/Purse/CoinsText"), std::to_string(coins + 200));
    EXPECT_TRUE(Shown("Canvas/AnimatedCoins"));
    EXPECT_TRUE(SoundManagerDTS::instance->coinSound->isPlaying());
    // A second of real time, also with the game frozen.
    Time::SetTimeScale(0);
    Frames(60);
    EXPECT_FALSE(Shown("Canvas/AnimatedCoins"));
    EXPECT_FALSE(Shown("Canvas/NotEnoughCoins"));
    // The splash counts game time, so the scale goes back to 1 before the next round launches.
    Time::SetTimeScale(1);
  }
}

TEST_F(MenuScenario, VideoClosedBeforeItsEndPaysNothing) {
  Seed({{"totalCoinsDTS", 50}, {"POLICY", 1}});
  Launch();
  // From here on videos are closed before their end. WatchVideo still works, because an early
  // closing raises the closed counter as well.
  AdsSdk::Instance().SetShowBehaviour(AdShowBehaviour::PlayerClosesEarly);
  WatchVideo([&] { Click("Canvas/FreeCoins"); });
  WatchVideo([&] { Click(std::string(kSdLock) + "/Video"); });
  EXPECT_EQ(Prefs::GetInt("totalCoinsDTS"), 50);
  // With the fallback of 2, this holds both for a key that was not written and for one that still
  // says 2.
  EXPECT_EQ(Prefs::GetInt("remainingVideosForSD", 2), 2);
  EXPECT_FALSE(Shown("Canvas/AnimatedCoins"));
}

TEST_F(MenuScenario, PrivacyNoticeReturnsAfterLaterButNotAfterAccept) {
  Launch();
  ASSERT_TRUE(Shown("Canvas/PrivacyNotice"));
  Click("Canvas/PrivacyNotice/Card/Later");
  EXPECT_FALSE(Shown("Canvas/PrivacyNotice"));
  // Same folder again: Later only hides the notice, while Accept stores POLICY and keeps it away
  // at the next start.
  Launch();
  ASSERT_TRUE(Shown("Canvas/PrivacyNotice"));
  Click("Canvas/PrivacyNotice/Card/Accept");
  EXPECT_EQ(Prefs::GetInt("POLICY"), 1);
  Launch();
  EXPECT_FALSE(Shown("Canvas/PrivacyNotice"));
}

// One mode to enter; file decides whether the scene loads or the menu has to recover.
struct EnterCase {
  int mode;
  const char* card;
  const char* loadingScreen;
  SceneFile file;
};

TEST_F(MenuScenario, EnteringAModeShowsItsLoadingScreenForTwoRealSecondsThenItsScene) {
  for (const EnterCase& c :
       std::vector<EnterCase>{{1, "Canvas/Modes/ModeDTS", "Canvas/LoadingDTS", SceneFile::Present},
                              {2, "Canvas/Modes/ModeSD", "Canvas/LoadingSD", SceneFile::Present},
                              {3, "Canvas/Modes/ModeTM", "Canvas/LoadingTM", SceneFile::Broken}}) {
    const std::string scene = MainMenuScript::SceneForMode(c.mode);
    SCOPED_TRACE(scene);
    WriteModeScene(c.mode, c.file);
    runner.reset();
    fs::remove_all(options.userDir);
    // Both modes are open and their popups already marked as shown, so the cards can be pressed at
    // once and nothing else is on screen.
    Seed({{"POLICY", 1},
          {"totalCoinsDTS", 700},
          {"sdUnlocked", 1},
          {"monsterUnlocked", 1},
          {"hasShownUnlockPopup", 1},
          {"hasShownUnlockPopupMonster", 1}});
    Launch();
    // Begun after the launch, so only messages from entering the mode are caught.
    LogCapture log;
    Click(c.card);
    Frames(1);
    EXPECT_TRUE(Shown(c.loadingScreen));
    EXPECT_FALSE(SoundManagerDTS::instance->mainMenuSound->isPlaying());
    // Real time: a frozen game still gets there.
    Time::SetTimeScale(0);
    // 114 frames, with the one before about 1.92 s, still short of the two seconds. The 12 further
    // frames bring it to about 2.12 s, past the limit.
    Frames(int(1.9 * 60));
    EXPECT_EQ(Scene(), "MainMenu");
    EXPECT_TRUE(Shown(c.loadingScreen));
    Frames(12);
    Time::SetTimeScale(1);
    if (c.file == SceneFile::Present) {
      EXPECT_EQ(Scene(), scene);
      EXPECT_NE(rt().FindByPath("ModeRoot", rt().activeScene()), nullptr);
      continue;
    }
    // Back on the menu with nothing lost, one line saying why, and a word for the player.
    EXPECT_EQ(Scene(), "MainMenu");
    EXPECT_FALSE(Shown(c.loadingScreen));
    EXPECT_TRUE(log.ContainsSubstring("scene \"" + scene + "\""));
    EXPECT_TRUE(Shown("Canvas/Notice"));
    EXPECT_NE(Label("Canvas/Notice/Card/Body").find(Format("Mode {0} could not", c.mode)),
              std::string::npos);
    EXPECT_TRUE(SoundManagerDTS::instance->mainMenuSound->isPlaying());
    // Entering a mode that fails costs nothing.
    EXPECT_EQ(Prefs::GetInt("totalCoinsDTS"), 700);
    EXPECT_EQ(Label("Canvas/Purse/CoinsText"), "700");
    EXPECT_TRUE(Pressable(c.card)) << "and it can be tried again";
  }
}

// A mode the build does not have yet is said to be coming on its card, and nothing is taken
// for it: no coins, no video. Its progress unlock is kept, and its popup waits for the build
// that has it.
TEST_F(MenuScenario, AModeNotBuiltSaysSoAndTakesNeitherCoinsNorVideos) {
  WriteModeScene(2, SceneFile::Missing);
  // lvlNo at 2 earns the unlock and 1000 coins would pay for it, so only the absent scene can be
  // the reason for each refusal.
  Seed({{"POLICY", 1}, {"totalCoinsDTS", 1000}, {"lvlNo", 2}});
  Launch();
  EXPECT_TRUE(Shown("Canvas/Modes/ModeSD/ComingSoon"));
  EXPECT_FALSE(Shown(kSdLock)) << "no price or video button to press";
  EXPECT_FALSE(Pressable("Canvas/Modes/ModeSD"));
  EXPECT_FALSE(Shown("Canvas/UnlockPopupSD"));
  EXPECT_EQ(Prefs::GetInt("sdUnlocked"), 1);
  // The popup is not marked as shown, which is what lets a later launch announce the unlock.
  EXPECT_EQ(Prefs::GetInt("hasShownUnlockPopup"), 0);
  EXPECT_FALSE(Shown("Canvas/Modes/ModeTM/ComingSoon")) << "mode 3 is built";

  // The bound operations refuse as well, whoever calls them.
  menu().ShowBuyPopup(0);
  EXPECT_FALSE(Shown("Canvas/BuyPopupSD"));
  // All these calls are aimed at mode 2, yet the numbering differs: ShowBuyPopup takes 0 for it,
  // this call and the video call take 1.
  menu().BuyMode(1);
  EXPECT_EQ(Prefs::GetInt("totalCoinsDTS"), 1000);
  // Waits until a video is ready, so that no video showing below means a refusal and not an empty
  // stock.
  ASSERT_TRUE(runner->StepUntil(
      [] { return MediationManager::instance && MediationManager::instance->_rewardedAd; }, 120));
  menu().ShowRewardedVideoToUnlockMode(1);
  Frames(2);
  EXPECT_FALSE(AdsSdk::Instance().IsShowing());
  EXPECT_EQ(Prefs::GetInt("remainingVideosForSD", 2), 2);

  // The next build has it: the unlock earned meanwhile is announced, once.
  WriteModeScene(2, SceneFile::Present);
  // The user folder is kept, so this start finds the unlock that was stored while the scene was
  // absent.
  Launch();
  EXPECT_FALSE(Shown("Canvas/Modes/ModeSD/ComingSoon"));
  EXPECT_TRUE(Pressable("Canvas/Modes/ModeSD"));
  EXPECT_TRUE(Shown("Canvas/UnlockPopupSD"));
  Launch();
  EXPECT_FALSE(Shown("Canvas/UnlockPopupSD"));
}

// "Play now" on an unlock popup plays the mode; the popup has done its work and does not
// greet the player again, also when the mode's scene fails and the menu comes back.
TEST_F(MenuScenario, TheUnlockPopupPlaysTheModeAndDoesNotComeBack) {
  for (SceneFile file : {SceneFile::Present, SceneFile::Broken}) {
    SCOPED_TRACE(file == SceneFile::Present ? "a scene that loads" : "a scene that fails");
    WriteModeScene(3, file);
    runner.reset();
    fs::remove_all(options.userDir);
    // One video left, so a single one opens the mode and brings up its popup.
    Seed({{"POLICY", 1}, {"remainingVideosForMonster", 1}});
    Launch();
    WatchVideo([&] { Click(std::string(kTmLock) + "/Video"); });
    ASSERT_TRUE(Shown("Canvas/UnlockPopupMonster"));
    Click("Canvas/UnlockPopupMonster/Card/Play");
    Frames(1);
    EXPECT_FALSE(Shown("Canvas/UnlockPopupMonster"));
    EXPECT_TRUE(Shown("Canvas/LoadingTM"));
    // 125 frames, just over the two seconds of the loading screen.
    Frames(2 * 60 + 5);
    if (file == SceneFile::Present) {
      EXPECT_EQ(Scene(), "GamePlay_TM");
      continue;
    }
    EXPECT_EQ(Scene(), "MainMenu");
    EXPECT_FALSE(Shown("Canvas/LoadingTM"));
    // The menu that returns finds the popup marked as shown and leaves it closed.
    EXPECT_FALSE(Shown("Canvas/UnlockPopupMonster"));
    EXPECT_TRUE(Pressable("Canvas/Modes/ModeTM"));
  }
}

// The switches are rebuilt with every scene; each time its panel appears a switch shows the
// real setting, so one press always changes it.
TEST_F(MenuScenario, SettingsSwitchesShowTheRealStateInEveryScene) {
  Seed({{"POLICY", 1}});
  Launch();
  Click("Canvas/SettingsButton");
  ASSERT_TRUE(Shown("Canvas/Settings"));
  // Both switches start on, so one press each turns sound and vibration off.
  Click("Canvas/Settings/Card/Sound/Switch");
  Click("Canvas/Settings/Card/Vibration/Switch");
  EXPECT_EQ(AudioListener::volume(), 0);
  EXPECT_FALSE(SoundManagerDTS::instance->VibrationOn);

  // Mode 1 has its real scene from the copied data, with a settings panel of its own built from
  // scratch.
  Click("Canvas/Modes/ModeDTS");
  ASSERT_TRUE(runner->StepUntil([&] { return Scene() == "GameplayDTS"; }, 200));
  Frames(2);
  // Opening the panel is what makes its switches take over the current settings.
  Find("Canvas/SettingsPanel")->SetActive(true);
  for (const char* sw :
       {"Canvas/SettingsPanel/Card/Sound", "Canvas/SettingsPanel/Card/Vibration"}) {
    SCOPED_TRACE(sw);
    // The switch must read off, as the setting does. If it still said on, the first press would
    // only turn it off again and the player would have to press twice.
    EXPECT_FALSE(Find(sw)->GetComponent<Toggle>()->isOn);
    EXPECT_FALSE(Shown(std::string(sw) + "/On"));
    EXPECT_TRUE(Shown(std::string(sw) + "/Off"));
  }
  Click("Canvas/SettingsPanel/Card/Vibration");
  EXPECT_TRUE(SoundManagerDTS::instance->VibrationOn) << "one press turns it back on";
  Click("Canvas/SettingsPanel/Card/Sound");
  EXPECT_EQ(AudioListener::volume(), 1);
}

TEST_F(MenuScenario, SkinSaleTakesAHundredCoinsAndLeavesTheLabels) {
  struct Case {
    int coins;
    bool sold;
  };
  for (const Case& c : std::vector<Case>{{99, false}, {100, true}, {150, true}}) {
    SCOPED_TRACE(c.coins);
    runner.reset();
    fs::remove_all(options.userDir);
    Seed({{"totalCoinsDTS", c.coins}, {"POLICY", 1}});
    Launch();
    LogCapture log;
    // Called directly; the argument becomes part of the saved key, here skin3.
    menu().BuySkin(3);
    EXPECT_EQ(Prefs::GetInt("totalCoinsDTS"), c.sold ? c.coins - 100 : c.coins);
    EXPECT_EQ(Prefs::GetInt("skin3"), c.sold ? 1 : 0);
    EXPECT_EQ(log.Contains("skin3 = unlock"), c.sold);
    EXPECT_EQ(log.Contains("not enough coins"), !c.sold);
    EXPECT_EQ(Shown("Canvas/NotEnoughCoins"), !c.sold);
    // The label keeps the old amount after a sale: with 150 coins the saved purse is 50 while the
    // text still says 150.
    EXPECT_EQ(Label("Canvas/Purse/CoinsText"), std::to_string(c.coins)) << "not refreshed";
  }
}

// The menu's pages are the ones of the game's links file, the same file every caller reads.
TEST_F(MenuScenario, OutsidePagesOpenTheAddressesOfTheLinksFile) {
  // Written before the launch so that the game reads these addresses; the temporary stream has
  // closed the file by then.
  std::ofstream(data / "links.json") << R"({"privacy": "https://p.example/privacy",
    "moreGames": "https://p.example/more", "storePage": "https://p.example/store"})";
  // With POLICY at 0 the notice is open, which its Read button needs. Click presses the button
  // component itself, so the open notice does not keep the other buttons from being pressed.
  Seed({{"POLICY", 0}});
  Launch();
  struct Case {
    const char* button;
    const char* address;
  };
  for (const Case& c : std::vector<Case>{
           {"Canvas/PrivacyNotice/Card/Read", "https://p.example/privacy"},
           {"Canvas/Privacy", "https://p.example/privacy"},
           {"Canvas/MoreGames", "https://p.example/more"},
           {"Canvas/RateUs", "https://p.example/store"},
       }) {
    // Cleared each time, so the list must hold exactly the one page of this button.
    UrlOpener::ClearRecord();
    Click(c.button);
    EXPECT_EQ(UrlOpener::Opened(), std::vector<std::string>{c.address}) << c.button;
  }
}

// A page the desktop cannot open (no opener, or one that fails) is not lost in the log: the
// player sees its address in a popup with a copy button, which Esc closes.
TEST_F(MenuScenario, APageThatCannotBeOpenedShowsItsAddressToCopy) {
  Seed({{"POLICY", 1}});
  Launch();
  // Kept so the setting, which is shared by the process, can be put back at the end.
  const std::string program = UrlOpener::OpenerProgram();
  UrlOpener::SetLaunchEnabled(true);
  // The two ways to fail: a program that does not exist, and one that starts but exits with an
  // error.
  for (const char* opener : {"/nonexistent/inkfall-opener", "false"}) {
    SCOPED_TRACE(opener);
    UrlOpener::SetOpenerProgram(opener);
    Click("Canvas/MoreGames");
    // The opener runs beside the game, so its outcome is awaited first; the frames after that let
    // the game react and build the popup.
    ASSERT_TRUE(UrlOpener::WaitForLaunches(std::chrono::seconds(5)));
    Frames(2);
    auto* popup = rt().FindObjectOfType<OutsidePagePopup>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->address(), Links().moreGames);
    Object* shown = rt().FindByPath("OutsidePagePopup/Card/Address", rt().persistentScene());
    ASSERT_NE(shown, nullptr);
    std::string text = shown->GetComponent<Text>()->text;
    // The popup breaks a long address into lines, so the breaks are taken out before comparing.
    // The copied text must have none.
    std::erase(text, '\n');
    EXPECT_EQ(text, Links().moreGames) << "in full, broken into lines";
    Object* copy = rt().FindByPath("OutsidePagePopup/Card/CopyButton", rt().persistentScene());
    ASSERT_NE(copy, nullptr);
    copy->GetComponent<Button>()->Click();
    EXPECT_EQ(Clipboard::LastText(), Links().moreGames);
    Escape();
    // An extra frame gives the closed popup time to be removed before the search.
    Frames(1);
    EXPECT_EQ(rt().FindObjectOfType<OutsidePagePopup>(), nullptr) << "Esc closed it";
  }
  UrlOpener::SetLaunchEnabled(false);
  UrlOpener::SetOpenerProgram(program);
}

TEST_F(MenuScenario, EscapeClosesTheTopMostPopupFirst) {
  Seed({{"POLICY", 1}});
  Launch();
  Click(std::string(kSdLock) + "/Buy");
  // The refusal opens a second popup and leaves the offer beneath it, which gives Esc two layers
  // to close one at a time.
  Click("Canvas/BuyPopupSD/Card/Buy");  // no coins: refused
  ASSERT_TRUE(Shown("Canvas/NotEnoughCoins"));
  Escape();
  EXPECT_FALSE(Shown("Canvas/NotEnoughCoins"));
  EXPECT_TRUE(Shown("Canvas/BuyPopupSD"));
  Escape();
  EXPECT_FALSE(Shown("Canvas/BuyPopupSD"));
  Escape();  // nothing open: nothing happens
  EXPECT_EQ(Scene(), "MainMenu");
}

}  // namespace
}  // namespace ink
