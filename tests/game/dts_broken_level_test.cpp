// A level file that does not load costs only itself: the mode scene still loads, the broken
// level is refused with one line naming its file, the player is taken to the menu, and every
// other level plays on.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "game/dts/level_controller_dts.h"
#include "tests/game/broken_level_fixture.h"

namespace ink {
namespace {

class DtsBrokenLevelTest : public BrokenLevelTest {
 protected:
  DtsBrokenLevelTest() : BrokenLevelTest("GameplayDTS", "currentLevelNumberDTS", "broken-level") {}
  void SetUp() override {
    BrokenLevelTest::SetUp();
    // The second level with a misspelt component, the third with a number no float holds.
    LinkData({Broken(kBroken, "\"BoxCollider2D\"", "\"BoxColider2D\""),
              Broken(kOverflowing, "\"position\": [", "\"position\": [1e999, ")});
  }

  static constexpr const char* kBroken = "templates/levels/dts/level_02.json";
  static constexpr const char* kOverflowing = "templates/levels/dts/level_03.json";
};

TEST_F(DtsBrokenLevelTest, TheBrokenLevelIsRefusedAndTheMenuComes) {
  LogCapture log;
  Start(2);
  ASSERT_TRUE(runner->Step());
  EXPECT_EQ(ActiveScene(), "GameplayDTS") << "the mode scene itself still loads";
  EXPECT_FALSE(LevelControllerDTS::instance->levelInstance.alive());
  EXPECT_EQ(LinesWith(log, "cannot be placed"), 1) << "one line";
  EXPECT_TRUE(log.ContainsSubstring(
      "level 2 (pool entry 0, template \"levels/dts/level_02\") cannot be placed: "))
      << "which level";
  EXPECT_TRUE(
      log.ContainsSubstring("level_02.json: /children/0/components/1/type: unknown "
                            "component type \"BoxColider2D\""))
      << "which file and where";
  EXPECT_TRUE(runner->StepUntil([&] { return ActiveScene() == "MainMenu"; }, 10 * 60));
}

// A number too large to hold is an error of the file like any other, not a crash.
TEST_F(DtsBrokenLevelTest, ANumberNoFloatHoldsIsRefusedWithItsFileAndPlace) {
  LogCapture log;
  Start(3);
  ASSERT_TRUE(runner->Step());
  EXPECT_FALSE(LevelControllerDTS::instance->levelInstance.alive());
  EXPECT_TRUE(log.ContainsSubstring("level_03.json: /children/0/position/0: number out of range"));
  EXPECT_TRUE(runner->StepUntil([&] { return ActiveScene() == "MainMenu"; }, 10 * 60));
}

TEST_F(DtsBrokenLevelTest, EveryOtherLevelStillPlays) {
  LogCapture log;
  Start(4);
  ASSERT_TRUE(runner->Step());
  EXPECT_TRUE(LevelControllerDTS::instance->levelInstance.alive());
  EXPECT_EQ(LinesWith(log, "cannot be placed"), 0);
}

}  // namespace
}  // namespace ink
