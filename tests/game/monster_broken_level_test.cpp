// A mode-3 level file that does not load costs only itself: the scene still loads, the level is
// refused with one line naming its file and place, no creature is made and nothing is reported
// as started, the player is taken to the menu, and the other levels play on.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "game/monster/game_controller.h"
#include "game/monster/game_manager.h"
#include "game/monster/player.h"
#include "tests/game/broken_level_fixture.h"

namespace ink {
namespace {

class MonsterBrokenLevelTest : public BrokenLevelTest {
 protected:
  static constexpr const char* kBroken = "templates/levels/monster/level_02.json";

  MonsterBrokenLevelTest() : BrokenLevelTest("GamePlay_TM", "lvlNo", "monster-broken") {}
  void SetUp() override {
    BrokenLevelTest::SetUp();
    GameManager::ResetForNewRun();
    LinkData({Broken(kBroken, "\"LevelScript\"", "\"LevelScripts\"")});
  }
  void TearDown() override {
    BrokenLevelTest::TearDown();
    GameManager::ResetForNewRun();
  }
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
