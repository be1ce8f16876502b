// Mode 3's lasers on the real "GamePlay_TM" scene, with sources, mirrors and enemies put into a
// running level: the beam's point list at a mirror, a beam on the trail failing the level that
// frame, enemies knocked out once each, two facing mirrors, and sources that keep their own
// beams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/data_set.h"
#include "game/monster/second_enemy_destroy.h"
#include "game/monster/shoot_laser.h"
#include "tests/game/monster_scene.h"

namespace ink::monster_test {
namespace {

class MonsterLaser : public MonsterSceneTest {
 protected:
  // Level 1 with its trail laid; the script plays on.
  void StartLevel(const std::string& script) {
    Start({{"lvlNo", 1}}, script);
    ASSERT_TRUE(Until([&] { return Points(1) == 1; }, 1));
  }
  Object& Spawn(const std::string& templateName, Vec2 at, float rotation = 0) {
    std::string error;
    Object* proto = runner->data().Template(templateName, &error);
    EXPECT_NE(proto, nullptr) << error;
    return rt().Instantiate(*proto, {at, 0}, rotation);
  }
  static std::vector<Vec3> Points(const ShootLaser& source) {
    return (*source.beam) ? (*source.beam)->laserIndices : std::vector<Vec3>{};
  }
  int LiveBeams() {
    int n = 0;
    for (Object* o : rt().RootObjects(rt().activeScene()))
      if (o->name() == "Laser Beam" && !o->destroyRequested()) ++n;
    return n;
  }
  using MonsterSceneTest::Points;
};

void ExpectNear(Vec3 got, Vec2 want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-3) << what;
  EXPECT_NEAR(got.y, want.y, 1e-3) << what;
}

// A beam along -x meets a mirror turned 45 degrees and goes up to the ceiling: it is drawn
// origin, mirror, end, mirror.
TEST_F(MonsterLaser, ABeamAtAFortyFiveDegreeMirrorIsDrawnOriginMirrorEndMirror) {
  StartLevel("wait 3s\n");
  Object& source = Spawn("monster/laser_source", {6, -3});
  Spawn("monster/mirror", {2, -3}, -45);
  Frames(2);
  const std::vector<Vec3> p = Points(*source.GetComponent<ShootLaser>());
  ASSERT_EQ(p.size(), 4u);
  // The mirror's face lies half its thickness (0.125) off its centre line.
  const float face = 2 + 0.125f * std::sqrt(2.0f);
  ExpectNear(p[0], {6, -3}, "origin");
  ExpectNear(p[1], {face, -3}, "mirror");
  ExpectNear(p[2], {face, 3.4f}, "end, at the ceiling");
  ExpectNear(p[3], {face, -3}, "mirror again");
  EXPECT_FALSE(GameManager::levelFail);
  Object* beam = (*source.GetComponent<ShootLaser>()->beam)->laserobj.get();
  ASSERT_NE(beam, nullptr);
  EXPECT_EQ(beam->name(), "Laser Beam");
  EXPECT_EQ(beam->GetComponent<LineRenderer>()->positionCount(), 4);
}

// A mirror reflects off its two faces only. A beam that strikes one of its thin ends (the
// mirror edge-on, or nearly so, as a tween turns it past the beam) stops there as on a wall
// instead of being thrown back along its own line; one a little further turned meets a face.
TEST_F(MonsterLaser, AMirrorsEndStopsTheBeamAndOnlyItsFacesReflect) {
  struct Case {
    float rotation;  // degrees; 0 lays the plate along the beam
    Vec2 scale;
    float endX;  // where the beam stops on the end facing the source; 0: a face reflects it
  };
  // The plate is 1.8 by 0.25: its ends lie 0.9 from its centre, a little more along the beam
  // when it is turned. Stretched tall and turned a quarter, the plate lies along the beam again.
  const Case cases[] = {{0, {1, 1}, 2.9f},   {1, {1, 1}, 2.90014f},   {-1, {1, 1}, 2.90014f},
                        {180, {1, 1}, 2.9f}, {179, {1, 1}, 2.90014f}, {10, {1, 1}, 0},
                        {-10, {1, 1}, 0},    {90, {0.1f, 9}, 3.125f}};
  StartLevel("wait 3s\n");
  Object& source = Spawn("monster/laser_source", {6, -3});
  for (const Case& c : cases) {
    SCOPED_TRACE("mirror at " + std::to_string(int(c.rotation)) + " degrees, scaled " +
                 std::to_string(c.scale.x) + " by " + std::to_string(c.scale.y));
    Object& mirror = Spawn("monster/mirror", {2, -3}, c.rotation);
    mirror.transform().SetLocalScale({c.scale.x, c.scale.y, 1});
    Frames(2);
    const std::vector<Vec3> p = Points(*source.GetComponent<ShootLaser>());
    [&] {  // ASSERTs end this case only
      if (c.endX == 0) {
        // Off the lower or upper face, turned by twice the plate's angle.
        ASSERT_EQ(p.size(), 4u);
        const float a = c.rotation * kDeg2Rad;
        const Vec3 out = p[2] - p[1];
        const float length = std::hypot(out.x, out.y);
        EXPECT_NEAR(out.x / length, -std::cos(2 * a), 1e-3);
        EXPECT_NEAR(out.y / length, -std::sin(2 * a), 1e-3);
        ExpectNear(p[3], {p[1].x, p[1].y}, "mirror again");
      } else {
        ASSERT_EQ(p.size(), 2u);
        ExpectNear(p[1], {c.endX, -3}, "the mirror's end");
      }
    }();
    EXPECT_FALSE(GameManager::levelFail);
    rt().Destroy(mirror.ref());
    Frames(1);
  }
}

// A beam that meets nothing ends 30 units from its origin.
TEST_F(MonsterLaser, ABeamThatMeetsNothingEndsThirtyUnitsOn) {
  StartLevel("wait 3s\n");
  Object& source = rt().CreateObject("BareSource");
  source.transform().SetPosition({20, 20, 0});
  auto* laser = source.AddComponent<ShootLaser>();
  Frames(2);
  const std::vector<Vec3> p = Points(*laser);
  ASSERT_EQ(p.size(), 2u);
  ExpectNear(p[1], {-10, 20}, "30 units along its left");
}

// A beam swung onto the trail fails the level on the frame it is cast, and stops at the trail.
TEST_F(MonsterLaser, ABeamOnTheTrailFailsTheLevelThatFrame) {
  StartLevel("wait 0.2s\nkeydown right\nwait 1s\nkeyup right\nwait 3s\n");
  ASSERT_TRUE(Until([&] { return CreaturePosition().x > 0.5f; }, 2));
  Frames(10);
  ASSERT_FALSE(GameManager::levelFail);
  // Straight up across the trail at x = -1, from below.
  Object& source = rt().CreateObject("Source");
  source.transform().SetPosition({-1, -2.5f, 0});
  source.transform().SetRotation(-90);
  auto* laser = source.AddComponent<ShootLaser>();
  Frames(1);
  EXPECT_TRUE(GameManager::levelFail);
  const std::vector<Vec3> p = Points(*laser);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_NEAR(p[1].x, -1, 1e-3);
  EXPECT_GT(p[1].y, 0.5f - 0.2f);
  EXPECT_LT(p[1].y, 0.5f);
  EXPECT_TRUE(Until([&] { return FailShown(); }, 4));
}

// An enemy that stays in the beam frame after frame is counted once.
TEST_F(MonsterLaser, AnEnemyInTheBeamIsKnockedOutAndCountedOnce) {
  StartLevel("wait 3s\n");
  ASSERT_EQ(Player::enemies, 1);
  Object& enemy = Spawn("monster/beam_enemy", {-2, -3});
  Spawn("monster/laser_source", {5, -3});
  Frames(30);
  EXPECT_EQ(Player::enemies, 0);
  EXPECT_EQ(log.Count("Total_enemies in enemies code = 0 GameObject is: BeamEnemy"), 1);
  EXPECT_TRUE(enemy.GetComponent<SecondEnemyDestroy>()->knockedOut());
  EXPECT_FALSE(rt().FindByPath("BeamEnemy/Awake", rt().activeScene())->activeSelf());
  EXPECT_TRUE(rt().FindByPath("BeamEnemy/KnockedOut", rt().activeScene())->activeSelf());
  // A knocked-out enemy alone does not win: no target has been reached.
  EXPECT_FALSE(GameManager::isTarget);
  EXPECT_FALSE(Trail(1)->isRemovingPoints);
}

// Two mirrors face each other square on; a beam between them stops after its bounded number
// of bounces instead of bouncing for ever.
TEST_F(MonsterLaser, ABeamBetweenFacingMirrorsStopsAfterItsBound) {
  StartLevel("wait 3s\n");
  Spawn("monster/mirror", {-2, -3}, 90);
  Spawn("monster/mirror", {2, -3}, 90);
  Object& source = rt().CreateObject("Source");  // no collider of its own in the way
  source.transform().SetPosition({0, -3, 0});
  auto* laser = source.AddComponent<ShootLaser>();
  Frames(2);
  const std::vector<Vec3> p = Points(*laser);
  // origin, the bounces, the last mirror (hit as a wall), then each bounce point again
  ASSERT_EQ(p.size(), size_t(2 * Laserbeam2D::kMaxMirrorHits + 2));
  for (const Vec3& q : p) {
    EXPECT_NEAR(q.y, -3, 1e-3);
    EXPECT_LT(std::abs(q.x), 2.0f);
  }
}

// Two sources each keep their own beam: neither takes the other's, and a source switched off
// takes its beam with it.
TEST_F(MonsterLaser, EachSourceOwnsItsBeam) {
  StartLevel("wait 3s\n");
  Object& a = Spawn("monster/laser_source", {6, -3});
  Object& b = Spawn("monster/laser_source", {6, -1.5f});
  for (int i = 0; i < 10; ++i) {
    Frames(1);
    EXPECT_EQ(LiveBeams(), 2) << "frame " << i;
  }
  EXPECT_NE((*a.GetComponent<ShootLaser>()->beam)->laserobj,
            (*b.GetComponent<ShootLaser>()->beam)->laserobj);
  b.SetActive(false);
  Frames(1);
  EXPECT_EQ(LiveBeams(), 1);
  ASSERT_TRUE(*a.GetComponent<ShootLaser>()->beam);
  EXPECT_TRUE((*a.GetComponent<ShootLaser>()->beam)->laserobj.alive());
}

}  // namespace
}  // namespace ink::monster_test
