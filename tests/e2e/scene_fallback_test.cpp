// No dead ends: a scene change that cannot load, from a level, from the menu or at launch,
// takes the player to the menu with a word about it, or stops the game with the line that says
// why when the menu itself is what is broken.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/platform/ads_sdk.h"
#include "engine/runner/runner.h"
#include "engine/ui/text.h"
#include "game/shell/main_menu_script.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

class SceneFallbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    fs::create_directories(dir / "user");
    fs::copy(INKFALL_TEST_DATA_DIR, dir / "data", fs::copy_options::recursive);
    // Mode 2's scene is missing, whoever is building it: a mode switch then has nowhere to go.
    fs::remove(dir / "data" / "scenes" / "GameplaySD.json");
  }
  void TearDown() override {
    runner.reset();
    AdsSdk::Instance().Reset();
    SetLogToStderr(true);
  }

  // Swaps the first `from` in a scene file for `to`.
  void Break(const std::string& scene, const std::string& from, const std::string& to) {
    const fs::path path = dir / "data" / "scenes" / (scene + ".json");
    std::string text = ReadText(path);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, from.size(), to);
    std::ofstream(path) << text;
  }

  void Start(const std::string& scene, const std::string& script) {
    std::ofstream(dir / "play.input") << script;
    RunOptions o;
    o.headless = true;
    o.scene = scene;
    o.dataDir = (dir / "data").string();
    o.userDir = (dir / "user").string();
    o.inputScript = (dir / "play.input").string();
    runner = std::make_unique<Runner>(o);
    ASSERT_EQ(runner->Init(), "");
  }
  std::string ActiveScene() { return runner->runtime().SceneName(runner->runtime().activeScene()); }
  // The menu's notice, when it is up; "" otherwise.
  std::string Notice() {
    MainMenuScript* menu = MainMenuScript::instance.get();
    if (!menu || !menu->notice.get() || !menu->notice->activeInHierarchy()) return "";
    return menu->noticeText ? menu->noticeText->text : "?";
  }

  ScratchDir dir{"fallback"};
  std::unique_ptr<Runner> runner;
};

TEST_F(SceneFallbackTest, AModeSwitchFromALevelToAMissingModeLandsInTheMenu) {
  LogCapture log;
  Start("GameplayDTS", "wait 0.5s\nclick Canvas/HUD/ModeSwitchButton\n");
  ASSERT_TRUE(runner->StepUntil([&] { return ActiveScene() == "MainMenu"; }, 5 * 60))
      << "still in " << ActiveScene();
  runner->Step();
  EXPECT_NE(Notice().find("Mode 2 could not be opened"), std::string::npos) << Notice();
  EXPECT_TRUE(log.ContainsSubstring("scene \"GameplaySD\" not loaded: "));
  EXPECT_EQ(runner->exitStatus(), 0);
  // The notice closes like any popup, and the menu plays on.
  ASSERT_TRUE(MainMenuScript::instance->CloseTopPopup());
  EXPECT_EQ(Notice(), "");
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(runner->Step());
}

TEST_F(SceneFallbackTest, AModeSceneThatDoesNotLoadLeavesTheMenuWithANotice) {
  Break("GameplayDTS", "\"LevelControllerDTS\"", "\"LevelControlerDTS\"");
  LogCapture log;
  // The privacy notice first (a fresh user folder), then mode 1's play button.
  Start("MainMenu",
        "wait 0.5s\nclick Canvas/PrivacyNotice/Card/Accept\n"
        "click Canvas/Modes/ModeDTS\n");
  ASSERT_TRUE(runner->StepUntil([&] { return !Notice().empty(); }, 5 * 60));
  EXPECT_EQ(ActiveScene(), "MainMenu");
  EXPECT_NE(Notice().find("Mode 1 could not be opened"), std::string::npos) << Notice();
  EXPECT_TRUE(log.ContainsSubstring("GameplayDTS.json: /objects/"));
  EXPECT_TRUE(log.ContainsSubstring("unknown component type \"LevelControlerDTS\""));
}

TEST_F(SceneFallbackTest, ABrokenMenuStopsTheGameWithTheLineThatSaysWhy) {
  Break("MainMenu", "\"MainMenuScript\"", "\"MainMenuScrip\"");
  Start("Splash", "");
  EXPECT_EQ(runner->Run(), 1);
  EXPECT_NE(runner->error().find("scene \"MainMenu\" not loaded: "), std::string::npos)
      << runner->error();
  EXPECT_NE(runner->error().find("MainMenu.json: /objects/"), std::string::npos) << runner->error();
  EXPECT_LT(runner->frame(), 4 * 60) << "right after the splash, not an endless loading screen";
}

}  // namespace
}  // namespace ink
