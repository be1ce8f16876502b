// The game played with the keyboard only, as a new player without a mouse would: from the menu
// into mode 1 with Tab and Enter, Esc that closes the top-most thing first (a video, the store)
// and never pauses the level behind it, R to restart, the settings opened from the pause panel
// shown over it, and leaving the game from the menu.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/input/input_system.h"
#include "engine/platform/ads_sdk.h"
#include "engine/runner/runner.h"
#include "engine/store/store.h"
#include "engine/ui/button.h"
#include "engine/ui/focus_system.h"
#include "engine/ui/ui_system.h"
#include "game/dts/game_manager_dts.h"
#include "game/services/mediation_manager.h"
#include "game/shell/main_menu_script.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

class KeyboardPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    fs::create_directories(dir / "user");
    {
      auto store = Store::Open((dir / "user" / "progress.db").string());
      store->SetInt("POLICY", 1);
    }
    AdsSdk::Instance().Reset();
    AdsSdkDef ads;
    ads.videoSeconds = 30;  // long enough to be closed by a key
    ads.autoCloseSeconds = 0;
    AdsSdk::Instance().Configure(ads);
    options.headless = true;
    options.dataDir = INKFALL_TEST_DATA_DIR;
    options.userDir = (dir / "user").string();
  }
  void TearDown() override {
    runner.reset();
    AdsSdk::Instance().Reset();
    SetLogToStderr(true);
  }
  void Start(const std::string& scene) {
    options.scene = scene;
    runner = std::make_unique<Runner>(options);
    ASSERT_EQ(runner->Init(), "");
  }
  Runtime& rt() { return runner->runtime(); }
  std::string Scene() { return rt().SceneName(rt().activeScene()); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) runner->Step();
  }
  void Key(const char* name) {
    InputSystem::Get()->state().Push(InputEvent::KeyDown(name));
    Frames(1);
    InputSystem::Get()->state().Push(InputEvent::KeyUp(name));
    Frames(1);
  }
  std::string FocusedPath() {
    PointerTarget* t = FocusSystem::Get()->focused();
    return t ? t->object().Path() : "";
  }
  // Tabs until the focus is on `path`; false when a round of the screen never got there.
  bool TabTo(const std::string& path) {
    if (!FocusSystem::Get()->ringShown()) Key("tab");
    for (int i = 0; i < 40; ++i) {
      if (FocusedPath() == path) return true;
      Key("tab");
    }
    return false;
  }
  bool Shown(const std::string& path) {
    Object* o = rt().FindByPath(path, rt().activeScene());
    return o && o->activeInHierarchy();
  }

  ScratchDir dir{"keys"};
  RunOptions options;
  std::unique_ptr<Runner> runner;
};

TEST_F(KeyboardPlayTest, FromTheMenuIntoModeOneAndOutOfTheGameWithKeysOnly) {
  Start("MainMenu");
  Frames(2);
  ASSERT_TRUE(TabTo("Canvas/Modes/ModeDTS"));
  Key("return");
  ASSERT_TRUE(runner->StepUntil([&] { return Scene() == "GameplayDTS"; }, 200));
  ASSERT_TRUE(runner->StepUntil([&] { return Scene() == "GameplayDTS"; }, 1));

  runner.reset();
  Start("MainMenu");
  Frames(2);
  Key("escape");
  EXPECT_TRUE(Shown("Canvas/QuitPrompt")) << "a back with nothing open asks about leaving";
  Key("escape");
  EXPECT_FALSE(Shown("Canvas/QuitPrompt")) << "and a second one stays";
  Key("escape");
  ASSERT_TRUE(TabTo("Canvas/QuitPrompt/Card/Quit")) << "the focus went into the prompt";
  Key("return");
  Frames(1);
  EXPECT_FALSE(runner->Step()) << "the game quit";
}

TEST_F(KeyboardPlayTest, EscClosesTheTopMostThingFirstAndRRestarts) {
  Start("GameplayDTS");
  ASSERT_TRUE(runner->StepUntil(
      [] { return GameManagerDTS::instance && GameManagerDTS::instance->levelStarted; }, 60));
  ASSERT_TRUE(runner->StepUntil(
      [] { return MediationManager::instance && MediationManager::instance->_rewardedAd; }, 200));

  // The store, then a video over it: Esc takes the video, then the store, and never pauses.
  rt().FindByPath("Canvas/StorePanel", rt().activeScene())->SetActive(true);
  GameManagerDTS::instance->ShowRewarded(9);
  Frames(2);
  ASSERT_TRUE(AdsSdk::Instance().IsShowing());
  Key("escape");
  Frames(2);
  EXPECT_FALSE(AdsSdk::Instance().IsShowing()) << "the video closed";
  EXPECT_TRUE(Shown("Canvas/StorePanel"));
  EXPECT_FALSE(Shown("Canvas/PausePanel")) << "nothing paused behind the video";
  EXPECT_EQ(Time::timeScale(), 0) << "the store still holds the level";
  Key("escape");
  EXPECT_FALSE(Shown("Canvas/StorePanel"));
  EXPECT_FALSE(Shown("Canvas/PausePanel"));
  EXPECT_EQ(Time::timeScale(), 1);

  // Esc pauses; the settings opened from the pause panel come up over it, with the focus.
  Key("escape");
  ASSERT_TRUE(Shown("Canvas/PausePanel"));
  ASSERT_TRUE(TabTo("Canvas/PausePanel/Card/SettingsButton"));
  Key("return");
  ASSERT_TRUE(Shown("Canvas/SettingsPanel"));
  Frames(1);
  EXPECT_EQ(FocusedPath().rfind("Canvas/SettingsPanel/", 0), 0u) << FocusedPath();
  UiSystem* ui = UiSystem::Get();
  auto settingsRect =
      ui->ScreenRect(*rt().FindByPath("Canvas/SettingsPanel/Card/CloseButton", rt().activeScene()));
  ASSERT_TRUE(settingsRect);
  Vec2 c{settingsRect->x + settingsRect->w / 2,
         float(rt().screenHeight()) - (settingsRect->y + settingsRect->h / 2)};
  Object* hit = ui->Raycast(c);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->Path().rfind("Canvas/SettingsPanel/", 0), 0u) << "drawn on top: " << hit->Path();
  Key("escape");
  EXPECT_FALSE(Shown("Canvas/SettingsPanel"));
  EXPECT_TRUE(Shown("Canvas/PausePanel"));
  Key("escape");
  EXPECT_FALSE(Shown("Canvas/PausePanel"));

  // R restarts the level: the scene loads again after its loading screen.
  LogCapture log;
  Key("r");
  EXPECT_TRUE(Shown("Canvas/LoadingScreen"));
  Key("r");  // a second R during the loading screen starts nothing more
  ASSERT_TRUE(
      runner->StepUntil([&] { return log.Count("Loaded scene \"GameplayDTS\"") > 0; }, 200));
  Frames(10);
  EXPECT_EQ(log.Count("Loaded scene \"GameplayDTS\""), 1);
}

// Modes 2 and 3 with the keyboard: Esc under a video closes only the video, the pause panel
// and the settings over it nest (closing the settings leaves the level paused), and R restarts.
TEST_F(KeyboardPlayTest, ModesTwoAndThreePauseNestAndRestartWithKeys) {
  struct Case {
    const char* scene;
    const char* videoButton;  // a HUD button that asks for a rewarded video
  };
  const Case cases[] = {
      {"GameplaySD", "Canvas/HUD/HintButton"},
      {"GamePlay_TM", "Canvas/InGame/SkipButton"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    runner.reset();
    Start(c.scene);
    ASSERT_TRUE(runner->StepUntil(
        [] { return MediationManager::instance && MediationManager::instance->_rewardedAd; }, 300));
    Frames(5);
    ASSERT_EQ(Scene(), c.scene);
    ASSERT_EQ(Time::timeScale(), 1);

    Object* video = rt().FindByPath(c.videoButton, rt().activeScene());
    ASSERT_NE(video, nullptr);
    video->GetComponent<Button>()->Click();
    Frames(2);
    ASSERT_TRUE(AdsSdk::Instance().IsShowing());
    Key("escape");
    Frames(2);
    EXPECT_FALSE(AdsSdk::Instance().IsShowing()) << "the video closed";
    EXPECT_FALSE(Shown("Canvas/PausePanel")) << "nothing paused behind the video";
    Frames(2);
    EXPECT_EQ(Time::timeScale(), 1);

    Key("escape");
    ASSERT_TRUE(Shown("Canvas/PausePanel"));
    EXPECT_EQ(Time::timeScale(), 0);
    // The arrows move over the panel's buttons, also where a joystick lies under the panel.
    Key("down");
    const std::string first = FocusedPath();
    EXPECT_EQ(first.rfind("Canvas/PausePanel/", 0), 0u) << first;
    Key("down");
    EXPECT_NE(FocusedPath(), first) << "the arrow moved the focus";
    ASSERT_TRUE(TabTo("Canvas/PausePanel/Card/SettingsButton"));
    Key("return");
    ASSERT_TRUE(Shown("Canvas/SettingsPanel"));
    Frames(1);
    EXPECT_EQ(FocusedPath().rfind("Canvas/SettingsPanel/", 0), 0u) << FocusedPath();
    Key("escape");
    EXPECT_FALSE(Shown("Canvas/SettingsPanel"));
    EXPECT_TRUE(Shown("Canvas/PausePanel"));
    EXPECT_EQ(Time::timeScale(), 0) << "the pause panel still holds the level";
    Key("escape");
    EXPECT_FALSE(Shown("Canvas/PausePanel"));
    EXPECT_EQ(Time::timeScale(), 1);

    LogCapture log;
    const std::string loaded = std::string("Loaded scene \"") + c.scene + "\"";
    Key("r");
    ASSERT_TRUE(runner->StepUntil([&] { return log.Count(loaded) > 0; }, 300));
    Frames(30);
    EXPECT_EQ(log.Count(loaded), 1);
    EXPECT_EQ(Scene(), c.scene);
  }
}

}  // namespace
}  // namespace ink
