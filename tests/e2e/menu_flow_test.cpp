// The real binary through the splash and the menu, driven by an input script that clicks
// buttons by their paths the way a bot does; what the saved progress, the analytics files and
// the log hold afterwards.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/platform/device_info.h"
#include "engine/store/store.h"
#include "game/shell/quailty_setting_script.h"
#include "tests/e2e/menu_script.h"
#include "tests/support/files.h"

extern char** environ;

namespace ink {
namespace {
namespace fs = std::filesystem;

// Runs the game with an argument vector and waits for it; the exit status, or -1.
int RunGame(const std::vector<std::string>& args) {
  std::vector<std::string> all{std::string(INKFALL_BINARY_DIR) + "/inkfall"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class MenuFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "user");
    // The game's data whoever is building modes 2 and 3: mode 2 not built, mode 3 built with a
    // scene that fails to load.
    fs::copy(INKFALL_TEST_DATA_DIR, dir / "data", fs::copy_options::recursive);
    fs::remove(dir / "data" / "scenes" / "GameplaySD.json");
    std::ofstream(dir / "data" / "scenes" / "GamePlay_TM.json")
        << R"({"objects": [{"name": "ModeRoot", "components": [{"type": "NoSuchThing"}]}]})";
  }
  ScratchDir dir{"menuflow"};
};

TEST_F(MenuFlowTest, BuyingAModeAndEnteringOneThatFailsToLoadThroughTheButtons) {
  {
    auto store = Store::Open((dir / "user" / "progress.db").string());
    store->SetInt("totalCoinsDTS", 1000);
  }
  std::ofstream(dir / "menu.input") << R"(# the splash takes 2.5 s
wait 170
click Canvas/PrivacyNotice/Card/Accept
click Canvas/Modes/ModeTM/Lock/Buy
wait 1
click Canvas/BuyPopupMonster/Card/Buy
wait 5
key escape
key escape
click Canvas/RateUs
click Canvas/Modes/ModeTM
wait 2.2s
quit
)";
  fs::path log = dir / "log.txt";
  int status = RunGame({"--headless", "--data", (dir / "data").string(), "--user-dir",
                        (dir / "user").string(), "--input", (dir / "menu.input").string(), "--log",
                        log.string(), "--frames", "2000"});
  EXPECT_EQ(status, 0);

  auto store = Store::Open((dir / "user" / "progress.db").string());
  EXPECT_EQ(store->GetInt("POLICY", 0), 1);
  EXPECT_EQ(store->GetInt("totalCoinsDTS", -1), 0);
  EXPECT_EQ(store->GetInt("monsterUnlocked", 0), 1);
  EXPECT_EQ(store->GetInt("hasShownUnlockPopupMonster", 0), 1);
  EXPECT_EQ(store->GetInt("sdUnlocked", 0), 0);

  std::string text = ReadText(log);
  EXPECT_NE(text.find("Loaded scene \"Splash\""), std::string::npos);
  EXPECT_NE(text.find("Loaded scene \"MainMenu\""), std::string::npos);
  // The mode that fails to load brings the menu back, with its notice.
  EXPECT_NE(text.find("scene \"GamePlay_TM\" not loaded: "), std::string::npos) << text;
  EXPECT_NE(text.find("Back to \"MainMenu\", as \"GamePlay_TM\" did not load"), std::string::npos)
      << text;
  // Every click found its button, pressable.
  EXPECT_EQ(text.find("ui: click"), std::string::npos) << text;

  // The quality chosen from this machine's memory was reported.
  DeviceReading<int> memory = DeviceInfo::SystemMemoryMB();
  ASSERT_TRUE(memory.ok()) << memory.error;
  const char* expected[] = {"Lowquality", "Medquality", "Highquality"};
  std::string events = ReadText(dir / "user" / "analytics" / "events.jsonl");
  EXPECT_NE(events.find(std::string("\"name\":\"") +
                        expected[QuailtySettingScript::LevelForMemory(*memory.value)] + "\""),
            std::string::npos)
      << events;
}

// Mode 1's first level won for real, with its stored solution, then back to the menu: mode 3
// opens by that progress and announces it once.
TEST_F(MenuFlowTest, WinningModeOneLevelOneOpensModeThreeBackInTheMenu) {
  std::ofstream(dir / "data" / "scenes" / "GamePlay_TM.json") << R"({"objects": []})";
  std::string solution = LevelOneSolution();
  ASSERT_FALSE(solution.empty());
  // Waits in frames: the game paces a window to at most 60 frames a second, so frames are at
  // least 1/60 s apart in real and in game time. 150 frames outlast the mode's two-second
  // loading screen however slow the machine, and 240 more give the level its four seconds of
  // play even when slow frames hold game time back.
  std::ofstream(dir / "win.input") << kIntoModeOne << "wait 150\n"
                                   << solution
                                   << "\nwait 240\n"
                                      "click Canvas/WinPanel/Card/NextButton\n"
                                      "wait 5s\n"
                                      "click Canvas/HUD/MenuButton\n"
                                      "wait 4s\n"
                                      "quit\n";
  fs::path log = dir / "log.txt";
  int status = RunGame({"--headless", "--data", (dir / "data").string(), "--user-dir",
                        (dir / "user").string(), "--input", (dir / "win.input").string(), "--log",
                        log.string(), "--frames", "3000"});
  EXPECT_EQ(status, 0);
  std::string text = ReadText(log);
  EXPECT_EQ(text.find("ui: click"), std::string::npos) << text;

  auto store = Store::Open((dir / "user" / "progress.db").string());
  EXPECT_EQ(store->GetInt("currentLevelNumberDTS", 1), 2);
  EXPECT_EQ(store->GetInt("monsterUnlocked", 0), 1);
  EXPECT_EQ(store->GetInt("hasShownUnlockPopupMonster", 0), 1);
  EXPECT_EQ(store->GetInt("sdUnlocked", 0), 0);
  size_t first = text.find("Loaded scene \"MainMenu\"");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(text.find("Loaded scene \"MainMenu\"", first + 1), std::string::npos) << text;
}

// The same path in a real window on the (virtual) display the test command provides: the
// window's own clock, renderer and event loop play the level, and the game saves a picture.
TEST_F(MenuFlowTest, InAWindowTheSameScriptWinsLevelOneAndSavesAScreenshot) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (the test command starts Xvfb)";
  std::string solution = LevelOneSolution();
  std::ofstream(dir / "win.input") << kIntoModeOne << "wait 150\n"
                                   << solution
                                   // A window is paced to at most 60 frames a second, so a
                                   // frame is at least 1/60 s of real and of game time: 150
                                   // frames outlast the two-second loading screen however slow
                                   // the machine, and 240 after the stroke give the level its
                                   // four seconds even when slow frames hold game time back.
                                   << "\nwait 240\n"
                                      "click Canvas/WinPanel/Card/NextButton\n"
                                      // On a loaded machine the panel may still be on its way
                                      // in; a click on a hidden button does nothing, so ask
                                      // again rather than lose the run.
                                      "wait 240\n"
                                      "click Canvas/WinPanel/Card/NextButton\n"
                                      "wait 240\n"
                                      "click Canvas/WinPanel/Card/NextButton\n"
                                      "wait 5s\n"
                                      "wait 300\n"
                                      "quit\n";
  fs::path shot = dir / "window.png";
  int status =
      RunGame({"--user-dir", (dir / "user").string(), "--input", (dir / "win.input").string(),
               "--frames", "3000", "--screenshot", shot.string() + "@300"});
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(fs::exists(shot));
  auto store = Store::Open((dir / "user" / "progress.db").string());
  EXPECT_EQ(store->GetInt("currentLevelNumberDTS", 1), 2);
  EXPECT_EQ(store->GetInt("totalCoinsDTS", 0), 50);
}

}  // namespace
}  // namespace ink
