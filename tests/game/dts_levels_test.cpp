// The first twenty mode-1 levels, played headless through the real "GameplayDTS" scene the way
// a player would: each stored solution wins and the next button moves on; doing nothing never
// wins; a stroke that misses fails with the stall caption; and every entry of the fixed list
// and of the pool places a level.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/input/input_script.h"
#include "engine/input/input_system.h"
#include "engine/platform/ads_sdk.h"
#include "engine/render/camera.h"
#include "engine/runner/runner.h"
#include "engine/store/prefs.h"
#include "engine/store/store.h"
#include "game/dts/game_manager_dts.h"
#include "game/dts/level_controller_dts.h"
#include "game/dts/level_handler_dts.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

constexpr double kFrame = Runner::kHeadlessFrame;

fs::path SolutionOf(int level) {
  char name[64];
  std::snprintf(name, sizeof name, "levels/dts/level_%02d.solution.txt", level);
  return fs::path(INKFALL_TEST_DATA_DIR) / name;
}

// One headless run of the mode-1 scene from a chosen saved state, with an input script.
class Play {
 public:
  Play(const std::string& name, const std::map<std::string, int>& keys, const std::string& script)
      : dir_("dts-levels-" + name) {
    {
      auto store = Store::Open((dir_ / "progress.db").string());
      for (const auto& [key, value] : keys) store->SetInt(key, value);
    }
    // The ads stand-in loads in real time; a short load keeps the headless clock from waiting.

    RunOptions o;
    o.headless = true;
    o.scene = "GameplayDTS";
    o.dataDir = INKFALL_TEST_DATA_DIR;
    o.userDir = dir_.string();
    if (!script.empty()) {
      o.inputScript = (dir_ / "input.txt").string();
      std::ofstream(o.inputScript) << script;
    }
    runner_ = std::make_unique<Runner>(o);
    error_ = runner_->Init();
  }
  ~Play() {
    runner_.reset();
    AdsSdk::Instance().Reset();
  }

  const std::string& error() const { return error_; }
  Runner& runner() { return *runner_; }
  Runtime& rt() { return runner_->runtime(); }

  bool Shown(const std::string& path) {
    Object* o = rt().FindByPath(path, rt().activeScene());
    return o && o->activeInHierarchy();
  }
  int Key(const char* key, int fallback) { return Prefs::GetInt(key, fallback); }
  // Plays a few more input lines on top of what is running, as a player's next taps.
  void Input(const std::string& lines) {
    InputScriptResult parsed = ParseInputScript(lines, "test");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    Runtime* r = &rt();
    InputSystem::Get()->PlayScript(std::move(*parsed.script), [r](Vec2 world) {
      if (Camera* cam = Camera::main()) return cam->WorldToScreenPoint({world, 0}).xy();
      return Camera::WorldToScreen(world, {}, 5, r->screenWidth(), r->screenHeight());
    });
  }

 private:
  ScratchDir dir_;
  std::unique_ptr<Runner> runner_;
  std::string error_;
};

class LevelSolution : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { SetLogToStderr(false); }
  void TearDown() override { SetLogToStderr(true); }
};

// The stored solution wins: the win panel comes up, nothing fails, and the next button pays 50
// coins and places the next level.
TEST_P(LevelSolution, WinsAndTheNextButtonMovesOn) {
  const int level = GetParam();
  const std::string script = ReadText(SolutionOf(level));
  ASSERT_FALSE(script.empty()) << SolutionOf(level);
  Play play("win-" + std::to_string(level), {{"currentLevelNumberDTS", level}}, script);
  ASSERT_EQ(play.error(), "");

  ASSERT_TRUE(play.runner().StepUntil([&] { return play.Shown("Canvas/WinPanel"); }, 20 * 60))
      << "level " << level << " was not won by its solution";
  GameManagerDTS* gm = GameManagerDTS::instance.get();
  ASSERT_TRUE(gm);
  EXPECT_TRUE(gm->hasCompleted);
  EXPECT_FALSE(gm->hasFailed);
  EXPECT_EQ(LevelHandlerDTS::instance->enemiesCounter, 0);

  play.Input("click Canvas/WinPanel/Card/NextButton\n");
  ASSERT_TRUE(play.runner().StepUntil(
      [&] {
        LevelHandlerDTS* h = LevelHandlerDTS::instance.get();
        return h && h->currentLevelNumber == level + 1;
      },
      6 * 60))
      << "the next level was not placed";
  EXPECT_EQ(play.Key("currentLevelNumberDTS", 1), level + 1);
  EXPECT_EQ(play.Key("totalCoinsDTS", 0), 50);
}

INSTANTIATE_TEST_SUITE_P(FirstTwenty, LevelSolution, ::testing::Range(1, 21),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

// A stroke that misses, and what follows it (a tap on the wheel or the box where the level
// has one), for every level. Popups that greet levels 7, 10, 14, 15 and 20 are closed first.
struct Miss {
  int level;
  const char* script;
};

constexpr const char* kClosePopups =
    "wait 2\nclick Canvas/RateUsScreen/Card/CloseButton\n"
    "click Canvas/Offers/Offer1/Card/CloseButton\nwait 0.3s\n";

const Miss kMisses[] = {
    {1, "drag 0.3s -5.8 1.5 -5.0 1.5\n"},
    {2, "drag 0.3s -5.8 1.5 -5.0 1.5\n"},
    {3, "drag 0.5s -2.2 1.6 2.2 1.6\n"},  // too long for the pit: it sticks on the rims
    {4, "drag 0.3s -5.8 1.6 -5.0 1.6\n"},
    {5, "drag 0.3s -5.9 1.8 -5.1 1.8\n"},
    {6, "drag 0.3s -5.9 1.2 -5.4 1.2\n"},
    {7, "drag 0.3s 4.3 3.2 5.0 3.2\n"},
    {8, "drag 0.3s 5.2 2.0 6.2 2.0\nwait 2s\ntap -5.2 0.45\n"},  // no bridge: into the pit
    {9, "drag 0.3s -0.8 1.4 -0.2 1.4\nwait 1.5s\ntap -3.0 -1.0\n"},
    {10, "drag 0.3s -0.8 1.4 -0.2 1.4\nwait 1.5s\ntap -3.0 -1.0\n"},
    {11, "drag 0.3s -0.8 1.4 -0.2 1.4\nwait 1.5s\ntap -3.0 -1.0\n"},
    {12, "drag 0.3s -0.8 1.4 -0.2 1.4\nwait 1.5s\ntap -3.0 -1.0\n"},
    {13, "drag 0.3s -6.1 1.6 -5.6 1.6\n"},
    {14, "drag 0.3s 1.65 2.0 1.97 2.0\n"},
    {15, "drag 0.3s 5.2 1.8 5.9 1.8\n"},
    {16, "drag 0.3s -3.2 1.8 0.8 1.8\n"},  // the slider was never brought out
    {17, "drag 0.3s 5.3 2.0 5.9 2.0\n"},
    {18, "drag 0.3s 3.0 3.2 4.0 3.2\n"},
    {19, "drag 0.3s 3.0 2.6 4.0 2.6\n"},
    {20, "drag 0.3s -7.1 2.6 -6.3 2.6\n"},
};

class LevelMiss : public ::testing::TestWithParam<Miss> {
 protected:
  void SetUp() override { SetLogToStderr(false); }
  void TearDown() override { SetLogToStderr(true); }
};

// A missing stroke fails the level once it has rested for the level's stall time, with the
// stall caption, and nothing is paid or advanced.
TEST_P(LevelMiss, FailsAfterTheStallTimeWithTheStallCaption) {
  const Miss& miss = GetParam();
  Play play("miss-" + std::to_string(miss.level), {{"currentLevelNumberDTS", miss.level}},
            std::string(kClosePopups) + miss.script);
  ASSERT_EQ(play.error(), "");

  long drawnAt = -1, failedAt = -1;
  ASSERT_TRUE(play.runner().StepUntil(
      [&] {
        GameManagerDTS* gm = GameManagerDTS::instance.get();
        if (gm && gm->hasDrawn && drawnAt < 0) drawnAt = play.runner().frame();
        if (gm && gm->hasFailed && failedAt < 0) failedAt = play.runner().frame();
        return play.Shown("Canvas/LosePanel");
      },
      20 * 60))
      << "level " << miss.level << " did not fail";
  GameManagerDTS* gm = GameManagerDTS::instance.get();
  EXPECT_FALSE(gm->hasCompleted);
  EXPECT_TRUE(play.Shown("Canvas/LosePanel/Card/Captions/Stalled"));
  EXPECT_FALSE(play.Shown("Canvas/LosePanel/Card/Captions/FriendHurt"));
  EXPECT_GT(LevelHandlerDTS::instance->enemiesCounter, 0);
  // The line rests at least the level's wait (Simple levels) or the mechanism's fixed wait
  // (3 s for a wheel, 4 s for a box) before the fail starts.
  const LevelHandlerDTS& handler = *LevelHandlerDTS::instance;
  double atLeast = handler.waitTime;
  if (handler.lt == LevelType::Wheel || handler.lt == LevelType::SimpleWheel) atLeast = 3;
  if (handler.lt == LevelType::Box) atLeast = 4;
  ASSERT_GE(drawnAt, 0);
  EXPECT_GE((failedAt - drawnAt) * kFrame, atLeast - 0.02);
  EXPECT_EQ(play.Key("currentLevelNumberDTS", 1), miss.level);
  EXPECT_EQ(play.Key("totalCoinsDTS", 0), 0);
}

INSTANTIATE_TEST_SUITE_P(FirstTwenty, LevelMiss, ::testing::ValuesIn(kMisses),
                         [](const auto& info) {
                           return "Level" + std::to_string(info.param.level);
                         });

// Without a stroke the stall timer never starts: the level waits for the player for as long
// as it takes, and is neither won nor failed.
TEST(DtsLevels, DoingNothingNeitherWinsNorFails) {
  SetLogToStderr(false);
  for (int level : {1, 8, 9, 13, 16}) {
    Play play("idle-" + std::to_string(level), {{"currentLevelNumberDTS", level}}, "");
    ASSERT_EQ(play.error(), "");
    play.runner().StepUntil([] { return false; }, 12 * 60);
    GameManagerDTS* gm = GameManagerDTS::instance.get();
    ASSERT_TRUE(gm);
    EXPECT_FALSE(gm->hasCompleted) << "level " << level;
    EXPECT_FALSE(gm->hasFailed) << "level " << level;
    EXPECT_FALSE(play.Shown("Canvas/WinPanel"));
    EXPECT_FALSE(play.Shown("Canvas/LosePanel"));
  }
  SetLogToStderr(true);
}

// Every entry of the fixed list (1 to 65) and of the pool (1 to 40) places a level with
// enemies, a draw area and a hint, and nothing is logged as an error on the way.
TEST(DtsLevels, EveryEntryOfBothListsPlacesALevel) {
  SetLogToStderr(false);
  LogCapture log;
  Play play("lists", {}, "");
  ASSERT_EQ(play.error(), "");
  play.runner().Step();
  LevelControllerDTS* controller = LevelControllerDTS::instance.get();
  ASSERT_TRUE(controller);
  EXPECT_EQ(controller->Levels.size(), 66u);
  EXPECT_EQ(controller->randomLevels.size(), 41u);

  auto placeAndCheck = [&](int level, int poolPosition, int wantPoolEntry) {
    Prefs::SetInt("currentLevelNumberDTS", level);
    Prefs::SetInt("randomLevelNumberDTS", poolPosition);
    play.rt().LoadScene("GameplayDTS");
    play.runner().Step();
    play.runner().Step();
    LevelControllerDTS* c = LevelControllerDTS::instance.get();
    LevelHandlerDTS* h = LevelHandlerDTS::instance.get();
    ASSERT_TRUE(c && h) << "level " << level;
    EXPECT_TRUE(c->levelInstance.alive()) << "level " << level;
    EXPECT_EQ(c->currentLevelNumber, level);
    EXPECT_EQ(c->randomLevelNumber, wantPoolEntry) << "level " << level;
    EXPECT_GT(h->enemiesCounter, 0) << "level " << level;
    EXPECT_TRUE(h->drawArea.alive()) << "level " << level;
    EXPECT_TRUE(h->hint.alive()) << "level " << level;
  };
  for (int level = 1; level <= 65; ++level) placeAndCheck(level, 1, 0);
  for (int position = 1; position <= 40; ++position) placeAndCheck(66, position, position);

  for (const LogEntry& e : log.Entries()) EXPECT_NE(e.level, LogLevel::Error) << e.text;
  SetLogToStderr(true);
}

}  // namespace
}  // namespace ink
