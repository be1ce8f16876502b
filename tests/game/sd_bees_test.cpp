// Hives and bees on the real scene: the release, the cruising speed drawn from the seeded
// source, the target swap on every tenth line hit, the vibration allowance, death on thorns,
// the freeze, and the same frames for the same seed.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/platform/haptics.h"
#include "game/dts/sound_manager_dts.h"
#include "game/sd/bee_controller_sd.h"
#include "game/sd/game_manager_sd.h"
#include "game/sd/hive_script_sd.h"
#include "game/sd/level_handler_sd.h"
#include "game/sd/line_sd.h"
#include "game/sd/player_script_sd.h"
#include "tests/game/sd_scene_fixture.h"

namespace ink {
namespace {

using namespace sdtest;

class SdBees : public SdSceneTest {
 protected:
  // Plays a level's solution until its bees are out.
  void UntilBeesOut(int level) {
    Start({{"currentLevelNumberSD", level}, {"inappReviewSD", 1}}, SolutionOf(level));
    ASSERT_TRUE(StepUntil([&] { return !Bees().empty(); }, 3));
  }
  static void Hit(BeeControllerSD& bee, Object& other) {
    Collision2D c;
    c.other = other.ref();
    bee.OnCollisionEnter2D(c);
  }
};

// Level 4's hive holds ten bees: all out in one frame, each within half a unit of its centre.
TEST_F(SdBees, AHiveReleasesAllItsBeesAtOnceAroundItsCentre) {
  UntilBeesOut(4);
  HiveScriptSD* hive = Handler()->hiveScripts.at(0).get();
  ASSERT_EQ(hive->beeControllers.size(), 10u);
  EXPECT_EQ(Bees().size(), 10u);
  EXPECT_FALSE(hive->boxCollider->enabled());  // off since the stroke
  runner->Step();                              // their first frame: the speed is drawn
  for (const Ref<BeeControllerSD>& ref : hive->beeControllers) {
    BeeControllerSD* bee = ref.get();
    EXPECT_EQ(&bee->transform().parent()->object(), &hive->object());
    EXPECT_GE(bee->moveSpeed, 2.5f);
    EXPECT_LE(bee->moveSpeed, 5.0f);
    EXPECT_TRUE(bee->target);
    EXPECT_NE(bee->target->GetComponent<PlayerScriptSD>(), nullptr);
  }
}

TEST_F(SdBees, BeesFlyAtTheirOwnSpeedStraightAtTheirTarget) {
  UntilBeesOut(1);
  StepSeconds(0.1);
  for (BeeControllerSD* bee : Bees()) {
    if (bee->hasCollided) continue;
    const Vec3 to = bee->target->transform().position() - bee->transform().position();
    EXPECT_NEAR(bee->direction.x, to.Normalized().x, 0.05);
    EXPECT_NEAR(bee->direction.y, to.Normalized().y, 0.05);
    // Other bees jostle it a little within a step.
    EXPECT_NEAR(bee->rb->velocity().Length(), bee->moveSpeed, 0.05 * bee->moveSpeed);
    // Faces where it flies, upright.
    EXPECT_NEAR(bee->transform().rotation(), std::atan2(to.y, to.x) * kRad2Deg, 5);
    EXPECT_EQ(bee->transform().localScale().y, to.x > 0 ? bee->yScale : -bee->yScale);
  }
}

// Every tenth hit on the line swaps the target: the 9th changes nothing, the 10th sends the
// bee to a new marker on the line, the 20th back to a character.
TEST_F(SdBees, EveryTenthLineHitSwapsTheTarget) {
  UntilBeesOut(1);
  runner->Step();
  BeeControllerSD* bee = Bees().front();
  Object& line = LineSD::instance->object();
  auto markers = [&] {
    int n = 0;
    for (const ObjectRef& child : line.transform().children()) n += child->name() == "Point";
    return n;
  };
  const int before = markers();
  const int hits = bee->numberOfLineCollisions;
  while (bee->numberOfLineCollisions < hits + 9 - hits % 10) Hit(*bee, line);
  ASSERT_EQ(bee->numberOfLineCollisions % 10, 9);
  EXPECT_TRUE(bee->followPlayer);
  EXPECT_NE(bee->target->GetComponent<PlayerScriptSD>(), nullptr);

  Hit(*bee, line);
  EXPECT_FALSE(bee->followPlayer);
  EXPECT_EQ(bee->target->name(), "Point");
  EXPECT_EQ(&bee->target->transform().parent()->object(), &line);
  EXPECT_EQ(markers(), before + 1);
  EXPECT_TRUE(bee->hasCollided);

  for (int i = 0; i < 10; ++i) Hit(*bee, line);
  EXPECT_TRUE(bee->followPlayer);
  EXPECT_NE(bee->target->GetComponent<PlayerScriptSD>(), nullptr);
  EXPECT_EQ(markers(), before + 1);  // markers stay
}

// Bees really do bounce off the shield: line hits add up while the level plays.
TEST_F(SdBees, TheShieldTakesTheHits) {
  UntilBeesOut(4);
  StepSeconds(3);
  int hits = 0;
  for (BeeControllerSD* bee : Bees()) hits += bee->numberOfLineCollisions;
  EXPECT_GT(hits, 10);
  EXPECT_FALSE(Manager()->hasFailed);
}

struct VibrationCase {
  bool vibrationOn;
  int stings;
  int wantVibrations;
  int wantAllowance;
};

class SdVibration : public SdBees, public ::testing::WithParamInterface<VibrationCase> {};

// Each sting spends one unit of the level's allowance of 10, only while vibration is on, so
// at most 9 vibrations happen in a level.
TEST_P(SdVibration, StingsVibrateAtMostNineTimesALevel) {
  const VibrationCase& c = GetParam();
  UntilBeesOut(1);
  SoundManagerDTS::instance->VibrationOn = c.vibrationOn;
  Haptics::ResetCount();
  BeeControllerSD* bee = Bees().front();
  Object& kid = People().front()->object();
  for (int i = 0; i < c.stings; ++i) Hit(*bee, kid);
  EXPECT_EQ(Haptics::LightImpactCount(), c.wantVibrations);
  EXPECT_EQ(Handler()->numberOfVibrations, c.wantAllowance);
  EXPECT_EQ(bee->numberOfLineCollisions, 0);  // stings do not count towards the swap
}

INSTANTIATE_TEST_SUITE_P(Cases, SdVibration,
                         ::testing::Values(VibrationCase{true, 9, 9, 1},
                                           VibrationCase{true, 12, 9, -2},
                                           VibrationCase{false, 12, 0, 10}),
                         [](const auto& info) {
                           return std::string(info.param.vibrationOn ? "On" : "Off") +
                                  std::to_string(info.param.stings);
                         });

// Thorns kill a bee by contact or by trigger: gone, with the explosion and the blast.
TEST_F(SdBees, ThornsKillABeeWithAnExplosion) {
  UntilBeesOut(8);
  Object* thorns = Find("Level08/Bramble");
  ASSERT_NE(thorns, nullptr);
  std::vector<BeeControllerSD*> bees = Bees();
  ASSERT_GE(bees.size(), 2u);
  Hit(*bees[0], *thorns);
  Trigger2D t;
  t.other = thorns->ref();
  bees[1]->OnTriggerEnter2D(t);
  runner->Step();
  EXPECT_FALSE(bees[0]->object().activeSelf());
  EXPECT_FALSE(bees[1]->object().activeSelf());
  std::vector<ObjectRef> explosions;
  for (Object* root : rt().RootObjects(rt().activeScene()))
    if (root->name() == "Explosion") explosions.push_back(root->ref());
  EXPECT_GE(explosions.size(), 2u);
  // Still in their hive's list; freezing them later is harmless.
  EXPECT_EQ(Handler()->hiveScripts[0]->beeControllers.size(), 8u);
  StepSeconds(2.1);
  for (const ObjectRef& e : explosions) EXPECT_FALSE(e.alive());  // each goes after 2 s
}

// A frozen bee holds its pose and its facing even when its target moves to its other side.
TEST_F(SdBees, AFrozenBeeHoldsItsPoseAndFacing) {
  UntilBeesOut(1);
  StepSeconds(0.2);
  BeeControllerSD* bee = Bees().front();
  bee->StopBee();
  const Vec3 at = bee->transform().position();
  const Vec3 scale = bee->transform().localScale();
  EXPECT_FALSE(bee->boxCollider->enabled());
  PlayerScriptSD* kid = People().front();
  kid->transform().SetPosition(at + Vec3{scale.y > 0 ? -3.0f : 3.0f, 0, 0});
  StepSeconds(0.5);
  EXPECT_EQ(bee->transform().localScale(), scale);
  EXPECT_NEAR(Distance(bee->transform().position(), at), 0, 0.2);
  EXPECT_EQ(bee->anim->currentState(), "Idle");
}

// A seed, the data and a script give the same frames; another seed, other bees.
TEST_F(SdBees, TheSameSeedFliesTheSameBees) {
  auto flight = [&](uint32_t seed) {
    Start({{"currentLevelNumberSD", 12}}, SolutionOf(12), seed);
    StepSeconds(3);
    std::vector<float> out;
    for (BeeControllerSD* bee : Bees()) {
      out.push_back(bee->moveSpeed);
      out.push_back(bee->transform().position().x);
      out.push_back(bee->transform().position().y);
    }
    runner.reset();
    return out;
  };
  const std::vector<float> first = flight(3);
  ASSERT_EQ(first.size(), 30u);
  EXPECT_EQ(flight(3), first);
  EXPECT_NE(flight(4), first);
}

}  // namespace
}  // namespace ink
