// Casts the game makes: rays in the beams' query world (what they strike, where, the normal,
// the colliders following their objects) and the swept circle of the 2D world.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/query_collider.h"
#include "engine/physics/query_system.h"

namespace ink {
namespace {

// Sine and cosine of 45 degrees, and also half the diagonal of a 1 x 1 box, which is how the
// turned case below uses it.
constexpr float kHalfRoot2 = 0.70710678f;

// Mirrors d about the surface with normal n, which must have unit length. With d = (1, 0) and n =
// (-0.7071, 0.7071) the dot product is -0.7071, doubled -1.4142, and the result is (0, 1).
Vec2 Reflect(Vec2 d, Vec2 n) {
  return d - n * (2 * (d.x * n.x + d.y * n.y));
}

class QueryCastTest : public ::testing::Test {
 protected:
  // size is the full width and height, not half, and positive degrees turn counter-clockwise. The
  // collider belongs to the beams' world, so Physics2D queries do not find it.
  Object& Box(const std::string& name, Vec2 at, Vec2 size, float degrees = 0) {
    Object& o = rt.CreateObject(name);
    o.transform().SetPosition({at, 0});
    o.transform().SetRotation(degrees);
    o.AddComponent<BoxQueryCollider>()->size = size;
    return o;
  }
  Runtime rt;
};

TEST_F(QueryCastTest, ARayAtABoxTurned45DegreesGetsThePointAndTheNormalOfTheFaceItStrikes) {
  // A 2 x 2 box at (5, 0) turned 45 degrees is a diamond; its upper-left face runs along
  // x - y = 5 - sqrt(2), facing (-1, 1) / sqrt(2).
  Object& diamond = Box("Diamond", {5, 0}, {2, 2}, 45);
  RaycastHit hit = Physics::Raycast({0, 0.5f, 2}, {1, 0, 0}, 30);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.object(), &diamond);
  // On the face x - y = 5 - sqrt(2), the ray's height y = 0.5 gives x of about 4.086. The ray
  // starts at x = 0 and runs along +x, so the same number is the expected distance.
  const float x = 5 - std::sqrt(2.0f) + 0.5f;
  EXPECT_NEAR(hit.point.x, x, 1e-4f);
  EXPECT_NEAR(hit.point.y, 0.5f, 1e-4f);
  EXPECT_EQ(hit.point.z, 2) << "the point stays in the ray's plane";
  EXPECT_NEAR(hit.normal.x, -kHalfRoot2, 1e-4f);
  EXPECT_NEAR(hit.normal.y, kHalfRoot2, 1e-4f);
  EXPECT_NEAR(hit.distance, x, 1e-4f);
}

TEST_F(QueryCastTest, ABeamOffAMirrorAt45DegreesTurnsAQuarterAndGoesOnFromTheMirror) {
  Object& mirror = Box("Mirror", {5, 0}, {0.2f, 3}, -45);  // "/": faces down-left
  Object& target = Box("Target", {5, 6}, {2, 1});
  RaycastHit first = Physics::Raycast({0, 0, 0}, {1, 0, 0}, 30, Physics::kDefaultLayer);
  ASSERT_TRUE(first);
  ASSERT_EQ(first.object(), &mirror);
  Vec2 d = Reflect({1, 0}, first.normal.xy());
  EXPECT_NEAR(d.x, 0, 1e-4f);
  EXPECT_NEAR(d.y, 1, 1e-4f);
  // The new ray starts right on the mirror's surface, where rounding may leave the point a hair to
  // either side. It must neither strike the mirror at distance zero nor be caught from within.
  RaycastHit second = Physics::Raycast(first.point, {d, 0}, 30, Physics::kDefaultLayer);
  ASSERT_TRUE(second) << "the mirror the beam leaves does not stop it again";
  EXPECT_EQ(second.object(), &target);
  // The target is 1 high around y = 6, so its lower face is at 5.5.
  EXPECT_NEAR(second.point.y, 5.5f, 1e-3f);
}

TEST_F(QueryCastTest, NothingStruckWithinTheDistanceOrAlongAZeroDirection) {
  Box("Far", {40, 0}, {2, 2});
  // The box's near face is at x = 39, beyond the 30 the ray may travel.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 30));
  EXPECT_FALSE(Physics::Raycast({40, 0, 0}, {0, 0, 0}, 30));
  // A ray does not report the box it starts in, whereas the swept circle below reports an overlap
  // at its start as a hit at zero.
  EXPECT_FALSE(Physics::Raycast({40, 0, 0}, {1, 0, 0}, 30)) << "starting inside it";
  // The face is 39 away and the limit 40. Were z part of the direction's length, 40 units along
  // (1, 0, 5) would reach only x = 7.8 or so and miss.
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 5}, 40)) << "z of the direction is ignored";
}

// The casts of one batch share the sync its first cast made; the next batch, or a cast outside
// any, syncs again.
TEST_F(QueryCastTest, CastsInOneBatchShareOneSync) {
  Object& box = Box("Box", {5, 0}, {1, 1});
  {
    // The batch lasts as long as this object's scope, so the braces in this test decide which
    // casts share a sync.
    QueryBatch outer;
    EXPECT_NEAR(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 30).distance, 4.5f, 1e-4f);
    // Moved after the batch's first cast, so the casts up to the closing brace still find the old
    // face at 4.5 instead of the new one at 7.5.
    box.transform().SetPosition({8, 0, 0});
    {
      QueryBatch inner;
      EXPECT_NEAR(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 30).distance, 4.5f, 1e-4f)
          << "a nested batch is part of the outer one";
    }
    // The end of the inner batch must not end the outer one; if it did, this cast would sync and
    // give 7.5.
    EXPECT_NEAR(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 30).distance, 4.5f, 1e-4f);
  }
  {
    QueryBatch next;
    EXPECT_NEAR(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 30).distance, 7.5f, 1e-4f);
  }
  box.transform().SetPosition({6, 0, 0});
  // With no batch open the move shows at once: 6 - 0.5 = 5.5.
  EXPECT_NEAR(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 30).distance, 5.5f, 1e-4f);
}

// After a first cast at a 1 x 1 box at (5, 0), one change; then a ray along +x from the origin.
struct SyncCase {
  const char* name;
  std::function<void(Runtime&, Object& box)> change;
  float distance;  // expected distance to the box, or < 0 for no hit
};
// The test framework finds this overload by the parameter's type and prints the case's name in
// failure messages instead of raw bytes.
void PrintTo(const SyncCase& c, std::ostream* os) {
  *os << c.name;
}

// Takes the runtime and the Box helper from the plain fixture and adds the parameter through the
// interface class, so the fixture itself need not be parameterised.
class QueryColliderSync : public QueryCastTest, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(QueryColliderSync, TheColliderFollowsItsObject) {
  Object& box = Box("Box", {5, 0}, {1, 1});
  // This cast puts the collider into the query world before the change, so the cast after it tests
  // an update and not a first build.
  ASSERT_NEAR(Physics::Raycast({0, 0, 0}, {1, 0, 0}, 30).distance, 4.5f, 1e-4f);
  GetParam().change(rt, box);
  RaycastHit hit = Physics::Raycast({0, 0, 0}, {1, 0, 0}, 30, Physics::kDefaultLayer);
  if (GetParam().distance < 0) {
    EXPECT_FALSE(hit);
  } else {
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.object(), &box);
    EXPECT_NEAR(hit.distance, GetParam().distance, 1e-4f);
  }
}

// Expected distances are the box's centre minus its half width along the ray: turned 45 degrees,
// half the diagonal gives 5 - 0.7071. The names passed on at the end become part of the test
// names, so each must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Changes, QueryColliderSync,
    ::testing::Values(
        SyncCase{"Moved",
                 [](Runtime&, Object& b) {
                   b.transform().SetPosition({8, 0, 0});
                 },
                 7.5f},
        SyncCase{"MovedOffTheRay",
                 [](Runtime&, Object& b) {
                   b.transform().SetPosition({5, 3, 0});
                 },
                 -1},
        SyncCase{"Turned45", [](Runtime&, Object& b) { b.transform().SetRotation(45); },
                 5 - kHalfRoot2},
        SyncCase{"Scaled",
                 [](Runtime&, Object& b) {
                   // Four times as wide, the box reaches 2 to the left of its centre: 5 - 2 = 3.
                   b.transform().SetLocalScale({4, 1, 1});
                 },
                 3.0f},
        SyncCase{"FieldEdited",
                 [](Runtime&, Object& b) {
                   b.GetComponent<BoxQueryCollider>()->size = {3, 1};
                 },
                 3.5f},
        SyncCase{"CenterOffset",
                 [](Runtime&, Object& b) {
                   // The centre moves in the box's own space, from 5 to 4, and the face with it to
                   // 3.5.
                   b.GetComponent<BoxQueryCollider>()->center = {-1, 0};
                 },
                 3.5f},
        SyncCase{"CarriedByItsParent",
                 [](Runtime& rt, Object& b) {
                   Object& arm = rt.CreateObject("Arm");
                   b.transform().SetParent(&arm.transform());
                   // The box's own transform is not written after the parenting; it is carried
                   // from 5 to 7, which puts its face at 6.5.
                   arm.transform().SetPosition({2, 0, 0});
                 },
                 6.5f},
        SyncCase{"Deactivated", [](Runtime&, Object& b) { b.SetActive(false); }, -1},
        SyncCase{"Reactivated",
                 [](Runtime& rt, Object& b) {
                   b.SetActive(false);
                   // The result is dropped on purpose: the cast makes the world sync while the box
                   // is inactive. The box is then moved before it returns, so it must come back at
                   // 6 and not at its old place.
                   Physics::Raycast({0, 0, 0}, {1, 0, 0}, 30);
                   b.transform().SetPosition({6, 0, 0});
                   b.SetActive(true);
                   (void)rt;
                 },
                 5.5f},
        SyncCase{"ComponentDisabled",
                 [](Runtime&, Object& b) { b.GetComponent<BoxQueryCollider>()->SetEnabled(false); },
                 -1},
        SyncCase{"MovedToAnotherLayer", [](Runtime&, Object& b) { b.SetLayer(3); }, -1},
        SyncCase{"Destroyed",
                 [](Runtime& rt, Object& b) {
                   Destroy(&b);
                   // A whole frame passes between Destroy and the cast, so the case promises
                   // nothing about a cast made in the same frame.
                   rt.Frame(1.0 / 60);
                 },
                 -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueryCastTest, CirclesAreStruckOnTheirRimAndScaleWithTheirObject) {
  Object& ball = rt.CreateObject("Ball");
  ball.transform().SetPosition({6, 0, 0});
  ball.AddComponent<CircleQueryCollider>()->radius = 0.5f;
  RaycastHit hit = Physics::Raycast({0, 0, 0}, {1, 0, 0});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit.point.x, 5.5f, 1e-4f);
  EXPECT_NEAR(hit.normal.x, -1, 1e-4f);
  ball.transform().SetLocalScale({1, 3, 1});  // the larger scale sets the radius
  // The ray runs along x, where the scale stays 1, yet the radius becomes 0.5 * 3 = 1.5 and the
  // rim is met at 6 - 1.5 = 4.5.
  EXPECT_NEAR(Physics::Raycast({0, 0, 0}, {1, 0, 0}).distance, 4.5f, 1e-4f);
}

TEST_F(QueryCastTest, TheBodiesWorldAndTheBeamsWorldNeverSeeEachOther) {
  Object& wall = rt.CreateObject("Wall");
  wall.transform().SetPosition({3, 0, 0});
  wall.AddComponent<BoxCollider2D>()->size = {1, 4};
  Box("Beam stop", {8, 0}, {1, 4});
  // The wall's face at x = 2.5 lies nearer on this very ray than the stop's at 7.5, so a beam that
  // saw bodies would report the wall.
  EXPECT_EQ(Physics::Raycast({0, 0, 0}, {1, 0, 0}).object(), rt.Find("Beam stop"));
  RaycastHit2D hit = Physics2D::Raycast({0, 0}, {1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(&hit.collider->object(), &wall);
}

// ---- the swept circle of the 2D world ----

struct Sweep {
  Vec2 origin, direction;
  float radius, distance;
};
struct Contact {
  float travelled;     // how far the centre went
  Vec2 point, normal;  // on the collider's outline, and its normal there
};
struct SweepCase {
  const char* name;
  // A plain function pointer, so builders cannot capture anything; they work on the runtime handed
  // in and must name their collider "Target" for the test to find it.
  void (*build)(Runtime&);  // the collider named "Target" swept at
  Sweep sweep;
  std::optional<Contact> contact;  // none: a miss
};
void PrintTo(const SweepCase& c, std::ostream* os) {
  *os << c.name;
}

class CircleSweep : public ::testing::TestWithParam<SweepCase> {
 protected:
  Runtime rt;
};

TEST_P(CircleSweep, FindsTheTrueFirstContact) {
  const SweepCase& c = GetParam();
  c.build(rt);
  const Sweep& s = c.sweep;
  // The mask 1u is layer 0, where objects start; the case on layer 4 relies on this to miss.
  RaycastHit2D hit = Physics2D::CircleCast(s.origin, s.radius, s.direction, s.distance, 1u);
  // Asserted, not merely expected: past this line a hit and an expected contact are known to go
  // together, so hit.collider can be followed.
  ASSERT_EQ(bool(hit), c.contact.has_value());
  if (!c.contact) return;
  EXPECT_EQ(&hit.collider->object(), rt.Find("Target"));
  EXPECT_NEAR(hit.distance, c.contact->travelled, 1e-3f);
  // The share of the requested distance: 4 travelled out of 10 gives 0.4.
  EXPECT_NEAR(hit.fraction, c.contact->travelled / s.distance, 1e-4f);
  EXPECT_NEAR(hit.point.x, c.contact->point.x, 1e-3f);
  EXPECT_NEAR(hit.point.y, c.contact->point.y, 1e-3f);
  EXPECT_NEAR(hit.normal.x, c.contact->normal.x, 1e-3f);
  EXPECT_NEAR(hit.normal.y, c.contact->normal.y, 1e-3f);
}

Object& Target(Runtime& rt, Vec2 at) {
  Object& o = rt.CreateObject("Target");
  o.transform().SetPosition({at, 0});
  return o;
}
// A 1-wide wall whose left face is x = 4.5, from y = -3 to 3.
void Wall(Runtime& rt) {
  Target(rt, {5, 0}).AddComponent<BoxCollider2D>()->size = {1, 6};
}
// The rounding is added outside the box's size, moving the left face from 4.5 to 4.25.
void RoundedWall(Runtime& rt) {
  Wall(rt);
  rt.Find("Target")->GetComponent<BoxCollider2D>()->edgeRadius = 0.25f;
}
void WallOnLayer4(Runtime& rt) {
  Wall(rt);
  rt.Find("Target")->SetLayer(4);
}
// Centre (5, 2) with size 2 x 2 spans x 4 to 6 and y 1 to 3, so the corner facing the sweep is (4,
// 1).
void BoxWithCornerAt4And1(Runtime& rt) {
  Target(rt, {5, 2}).AddComponent<BoxCollider2D>()->size = {2, 2};
}
void Ball(Runtime& rt) {
  Target(rt, {5, 0}).AddComponent<CircleCollider2D>()->radius = 1;
}
// The points are relative to the object, giving a vertical line at x = 5 with no thickness of its
// own.
void ThinEdge(Runtime& rt) {
  Target(rt, {5, 0}).AddComponent<EdgeCollider2D>()->points = {{0, -2}, {0, 2}};
}

const Vec2 kRight{1, 0}, kUpRight{kHalfRoot2, kHalfRoot2};
// Going up at 45 degrees from (0, -3), the centre must reach x = 4.5 - 0.5 = 4, which takes 4 *
// sqrt(2) of travel and ends at (4, 1).
const float kSlant = 4 * std::sqrt(2.0f);

// At the corner the centre stops at (3.7, 0.6): the offset to (4, 1) is (0.3, 0.4), exactly the
// radius 0.5 long, so the normal is (-0.6, -0.8). The misses are close ones: 3.9 of travel where 4
// is needed, and a centre 0.6 above the wall's end with a radius of 0.5.
INSTANTIATE_TEST_SUITE_P(
    Shapes, CircleSweep,
    ::testing::Values(
        SweepCase{"AtAWallTheCentreStopsOneRadiusOff",
                  Wall,
                  {{0, 0}, kRight, 0.5f, 10},
                  Contact{4, {4.5f, 0}, {-1, 0}}},
        SweepCase{"SlantingAtAWallTheNormalIsTheWallsNotTheDirections",
                  Wall,
                  {{0, -3}, kUpRight, 0.5f, 10},
                  Contact{kSlant, {4.5f, 1}, {-1, 0}}},
        SweepCase{"PastACornerTheNormalPointsFromTheCorner",
                  BoxWithCornerAt4And1,
                  {{0, 0.6f}, kRight, 0.5f, 10},
                  Contact{3.7f, {4, 1}, {-0.6f, -0.8f}}},
        SweepCase{"ARoundedBoxIsTouchedOnItsRounding",
                  RoundedWall,
                  {{0, 0}, kRight, 0.5f, 10},
                  Contact{3.75f, {4.25f, 0}, {-1, 0}}},
        SweepCase{"ABallIsTouchedOnItsRim",
                  Ball,
                  {{0, 0}, kRight, 0.5f, 10},
                  Contact{3.5f, {4, 0}, {-1, 0}}},
        SweepCase{"AThinEdgeIsNotSweptThrough",
                  ThinEdge,
                  {{0, 0}, kRight, 0.1f, 10},
                  Contact{4.9f, {5, 0}, {-1, 0}}},
        SweepCase{"OverlappingAtTheStartIsAHitAtZero",
                  Wall,
                  {{4.2f, 0}, kRight, 0.5f, 10},
                  Contact{0, {4.5f, 0}, {-1, 0}}},
        SweepCase{"StoppingShortMisses", Wall, {{0, 0}, kRight, 0.5f, 3.9f}, std::nullopt},
        SweepCase{"PassingJustBesideMisses", Wall, {{0, 3.6f}, kRight, 0.5f, 10}, std::nullopt},
        SweepCase{"MovingAwayMisses", Wall, {{0, 0}, {-1, 0}, 0.5f, 10}, std::nullopt},
        SweepCase{"AnotherLayerIsNotSeen", WallOnLayer4, {{0, 0}, kRight, 0.5f, 10}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CircleSweepOrder, TheNearestOfSeveralIsTheOneHit) {
  Runtime rt;
  // The nearest box is made second, neither first nor last, so an answer taken from creation order
  // would be wrong.
  for (float x : {9.0f, 5.0f, 7.0f}) {
    Object& o = rt.CreateObject(x == 5 ? "Near" : "Far");
    o.transform().SetPosition({x, 0, 0});
    o.AddComponent<BoxCollider2D>()->size = {1, 1};
  }
  RaycastHit2D hit = Physics2D::CircleCast({0, 0}, 0.25f, {1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(&hit.collider->object(), rt.Find("Near"));
  // Box face at 4.5 less the circle's radius of 0.25.
  EXPECT_NEAR(hit.distance, 4.25f, 1e-3f);
}

}  // namespace
}  // namespace ink
