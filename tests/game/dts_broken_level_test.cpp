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

namespace ink {
namespace {

namespace fs = std::filesystem;

// A data folder that is the shipped one, made of links, but for the folder given: that one is
// real (its files links), so a test can put copies of its own into it.
void LinkTreeExcept(const fs::path& from, const fs::path& to, const fs::path& keepOut) {
  fs::create_directories(to);
  for (const fs::directory_entry& e : fs::directory_iterator(from)) {
    const fs::path target = to / e.path().filename();
    const std::string rel = fs::relative(e.path(), INKFALL_TEST_DATA_DIR).string();
    const std::string out = keepOut.string();
    if (rel == out) {
      fs::create_directories(target);
      for (const fs::directory_entry& f : fs::directory_iterator(e.path()))
        fs::create_symlink(f.path(), target / f.path().filename());
      continue;
    }
    if (out.rfind(rel + "/", 0) == 0)
      LinkTreeExcept(e.path(), target, keepOut);
    else
      fs::create_symlink(e.path(), target);
  }
}

class DtsBrokenLevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    dir = fs::temp_directory_path() /
          ("inkfall-broken-level-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    LinkTreeExcept(INKFALL_TEST_DATA_DIR, dir / "data", "templates/levels/dts");
    // The second level with a misspelt component, the third with a number no float holds.
    Break(kBroken, "\"BoxCollider2D\"", "\"BoxColider2D\"");
    Break(kOverflowing, "\"position\": [", "\"position\": [1e999, ");
  }
  // A copy of a shipped level file with its first `from` turned into `to`.
  void Break(const char* file, const std::string& from, const std::string& to) {
    std::ifstream in(fs::path(INKFALL_TEST_DATA_DIR) / file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << file;
    text.replace(at, from.size(), to);
    fs::remove(dir / "data" / file);
    std::ofstream(dir / "data" / file) << text;
  }
  void TearDown() override {
    runner.reset();
    AdsSdk::Instance().Reset();
    fs::remove_all(dir);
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
  fs::path dir;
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
