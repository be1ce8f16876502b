/*
 * Drives the physics wrapper through whole scenes and checks what comes out: heights, velocities,
 * masses, contact begins, query hits and log lines. Most tests share a fixture that owns one fresh
 * world, adds bodies and a standard floor through small helpers, and steps at a fixed rate while
 * gathering the begins that each step returns. Parameterised suites feed tables of cases through
 * one scenario, with expected values worked out by hand from geometry and free fall. Query tests
 * need no stepping, since their shapes are static and found as soon as they are added. The later
 * tests cover stale ids after destruction, repeatability of a full run, and refusal of values that
 * are not finite or lie too far out.
 */
#include "engine/physics/physics_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/physics/bench_scene.h"
#include "engine/physics/query_world.h"

namespace ink::phys {
namespace {

// Parameterised cases print as their names.
template <typename Case>
requires requires(Case c) {
  // Limits the printer to types that have a name member, so googletest's own printing of other
  // types is left alone.
  c.name;
}
// Found by argument-dependent lookup from googletest, so it has to stay in the namespace of the
// case structs.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Step counts below are times in sixtieths of a second: Run(30) is half a second, Run(180) is
// three.
constexpr float kDt = 1.0f / 60.0f;

class PhysicsWorldTest : public testing::Test {
 protected:
  // The body starts with no shape. Callers add shapes afterwards, and set a mass where the case
  // needs an exact one.
  BodyId Body(BodyType type, Vec2 position) {
    BodyDef def;
    def.type = type;
    def.position = position;
    return world.CreateBody(def);
  }
  // A static floor along y = 0 from x = -10 to 10, as a polyline of several segments.
  ShapeId Floor(float edgeRadius = 0, int layer = 0) {
    // The inner joints at x = -0.25 and 0.25 both lie under a one-unit box centred at x = 0, which
    // covers -0.5 to 0.5. Such a box touches several segments at once, which is what the
    // single-contact checks depend on.
    ShapeDef def = EdgeShape({{-10, 0}, {-0.25f, 0}, {0.25f, 0}, {10, 0}}, edgeRadius);
    def.layer = layer;
    // A value unlike the ones given to other shapes, so a contact test can tell which side of an
    // event is the floor.
    def.userData = 100;
    return world.AddShape(Body(BodyType::Static, {}), def);
  }
  // Returns the begins of the whole run in step order. An empty result means no new contact
  // started, not that nothing is touching.
  std::vector<ContactBegin> Run(int steps) {
    std::vector<ContactBegin> all;
    for (int i = 0; i < steps; ++i) {
      auto events = world.Step(kDt);
      all.insert(all.end(), events.begin(), events.end());
    }
    return all;
  }
  // Which shape of a pair comes out as A is not fixed, so both orders count as a match.
  static bool Involves(const ContactBegin& e, ShapeId a, ShapeId b) {
    return (e.shapeA == a && e.shapeB == b) || (e.shapeA == b && e.shapeB == a);
  }

  // googletest builds a new fixture object for each test, so bodies, layer settings and ids never
  // carry over from one test to another.
  PhysicsWorld world;
};

// --- Resting on the ground ------------------------------------------------------------------

struct RestCase {
  std::string name;
  ShapeDef shape;
  float floorRadius;
  // Measured at the origin, not at the shape's centre or underside. The offset circle hangs 0.5
  // below its origin with radius 0.25, so its origin rests at 0.5 + 0.25 = 0.75.
  float restY;  // height of the body's origin once settled, units
};

class RestHeightTest : public PhysicsWorldTest, public testing::WithParamInterface<RestCase> {};

TEST_P(RestHeightTest, FallingShapeSettlesOnStaticEdgeAtItsSize) {
  const RestCase& c = GetParam();
  Floor(c.floorRadius);
  // Held upright: this is about each shape's extent, not whether a tall one topples.
  BodyDef def;
  def.type = BodyType::Dynamic;
  // The longest drop in the table is 2.75 units, for the flat capsule, and takes about 0.75 s.
  // That leaves over two of the three seconds for settling.
  def.position = {0, 3};
  def.fixedRotation = true;
  BodyId body = world.CreateBody(def);
  world.AddShape(body, c.shape);
  Run(180);
  // Box2D keeps a skin of about 0.01 units on polygons and edges.
  EXPECT_NEAR(world.GetPosition(body).y, c.restY, 0.035f);
  // A shape merely passing the expected height would satisfy the position check; near-zero speed
  // shows that it has stopped there.
  EXPECT_NEAR(world.GetLinearVelocity(body).y, 0.0f, 0.05f);
}

// Each restY is the floor's radius plus the distance from origin to underside. The box gives 0.5,
// on a 0.2 edge 0.7, and with its own 0.1 rounding 0.6. The capsules give half their height: 2 / 2
// = 1 standing and 0.5 / 2 = 0.25 lying.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RestHeightTest,
    testing::Values(RestCase{"Box", BoxShape({}, {1, 1}), 0, 0.5f},
                    RestCase{"BoxOnRadiusEdge", BoxShape({}, {1, 1}), 0.2f, 0.7f},
                    RestCase{"RoundedBoxGrowsOutward", BoxShape({}, {1, 1}, 0, 0.1f), 0, 0.6f},
                    RestCase{"OffsetCircle", CircleShape({0, -0.5f}, 0.25f), 0, 0.75f},
                    RestCase{"VerticalCapsule",
                             CapsuleShape({}, {0.5f, 2}, CapsuleDirection::Vertical), 0, 1.0f},
                    RestCase{"HorizontalCapsule",
                             CapsuleShape({}, {2, 0.5f}, CapsuleDirection::Horizontal), 0, 0.25f}),
    [](const auto& info) { return info.param.name; });

// --- Contact events -------------------------------------------------------------------------

TEST_F(PhysicsWorldTest, ContactBeginsOnceForBothShapesWithPointNormalAndImpactVelocity) {
  ShapeId floor = Floor();
  BodyId boxBody = Body(BodyType::Dynamic, {0, 3});
  ShapeDef boxDef = BoxShape({}, {1, 1});
  boxDef.userData = 7;
  ShapeId box = world.AddShape(boxBody, boxDef);

  // The box lands across two segments of the floor and then rests there for two seconds.
  std::vector<ContactBegin> events = Run(180);
  // One begin per pair of shapes, however many floor segments the box touches. This is an ASSERT
  // because the next line indexes the vector.
  ASSERT_EQ(events.size(), 1u);
  const ContactBegin& e = events[0];
  EXPECT_TRUE(Involves(e, floor, box));
  EXPECT_FALSE(e.isSensor);
  ASSERT_TRUE(e.hasPoint);
  // The checks below swap sides on this flag, so they hold whichever way round the pair is
  // reported.
  bool boxIsA = e.shapeA == box;
  EXPECT_EQ(boxIsA ? e.userDataA : e.userDataB, 7u);
  EXPECT_EQ(boxIsA ? e.userDataB : e.userDataA, 100u);
  EXPECT_EQ(boxIsA ? e.bodyA : e.bodyB, boxBody);
  EXPECT_NEAR(e.point.y, 0.0f, 0.05f);
  // The box covers x from -0.5 to 0.5, so a contact point may be anywhere along its underside; the
  // extra 0.01 is slack.
  EXPECT_NEAR(std::abs(e.point.x), 0.0f, 0.51f);
  // The normal points from A to B: down when the box is A.
  EXPECT_NEAR(e.normal.y, boxIsA ? -1.0f : 1.0f, 1e-3f);
  // It fell 2.5 units: about 7 units/s of closing speed, B relative to A.
  float closing = boxIsA ? e.relativeVelocity.y : -e.relativeVelocity.y;
  // sqrt(2 * 9.81 * 2.5) is about 7.0. One step of gravity adds 9.81 / 60, about 0.16, so the
  // tolerance of 0.5 covers landing a step or so early or late.
  EXPECT_NEAR(closing, std::sqrt(2 * 9.81f * 2.5f), 0.5f);
}

TEST_F(PhysicsWorldTest, SensorReportsOneTriggerBeginWithoutStoppingTheBody) {
  Floor();
  // The zone spans y from 1 to 2. The ball starts above it at 4 and comes to rest with its top at
  // 0.5, so it passes right through and has no reason to enter twice.
  ShapeDef zoneDef = BoxShape({0, 1.5f}, {4, 1});
  zoneDef.isSensor = true;
  ShapeId zone = world.AddShape(Body(BodyType::Static, {}), zoneDef);
  BodyId ballBody = Body(BodyType::Dynamic, {0, 4});
  ShapeId ball = world.AddShape(ballBody, CircleShape({}, 0.25f));

  std::vector<ContactBegin> events = Run(120);
  int triggers = 0, solids = 0;
  for (const auto& e : events) {
    if (e.isSensor) {
      ++triggers;
      EXPECT_TRUE(Involves(e, zone, ball));
      // A sensor overlap has no collision point, so readers of an event must look at hasPoint
      // before using point.
      EXPECT_FALSE(e.hasPoint);
    } else {
      ++solids;
    }
  }
  EXPECT_EQ(triggers, 1);
  EXPECT_EQ(solids, 1);  // it fell through the zone onto the floor
  EXPECT_NEAR(world.GetPosition(ballBody).y, 0.25f, 0.03f);
}

TEST_F(PhysicsWorldTest, GrowingAnEdgeUnderARestingBodyKeepsTheOneContact) {
  BodyId lineBody = Body(BodyType::Static, {});
  // The ball ends above x = 0, in the middle of the segment from -2 to 0.5, so points appended at
  // the right end leave the segment it rests on unchanged.
  ShapeId line = world.AddShape(lineBody, EdgeShape({{-2, 0}, {0.5f, 0}}, 0.1f));
  ShapeId ball = world.AddShape(Body(BodyType::Dynamic, {0, 1}), CircleShape({}, 0.25f));
  // The landing itself gives the one begin of this test. Any begin after this means that the edit
  // broke and remade the contact.
  ASSERT_EQ(Run(90).size(), 1u);

  std::vector<Vec2> points = {{-2, 0}, {0.5f, 0}};
  for (int i = 0; i < 20; ++i) {
    // Grows the line from x = 0.7 on the first pass to 4.5 on the last, for 22 points in the end.
    points.push_back({0.5f + 0.2f * float(i + 1), 0});
    world.SetEdgePoints(line, points);
    // One step after each edit is enough to show a remade contact, as it would be reported as a
    // fresh begin.
    EXPECT_TRUE(Run(1).empty()) << "after point " << points.size();
  }
  // Moving the first point rebuilds every segment, the one under the ball too.
  points[0] = {-3, 0};
  world.SetEdgePoints(line, points);
  EXPECT_TRUE(Run(10).empty());
  EXPECT_TRUE(world.IsValid(ball));
  // The stored definition has to follow the edits too, not just the collision geometry.
  EXPECT_EQ(world.GetShapeDef(line).points.size(), points.size());
}

// --- Layers ---------------------------------------------------------------------------------

TEST_F(PhysicsWorldTest, LayerMatrixStopsContactsAndShapeLayerChangesThem) {
  // Set as (1, 2) and read back as (2, 1): the matrix is symmetric, and clearing one pair leaves
  // others such as (1, 1) as they were.
  world.SetLayersCollide(1, 2, false);
  EXPECT_FALSE(world.LayersCollide(2, 1));
  EXPECT_TRUE(world.LayersCollide(1, 1));
  Floor(0, /*layer=*/2);

  // A box on layer 1 falls through the floor on layer 2 without a single event.
  BodyId through = Body(BodyType::Dynamic, {-5, 1});
  ShapeDef def = BoxShape({}, {1, 1});
  def.layer = 1;
  world.AddShape(through, def);
  // A box on layer 3 lands; moved to layer 1 it drops through the floor it rests on.
  BodyId lands = Body(BodyType::Dynamic, {5, 1});
  // Reuses the same definition, so the two boxes differ only in layer. Nothing has changed the
  // pair (3, 2), so this box still collides with the floor.
  def.layer = 3;
  ShapeId landsShape = world.AddShape(lands, def);

  std::vector<ContactBegin> events = Run(60);
  // In one second the first box falls about 4.9 units from y = 1, far past the floor at 0.
  EXPECT_LT(world.GetPosition(through).y, -1.0f);
  EXPECT_NEAR(world.GetPosition(lands).y, 0.5f, 0.03f);
  // The one begin belongs to the box on layer 3; the other passed through the floor unreported.
  EXPECT_EQ(events.size(), 1u);

  // The box is at rest when its layer changes, so the call has to undo a live contact and set a
  // resting body moving, not just affect later contacts.
  world.SetShapeLayer(landsShape, 1);
  EXPECT_EQ(world.GetShapeLayer(landsShape), 1);
  EXPECT_TRUE(Run(60).empty());
  EXPECT_LT(world.GetPosition(lands).y, -1.0f);

  // Turning the pair back on catches the first box again as it falls past a lower floor.
  world.SetLayersCollide(1, 2, true);
  // Timing matters here. After 120 steps the first box has dropped nearly 19.8 units to about y =
  // -18.8, and its underside is roughly 0.7 above this floor. More steps before this point would
  // put it below -20, and it would never land.
  ShapeDef lower = EdgeShape({{-10, -20}, {10, -20}});
  lower.layer = 2;
  world.AddShape(Body(BodyType::Static, {}), lower);
  Run(180);
  EXPECT_NEAR(world.GetPosition(through).y, -19.5f, 0.03f);
}

// --- Body type, mass, enabling -----------------------------------------------------------

TEST_F(PhysicsWorldTest, KinematicBodyTurnedDynamicFallsWithItsExplicitMass) {
  BodyId body = Body(BodyType::Kinematic, {0, 5});
  world.AddShape(body, CircleShape({}, 0.5f));
  // Box2D gives a kinematic body no mass, so the wrapper has to remember this value until the body
  // becomes dynamic.
  world.SetMass(body, 3.0f);
  Run(30);
  // Compared exactly: a kinematic body without velocity is moved by nothing, so not even rounding
  // may creep in.
  EXPECT_EQ(world.GetPosition(body).y, 5.0f);

  world.SetBodyType(body, BodyType::Dynamic);
  EXPECT_EQ(world.GetBodyType(body), BodyType::Dynamic);
  EXPECT_NEAR(world.GetMass(body), 3.0f, 1e-5f);  // Box2D resets mass on a type change
  Run(30);
  // Half a second of fall is a little over 1.2 units, which takes the body from 5 to below 3.8.
  EXPECT_LT(world.GetPosition(body).y, 4.0f);
}

// An explicit mass replaces the total taken from the shapes, and the inertia is scaled along with
// it.
struct MassCase {
  std::string name;
  std::vector<ShapeDef> shapes;
  float explicitMass;  // 0: none
  float mass;          // kg
  float inertia;       // kg*units^2 about the centre of mass
};

// Takes and returns a copy, so that it can wrap a shape inside a case table.
ShapeDef Sensor(ShapeDef d) {
  d.isSensor = true;
  return d;
}
ShapeDef WithDensity(ShapeDef d, float density) {
  d.density = density;
  return d;
}

class MassTest : public PhysicsWorldTest, public testing::WithParamInterface<MassCase> {};

TEST_P(MassTest, BodyMassAndInertiaComeFromShapesOrTheExplicitMass) {
  const MassCase& c = GetParam();
  BodyId body = Body(BodyType::Dynamic, {});
  for (const auto& s : c.shapes) world.AddShape(body, s);
  // Set after the shapes are added, so it overrides a total that has already been computed from
  // them.
  if (c.explicitMass > 0) world.SetMass(body, c.explicitMass);
  EXPECT_NEAR(world.GetMass(body), c.mass, c.mass * 0.01f);
  // The tiny absolute part keeps the tolerance above zero even if a case expects an inertia of
  // zero.
  EXPECT_NEAR(world.GetInertia(body), c.inertia, c.inertia * 0.02f + 1e-6f);
}

const float kQuarterPi = kPi / 4;
// Density is 1 unless set. A disc has m * r^2 / 2, a box m * (w^2 + h^2) / 12, so the dense box
// weighs 2 * 1 * 2 = 4 with 4 * 5 / 12 = 1.67. For two circles one unit off centre, the parallel
// axis theorem adds 1 to 0.125 per kilogram. The lone sensor has no mass of its own, so its 5 kg
// are spread as over its 2 x 2 bounds: 5 * 8 / 12.
INSTANTIATE_TEST_SUITE_P(
    Shapes, MassTest,
    testing::Values(
        MassCase{"Circle", {CircleShape({}, 0.5f)}, 0, kQuarterPi, 0.5f * kQuarterPi * 0.25f},
        MassCase{"CircleScaledTo3kg", {CircleShape({}, 0.5f)}, 3, 3, 0.5f * 3 * 0.25f},
        MassCase{"DenseBox", {WithDensity(BoxShape({}, {2, 1}), 2)}, 0, 4, 4 * 5.0f / 12},
        // A 1 x 2 rectangle plus two half discs of radius 0.5.
        MassCase{"VerticalCapsule",
                 {CapsuleShape({}, {1, 3}, CapsuleDirection::Vertical)},
                 0,
                 2 + kQuarterPi,
                 2.0502f},
        MassCase{"TwoCirclesApart",
                 {CircleShape({-1, 0}, 0.5f), CircleShape({1, 0}, 0.5f)},
                 0,
                 2 * kQuarterPi,
                 2 * kQuarterPi*(0.125f + 1)},
        MassCase{"SensorAddsNoMass",
                 {CircleShape({}, 0.5f), Sensor(BoxShape({3, 0}, {4, 4}))},
                 0,
                 kQuarterPi,
                 0.5f * kQuarterPi * 0.25f},
        MassCase{"EdgesAloneWeighOneKilogram", {EdgeShape({{-1, 0}, {1, 0}})}, 0, 1, 0.34f},
        MassCase{"EdgesWithExplicitMass", {EdgeShape({{-1, 0}, {1, 0}})}, 2, 2, 0.68f},
        MassCase{"SensorOnlyWithExplicitMass", {Sensor(CircleShape({}, 1))}, 5, 5, 5 * 8.0f / 12}),
    [](const auto& info) { return info.param.name; });

TEST_F(PhysicsWorldTest, BodyOfEdgesWithExplicitMassFallsFreely) {
  BodyId line = Body(BodyType::Dynamic, {0, 10});
  world.AddShape(line, EdgeShape({{-1, 0}, {0, 0.5f}, {1, 0}}));
  world.SetMass(line, 2.0f);
  EXPECT_FLOAT_EQ(world.GetMass(line), 2.0f);
  // Box2D updates velocity before position, so 30 steps fall 0.5 * 9.81 * 0.5 * (0.5 + 1/60),
  // about 1.27, rather than the exact 1.23. The 0.06 tolerance has to cover that difference.
  Run(30);
  // Half a second of free fall, give or take the integrator.
  EXPECT_NEAR(world.GetPosition(line).y, 10 - 0.5f * 9.81f * 0.25f, 0.06f);
  // Gravity acts only along y, so the x speed comes from the impulse alone: 4 / 2 kg = 2.
  world.ApplyImpulse(line, {4, 0});
  EXPECT_NEAR(world.GetLinearVelocity(line).x, 2.0f, 1e-5f);
}

struct RadiusEdgeCase {
  std::string name;
  float radius;
  bool rests;
};

class RadiusEdgeTest : public PhysicsWorldTest,
                       public testing::WithParamInterface<RadiusEdgeCase> {};

// Box2D makes no contacts between two plain edges, so a thin stick falls through a thin floor.
// With a radius both are solid.
TEST_P(RadiusEdgeTest, EdgesCollideWithEachOtherOnlyWithARadius) {
  const RadiusEdgeCase& c = GetParam();
  Floor(c.radius);
  BodyId stick = Body(BodyType::Dynamic, {0, 2});
  world.AddShape(stick, EdgeShape({{-1, 0}, {1, 0}}, c.radius));
  world.SetMass(stick, 1.0f);
  Run(120);
  if (c.rests) {
    // The floor's surface lies one radius above its line and the stick's underside one radius
    // below its own: 0.1 + 0.1 = 0.2, or 0.3 + 0.3 = 0.6.
    EXPECT_NEAR(world.GetPosition(stick).y, 2 * c.radius, 0.03f);
  } else {
    // Two seconds of free fall end near y = -18, so -1 leaves no doubt that the stick went
    // through.
    EXPECT_LT(world.GetPosition(stick).y, -1.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Radii, RadiusEdgeTest,
                         testing::Values(RadiusEdgeCase{"Thin", 0, false},
                                         RadiusEdgeCase{"Thick", 0.1f, true},
                                         RadiusEdgeCase{"Fat", 0.3f, true}),
                         [](const auto& info) { return info.param.name; });

TEST_F(PhysicsWorldTest, DrawingTwoHundredPointsOneByOneAddsMass) {
  BodyId line = Body(BodyType::Dynamic, {});
  // Starts with no points at all. The shape must still get an id that later SetEdgePoints calls
  // can fill.
  ShapeId edge = world.AddShape(line, EdgeShape({}, 0.1f));
  std::vector<Vec2> points;
  // The area of a circle of radius 0.1 at density 1. The edge is expected to add nothing, so the
  // mass is this times the number of circles.
  const float circleMass = kPi * 0.01f;
  float lastMass = 0;
  for (int i = 0; i < 200; ++i) {
    Vec2 p{0.2f * float(i), 0.1f * std::sin(float(i))};
    points.push_back(p);
    world.AddShape(line, CircleShape(p, 0.1f));
    world.SetEdgePoints(edge, points);
    float mass = world.GetMass(line);
    // The tolerance stays at one hundredth of a single circle even at 200 circles, so a small
    // error made on each point would add up and fail.
    ASSERT_NEAR(mass, circleMass * float(i + 1), circleMass * 0.01f) << "point " << i;
    ASSERT_GT(mass, lastMass);
    lastMass = mass;
  }
  // 200 circles and the one edge, which still counts as a single shape with all its points.
  EXPECT_EQ(world.ShapeCount(line), 201);
  // The centre of mass follows the circles, at the middle of the stroke.
  EXPECT_NEAR(world.GetWorldCenter(line).x, 0.1f * 199, 0.01f);
  // And the whole line is solid: a ball dropped on its far end stays up.
  BodyId ball = Body(BodyType::Dynamic, {35, 2});
  // The ball comes down at x = 35, near the end of a stroke that runs from 0 to 39.8.
  world.AddShape(ball, CircleShape({}, 0.2f));
  // Made static before the first step, since nothing holds the stroke up and it would otherwise
  // fall along with the ball.
  world.SetBodyType(line, BodyType::Static);
  Run(90);
  // The stroke's line never dips below y = -0.1, and the two radii add 0.3, so a ball at rest on
  // it is at about 0.2 or higher.
  EXPECT_GT(world.GetPosition(ball).y, 0.1f);
}

TEST_F(PhysicsWorldTest, DisabledBodyOrShapeNeitherMovesNorCollidesNorIsFound) {
  BodyId shelf = Body(BodyType::Static, {0, 1});
  ShapeId shelfShape = world.AddShape(shelf, BoxShape({}, {4, 0.2f}));
  BodyId ball = Body(BodyType::Dynamic, {0, 3});
  world.AddShape(ball, CircleShape({}, 0.25f));

  world.SetEnabled(ball, false);
  Run(30);
  // Exact again: a disabled body is not integrated at all, so its position keeps the very same
  // value.
  EXPECT_EQ(world.GetPosition(ball).y, 3.0f);
  EXPECT_TRUE(world.OverlapPoint({0, 3}).empty());

  world.SetEnabled(ball, true);
  // Only the shape is switched off; its body stays enabled, which covers the second of the two
  // switches.
  world.SetShapeEnabled(shelfShape, false);
  EXPECT_TRUE(world.OverlapPoint({0, 1}).empty());
  Run(60);
  // On the shelf the ball would rest at 1.1 + 0.25 = 1.35, so anything below 0.5 means that it
  // went through.
  EXPECT_LT(world.GetPosition(ball).y, 0.5f);

  world.SetShapeEnabled(shelfShape, true);
  // The shape comes back under the id it had before it was disabled.
  EXPECT_EQ(world.OverlapPoint({0, 1}), std::vector<ShapeId>{shelfShape});
}

// --- Queries --------------------------------------------------------------------------------

class QueryTest : public PhysicsWorldTest {
 protected:
  // One static body at the origin carries the four shapes, so their offsets are also world
  // positions. Along the x axis the box covers -0.5 to 0.5, the sensor 2.5 to 3.5, the diamond
  // about 5.29 to 6.71 and the thick edge 8.75 to 11.25. Layers 0 to 3 match the indices used in
  // the case tables. The definition is assigned afresh each time, so flags do not leak into the
  // next shape.
  void SetUp() override {
    BodyId still = Body(BodyType::Static, {});
    ShapeDef def = BoxShape({0, 0}, {1, 1});
    def.userData = 1;
    box = world.AddShape(still, def);
    def = CircleShape({3, 0}, 0.5f);
    def.isSensor = true;
    def.layer = 1;
    sensor = world.AddShape(still, def);
    def = BoxShape({6, 0}, {1, 1}, kPi / 4);
    def.layer = 2;
    diamond = world.AddShape(still, def);
    def = EdgeShape({{9, 0}, {11, 0}}, 0.25f);
    def.layer = 3;
    thick = world.AddShape(still, def);
  }
  ShapeId box, sensor, diamond, thick;
};

struct OverlapCase {
  std::string name;
  Vec2 center;
  float radius;
  uint32_t mask;
  bool sensors;
  std::vector<int> expected;  // 0 box, 1 sensor, 2 diamond, 3 thick edge
};

class OverlapTest : public QueryTest, public testing::WithParamInterface<OverlapCase> {};

TEST_P(OverlapTest, OverlapCircleIsExactAndFilteredByMaskAndSensorFlag) {
  const OverlapCase& c = GetParam();
  ShapeId all[] = {box, sensor, diamond, thick};
  std::vector<ShapeId> expected;
  for (int i : c.expected) expected.push_back(all[i]);
  // Comparing vectors checks order as well, so a case with several hits must list them in the
  // order the query returns them.
  EXPECT_EQ(world.OverlapCircle(c.center, c.radius, c.mask, c.sensors), expected);
}

// The wide circle at 1.5 with radius 1.1 reaches from 0.4 to 2.6 and just touches both box and
// sensor. The gap case lies about 0.35 from the diamond's side, more than its radius of 0.1.
// Beside the thick edge, 0.3 - 0.25 = 0.05 is within 0.1, while 0.4 - 0.25 = 0.15 is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverlapTest,
    testing::Values(OverlapCase{"Inside", {0, 0}, 0.1f, kAllLayers, true, {0}},
                    OverlapCase{"MaskedOut", {0, 0}, 0.1f, ~LayerBit(0), true, {}},
                    OverlapCase{"ReachesTwo", {1.5f, 0}, 1.1f, kAllLayers, true, {0, 1}},
                    OverlapCase{"SensorsLeftOut", {1.5f, 0}, 1.1f, kAllLayers, false, {0}},
                    // Inside the diamond's bounds but off its rotated sides.
                    OverlapCase{"DiamondCornerGap", {6.6f, 0.6f}, 0.1f, kAllLayers, true, {}},
                    OverlapCase{"DiamondTip", {6.75f, 0}, 0.1f, kAllLayers, true, {2}},
                    // Within the edge's radius, though far from its line.
                    OverlapCase{"ThickEdgeSide", {10, 0.3f}, 0.1f, LayerBit(3), true, {3}},
                    OverlapCase{"PastThickEdge", {10, 0.4f}, 0.1f, LayerBit(3), true, {}},
                    OverlapCase{"Point", {0.4f, -0.4f}, 0, kAllLayers, true, {0}}),
    [](const auto& info) { return info.param.name; });

// The direction may have any length. Distances are in world units, not multiples of the direction
// vector.
struct RayCase {
  std::string name;
  Vec2 origin, direction;
  float maxDistance;
  uint32_t mask;
  bool sensors;
  int expected;  // 0 box, 1 sensor, 2 diamond, 3 thick edge, -1 none
  float distance;
  Vec2 normal;
};

class RayTest : public QueryTest, public testing::WithParamInterface<RayCase> {};

TEST_P(RayTest, RayCastFindsTheNearestShapeItMayHit) {
  const RayCase& c = GetParam();
  ShapeId all[] = {box, sensor, diamond, thick};
  auto hit = world.RayCast(c.origin, c.direction, c.maxDistance, c.mask, c.sensors);
  if (c.expected < 0) {
    EXPECT_FALSE(hit.has_value());
    // A miss has no hit to read, so the checks that dereference it must not run.
    return;
  }
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->shape, all[c.expected]);
  EXPECT_NEAR(hit->distance, c.distance, 0.02f);
  // The fraction is of the maximum distance: a hit at 4.5 out of 20 gives 0.225.
  EXPECT_NEAR(hit->fraction, c.distance / c.maxDistance, 0.01f);
  EXPECT_NEAR(hit->normal.x, c.normal.x, 0.03f);
  EXPECT_NEAR(hit->normal.y, c.normal.y, 0.03f);
  Vec2 expectedPoint = c.origin + c.direction.Normalized() * c.distance;
  EXPECT_NEAR(Distance(hit->point, expectedPoint), 0.0f, 0.02f);
}

// Where a ray at y = 0.1 meets the diamond's upper-left side.
const float kDiamondSide = 6 + 0.1f - std::sqrt(0.5f);
// At y = 0.1 the diamond's side lies at x = 6 - (0.707 - 0.1), about 5.39, or 10.39 from a start
// at -5. Those rays are raised off the axis to strike a flat side, because the normal at the
// corner is ambiguous. The first case has a direction of length 2 and still expects 4.5, which
// shows that the length is divided out.
INSTANTIATE_TEST_SUITE_P(
    Cases, RayTest,
    testing::Values(
        RayCase{"Nearest", {-5, 0}, {2, 0}, 20, kAllLayers, true, 0, 4.5f, {-1, 0}},
        RayCase{"TooShort", {-5, 0}, {1, 0}, 4, kAllLayers, true, -1, 0, {}},
        RayCase{"SensorWhenBoxMasked", {-5, 0}, {1, 0}, 20, ~LayerBit(0), true, 1, 7.5f, {-1, 0}},
        RayCase{"PastSensor",
                {-5, 0.1f},
                {1, 0},
                20,
                ~LayerBit(0),
                false,
                2,
                kDiamondSide + 5,
                {-0.7071f, 0.7071f}},
        // Leaving the box from inside does not hit the box.
        RayCase{"StartsInside",
                {0, 0.1f},
                {1, 0},
                20,
                kAllLayers,
                false,
                2,
                kDiamondSide,
                {-0.7071f, 0.7071f}},
        RayCase{"ThickEdgeFromAbove", {10, 5}, {0, -1}, 10, kAllLayers, true, 3, 4.75f, {0, 1}},
        RayCase{"ThickEdgeRoundEnd", {13, 0}, {-1, 0}, 10, kAllLayers, true, 3, 1.75f, {1, 0}},
        RayCase{"ZeroDirection", {-5, 0}, {0, 0}, 20, kAllLayers, true, -1, 0, {}}),
    [](const auto& info) { return info.param.name; });

TEST_F(QueryTest, RayCastAllListsEveryShapeOnceNearestFirst) {
  std::vector<RayHit> hits = world.RayCastAll({-5, 0}, {1, 0}, 30);
  ASSERT_EQ(hits.size(), 4u);
  EXPECT_EQ(hits[0].shape, box);
  EXPECT_EQ(hits[0].userData, 1u);
  EXPECT_EQ(hits[1].shape, sensor);
  EXPECT_EQ(hits[2].shape, diamond);
  EXPECT_EQ(hits[3].shape, thick);
  // The ray starts at -5 and meets the rounded end of the edge at 9 - 0.25 = 8.75.
  EXPECT_NEAR(hits[3].distance, 13.75f, 0.02f);
  // The sensor is the one shape on layer 1, so the mask and the flag both drop the same shape and
  // leave three.
  EXPECT_EQ(world.RayCastAll({-5, 0}, {1, 0}, 30, ~LayerBit(1), false).size(), 3u);
}

TEST(QueryWorldTest, RaysSeeOnlyTheirOwnShapesByLayerAndFollowMoves) {
  // Shapes here are placed directly by a pose and belong to no body, which is why a hit returns a
  // null body id.
  QueryWorld beams;
  ShapeDef wall = BoxShape({}, {1, 4});
  wall.userData = 5;
  ShapeId near = beams.AddShape(wall, {3, 0});
  wall.layer = 4;
  ShapeId far = beams.AddShape(wall, {8, 0}, kPi / 2);

  auto hit = beams.RayCast({0, 0}, {1, 0}, 30);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->shape, near);
  EXPECT_EQ(hit->userData, 5u);
  // The near wall is centred at 3 and one unit thick, so its face is at 2.5.
  EXPECT_NEAR(hit->distance, 2.5f, 1e-3f);
  EXPECT_TRUE(hit->body.IsNull());

  // Turned a quarter, the far wall is 4 wide along the ray.
  hit = beams.RayCast({0, 0}, {1, 0}, 30, LayerBit(4));
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->shape, far);
  // The centre at 8 less half of 4 gives 6. An unturned wall would be hit at 7.5.
  EXPECT_NEAR(hit->distance, 6.0f, 1e-3f);

  // Moved to y = 10 the wall covers 8 to 12, clear of the ray along y = 0. The next cast has to
  // see the move at once, with no step in between.
  beams.MoveShape(near, {3, 10}, 0);
  hit = beams.RayCast({0, 0}, {1, 0}, 30);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->shape, far);

  beams.RemoveShape(far);
  EXPECT_FALSE(beams.IsValid(far));
  // The near wall still exists, but out of the ray's path, so the cast finds nothing while the
  // count below is 1.
  EXPECT_FALSE(beams.RayCast({0, 0}, {1, 0}, 30).has_value());
  EXPECT_EQ(beams.ShapeCount(), 1);
  ShapeId again = beams.AddShape(wall, {8, 0});
  EXPECT_EQ(again.index, far.index);  // the slot is reused, the old id stays dead
  EXPECT_FALSE(beams.IsValid(far));
}

// --- Explosion ------------------------------------------------------------------------------

struct ExplosionCase {
  std::string name;
  Falloff falloff;
  // The strength is 6 and the radius 3. Linear gives 6 * (1 - 1/3) = 4 at one unit and 6 * (1 -
  // 2/3) = 2 at two.
  float nearSpeed, farSpeed;  // units/s for 1 kg bodies at 1 and 2 units
};

class ExplosionTest : public PhysicsWorldTest, public testing::WithParamInterface<ExplosionCase> {};

TEST_P(ExplosionTest, PushesDynamicBodiesInsideTheRadiusAwayFromTheCentre) {
  const ExplosionCase& c = GetParam();
  // Without gravity, the velocities read below come from the explosion alone.
  world.SetGravity({0, 0});
  auto ball = [&](Vec2 p, BodyType type = BodyType::Dynamic) {
    BodyId b = Body(type, p);
    world.AddShape(b, CircleShape({}, 0.1f));
    // At 1 kg the speed equals the impulse, so the table can state speeds directly.
    world.SetMass(b, 1);
    return b;
  };
  BodyId nearBall = ball({1, 0});
  BodyId farBall = ball({0, -2});
  BodyId outside = ball({4, 0});
  ball({0, 1}, BodyType::Static);
  BodyId heavy = ball({-1, 0});
  world.SetMass(heavy, 4);

  // The count is of bodies pushed: near, far and heavy. The static ball lies inside the radius but
  // is left out, and the one at 4 is beyond it. The linear result of exactly 4 also shows that
  // distance is taken to the ball's centre; its surface at 0.9 would give 4.2.
  EXPECT_EQ(world.ApplyExplosion({0, 0}, 3, 6, c.falloff), 3);
  Vec2 v = world.GetLinearVelocity(nearBall);
  EXPECT_NEAR(v.x, c.nearSpeed, 1e-3f);
  EXPECT_NEAR(v.y, 0, 1e-4f);
  v = world.GetLinearVelocity(farBall);
  EXPECT_NEAR(v.y, -c.farSpeed, 1e-3f);
  // The same impulse on 4 kg gives a quarter of the speed, pointing left because the body is on
  // that side.
  EXPECT_NEAR(world.GetLinearVelocity(heavy).x, -c.nearSpeed / 4, 1e-3f);
  EXPECT_EQ(world.GetLinearVelocity(outside), Vec2{});
}

INSTANTIATE_TEST_SUITE_P(Falloffs, ExplosionTest,
                         testing::Values(ExplosionCase{"Constant", Falloff::Constant, 6, 6},
                                         ExplosionCase{"Linear", Falloff::Linear, 4, 2}),
                         [](const auto& info) { return info.param.name; });

// --- Ids and events across destruction ------------------------------------------------------

TEST_F(PhysicsWorldTest, EventsOfADestroyedBodyAreSkippedByTheirIds) {
  ShapeId floor = Floor();
  BodyId doomed = Body(BodyType::Dynamic, {-2, 1});
  ShapeId doomedShape = world.AddShape(doomed, BoxShape({}, {1, 1}));
  BodyId kept = Body(BodyType::Dynamic, {2, 1});
  ShapeId keptShape = world.AddShape(kept, BoxShape({}, {1, 1}));
  // Both boxes land within the second, and their begins are kept here while the world changes
  // underneath them.
  std::vector<ContactBegin> events = Run(60);
  ASSERT_EQ(events.size(), 2u);

  // A handler for the first event destroys the body; a new one may take its slots at once.
  world.DestroyBody(doomed);
  BodyId newcomer = Body(BodyType::Dynamic, {0, 5});
  ShapeId newShape = world.AddShape(newcomer, BoxShape({}, {1, 1}));
  // Reuse of both slots is what makes the test meaningful: a stale id now has the index of a live
  // object, and validity has to tell them apart.
  EXPECT_EQ(newcomer.index, doomed.index);
  EXPECT_EQ(newShape.index, doomedShape.index);

  int dispatched = 0;
  for (const auto& e : events) {
    // The pattern for code that handles a batch of events: check both ids first, as an earlier
    // handler may have destroyed either shape.
    if (!world.IsValid(e.shapeA) || !world.IsValid(e.shapeB)) continue;
    EXPECT_TRUE(Involves(e, floor, keptShape));
    ++dispatched;
  }
  EXPECT_EQ(dispatched, 1);
  EXPECT_FALSE(world.IsValid(doomed));
  EXPECT_FALSE(world.IsValid(doomedShape));
  // The floor, the kept box and the newcomer.
  EXPECT_EQ(world.BodyCount(), 3);
  // The kept box goes on resting without a new begin.
  for (const auto& e : Run(30)) EXPECT_FALSE(Involves(e, floor, keptShape));
}

// --- Determinism ----------------------------------------------------------------------------

std::vector<float> Simulate(int steps) {
  // A world of its own for each call, so two runs share no state through the object.
  PhysicsWorld world;
  std::vector<BodyId> bodies = BuildBenchWorld(world, 150);
  for (int i = 0; i < steps; ++i) world.Step(kDt);
  std::vector<float> state;
  for (BodyId b : bodies) {
    Vec2 p = world.GetPosition(b);
    // Three floats per body in a fixed order, so two results can be compared as one block of
    // memory. Zero steps gives the starting layout.
    state.insert(state.end(), {p.x, p.y, world.GetAngleRadians(b)});
  }
  return state;
}

TEST(PhysicsDeterminismTest, SameWorldFromScratchGivesBitIdenticalPositions) {
  std::vector<float> first = Simulate(600), second = Simulate(600);
  ASSERT_EQ(first.size(), second.size());
  // Compares bits rather than values, so a difference in the last place fails, which a tolerance
  // would hide.
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
  // The pile really moved, or the comparison proves nothing.
  std::vector<float> start = Simulate(0);
  EXPECT_NE(std::memcmp(first.data(), start.data(), first.size() * sizeof(float)), 0);
}

// --- Values Box2D must never see --------------------------------------------------------------

// A pose, size or push that is not finite (or absurdly far out) from data, a script or a
// runaway sum is refused with a log line, and the world steps on with what it had.
TEST_F(PhysicsWorldTest, NonFiniteOrFarPosesSizesAndPushesAreRefusedWithALine) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Floor();
  // Capturing starts before the first bad value, because a kind is logged just once and its line
  // could otherwise be missed.
  LogCapture log;
  BodyDef far;
  far.type = BodyType::Dynamic;
  // This number is finite, so a plain test for infinity or NaN would let it through; the distance
  // itself has to be checked.
  far.position = {0, -1e30f};
  far.linearVelocity = {nan, 0};
  BodyId body = world.CreateBody(far);
  ASSERT_TRUE(world.IsValid(body));
  EXPECT_EQ(world.GetPosition(body), (Vec2{0, 0})) << "a broken pose starts at the origin";
  ShapeId ball = world.AddShape(body, CircleShape({}, 0.5f));
  world.SetTransform(body, {0, 2}, 0);
  world.SetTransform(body, {inf, 2}, 0);
  // Only the angle is bad, yet the whole call is refused: x stays 0 instead of becoming 1.
  world.SetTransform(body, {1, 2}, nan);
  EXPECT_EQ(world.GetPosition(body), (Vec2{0, 2})) << "refused teleports leave it where it was";
  world.SetLinearVelocity(body, {0, inf});
  world.ApplyImpulse(body, {nan, 0});
  // The force is fine and the point is not, so both arguments count.
  world.ApplyForceAtPoint(body, {1, 0}, {1e20f, 0});
  world.SetMass(body, nan);
  ShapeId huge = world.AddShape(body, CircleShape({}, inf));
  ShapeId bad = world.AddShape(body, EdgeShape({{0, 0}, {nan, 1}}));
  EXPECT_TRUE(world.IsValid(huge)) << "a refused shape keeps its id";
  EXPECT_FALSE(world.RayCast({nan, 0}, {1, 0}, 10).has_value());
  EXPECT_TRUE(world.OverlapCircle({0, 1e30f}, 1).empty());
  EXPECT_FALSE(world.CircleCast({0, 0}, inf, {1, 0}, 10).has_value());
  // A third refusal of the same kind, after the two shapes above, which must not add another log
  // line.
  world.SetEdgePoints(bad, std::vector<Vec2>{{0, 0}, {1, inf}});

  Run(120);  // Box2D saw none of it: the ball falls onto the floor as it would
  const Vec2 p = world.GetPosition(body);
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  EXPECT_NEAR(p.y, 0.5f, 0.05f);
  EXPECT_TRUE(std::isfinite(world.GetMass(body))) << "a mass, not NaN";
  // At this spot a shape of infinite radius would be found as well, and the floor is 0.5 away, out
  // of the circle's reach.
  EXPECT_EQ(world.OverlapCircle({0, 0.5f}, 0.1f).size(), 1u) << "only the good ball is there";
  EXPECT_TRUE(world.IsValid(ball));
  // One line for each kind, however often it came.
  const std::vector<std::string> lines = log.Lines();
  for (const char* kind : {"a body's pose", "a body's velocity", "a shape's size or place",
                           "a query", "an impulse", "a force", "a mass"}) {
    int n = 0;
    for (const std::string& line : lines)
      n += line.find(std::string("refused ") + kind) != line.npos;
    // Exactly one: zero would mean a silent refusal, and more would let a bad value set on each
    // step flood the log.
    EXPECT_EQ(n, 1) << kind;
  }
  // Good points at last build the refused edge after all.
  world.SetEdgePoints(bad, std::vector<Vec2>{{-1, 3}, {1, 3}});
  // The points are local to a body now resting at about y = 0.5, so the edge lies near y = 3.5,
  // between the ray's start at 4 and its end at 2.
  EXPECT_TRUE(world.RayCast({0, 4}, {0, -1}, 2).has_value());
}

}  // namespace
}  // namespace ink::phys
