// Mode 3's creature and its trail on the real "GamePlay_TM" scene: how the trail grows, when
// it winds back (and along which trail after a portal), how the joystick moves the creature
// and when it stops listening, which pieces end the level, the tutorial overlay, and the
// endings each running once.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/data/data_set.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/sprite_renderer.h"
#include "engine/tween/tween_animation_component.h"
#include "game/monster/cutter_behaviour.h"
#include "game/monster/tutorial_monster.h"
#include "tests/game/monster_scene.h"

namespace ink::monster_test {
namespace {

class MonsterCreature : public MonsterSceneTest {
 protected:
  // Starts a level and waits until its first trail is laid at the start.
  void StartLevel(int level, const std::string& script) {
    Start({{"lvlNo", level}}, script);
    ASSERT_TRUE(Until([&] { return Points(1) == 1; }, 1));
  }
  // A new object of the placed level at a world point.
  Object& Spawn(const std::string& templateName, Vec2 at) {
    std::string error;
    Object* proto = runner->data().Template(templateName, &error);
    EXPECT_NE(proto, nullptr) << error;
    return rt().Instantiate(*proto, {at, 0}, 0);
  }
};

// ---------------------------------------------------------------- the trail grows

TEST_F(MonsterCreature, ACreatureThatNeverMovesKeepsAOnePointTrail) {
  StartLevel(1, "wait 3s\n");
  const Vec3 start = CreaturePosition();
  Until([] { return false; }, 2);
  EXPECT_EQ(Points(1), 1);
  EXPECT_EQ(Trail(1)->circleCount(), 0);
  EXPECT_NEAR(Trail(1)->line->GetPosition(0).x, start.x, 1e-4);
  EXPECT_EQ(Points(2), 0) << "the second trail waits for a portal";
  EXPECT_FALSE(Decided());
}

struct StepCase {
  const char* name;
  float step;  // units from the last point
  int addedPoints;
};

class MonsterTrailStep : public MonsterCreature, public ::testing::WithParamInterface<StepCase> {};

TEST_P(MonsterTrailStep, OnlyAStepLongerThanMinDisAddsAPointAndACircle) {
  StartLevel(1, "wait 3s\n");
  DrawLine* trail = Trail(1);
  ASSERT_FLOAT_EQ(trail->minDis, 0.1f);
  trail->previousPosition = {0, 0, 0};
  trail->Draw_Line({GetParam().step, 0, 0});
  EXPECT_EQ(trail->pointCount(), 1 + GetParam().addedPoints);
  EXPECT_EQ(trail->circleCount(), GetParam().addedPoints);
  if (GetParam().addedPoints == 1) {
    Object& circle = trail->circleParent->transform().GetChild(0).object();
    EXPECT_NEAR(circle.transform().position().x, GetParam().step, 1e-6);
    EXPECT_EQ(circle.tag(), "LinePoint");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MonsterTrailStep,
                         ::testing::Values(StepCase{"Shorter", 0.05f, 0},
                                           StepCase{"ExactlyMinDis", 0.1f, 0},
                                           StepCase{"ALittleMore", 0.1001f, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Full deflection for a second moves 5 units; the trail follows with points at least minDis
// apart and a circle at each.
TEST_F(MonsterCreature, FullJoystickMovesFiveUnitsASecond) {
  StartLevel(1, "wait 0.2s\nkeydown right\nwait 1.5s\nkeyup right\n");
  ASSERT_TRUE(Until([&] { return Creature()->horizontalInput == 1; }, 1));
  Frames(5);
  const float x0 = CreaturePosition().x;
  Frames(30);
  EXPECT_NEAR(CreaturePosition().x - x0, 5 * 30 * kFrame, 0.02);
  EXPECT_NEAR(CreaturePosition().y, 0.5, 1e-3);
  DrawLine* trail = Trail(1);
  EXPECT_GT(trail->pointCount(), 10);
  EXPECT_EQ(trail->circleCount(), trail->pointCount() - 1);
  for (int i = 1; i < trail->pointCount(); ++i)
    EXPECT_GT(trail->line->GetPosition(i).x - trail->line->GetPosition(i - 1).x, 0.1f);
}

// Every way a player steers: the mouse on the stick, a finger, the arrow keys, WASD and a
// gamepad's left stick all move the creature right. The stick sits at (167, 167) px on a
// 1280x720 window, 127 px across its ring's radius.
struct SteerCase {
  const char* name;
  const char* script;  // empty: a finger, pushed as touch events
  float minSpeed;      // units/s along x
};

class MonsterSteering : public MonsterCreature, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(MonsterSteering, EveryInputMovesTheCreature) {
  StartLevel(1, std::string("wait 0.2s\n") + GetParam().script + "wait 2s\n");
  const bool touch = std::string(GetParam().script).empty();
  if (touch) {
    InputState& in = InputSystem::Get()->state();
    in.Push(InputEvent::TouchBegan(7, {167, 167}));
    Frames(1);
    in.Push(InputEvent::TouchMoved(7, {267, 167}));
  }
  Frames(20);
  const float x = CreaturePosition().x;
  Frames(30);
  EXPECT_GT((CreaturePosition().x - x) / (30 * kFrame), GetParam().minSpeed);
  EXPECT_NEAR(CreaturePosition().y, 0.5, 0.05);
  EXPECT_FALSE(Decided()) << "the run stays clear of the sweet and the spikes";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MonsterSteering,
    ::testing::Values(SteerCase{"MouseDrag", "down screen 167 167\nwait 1\nmove screen 267 167\n",
                                3.5f},
                      SteerCase{"Finger", "", 3.5f}, SteerCase{"ArrowKey", "keydown right\n", 4.9f},
                      SteerCase{"Wasd", "keydown d\n", 4.9f},
                      SteerCase{"GamepadStick", "axis leftx 1\n", 4.9f}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- winding back

// Two counted targets: the first one sets the flag and the trail goes on growing; the wind-back
// starts with the second.
TEST_F(MonsterCreature, TheWindBackStartsOnlyWhenTheLastCountedTargetIsReached) {
  StartLevel(2, StoredScript(2, "solution"));
  ASSERT_TRUE(Until([&] { return Player::enemies == 1; }, 3));
  EXPECT_TRUE(GameManager::isTarget);
  const int points = Points(1);
  Frames(20);
  EXPECT_FALSE(Trail(1)->isRemovingPoints);
  EXPECT_GT(Points(1), points);
  ASSERT_TRUE(Until([&] { return Player::enemies == 0; }, 5));
  Frames(1);
  EXPECT_TRUE(Trail(1)->isRemovingPoints);
  EXPECT_FALSE(Trail(1)->circleParent->activeSelf()) << "the circles go when the wind-back starts";
}

// A hazard starts the wind-back at once; the fail screen waits for the wind-back to end and a
// second after it; from the wind-back's first frame the joystick is ignored, and the creature
// sits on its trail's last point every frame.
TEST_F(MonsterCreature, AHazardWindsTheTrailBackAtOnceAndTheJoystickIsIgnored) {
  // Runs into the spikes, then holds left all through the wind-back.
  StartLevel(1, StoredScript(1, "hurdle") + "keydown left\nwait 5s\n");
  ASSERT_TRUE(Until([] { return GameManager::levelFail; }, 4));
  const int points = Points(1);
  ASSERT_GT(points, 10);
  Frames(1);
  DrawLine* trail = Trail(1);
  ASSERT_TRUE(trail->isRemovingPoints);
  long windBackFrames = 0;
  while (trail->isRemovingPoints && windBackFrames < 600) {
    EXPECT_FALSE(GameManager::canTakeInput);
    EXPECT_EQ(Creature()->horizontalInput, 0);
    const Vec3 last = trail->line->GetPosition(trail->pointCount() - 1);
    EXPECT_NEAR(CreaturePosition().x, last.x, 1e-3);
    EXPECT_NEAR(CreaturePosition().y, last.y, 1e-3);
    EXPECT_FALSE(FailShown());
    Frames(1);
    ++windBackFrames;
  }
  EXPECT_GE(windBackFrames, points - 3);
  EXPECT_LE(Points(1), 2);
  const long endedAt = runner->frame();
  ASSERT_TRUE(Until([&] { return FailShown(); }, 3));
  EXPECT_NEAR((runner->frame() - endedAt) * kFrame, 1.0, 3 * kFrame);
  // The ending drops the last point, and the creature's own next frame lays it again.
  EXPECT_LE(Trail(1)->pointCount(), 2);
  EXPECT_EQ(Creature()->sr->sprite, "monster/creature_hurt");
}

// After a portal the second trail winds back to the portal's exit first; then the first trail
// winds back from the portal's entrance to the start, and only then does the ending run.
TEST_F(MonsterCreature, AfterAPortalTheSecondTrailWindsBackThenTheFirst) {
  StartLevel(5, StoredScript(5, "solution"));
  ASSERT_TRUE(Until([&] { return Trail(2)->isActiveAndEnabled(); }, 3));
  EXPECT_FALSE(Trail(1)->enabled());
  Object* exit = rt().Find("Portal2");
  ASSERT_NE(exit, nullptr);
  EXPECT_EQ(Trail(2)->start_point.get(), exit);
  ASSERT_TRUE(Until([&] { return Decided(); }, 5));
  const int first = Points(1);
  ASSERT_GT(Points(2), 5);
  ASSERT_GT(first, 3);

  std::vector<std::pair<int, int>> seen;  // (first, second) each frame
  ASSERT_TRUE(Until(
      [&] {
        seen.emplace_back(Points(1), Points(2));
        return log.Contains("showui");
      },
      5));
  bool firstMoved = false;
  for (size_t i = 1; i < seen.size(); ++i) {
    if (seen[i].second < seen[i - 1].second) {
      EXPECT_FALSE(firstMoved) << "frame " << i;
    }
    if (seen[i].first != seen[i - 1].first) {
      firstMoved = true;
      EXPECT_LE(seen[i].second, 2) << "the first trail moved before the second was back";
    }
  }
  EXPECT_TRUE(firstMoved);
  EXPECT_LE(seen.back().first, 2);
  ASSERT_TRUE(Until([&] { return CompleteShown(); }, 2));
}

// A hazard that strikes before the trail has grown (the creature never left its start) still
// ends the level: a trail of one point counts as wound back.
TEST_F(MonsterCreature, AHazardAtTheStartStillEndsTheLevel) {
  StartLevel(1, "wait 5s\n");
  Spawn("monster/ice_zone", CreaturePosition().xy());
  ASSERT_TRUE(Until([] { return GameManager::levelFail; }, 1));
  EXPECT_EQ(Points(1), 1);
  EXPECT_TRUE(Until([&] { return FailShown(); }, 3));
}

// ---------------------------------------------------------------- the endings

// Once the success ending has run, a hazard that reaches the creature (a beam sweeping over
// its start) does not turn the win into a loss: the complete screen opens and the fail screen
// never does.
TEST_F(MonsterCreature, AWonLevelStaysWonWhenAHazardComesAfterTheEnding) {
  StartLevel(1, StoredScript(1, "solution"));
  ASSERT_TRUE(Until([&] { return log.Contains("showui"); }, 6));
  GameManager::levelFail = true;  // what a beam on the creature does
  ASSERT_TRUE(Until([&] { return CompleteShown(); }, 2));
  Frames(120);
  EXPECT_FALSE(FailShown());
  EXPECT_TRUE(CompleteShown());
  EXPECT_EQ(log.Count("showui"), 1);
  EXPECT_EQ(Creature()->sr->sprite, "monster/creature_happy");
}

// ---------------------------------------------------------------- pieces

// A cutter that runs into a target counts it, looks or none.
TEST_F(MonsterCreature, ACutterCountsATargetWithoutChildren) {
  StartLevel(1, "wait 5s\n");
  ASSERT_EQ(Player::enemies, 1);
  Object& target = rt().CreateObject("BareTarget");
  target.SetTag("Target");
  target.transform().SetPosition({2, -3, 0});
  target.AddComponent<BoxCollider2D>()->size = {0.6f, 0.6f};
  Object& cutter = rt().CreateObject("Cutter");
  cutter.transform().SetPosition({-1, -3, 0});
  auto* body = cutter.AddComponent<Rigidbody2D>();
  body->gravityScale = 0;
  cutter.AddComponent<CircleCollider2D>()->radius = 0.3f;
  cutter.AddComponent<CutterBehaviour>();
  Frames(1);
  body->SetVelocity({6, 0});
  ASSERT_TRUE(Until([] { return Player::enemies == 0; }, 2));
  EXPECT_TRUE(GameManager::isTarget);
  EXPECT_FALSE(target.GetComponent<BoxCollider2D>()->enabled());
  EXPECT_TRUE(log.Contains("Total_enemies in enemies code = 0 GameObject is: Cutter"));
  EXPECT_TRUE(Until([&] { return CompleteShown(); }, 4));
}

// A tween-animated hurdle that cuts the trail stops every hurdle tweened under "cutter", not
// only itself, and the level fails.
TEST_F(MonsterCreature, ATweenedHurdleOnTheTrailPausesEveryCutterTween) {
  // Across behind the saw, then a stop short of the sweet: the saw comes back over the trail.
  StartLevel(4, "wait 0.8s\nkeydown right\nwait 0.7s\nkeyup right\nwait 3s\n");
  Object& other = Spawn("monster/saw", {6, -3});
  Frames(2);
  TweenAnimation* second = TweenAnimation::Find(other, "cutter");
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->IsPlaying());
  ASSERT_TRUE(Until([&] { return log.Contains("cutter = "); }, 4));
  EXPECT_TRUE(GameManager::levelFail);
  Object* saw = rt().Find("Saw");
  ASSERT_NE(saw, nullptr);
  EXPECT_FALSE(TweenAnimation::Find(*saw, "cutter")->IsPlaying());
  EXPECT_FALSE(second->IsPlaying());
  const Vec3 parked = other.transform().position();
  Frames(30);
  EXPECT_EQ(other.transform().position().y, parked.y);
}

// ---------------------------------------------------------------- tutorial

TEST_F(MonsterCreature, TheTutorialSwapsPicturesOnAPressAndGoesForGoodAtATarget) {
  // Presses in the middle of the level, away from every button, then steers to the sweet.
  StartLevel(1, std::string("wait 0.2s\ntap 0 -3\nwait 0.2s\ntap 0 -3\nwait 0.2s\n") +
                    StoredScript(1, "solution"));
  TutorialMonster* tutorial = TutorialMonster::instance.get();
  ASSERT_NE(tutorial, nullptr);
  EXPECT_TRUE(tutorial->tutorial1->activeSelf());
  EXPECT_FALSE(tutorial->tutorial2->activeSelf());
  ASSERT_TRUE(Until([&] { return tutorial->tutorial2->activeSelf(); }, 1));
  EXPECT_FALSE(tutorial->tutorial1->activeSelf());
  Frames(20);  // the second press
  EXPECT_TRUE(tutorial->tutorial2->activeSelf());
  EXPECT_FALSE(tutorial->tutorial1->activeSelf());
  ASSERT_TRUE(Until([&] { return GameManager::isTarget; }, 5));
  EXPECT_TRUE(tutorial->hidden);
  EXPECT_FALSE(tutorial->tutorial1->activeSelf());
  EXPECT_FALSE(tutorial->tutorial2->activeSelf());
}

}  // namespace
}  // namespace ink::monster_test
