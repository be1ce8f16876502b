// Mode 2's moving platform on the real scene (level 19: the boy on a platform that travels
// sideways): it waits for the stroke, goes out and back on its eased path, carries the boy and
// the shield resting on it, and stops where it is once the level is over.
#include <gtest/gtest.h>

#include <cmath>

#include "game/sd/game_manager_sd.h"
#include "game/sd/line_sd.h"
#include "game/sd/moving_platform_sd.h"
#include "game/sd/player_script_sd.h"
#include "tests/game/sd_scene_fixture.h"

namespace ink {
namespace {

using namespace sdtest;

constexpr int kPlatformLevel = 19;

class SdPlatform : public SdSceneTest {
 protected:
  MovingPlatformSD* Platform() {
    Object* o = Find("Level19/Platform");
    return o ? o->GetComponent<MovingPlatformSD>() : nullptr;
  }
  float PlatformX() { return Platform()->transform().position().x; }
};

TEST_F(SdPlatform, ItsPathGoesOutAndBackLegByLeg) {
  Start({{"currentLevelNumberSD", kPlatformLevel}});
  MovingPlatformSD* p = Platform();
  ASSERT_NE(p, nullptr);
  ASSERT_GT(p->legSeconds, 0);
  const Vec3 start = p->transform().position();
  const float leg = p->legSeconds;
  struct Case {
    double legs;
    float share;  // of the travel
  };
  for (const Case& c : {Case{0, 0}, Case{0.5, 0.5}, Case{1, 1}, Case{1.5, 0.5}, Case{2, 0},
                        Case{2.5, 0.5}, Case{3, 1}}) {
    SCOPED_TRACE(c.legs);
    const Vec3 at = p->PositionAfter(c.legs * leg);
    EXPECT_NEAR(at.x, start.x + p->travel.x * c.share, 1e-3);
    EXPECT_NEAR(at.y, start.y + p->travel.y * c.share, 1e-3);
  }
  p->legSeconds = 0;  // a platform with no time to travel stays put
  EXPECT_NEAR(p->PositionAfter(3).x, start.x, 1e-6);
}

TEST_F(SdPlatform, ItWaitsForTheStrokeThenCarriesTheBoyAndTheShieldAndStopsAtTheEnd) {
  Start({{"currentLevelNumberSD", kPlatformLevel}}, "wait 1.5s\n" + SolutionOf(kPlatformLevel));
  ASSERT_NE(Platform(), nullptr);
  const float startX = PlatformX();
  StepSeconds(1.4);
  EXPECT_FLOAT_EQ(PlatformX(), startX) << "moved before the stroke";

  ASSERT_TRUE(UntilStrokeFinished());
  ASSERT_TRUE(StepUntil([&] { return Manager()->hasTimerStarted; }, 2));
  PlayerScriptSD* kid = People().front();
  LineSD* line = LineSD::instance.get();
  ASSERT_NE(line, nullptr);
  const float kidX = kid->transform().position().x, lineX = line->transform().position().x;
  StepSeconds(2);
  const float moved = PlatformX() - startX;
  EXPECT_GT(std::abs(moved), 1) << "the platform did not set off";
  EXPECT_NEAR(kid->transform().position().x - kidX, moved, 0.3) << "the boy was left behind";
  EXPECT_NEAR(line->transform().position().x - lineX, moved, 0.3) << "the shield was left behind";

  ASSERT_TRUE(StepUntil([&] { return Manager()->hasCompleted || Manager()->hasFailed; }, 10));
  EXPECT_TRUE(Manager()->hasCompleted);
  const float stopped = PlatformX();
  StepSeconds(1);
  EXPECT_FLOAT_EQ(PlatformX(), stopped) << "moved on after the win";
}

}  // namespace
}  // namespace ink
