// Mode 2's level from scene load to the next load, on the real scene: the countdown and its
// times, the win with its coins and stars, the bonus video, a sting just before the end and
// the automatic reload, which level and pool entry a number plays, hints from the store and
// by video, the level-5 review, the quit report, and the waits of the scene changes.
#include <gtest/gtest.h>

#include <string>

#include "engine/anim/animator.h"
#include "engine/store/prefs.h"
#include "engine/store/store.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "game/sd/bee_controller_sd.h"
#include "game/sd/game_manager_sd.h"
#include "game/sd/level_handler_sd.h"
#include "game/sd/line_drawer_sd.h"
#include "game/sd/line_sd.h"
#include "game/sd/player_script_sd.h"
#include "game/services/analytics_switch.h"
#include "tests/game/refused_write.h"
#include "tests/game/sd_scene_fixture.h"

namespace ink {
namespace {

using namespace sdtest;

class SdFlow : public SdSceneTest {
 protected:
  std::string TimerText() { return Manager()->timerText->text; }
  std::string SceneName() { return rt().SceneName(rt().activeScene()); }
  // Steps until the stroke is finished; the frame it was finished on.
  long StrokeFinishedAt() {
    EXPECT_TRUE(UntilStrokeFinished(3));
    return runner->frame();
  }
  static double Seconds(long frames) { return double(frames) * kFrame; }
};

// ---------------------------------------------------------------- countdown

// With the default countdown the number reads 5 when the stroke is finished and 4 as the bees
// come out 0.4 s later; it reads 0 after 4.4 s, the clock is empty at 5 s and the level is won
// at 5.4 s.
TEST_F(SdFlow, TheCountdownReleasesTheBeesAndEndsInAWin) {
  Start({{"currentLevelNumberSD", 1}}, SolutionOf(1));
  const long stroke = StrokeFinishedAt();
  EXPECT_EQ(TimerText(), "5");
  EXPECT_TRUE(Shown("Canvas/HUD/Clock"));
  EXPECT_TRUE(Bees().empty());

  ASSERT_TRUE(StepUntil([&] { return !Bees().empty(); }, 1));
  EXPECT_NEAR(Seconds(runner->frame() - stroke), 0.4, 1.5 * kFrame);
  EXPECT_EQ(Bees().size(), 4u);
  EXPECT_EQ(TimerText(), "4");

  ASSERT_TRUE(StepUntil([&] { return TimerText() == "0"; }, 5));
  EXPECT_NEAR(Seconds(runner->frame() - stroke), 4.4, 1.5 * kFrame);
  StepSeconds(0.5);
  EXPECT_GT(Manager()->clockImg->fillAmount(), 0);
  StepSeconds(0.15);
  EXPECT_EQ(Manager()->clockImg->fillAmount(), 0);

  ASSERT_TRUE(StepUntil([&] { return Manager()->hasCompleted; }, 2));
  EXPECT_NEAR(Seconds(runner->frame() - stroke), 5.4, 1.5 * kFrame);
}

TEST_F(SdFlow, ALevelMaySetALongerCountdown) {
  Start({{"currentLevelNumberSD", 11}}, SolutionOf(11));
  EXPECT_EQ(Manager()->totalTime, 10);
  const long stroke = StrokeFinishedAt();
  EXPECT_EQ(TimerText(), "10");
  ASSERT_TRUE(StepUntil([&] { return Manager()->hasCompleted; }, 12));
  EXPECT_NEAR(Seconds(runner->frame() - stroke), 10.4, 1.5 * kFrame);
}

// ---------------------------------------------------------------- the win

TEST_F(SdFlow, AWinFreezesEverythingPaysFiftyAndShowsTheStars) {
  Start({{"currentLevelNumberSD", 1}, {"totalCoinsDTS", 7}}, SolutionOf(1));
  ASSERT_TRUE(StepUntil([&] { return Manager()->hasCompleted; }, 10));
  runner->Step();
  EXPECT_TRUE(
      Find("Canvas/WinPanel/Card/ClockIcon")->activeSelf());  // under the panel, still hidden
  for (BeeControllerSD* bee : Bees()) EXPECT_TRUE(bee->stopBee);
  EXPECT_TRUE(LineSD::instance->hasStopped);
  for (PlayerScriptSD* person : People()) EXPECT_TRUE(person->hasPlayerStopped);
  EXPECT_FALSE(Shown("Canvas/WinPanel"));
  EXPECT_EQ(Prefs::GetInt("totalCoinsDTS", 0), 7);

  // The panel and the coins after 1 s, then one star every 0.2 s after another 0.5 s.
  ASSERT_TRUE(StepUntil([&] { return Shown("Canvas/WinPanel"); }, 1.2));
  const long panel = runner->frame();
  EXPECT_EQ(Prefs::GetInt("totalCoinsDTS", 0), 57);
  EXPECT_EQ(Find("Canvas/HUD/Purse/CoinsText")->GetComponent<Text>()->text, "57");
  const int stars = Manager()->ratingStars;
  ASSERT_EQ(stars, StarsFor(LineSD::instance->pointsCount, 100));
  for (int i = 1; i <= stars; ++i) {
    ASSERT_TRUE(StepUntil([&] { return StarsShown(Manager()->stars) == i; }, 1));
    EXPECT_NEAR(Seconds(runner->frame() - panel), 0.5 + 0.2 * i, 1.5 * kFrame);
  }

  // Frozen: the pose holds a second later.
  const Vec3 beeAt = Bees().front()->transform().position();
  const Vec3 strokeAt = LineSD::instance->transform().position();
  StepSeconds(1);
  EXPECT_EQ(Bees().front()->transform().position(), beeAt);
  EXPECT_EQ(LineSD::instance->transform().position(), strokeAt);

  EXPECT_EQ(EventCount("SD_LevelCleared_V1", 1), 1);
  EXPECT_EQ(ProgressionCount("Complete", 1), 1);
  // Only the next button moves the level on.
  EXPECT_EQ(Prefs::GetInt("currentLevelNumberSD", 1), 1);
  Input("click Canvas/WinPanel/Card/NextButton\n");
  ASSERT_TRUE(
      StepUntil([&] { return Manager() && Manager()->currentLevelNumber == 2 && Handler(); }, 2));
  EXPECT_EQ(Prefs::GetInt("currentLevelNumberSD", 1), 2);
  EXPECT_EQ(Prefs::GetInt("totalCoinsDTS", 0), 57);
}

// The loading screen covers the win card at once: a second press of next, by mouse or by
// keyboard, moves the level on no further.
TEST_F(SdFlow, NextMovesOnOneLevelHoweverOftenItIsPressed) {
  Start({{"currentLevelNumberSD", 1}}, SolutionOf(1));
  ASSERT_TRUE(StepUntil([&] { return Shown("Canvas/WinPanel"); }, 10));
  StepSeconds(1.5);
  const Vec2 next = [&] {
    auto r = UiSystem::Get()->ScreenRect(*Find("Canvas/WinPanel/Card/NextButton"));
    return Vec2{r->x + r->w / 2, float(rt().screenHeight()) - (r->y + r->h / 2)};
  }();
  char taps[128];
  std::snprintf(taps, sizeof taps, "tap screen %g %g\ntap screen %g %g\nkey return\n", next.x,
                next.y, next.x, next.y);
  Input(taps);
  ASSERT_TRUE(StepUntil([&] { return Manager() && Manager()->currentLevelNumber == 2; }, 2));
  StepSeconds(1);
  EXPECT_EQ(Prefs::GetInt("currentLevelNumberSD", 0), 2);
}

// The bonus video pays 50 more once its coins have flown: 1 s, then 0.2 s a coin.
TEST_F(SdFlow, TheBonusVideoPaysFiftyMoreAfterItsAnimation) {
  Start({{"currentLevelNumberSD", 1}}, SolutionOf(1));
  ASSERT_TRUE(StepUntil([&] { return Shown("Canvas/WinPanel"); }, 10));
  ASSERT_EQ(Prefs::GetInt("totalCoinsDTS", 0), 50);
  LogCapture log;
  Input("click Canvas/WinPanel/Card/BonusButton\n");
  ASSERT_TRUE(StepUntil([&] { return Shown("Canvas/WinPanel/AnimatedCoins"); }, 3));
  EXPECT_TRUE(log.Contains("Showing rewarded ad."));
  EXPECT_EQ(Manager()->rewardNum, 2);
  EXPECT_EQ(Prefs::GetInt("totalCoinsDTS", 0), 50);
  const long shown = runner->frame();
  ASSERT_TRUE(StepUntil([&] { return Prefs::GetInt("totalCoinsDTS", 0) == 100; }, 2));
  EXPECT_NEAR(Seconds(runner->frame() - shown), 5 * 0.2, 1.5 * kFrame);
}

// ---------------------------------------------------------------- the loss

// A bee that reaches the boy 1 s before the countdown ends loses the level: the end of the
// countdown does nothing, the bees freeze 3 s later, and 4.5 s after the sting the same level
// loads again, with the level number and the pool position as they were.
TEST_F(SdFlow, AStingOneSecondBeforeTheEndLosesAndTheLevelReloads) {
  Start({{"currentLevelNumberSD", 1}, {"randomLevelNumberSD", 7}}, SolutionOf(1));
  const Id firstManager = Manager()->componentId();
  const long stroke = StrokeFinishedAt();
  StepSeconds(4.4);
  PlayerScriptSD* kid = People().front();
  ASSERT_FALSE(Bees().empty());
  LogCapture log;
  Bees().front()->transform().SetPosition(kid->transform().position());
  ASSERT_TRUE(StepUntil([&] { return Manager()->hasFailed; }, 0.2));
  const long lost = runner->frame();
  EXPECT_EQ(kid->anim->currentState(), "Cry");

  StepSeconds(1.5);  // past the countdown's end
  EXPECT_GT(Seconds(runner->frame() - stroke), 5.5);
  EXPECT_FALSE(Manager()->hasCompleted);
  EXPECT_FALSE(Shown("Canvas/WinPanel"));

  ASSERT_TRUE(StepUntil([&] { return Bees().front()->stopBee; }, 2));
  EXPECT_NEAR(Seconds(runner->frame() - lost), 3, 1.5 * kFrame);
  EXPECT_TRUE(Shown("Canvas/LoadingScreen"));

  ASSERT_TRUE(StepUntil([&] { return Manager() && Manager()->componentId() != firstManager; }, 2));
  EXPECT_NEAR(Seconds(runner->frame() - lost), 4.5, 1.5 * kFrame);
  EXPECT_EQ(Manager()->currentLevelNumber, 1);
  EXPECT_EQ(Prefs::GetInt("currentLevelNumberSD", 1), 1);
  EXPECT_EQ(Prefs::GetInt("randomLevelNumberSD", 1), 7);
  EXPECT_EQ(EventCount("SD_LevelFailed_V1", 1), 1);
  EXPECT_EQ(ProgressionCount("Fail", 1), 1);
  EXPECT_EQ(EventCount("SD_LevelCleared_V1", 1), 0);

  // The new level is untouched by the old one's second freeze: its bees fly and it can be won.
  Input(SolutionOf(1));
  ASSERT_TRUE(StepUntil([&] { return !Bees().empty(); }, 3));
  runner->Step();
  for (BeeControllerSD* bee : Bees()) EXPECT_FALSE(bee->stopBee);
  ASSERT_TRUE(StepUntil([&] { return Manager()->hasCompleted; }, 8));
  for (const LogEntry& e : log.Entries()) EXPECT_NE(e.level, LogLevel::Error) << e.text;
}

// ---------------------------------------------------------------- which level a number plays

struct PoolCase {
  const char* name;
  int level;         // 0: never written
  int poolPosition;  // 0: never written
  int wantEntry;     // of the fixed list up to level 45, else of the pool
  int wantNextPool;  // stored after Next(); 0: still never written
};

class SdPool : public SdFlow, public ::testing::WithParamInterface<PoolCase> {};

TEST_P(SdPool, TheLevelNumberPicksAFixedLevelOrAPoolEntry) {
  const PoolCase& c = GetParam();
  std::map<std::string, int> keys;
  if (c.level) keys["currentLevelNumberSD"] = c.level;
  if (c.poolPosition) keys["randomLevelNumberSD"] = c.poolPosition;
  Start(keys);
  runner->Step();
  const int level = c.level ? c.level : 1;
  ASSERT_NE(Manager(), nullptr);
  EXPECT_EQ(Manager()->currentLevelNumber, level);
  const std::string& placed =
      level <= 45 ? SceneLevels().at(size_t(c.wantEntry)) : ScenePool().at(size_t(c.wantEntry));
  ASSERT_TRUE(Manager()->levelInstance);
  // A level's root is named after its file: levels/sd/level_07 is Level07, pool_07 is Pool07.
  const std::string stem = placed.substr(placed.rfind('/') + 1);
  const std::string number = stem.substr(stem.find('_') + 1);
  const std::string root = (stem.starts_with("pool_") ? "Pool" : "Level") + number;
  EXPECT_EQ(Manager()->levelInstance->name(), root);
  if (level > 45) {
    EXPECT_EQ(Manager()->randomLevelNumber, c.wantEntry);
  }
  EXPECT_EQ(Manager()->hintsAvailable, 0);

  Manager()->Next();
  ASSERT_TRUE(
      StepUntil([&] { return Manager() && Manager()->currentLevelNumber == level + 1; }, 2));
  EXPECT_EQ(Prefs::GetInt("currentLevelNumberSD", 0), level + 1);
  EXPECT_EQ(Prefs::GetInt("randomLevelNumberSD", 0), c.wantNextPool);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SdPool,
    ::testing::Values(PoolCase{"FreshStore", 0, 0, 1, 0}, PoolCase{"Level45", 45, 0, 45, 2},
                      PoolCase{"Level46PlaysEntry2", 46, 2, 2, 3},
                      PoolCase{"Level133PlaysEntry89", 133, 89, 89, 90},
                      PoolCase{"ThenEntry1", 134, 90, 1, 2},
                      PoolCase{"StoredPosition180PlaysEntry1", 150, 180, 1, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Next stores the level and the pool position it plays together, or neither.
TEST_F(SdFlow, NextStoresTheLevelWithItsPoolPositionOrNeither) {
  Start({{"currentLevelNumberSD", 46}, {"randomLevelNumberSD", 2}});
  runner->Step();
  ASSERT_TRUE(RefuseWritesOf((dir / "progress.db").string(), "randomLevelNumberSD"));
  Manager()->Next();
  StepSeconds(1);
  auto file = Store::Open((dir / "progress.db").string());
  EXPECT_EQ(file->GetInt("currentLevelNumberSD", 0), 46);
  EXPECT_EQ(file->GetInt("randomLevelNumberSD", 0), 2);
}

// Leaving after a win without pressing next plays the same level next time.
TEST_F(SdFlow, LeavingAfterAWinReplaysTheSameLevel) {
  Start({{"currentLevelNumberSD", 2}}, SolutionOf(2));
  ASSERT_TRUE(StepUntil([&] { return Shown("Canvas/WinPanel"); }, 10));
  Manager()->GoToMainMenu();
  ASSERT_TRUE(StepUntil([&] { return SceneName() == "MainMenu"; }, 2));
  EXPECT_EQ(Prefs::GetInt("currentLevelNumberSD", 0), 2);
}

// ---------------------------------------------------------------- hints

TEST_F(SdFlow, AStoredHintShowsWithoutAVideoAndTheNextCostsOne) {
  Start({{"currentLevelNumberSD", 3}, {"hintsAvailableSD", 1}});
  StepSeconds(0.2);
  LogCapture log;
  Input("click Canvas/HUD/HintButton\n");
  StepSeconds(2 * kFrame);
  EXPECT_TRUE(Shown("Level03/Hint"));
  EXPECT_EQ(Prefs::GetInt("hintsAvailableSD", -1), 0);
  EXPECT_FALSE(log.Contains("Showing rewarded ad."));
  StepSeconds(4);
  EXPECT_FALSE(Shown("Level03/Hint"));

  Input("click Canvas/HUD/HintButton\n");
  ASSERT_TRUE(StepUntil([&] { return Shown("Level03/Hint"); }, 2));
  EXPECT_TRUE(log.Contains("Showing rewarded ad."));
  EXPECT_EQ(Manager()->rewardNum, 1);
  EXPECT_EQ(Prefs::GetInt("hintsAvailableSD", -1), 0);
}

// The stroke takes the hint away at once.
TEST_F(SdFlow, TheFinishedStrokeHidesTheHint) {
  Start({{"currentLevelNumberSD", 1}, {"hintsAvailableSD", 1}},
        "wait 2\nclick Canvas/HUD/HintButton\n" + SolutionOf(1));
  StepSeconds(0.2);
  EXPECT_TRUE(Shown("Level01/Hint"));
  ASSERT_TRUE(UntilStrokeFinished());
  EXPECT_FALSE(Shown("Level01/Hint"));
}

// ---------------------------------------------------------------- review, reports

TEST_F(SdFlow, LevelFiveAsksForTheStoreReviewOnce) {
  Start({{"currentLevelNumberSD", 5}});
  LogCapture log;
  StepSeconds(0.6);
  EXPECT_EQ(log.Count("Review: showing the rating dialog"), 1);
  EXPECT_EQ(Prefs::GetInt("inappReviewSD", 0), 1);
  Input("click RatingDialog/Shade/Panel/NotNow\n");
  StepSeconds(0.1);
  const Id first = Manager()->componentId();
  Manager()->Restart();
  ASSERT_TRUE(StepUntil([&] { return Manager() && Manager()->componentId() != first; }, 2));
  StepSeconds(1);
  EXPECT_EQ(log.Count("Review: showing the rating dialog"), 1);
}

TEST_F(SdFlow, OtherLevelsDoNotAskForTheReview) {
  Start({{"currentLevelNumberSD", 4}});
  LogCapture log;
  StepSeconds(0.6);
  EXPECT_EQ(log.Count("Review: showing the rating dialog"), 0);
  EXPECT_EQ(Prefs::GetInt("inappReviewSD", 0), 0);
}

// With the analytics switch off, the loss is not reported; the quit report goes out anyway.
TEST_F(SdFlow, TheQuitReportIgnoresTheAnalyticsSwitch) {
  Start({{"currentLevelNumberSD", 3}}, "wait 0.3s\ndrag 0.2s 7.4 0.5 8.2 0.5\n");
  EXPECT_EQ(EventCount("SD_LevelStart_V1", 3), 1);
  SetAnalyticsEnabled(false);
  ASSERT_TRUE(StepUntil([&] { return Manager()->hasFailed; }, 10));
  runner->Quit();
  EXPECT_EQ(EventCount("SD_LevelFailed_V1", 3), 0);
  EXPECT_EQ(ProgressionCount("Fail", 3), 0);
  EXPECT_EQ(EventCount("SD_Level_Quit_V1", 3), 1);
  EXPECT_EQ(ProgressionCount("Quit", 3), 1);
}

// ---------------------------------------------------------------- scene changes

// The menu's mode-2 card enters the mode once it is open; mode 2's switch goes to mode 1, and
// mode 1's comes back.
TEST_F(SdFlow, TheMenuEntersModeTwoAndTheSwitchesGoBetweenTheModes) {
  scene = "MainMenu";
  Start({{"sdUnlocked", 1}, {"hasShownUnlockPopup", 1}}, "wait 0.5s\nclick Canvas/Modes/ModeSD\n");
  ASSERT_TRUE(StepUntil([&] { return SceneName() == "GameplaySD" && Manager(); }, 4));
  runner->Step();
  EXPECT_EQ(Manager()->currentLevelNumber, 1);
  Input("wait 0.2s\nclick Canvas/HUD/ModeSwitchButton\n");
  ASSERT_TRUE(StepUntil([&] { return SceneName() == "GameplayDTS"; }, 3));
  Input("wait 0.5s\nclick Canvas/HUD/ModeSwitchButton\n");
  ASSERT_TRUE(StepUntil([&] { return SceneName() == "GameplaySD" && Manager(); }, 5));
}

struct ChangeCase {
  const char* name;
  void (GameManagerSD::*change)();
  const char* scene;
  bool realTime;  // true: goes through while the game is frozen
};

class SdSceneChange : public SdFlow, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(SdSceneChange, ShowsTheLoadingScreenAndWaitsHalfASecondOnItsClock) {
  const ChangeCase& c = GetParam();
  Start({{"currentLevelNumberSD", 2}});
  StepSeconds(0.1);
  const Id first = Manager()->componentId();
  Time::SetTimeScale(0);
  (Manager()->*c.change)();
  EXPECT_TRUE(Shown("Canvas/LoadingScreen"));
  auto changed = [&] {
    return SceneName() != "GameplaySD" || !Manager() || Manager()->componentId() != first;
  };
  if (c.realTime) {
    ASSERT_TRUE(StepUntil(changed, 1));
    EXPECT_NEAR(Seconds(runner->frame()), 0.1 + 0.5, 2.5 * kFrame);
  } else {
    StepSeconds(1);
    EXPECT_FALSE(changed());
    Time::SetTimeScale(1);
    ASSERT_TRUE(StepUntil(changed, 1));
  }
  EXPECT_EQ(SceneName(), c.scene);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SdSceneChange,
    ::testing::Values(ChangeCase{"Restart", &GameManagerSD::Restart, "GameplaySD", false},
                      ChangeCase{"Next", &GameManagerSD::Next, "GameplaySD", false},
                      ChangeCase{"GoToMainMenu", &GameManagerSD::GoToMainMenu, "MainMenu", false},
                      ChangeCase{"ChangeGame", &GameManagerSD::ChangeGame, "GameplayDTS", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ink
