// Mode 3's level flow on the real "GamePlay_TM" scene, driven headless the way a player plays:
// which template a load builds from the saved level number (past the last template, a drawn
// one that a restart keeps), what a win pays and shows, what a skip by video does, and the
// reports the two analytics files receive.
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/ads_sdk.h"
#include "engine/platform/url_opener.h"
#include "engine/ui/text.h"
#include "game/services/analytics_switch.h"
#include "game/shell/outside_links.h"
#include "tests/game/monster_scene.h"
#include "tests/game/refused_write.h"

namespace ink::monster_test {
namespace {

constexpr int kTemplates = 38;  // the levels "GamePlay_TM" lists
constexpr const char* kSkipOnScreen = "click Canvas/InGame/SkipButton\n";
constexpr const char* kRestartOnScreen = "click Canvas/InGame/RestartButton\n";

class MonsterFlow : public MonsterSceneTest {
 protected:
  // Steps until a new load of the scene has placed its level.
  bool UntilReloaded(double seconds) {
    const uint64_t before = loads;
    return Until(
        [&] {
          if (Player* p = Creature(); p && p->objectRef() != lastCreature) {
            lastCreature = p->objectRef();
            ++loads;
          }
          return loads > before;
        },
        seconds);
  }
  std::string CompleteCoins() {
    Object* o = rt().FindByPath("Canvas/LevelComplete/Card/Purse/CoinsText", rt().activeScene());
    Text* t = o ? o->GetComponent<Text>() : nullptr;
    return t ? t->text : "";
  }

  ObjectRef lastCreature;
  uint64_t loads = 0;
};

// ---------------------------------------------------------------- which level is built

TEST_F(MonsterFlow, AFirstStartStoresLevelOneAndBuildsTheFirstTemplate) {
  Start({}, "wait 2\n");
  Frames(2);
  EXPECT_TRUE(Prefs::HasKey("lvlNo"));
  EXPECT_EQ(Prefs::GetInt("lvlNo", -1), 1);
  EXPECT_EQ(GameManager::levelNumber, 1);
  EXPECT_EQ(GameManager::gameIndex, 0);
  EXPECT_EQ(PlacedLevel(), "Level01");
  ASSERT_NE(Creature(), nullptr);
  EXPECT_EQ(Shown("Canvas/InGame"), true);
  EXPECT_EQ(Prefs::GetInt("ShowMainManu", -1), 1);
}

struct ChoiceCase {
  const char* name;
  int storedLevel;
  const char* placed;  // the level's root
};

class MonsterLevelChoice : public MonsterFlow, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(MonsterLevelChoice, TheStoredNumberPicksItsTemplate) {
  Start({{"lvlNo", GetParam().storedLevel}}, "wait 2\n");
  Frames(2);
  EXPECT_EQ(GameManager::gameIndex, GetParam().storedLevel - 1);
  EXPECT_EQ(PlacedLevel(), GetParam().placed);
  EXPECT_FALSE(log.ContainsSubstring("Restart: "));
}

INSTANTIATE_TEST_SUITE_P(Cases, MonsterLevelChoice,
                         ::testing::Values(ChoiceCase{"Second", 2, "Level02"},
                                           ChoiceCase{"Tenth", 10, "Level10"},
                                           ChoiceCase{"LastTemplate", kTemplates, "Level38"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Past the last template a level is drawn from template 11 on; a restart builds the same one
// again, and the next level draws anew.
TEST_F(MonsterFlow, PastTheLastTemplateALevelIsDrawnThatARestartKeeps) {
  // The first video is ready about a second after the game starts.
  Start({{"lvlNo", kTemplates}}, std::string("wait 1.5s\n") + kSkipOnScreen);
  ASSERT_TRUE(UntilReloaded(1));  // the first load
  ASSERT_TRUE(UntilReloaded(3)) << "the skip by video never moved on";
  EXPECT_EQ(Prefs::GetInt("lvlNo", -1), kTemplates + 1);
  EXPECT_EQ(GameManager::levelNumber, kTemplates + 1);
  EXPECT_EQ(log.Count("Restart: False"), 1);
  const int drawn = GameManager::gameIndex;
  EXPECT_GE(drawn, 10);
  EXPECT_LT(drawn, kTemplates);

  for (int attempt = 0; attempt < 3; ++attempt) {
    Input(std::string("wait 0.2s\n") + kRestartOnScreen);
    ASSERT_TRUE(UntilReloaded(2));
    EXPECT_EQ(GameManager::gameIndex, drawn);
    EXPECT_EQ(Prefs::GetInt("lvlNo", -1), kTemplates + 1);
  }
  EXPECT_EQ(log.Count("Restart: True"), 3);

  Input(std::string("wait 0.2s\n") + kSkipOnScreen);
  ASSERT_TRUE(UntilReloaded(3));
  EXPECT_EQ(Prefs::GetInt("lvlNo", -1), kTemplates + 2);
  EXPECT_EQ(log.Count("Restart: False"), 2);
  EXPECT_GE(GameManager::gameIndex, 10);
  EXPECT_LT(GameManager::gameIndex, kTemplates);
}

// ---------------------------------------------------------------- coins

struct CoinCase {
  const char* name;
  const char* afterWin;  // played once the complete screen is up
  int wantCoins;
  int wantLevel;
};

class MonsterCoins : public MonsterFlow, public ::testing::WithParamInterface<CoinCase> {};

TEST_P(MonsterCoins, AWinPaysFiftyAndEveryExtraCoinsVideoTwoHundred) {
  const CoinCase& c = GetParam();
  Start({{"lvlNo", 1}, {"totalCoinsDTS", 30}}, StoredScript(1, "solution"));
  ASSERT_TRUE(Until([&] { return CompleteShown(); }, 8));
  Input(c.afterWin);
  Until([] { return false; }, 3);
  EXPECT_EQ(Prefs::GetInt("totalCoinsDTS", 0), c.wantCoins);
  EXPECT_EQ(Prefs::GetInt("lvlNo", 0), c.wantLevel);
  if (c.wantLevel == 1) {
    EXPECT_EQ(CompleteCoins(), std::to_string(c.wantCoins));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MonsterCoins,
    ::testing::Values(
        CoinCase{"Win", "wait 1s\n", 80, 1},
        CoinCase{"WinThenVideo", "wait 1s\nclick Canvas/LevelComplete/Card/ExtraCoinsButton\n", 280,
                 1},
        CoinCase{"WinThenTwoVideos",
                 "wait 1s\nclick Canvas/LevelComplete/Card/ExtraCoinsButton\nwait 1s\n"
                 "click Canvas/LevelComplete/Card/ExtraCoinsButton\n",
                 480, 1},
        // Next before the payment's half second: the coins are paid on the way out.
        CoinCase{"NextAtOnce", "click Canvas/LevelComplete/Card/NextButton\n", 80, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Next stores the win's coins still to come and the next level together: when the level cannot
// be stored, the coins are not either, so the replayed level pays once.
TEST_F(MonsterFlow, NextStoresTheCoinsWithTheLevelOrNeither) {
  Start({{"lvlNo", 1}, {"totalCoinsDTS", 30}}, StoredScript(1, "solution"));
  ASSERT_TRUE(Until([&] { return CompleteShown(); }, 8));
  ASSERT_TRUE(RefuseWritesOf((dir / "progress.db").string(), "lvlNo"));
  Input("click Canvas/LevelComplete/Card/NextButton\n");
  Until([] { return false; }, 2);
  auto file = Store::Open((dir / "progress.db").string());
  EXPECT_EQ(file->GetInt("lvlNo", 0), 1);
  EXPECT_EQ(file->GetInt("totalCoinsDTS", 0), 30);
  EXPECT_TRUE(log.ContainsSubstring("none of totalCoinsDTS"));
}

// The complete screen shows the purse after each payment, and the in-game purse keeps the
// figure the level started with.
TEST_F(MonsterFlow, TheCompleteScreenShowsThePurseAfterEachPayment) {
  Start({{"lvlNo", 1}, {"totalCoinsDTS", 5}}, StoredScript(1, "solution"));
  ASSERT_TRUE(Until([&] { return CompleteShown(); }, 8));
  EXPECT_EQ(CompleteCoins(), "5");
  Until([] { return false; }, 0.6);
  EXPECT_EQ(CompleteCoins(), "55");
  Input("click Canvas/LevelComplete/Card/ExtraCoinsButton\n");
  ASSERT_TRUE(Until([&] { return CompleteCoins() == "255"; }, 3));
  Object* coins = rt().FindByPath("Canvas/LevelComplete/Card/CoinAnimation", rt().activeScene());
  ASSERT_NE(coins, nullptr);
  EXPECT_EQ(coins->GetComponent<Text>()->text, "+200");
  Object* main = rt().FindByPath("Canvas/InGame/Purse/CoinsText", rt().activeScene());
  EXPECT_EQ(main->GetComponent<Text>()->text, "5");
}

// ---------------------------------------------------------------- skips

// A skip by video on the fail screen moves on exactly like the next button, and pays nothing.
TEST_F(MonsterFlow, ASkipRewardOnTheFailScreenAdvancesLikeNext) {
  Start({{"lvlNo", 1}, {"totalCoinsDTS", 10}}, StoredScript(1, "hurdle"));
  ASSERT_TRUE(UntilReloaded(1));
  ASSERT_TRUE(Until([&] { return FailShown(); }, 8));
  Input("click Canvas/LevelFail/Card/SkipButton\n");
  ASSERT_TRUE(UntilReloaded(3));
  EXPECT_EQ(Prefs::GetInt("lvlNo", 0), 2);
  EXPECT_EQ(PlacedLevel(), "Level02");
  EXPECT_EQ(Prefs::GetInt("totalCoinsDTS", 0), 10);
  EXPECT_FALSE(GameManager::isRestarted);
  EXPECT_EQ(ProgressCount("Complete", 1), 0);
  EXPECT_EQ(ProgressCount("Fail", 1), 1);
}

// A video asked for on the in-game screen that the player closes early grants nothing.
TEST_F(MonsterFlow, AVideoClosedEarlyGrantsNothing) {
  AdsSdkDef ads;
  ads.videoSeconds = 5;
  ads.autoCloseSeconds = -1;
  AdsSdk::Instance().Configure(ads);
  Start({{"lvlNo", 3}}, std::string("wait 1.5s\n") + kSkipOnScreen);
  Until([] { return false; }, 2);
  EXPECT_EQ(UiManager::Instance->rewardNum, 1);
  RewardedVideoOverlay* video = rt().FindObjectOfType<RewardedVideoOverlay>();
  ASSERT_NE(video, nullptr);
  video->Close();
  Until([] { return false; }, 1);
  EXPECT_EQ(Prefs::GetInt("lvlNo", 0), 3);
  EXPECT_EQ(PlacedLevel(), "Level03");
}

// ---------------------------------------------------------------- reports

TEST_F(MonsterFlow, AWonLevelIsReportedStartedAndCompletedOnceToEachService) {
  Start({{"lvlNo", 2}}, StoredScript(2, "solution"));
  ASSERT_TRUE(Until([&] { return CompleteShown(); }, 10));
  Frames(5);
  EXPECT_EQ(EventCount("Monster_LevelStart_V1", 2), 1);
  EXPECT_EQ(EventCount("Monster_LevelCleared_V1", 2), 1);
  EXPECT_EQ(EventCount("Monster_LevelFailed_V1", 2), 0);
  EXPECT_EQ(ProgressCount("Start", 2), 1);
  EXPECT_EQ(ProgressCount("Complete", 2), 1);
  EXPECT_TRUE(log.Contains("complete ad"));
}

TEST_F(MonsterFlow, ALostLevelIsReportedFailedOnceToEachService) {
  Start({{"lvlNo", 3}}, StoredScript(3, "hurdle"));
  ASSERT_TRUE(Until([&] { return FailShown(); }, 10));
  Frames(60);
  EXPECT_EQ(EventCount("Monster_LevelFailed_V1", 3), 1);
  EXPECT_EQ(ProgressCount("Fail", 3), 1);
  EXPECT_EQ(ProgressCount("Complete", 3), 0);
  EXPECT_FALSE(GameManager::levelFail) << "the fail screen clears the flag";
}

// Quitting from the scene sends the quit report to both services, even with the switch off.
TEST_F(MonsterFlow, QuittingSendsTheQuitReportWhateverTheSwitch) {
  Start({{"lvlNo", 4}}, "wait 0.5s\n");
  Frames(10);
  SetAnalyticsEnabled(false);
  runner->Quit();
  SetAnalyticsEnabled(true);
  EXPECT_EQ(EventCount("Monster_Level_Quit_V1", 4), 1);
  EXPECT_EQ(ProgressCount("Quit", 4), 1);
  EXPECT_TRUE(log.Contains("user quitting level monster 4"));
}

// ---------------------------------------------------------------- the way in and out

// From the real menu: the mode-3 button, once mode 3 is unlocked, plays the saved level; the
// in-game menu button goes back.
TEST_F(MonsterFlow, TheMenusModeThreeButtonEntersTheModeAndItsMenuButtonGoesBack) {
  Start({{"POLICY", 1}, {"monsterUnlocked", 1}, {"hasShownUnlockPopupMonster", 1}, {"lvlNo", 4}},
        "wait 0.5s\nclick Canvas/Modes/ModeTM\n", 1280, 720, "MainMenu");
  ASSERT_TRUE(Until([&] { return Creature() != nullptr; }, 5));
  EXPECT_EQ(rt().SceneName(rt().activeScene()), kScene);
  EXPECT_EQ(PlacedLevel(), "Level04");
  Input("wait 0.3s\nclick Canvas/InGame/MenuButton\n");
  ASSERT_TRUE(Until([&] { return rt().SceneName(rt().activeScene()) == "MainMenu"; }, 3));
  EXPECT_EQ(Prefs::GetInt("lvlNo", 0), 4);
}

// A rewarded video over the level holds it: game time stands still under it, so the creature
// does not run on while the player watches.
TEST_F(MonsterFlow, ARewardedVideoHoldsTheLevelWhileItPlays) {
  AdsSdkDef ads;
  ads.videoSeconds = 3;
  ads.autoCloseSeconds = -1;
  AdsSdk::Instance().Configure(ads);
  Start({{"lvlNo", 3}}, std::string("wait 1.5s\nkeydown right\nwait 0.1s\n") + kSkipOnScreen);
  ASSERT_TRUE(Until([&] { return AdsSdk::Instance().IsShowing(); }, 3));
  Frames(2);
  const float x = CreaturePosition().x;
  Until([] { return false; }, 1);
  EXPECT_EQ(Time::timeScale(), 0);
  EXPECT_EQ(CreaturePosition().x, x);
}

// The pause card's pages open the addresses every caller opens, through the URL opener.
TEST_F(MonsterFlow, ThePausedCardOpensTheOutsidePages) {
  UrlOpener::ClearRecord();
  Start({{"lvlNo", 1}},
        "wait 0.3s\nclick Canvas/InGame/PauseButton\nwait 0.2s\n"
        "click Canvas/PausePanel/Card/RateUsButton\nclick Canvas/PausePanel/Card/MoreGamesButton\n"
        "click Canvas/PausePanel/Card/PrivacyButton\n");
  Until([] { return false; }, 1);
  EXPECT_TRUE(Shown("Canvas/PausePanel"));
  EXPECT_EQ(Time::timeScale(), 0) << "the pause card holds the game";
  const std::vector<std::string> want{Links().storePage, Links().moreGames, Links().privacy};
  EXPECT_EQ(UrlOpener::Opened(), want);
}

// Esc pauses mode 3 too: the creature stands still under the pause card until it is resumed.
TEST_F(MonsterFlow, EscapePausesTheLevelAndResumeGoesOn) {
  Start({{"lvlNo", 1}},
        "wait 0.3s\nkeydown right\nwait 0.2s\nkey escape\nwait 1s\n"
        "click Canvas/PausePanel/Card/ResumeButton\nwait 0.5s\n");
  ASSERT_TRUE(Until([&] { return Shown("Canvas/PausePanel"); }, 1));
  Frames(2);
  const float x = CreaturePosition().x;
  Until([] { return false; }, 0.8);
  EXPECT_EQ(CreaturePosition().x, x);
  EXPECT_EQ(Points(1) > 1, true);
  ASSERT_TRUE(Until([&] { return !Shown("Canvas/PausePanel"); }, 1));
  Frames(10);
  EXPECT_GT(CreaturePosition().x, x);
}

// The pause card's restart replays the level, its menu button leaves for the menu.
TEST_F(MonsterFlow, ThePauseCardRestartsAndLeaves) {
  Start({{"lvlNo", 2}},
        "wait 0.3s\nkey escape\nwait 0.3s\nclick Canvas/PausePanel/Card/RestartButton\n");
  ASSERT_TRUE(UntilReloaded(1));
  ASSERT_TRUE(UntilReloaded(3)) << "the restart did not reload the level";
  EXPECT_TRUE(GameManager::isRestarted);
  EXPECT_EQ(Time::timeScale(), 1);
  Input("wait 0.3s\nkey escape\nwait 0.3s\nclick Canvas/PausePanel/Card/MenuButton\n");
  ASSERT_TRUE(Until([&] { return rt().SceneName(rt().activeScene()) == "MainMenu"; }, 3));
  EXPECT_EQ(Prefs::GetInt("lvlNo", 0), 2);
}

}  // namespace
}  // namespace ink::monster_test
