// Pausing mode 2 the way mode 1 pauses: Esc opens the pause panel and freezes the level (no
// stroke starts, the countdown stands still), Esc again resumes; the panel's restart reloads
// the level; a rewarded video's full-screen overlay freezes it while it plays.
#include <gtest/gtest.h>

#include "engine/platform/ads_sdk.h"
#include "engine/ui/text.h"
#include "game/sd/game_manager_sd.h"
#include "game/sd/line_sd.h"
#include "tests/game/sd_scene_fixture.h"

namespace ink {
namespace {

using namespace sdtest;

class SdPause : public SdSceneTest {};

TEST_F(SdPause, EscapeFreezesTheLevelAndEscapeAgainResumesIt) {
  Start({{"currentLevelNumberSD", 1}}, "wait 0.2s\nkey escape\nwait 2\ndrag 0.3s -2 0.5 2 0.5\n");
  StepSeconds(0.3);
  EXPECT_TRUE(Shown("Canvas/PausePanel"));
  EXPECT_EQ(Time::timeScale(), 0);
  StepSeconds(0.5);
  EXPECT_EQ(StrokeCount(), 0);

  Input("key escape\nwait 2\n" + SolutionOf(1));
  StepSeconds(0.1);
  EXPECT_FALSE(Shown("Canvas/PausePanel"));
  EXPECT_EQ(Time::timeScale(), 1);
  ASSERT_TRUE(UntilStrokeFinished());

  // Paused mid-countdown, the number stands still.
  StepSeconds(1.2);
  Input("key escape\n");
  StepSeconds(0.1);
  const std::string number = Manager()->timerText->text;
  StepSeconds(3);
  EXPECT_EQ(Manager()->timerText->text, number);
  EXPECT_FALSE(Manager()->hasCompleted);
  Input("key escape\n");
  ASSERT_TRUE(StepUntil([&] { return Manager()->hasCompleted; }, 6));
}

TEST_F(SdPause, ThePausePanelRestartsTheLevel) {
  Start({{"currentLevelNumberSD", 2}},
        "wait 0.2s\nkey escape\nwait 0.2s\n"
        "click Canvas/PausePanel/Card/RestartButton\n");
  const Id first = Manager()->componentId();
  ASSERT_TRUE(StepUntil([&] { return Manager() && Manager()->componentId() != first; }, 3));
  runner->Step();
  EXPECT_EQ(Manager()->currentLevelNumber, 2);
  EXPECT_EQ(Time::timeScale(), 1);
  EXPECT_FALSE(Shown("Canvas/PausePanel"));
}

// R restarts the level, as in the other modes, but not once a scene change is on its way.
TEST_F(SdPause, TheRestartKeyReloadsTheLevel) {
  Start({{"currentLevelNumberSD", 3}}, "wait 0.2s\nkey r\n");
  const Id first = Manager()->componentId();
  ASSERT_TRUE(StepUntil([&] { return Manager() && Manager()->componentId() != first; }, 2));
  runner->Step();
  EXPECT_EQ(Manager()->currentLevelNumber, 3);
}

TEST_F(SdPause, ARewardedVideoFreezesTheLevelWhileItPlays) {
  AdsSdkDef ads;
  ads.videoSeconds = 1;
  ads.autoCloseSeconds = 0;
  AdsSdk::Instance().Configure(ads);
  Start({{"currentLevelNumberSD", 1}}, "wait 1.5s\nclick Canvas/HUD/HintButton\n");
  ASSERT_TRUE(StepUntil([] { return Time::timeScale() == 0; }, 2));
  ASSERT_TRUE(StepUntil([] { return Time::timeScale() == 1; }, 3));
  ASSERT_TRUE(StepUntil([&] { return Shown("Level01/Hint"); }, 1));
}

}  // namespace
}  // namespace ink
