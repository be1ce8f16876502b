// The people mode 2 protects, on the real scene: they wait until the stroke is down, a sting
// makes them cry and loses the level once however many bees sting, the line scares them,
// thorns take them out of play, and a won level holds them where they are.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/store/prefs.h"
#include "game/sd/bee_controller_sd.h"
#include "game/sd/game_manager_sd.h"
#include "game/sd/line_sd.h"
#include "game/sd/player_script_sd.h"
#include "tests/game/sd_scene_fixture.h"

namespace ink {
namespace {

using namespace sdtest;

class SdPeople : public SdSceneTest {
 protected:
  static void Touch(PlayerScriptSD& person, Object& other) {
    Collision2D c;
    c.other = other.ref();
    person.OnCollisionEnter2D(c);
  }
  int Explosions() {
    int n = 0;
    for (Object* root : rt().RootObjects(rt().activeScene())) n += root->name() == "Explosion";
    return n;
  }
};

// Level 9's boy stands on a slippery plank above thorns: kinematic, he stays put however long
// the player takes; once a stroke is down that does not stop him, he slides into the thorns.
TEST_F(SdPeople, TheyWaitForTheStrokeThenFallAndThornsTakeThemOut) {
  Start({{"currentLevelNumberSD", 9}}, "wait 2s\ndrag 0.2s 7.4 0.5 8.2 0.5\n");
  PlayerScriptSD* kid = People().front();
  const Vec3 at = kid->transform().position();
  StepSeconds(1.9);
  EXPECT_EQ(kid->transform().position(), at);
  EXPECT_EQ(kid->rb->bodyType, RigidbodyType2D::Kinematic);

  ASSERT_TRUE(UntilStrokeFinished());
  runner->Step();
  EXPECT_EQ(kid->rb->bodyType, RigidbodyType2D::Dynamic);
  ASSERT_TRUE(StepUntil([&] { return !kid->object().activeSelf(); }, 4));
  EXPECT_GT(kid->transform().position().x, at.x + 2);  // down the slope
  EXPECT_TRUE(Manager()->hasFailed);
  runner->Step();
  EXPECT_EQ(Explosions(), 1);
  EXPECT_EQ(EventCount("SD_LevelFailed_V1", 9), 1);
}

// Three stings: three cries, one loss.
TEST_F(SdPeople, EveryStingMakesThemCryButTheLevelIsLostOnce) {
  Start({{"currentLevelNumberSD", 4}}, SolutionOf(4));
  ASSERT_TRUE(StepUntil([&] { return Bees().size() >= 3; }, 3));
  PlayerScriptSD* kid = People().front();
  for (int i = 0; i < 3; ++i) Touch(*kid, Bees()[size_t(i)]->object());
  StepSeconds(0.1);
  EXPECT_EQ(kid->anim->currentState(), "Cry");
  EXPECT_TRUE(kid->object().activeSelf());  // stung, still in play
  EXPECT_TRUE(Manager()->hasFailed);
  EXPECT_EQ(EventCount("SD_LevelFailed_V1", 4), 1);
  EXPECT_EQ(ProgressionCount("Fail", 4), 1);
}

TEST_F(SdPeople, TheLineComingCloseScaresThemAndNothingMore) {
  Start({{"currentLevelNumberSD", 1}}, SolutionOf(1));
  ASSERT_TRUE(UntilStrokeFinished());
  PlayerScriptSD* kid = People().front();
  Touch(*kid, LineSD::instance->object());
  runner->Step();
  EXPECT_EQ(kid->anim->currentState(), "Scared");
  EXPECT_FALSE(Manager()->hasFailed);
}

// After a win they hold their pose; thorns may still take one, but the level stays won.
TEST_F(SdPeople, AfterAWinTheyHoldTheirPoseAndTheLevelStaysWon) {
  Start({{"currentLevelNumberSD", 1}}, SolutionOf(1));
  ASSERT_TRUE(StepUntil([&] { return Manager()->hasCompleted; }, 10));
  runner->Step();
  PlayerScriptSD* kid = People().front();
  const Vec3 at = kid->transform().position();
  kid->transform().SetPosition(at + Vec3{1, 1, 0});
  runner->Step();
  EXPECT_EQ(kid->transform().position(), at);

  kid->Lose();
  runner->Step();
  EXPECT_FALSE(kid->object().activeSelf());
  EXPECT_EQ(Explosions(), 1);
  StepSeconds(2);
  EXPECT_TRUE(Manager()->hasCompleted);
  EXPECT_FALSE(Manager()->hasFailed);
  EXPECT_TRUE(Shown("Canvas/WinPanel"));
  EXPECT_EQ(EventCount("SD_LevelFailed_V1", 1), 0);
  EXPECT_EQ(Prefs::GetInt("totalCoinsDTS", 0), 50);
}

}  // namespace
}  // namespace ink
