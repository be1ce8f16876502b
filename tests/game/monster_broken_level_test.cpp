// A mode-3 level file that does not load costs only itself: the scene still loads, the level is
// refused with one line naming its file and place, no creature is made and nothing is reported
// as started, the player is taken to the menu, and the other levels play on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/ads_sdk.h"
#include "engine/runner/runner.h"
#include "engine/store/store.h"
#include "game/monster/game_controller.h"
#include "game/monster/game_manager.h"
#include "game/monster/player.h"
#include "tests/game/linked_data.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

class MonsterBrokenLevelTest : public ::testing::Test {
 protected:
  static constexpr const char* kBroken = "templates/levels/monster/level_02.json";

  void SetUp() override {
    SetLogToStderr(false);
    GameManager::ResetForNewRun();
    std::string text = ShippedDataText(kBroken);
    const size_t at = text.find("\"LevelScript\"");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 13, "\"LevelScripts\"");
    LinkDataWith(dir / "data", {{kBroken, text}});
  }
  void TearDown() override {
    runner.reset();
    AdsSdk::Instance().Reset();
    GameManager::ResetForNewRun();
    SetLogToStderr(true);
  }
  void Start(int level) {
    fs::create_directories(dir / "user");
    Store::Open((dir / "user" / "progress.db").string())->SetInt("lvlNo", level);
    RunOptions o;
    o.headless = true;
    o.scene = "GamePlay_TM";
    o.dataDir = (dir / "data").string();
    o.userDir = (dir / "user").string();
    runner = std::make_unique<Runner>(o);
    ASSERT_EQ(runner->Init(), "");
  }
  static int LinesWith(const LogCapture& log, const std::string& part) {
    int n = 0;
    for (const std::string& line : log.Lines()) n += line.find(part) != std::string::npos;
    return n;
  }
  std::string ActiveScene() { return runner->runtime().SceneName(runner->runtime().activeScene()); }

  ScratchDir dir{"monster-broken"};
  std::unique_ptr<Runner> runner;
};

TEST_F(MonsterBrokenLevelTest, TheBrokenLevelIsRefusedAndTheMenuComes) {
  LogCapture log;
  Start(2);
  ASSERT_TRUE(runner->Step());
  EXPECT_EQ(LinesWith(log, "cannot be played"), 1) << "one line";
  EXPECT_TRUE(log.ContainsSubstring(
      "level 2 cannot be played: template 1 (\"levels/monster/level_02\") cannot be placed: "))
      << "which level";
  EXPECT_TRUE(log.ContainsSubstring(
      "level_02.json: /components/0/type: unknown component type \"LevelScripts\""))
      << "which file and where";
  EXPECT_FALSE(Player::instance) << "no creature in a level that is not there";
  EXPECT_TRUE(runner->StepUntil([&] { return ActiveScene() == "MainMenu"; }, 5 * 60));
  EXPECT_EQ(ReadText(dir / "user" / "analytics" / "events.jsonl").find("Monster_LevelStart"),
            std::string::npos)
      << "a level that never started is not reported started";
}

TEST_F(MonsterBrokenLevelTest, EveryOtherLevelStillPlays) {
  LogCapture log;
  Start(3);
  ASSERT_TRUE(runner->Step());
  ASSERT_TRUE(runner->Step());
  EXPECT_TRUE(GameController::Instance->currentLvl);
  EXPECT_TRUE(Player::instance);
  EXPECT_FALSE(log.ContainsSubstring("cannot be played"));
}

}  // namespace
}  // namespace ink
