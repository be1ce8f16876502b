// A level file that does not load costs only itself: the mode scene still loads, the broken
// level is refused with one line naming its file, the player is taken to the menu, and every
// other level plays on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/ads_sdk.h"
#include "engine/runner/runner.h"
#include "engine/store/store.h"
#include "game/dts/level_controller_dts.h"
#include "tests/game/linked_data.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

class DtsBrokenLevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    // The second level with a misspelt component, the third with a number no float holds.
    LinkDataWith(dir / "data", {Broken(kBroken, "\"BoxCollider2D\"", "\"BoxColider2D\""),
                                Broken(kOverflowing, "\"position\": [", "\"position\": [1e999, ")});
  }
  // A shipped level file with its first `from` turned into `to`: its path and its new text.
  static std::pair<const std::string, std::string> Broken(const char* file, const std::string& from,
                                                          const std::string& to) {
    std::string text = ShippedDataText(file);
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << file;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return {file, text};
  }
  void TearDown() override {
    runner.reset();
    AdsSdk::Instance().Reset();
    SetLogToStderr(true);
  }

  void Start(int level) {
    fs::create_directories(dir / "user");
    Store::Open((dir / "user" / "progress.db").string())->SetInt("currentLevelNumberDTS", level);
    RunOptions o;
    o.headless = true;
    o.scene = "GameplayDTS";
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

  static constexpr const char* kBroken = "templates/levels/dts/level_02.json";
  static constexpr const char* kOverflowing = "templates/levels/dts/level_03.json";
  ScratchDir dir{"broken-level"};
  std::unique_ptr<Runner> runner;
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
