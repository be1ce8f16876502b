// Bodies and colliders on objects: sync both ways, contacts told after the step to both
// sides, run-time changes of type, shape and layer, and the queries.
#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "engine/physics/bench_scene.h"
#include "engine/physics/physics_system.h"

namespace ink {
namespace {

// Frame counts turn into time through this value: 120 frames are two seconds of play. The
// comparison with the bare world makes one world step per rt.Frame with the same value, so it
// relies on one frame of this length making exactly one physics step.
constexpr double kFrame = 1.0 / 60.0;

// Names are appended in the order heard and repeats are kept, so comparing a whole list with
// {"Ground"} checks both who was met and that the enter came once.
struct Hits : Component {
  std::vector<std::string> collisions, triggers;
  bool destroyOther = false;
  bool stepWasOver = false;
  void OnCollisionEnter2D(const Collision2D& c) override {
    collisions.push_back(c.other->name());
    // The name is copied into the list first, so the record stays readable after the other object
    // is gone.
    if (destroyOther) Destroy(c.other);
  }
  void OnTriggerEnter2D(const Trigger2D& t) override { triggers.push_back(t.other->name()); }
};

class PhysicsBindingTest : public ::testing::Test {
 protected:
  // y is the centre of a box 1 high, so the surface lies at y + 0.5: 0.5 by default, -4.5 for
  // Ground(-5). It has no Rigidbody2D, yet it still counts as one body in BodyCount().
  Object& Ground(float y = 0) {
    Object& g = rt.CreateObject("Ground");
    g.transform().SetPosition({0, y, 0});
    g.AddComponent<BoxCollider2D>()->size = {20, 1};
    return g;
  }
  // The radius of 0.5 puts a ball at rest on the default ground at y = 0.5 + 0.5 = 1, the height
  // the landing tests expect. The type is written as a plain field before the first frame; a
  // change during play goes through SetBodyType instead.
  Object& Ball(std::string name, Vec2 at, RigidbodyType2D type = RigidbodyType2D::Dynamic) {
    Object& b = rt.CreateObject(std::move(name));
    b.transform().SetPosition({at, 0});
    b.AddComponent<Rigidbody2D>()->bodyType = type;
    b.AddComponent<CircleCollider2D>()->radius = 0.5f;
    return b;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.Frame(kFrame);
  }
  // The test framework builds a new fixture for each test, so objects and bodies made in one test
  // are not carried into the next through this runtime.
  Runtime rt;
};

TEST_F(PhysicsBindingTest, ABallFallsLandsAndBothSidesHearItOnce) {
  Object& g = Ground();
  auto* groundHits = g.AddComponent<Hits>();
  Object& ball = Ball("Ball", {0, 3});
  auto* ballHits = ball.AddComponent<Hits>();
  // Two seconds cover the fall and a stretch of rest, so an enter repeated while the ball lies on
  // the ground would lengthen the lists checked below.
  Frames(120);
  EXPECT_NEAR(ball.transform().position().y, 1.0f, 0.05f) << "rests on the ground's top at 0.5";
  EXPECT_EQ(ballHits->collisions, std::vector<std::string>{"Ground"});
  EXPECT_EQ(groundHits->collisions, std::vector<std::string>{"Ball"});
}

TEST_F(PhysicsBindingTest, ACallbackMayDestroyTheOtherObject) {
  Object& g = Ground();
  g.AddComponent<Hits>()->destroyOther = true;
  Object& ball = Ball("Ball", {0, 2});
  // Taken while the ball is alive, because the plain reference must not be used once the ground's
  // callback has destroyed the object during the frames below.
  ObjectRef ref = ball.ref();
  Frames(90);
  EXPECT_FALSE(ref.alive());
  EXPECT_EQ(PhysicsSystem::Get()->world().BodyCount(), 1) << "the ball's body went with it";
}

TEST_F(PhysicsBindingTest, KinematicLineGrowsThenTurnsDynamicAndFalls) {
  Ground();
  Object& line = rt.CreateObject("Line");
  auto* rb = line.AddComponent<Rigidbody2D>();
  rb->bodyType = RigidbodyType2D::Kinematic;
  rb->mass = 2;
  auto* edge = line.AddComponent<EdgeCollider2D>();
  edge->edgeRadius = 0.1f;
  std::vector<Vec2> pts;
  for (int i = 0; i < 20; ++i) {
    pts.push_back({-2 + i * 0.2f, 4});
    line.AddComponent<CircleCollider2D>()->radius = 0.1f;
    // Counts on GetComponents listing the circle just added last; otherwise an older circle would
    // be moved and the new one left at offset zero.
    line.GetComponents<CircleCollider2D>().back()->offset = pts.back();
    // The first pass hands over a single point, so the edge has to accept a list too short to form
    // a segment. A frame runs after each addition, making every growth a change to a body already
    // in play.
    edge->SetPoints(pts);
    rt.Frame(kFrame);
  }
  EXPECT_NEAR(line.transform().position().y, 0, 1e-4) << "kinematic: it stays while drawn";
  rb->SetBodyType(RigidbodyType2D::Dynamic);
  Frames(120);
  EXPECT_LT(line.transform().position().y, -3.0f);
  // The mass set by hand must survive twenty added circles, the reshaped edge and the change of
  // type, not be worked out again from the shapes.
  EXPECT_NEAR(PhysicsSystem::Get()->world().GetMass(rb->bodyId()), 2.0f, 1e-4);
}

TEST_F(PhysicsBindingTest, LayerMatrixAndRunTimeLayerChanges) {
  rt.SetLayerName(8, "Ghost");
  Physics2D::IgnoreLayerCollision(8, 0);
  Object& g = Ground();
  Object& ball = Ball("Ball", {0, 2});
  // The layer changes after the collider was added, so the collider has to take its object's new
  // layer; on layer 0 the ball would stop at y = 1.
  ball.SetLayer(8);
  Frames(60);
  EXPECT_LT(ball.transform().position().y, 0.0f) << "falls through the ground";
  ball.SetLayer(0);
  ball.transform().SetPosition({0, 3, 0});
  // Moving the transform leaves the speed gained in the first fall, so it is cleared to make the
  // second drop start from rest.
  ball.GetComponent<Rigidbody2D>()->SetVelocity({});
  Frames(120);
  EXPECT_NEAR(ball.transform().position().y, 1.0f, 0.05f);
  (void)g;
}

TEST_F(PhysicsBindingTest, TeleportsAndChildBodiesFollowMovingParents) {
  Object& ball = Ball("Ball", {0, 0}, RigidbodyType2D::Kinematic);
  ball.transform().SetPosition({5, 5, 0});
  rt.Frame(kFrame);
  EXPECT_EQ(Physics2D::OverlapPoint({5, 5}), ball.GetComponent<CircleCollider2D>());

  Object& carrier = rt.CreateObject("Carrier");
  Object& rider = Ball("Rider", {0, 0}, RigidbodyType2D::Kinematic);
  // Both objects stand at the origin when joined, so the rider's local offset is zero. Afterwards
  // the carrier's transform alone is written, and the rider's body must still arrive at (-4, 2).
  rider.transform().SetParent(&carrier.transform());
  carrier.transform().SetPosition({-4, 2, 0});
  rt.Frame(kFrame);
  EXPECT_EQ(Physics2D::OverlapPoint({-4, 2}), rider.GetComponent<CircleCollider2D>());
}

// A line pinned to a turning plank is posed into the floor by game code every frame.
TEST_F(PhysicsBindingTest, AHeldBodyPassesThroughWhatStandsStillAndMeetsWhatMoves) {
  Ground();
  Object& plank = Ball("Plank", {0, 0.5f}, RigidbodyType2D::Kinematic);
  Object& guard = Ball("Guard", {3, 0.5f}, RigidbodyType2D::Kinematic);
  // Placed to overlap both others: its lowest point is -0.3, under the ground's top at 0.5, and
  // its centre is 0.3 from the plank's. Without the hold it would report contacts and be pushed
  // out.
  Object& line = Ball("Line", {0, 0.2f});
  auto* lineHits = line.AddComponent<Hits>();
  auto* guardHits = guard.AddComponent<Hits>();
  line.GetComponent<Rigidbody2D>()->HoldOn(plank.GetComponent<Rigidbody2D>());
  Frames(30);
  EXPECT_TRUE(lineHits->collisions.empty()) << "neither the ground nor its carrier";
  // Compared exactly, without a tolerance, so even a tiny push from the solver or one step of
  // gravity would show.
  EXPECT_EQ(line.transform().position().xy(), (Vec2{0, 0.2f})) << "not pushed out, not fallen";
  EXPECT_EQ(line.GetComponent<Rigidbody2D>()->velocity(), (Vec2{0, 0}));

  line.transform().SetPosition({3, 0.2f, 0});
  Frames(1);
  EXPECT_EQ(lineHits->collisions, std::vector<std::string>{"Guard"}) << "a moving body, met";
  EXPECT_EQ(guardHits->collisions, std::vector<std::string>{"Line"});

  line.GetComponent<Rigidbody2D>()->HoldOn(nullptr);
  // Moved clear of plank and guard, so the ground is the one thing left to land on.
  line.transform().SetPosition({-3, 2, 0});
  Frames(120);
  // The list still holds the earlier "Guard", since nothing clears it. The outer parentheses keep
  // the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(lineHits->collisions, (std::vector<std::string>{"Guard", "Ground"})) << "let go";
  EXPECT_NEAR(line.transform().position().y, 1.0f, 0.05f) << "falls again and rests";
}

// The arm has a collider but no Rigidbody2D, and the parent has a Rigidbody2D but no collider, so
// a contact exists only if the arm's shape was attached to the parent's body.
TEST_F(PhysicsBindingTest, ChildCollidersJoinTheParentBody) {
  Object& body = rt.CreateObject("Body");
  body.transform().SetPosition({0, 3, 0});
  body.AddComponent<Rigidbody2D>();
  Object& arm = rt.CreateObject("Arm");
  arm.transform().SetParent(&body.transform());
  arm.transform().SetLocalPosition({1, 0, 0});
  arm.AddComponent<BoxCollider2D>()->size = {0.5f, 0.5f};
  auto* armHits = arm.AddComponent<Hits>();
  auto* bodyHits = body.AddComponent<Hits>();
  Ground();
  Frames(120);
  EXPECT_EQ(PhysicsSystem::Get()->world().BodyCount(), 2) << "one body and the ground's";
  EXPECT_EQ(armHits->collisions, std::vector<std::string>{"Ground"});
  EXPECT_EQ(bodyHits->collisions, std::vector<std::string>{"Ground"})
      << "the body's object hears too";
  // The arm's box is 0.5 high, so it rests with its centre at 0.5 + 0.25 = 0.75.
  EXPECT_NEAR(arm.transform().position().y, 0.75f, 0.1f);
}

TEST_F(PhysicsBindingTest, TriggersReportWithoutPushing) {
  Object& zone = rt.CreateObject("Zone");
  auto* box = zone.AddComponent<BoxCollider2D>();
  box->size = {4, 1};
  box->isTrigger = true;
  auto* zoneHits = zone.AddComponent<Hits>();
  Object& ball = Ball("Ball", {0, 2});
  Frames(60);
  EXPECT_EQ(zoneHits->triggers, std::vector<std::string>{"Ball"});
  EXPECT_TRUE(zoneHits->collisions.empty());
  // The zone ends at y = -0.5. With its centre below -1 the ball has left it completely, so it was
  // not held up on the way.
  EXPECT_LT(ball.transform().position().y, -1.0f);
}

TEST_F(PhysicsBindingTest, DeactivatedObjectsLeaveTheWorld) {
  Ground();
  Object& ball = Ball("Ball", {0, 5});
  ball.SetActive(false);
  Frames(30);
  // Exact equality: an inactive object may not take part in even one step of falling.
  EXPECT_EQ(ball.transform().position().y, 5.0f);
  EXPECT_EQ(Physics2D::OverlapPoint({0, 5}), nullptr);
  ball.SetActive(true);
  Frames(30);
  EXPECT_LT(ball.transform().position().y, 5.0f);
}

TEST_F(PhysicsBindingTest, QueriesFollowMasks) {
  rt.SetLayerName(9, "Draw");
  Object& area = rt.CreateObject("Area");
  area.SetLayer(9);
  area.AddComponent<BoxCollider2D>()->size = {4, 4};
  Ground(-5);
  uint32_t draw = 1u << 9;
  EXPECT_EQ(Physics2D::OverlapCircle({1, 1}, 0.1f, draw), area.GetComponent<BoxCollider2D>());
  // Mask 1u selects layer 0, which here holds just the ground far below, so the area around the
  // point must go unseen.
  EXPECT_EQ(Physics2D::OverlapCircle({1, 1}, 0.1f, 1u), nullptr);
  // A sweep of zero length with no direction still reports a collider that the circle overlaps at
  // its start.
  EXPECT_EQ(Physics2D::CircleCast({1, 1}, 0.1f, {}, 0, draw).collider,
            area.GetComponent<BoxCollider2D>());
  // The ray crosses the area, which spans y from -2 to 2, before it reaches the ground; the mask
  // must let it pass.
  RaycastHit2D hit = Physics2D::Raycast({0, 10}, {0, -1}, 100, 1u);
  ASSERT_TRUE(hit);
  EXPECT_EQ(&hit.collider->object(), rt.Find("Ground"));
  EXPECT_NEAR(hit.point.y, -4.5f, 1e-3);
}

TEST_F(PhysicsBindingTest, ExplosionPushesPiecesAway) {
  Object& left = Ball("Left", {-1, 0});
  Object& right = Ball("Right", {1, 0});
  // Without gravity the sideways push is the sole cause of movement. The balls start a full unit
  // apart between their rims, so they do not push each other either.
  for (Object* o : {&left, &right}) o->GetComponent<Rigidbody2D>()->gravityScale = 0;
  rt.Frame(kFrame);
  EXPECT_EQ(Physics2D::AddExplosionForce({0, 0}, 3, 5, true), 2);
  Frames(10);
  EXPECT_LT(left.transform().position().x, -1.1f);
  EXPECT_GT(right.transform().position().x, 1.1f);
}

// The same scene run twice gives bit-identical poses: recorded runs replay exactly.
TEST(PhysicsDeterminismTest, SameStartSameEnd) {
  // Each call owns its runtime and destroys it on return, so the second run starts from nothing
  // the first one left. The boxes start apart, 0.7 between columns and 3 within one, and their
  // collisions come from the fall.
  auto run = [] {
    Runtime r;
    for (int i = 0; i < 30; ++i) {
      Object& b = r.CreateObject("B");
      b.transform().SetPosition({float(i % 5) * 0.7f, 2.0f + i * 0.6f, 0});
      b.AddComponent<Rigidbody2D>();
      b.AddComponent<BoxCollider2D>()->size = {0.5f, 0.5f};
    }
    r.CreateObject("G").AddComponent<BoxCollider2D>()->size = {20, 1};
    for (int f = 0; f < 300; ++f) r.Frame(kFrame);
    std::vector<float> out;
    for (auto* rb : r.FindObjectsOfType<Rigidbody2D>()) {
      out.push_back(rb->transform().position().x);
      out.push_back(rb->transform().position().y);
    }
    return out;
  };
  std::vector<float> first = run();
  EXPECT_EQ(first, run());
  // Heights sit at odd indexes, so this is the first listed body's y. No box starts below 2.0, so
  // whichever is listed first must have dropped.
  EXPECT_LT(first[1], 2.0f) << "something fell";
}

}  // namespace
}  // namespace ink

namespace ink {
namespace {

// The engine-overhead benchmarks time the runtime against the bare world on this scene: they
// compare the same work only while the runtime's sync adds no teleport, wake or setting.
TEST(PhysicsDeterminismTest, TheRuntimeStepsTheBenchSceneBitForBitLikeTheBareWorld) {
  constexpr int kBodies = 150;
  Runtime rt;
  // Both builders must produce the bodies in the same order, because the loop below pairs
  // objects[i] with bodies[i].
  std::vector<Object*> objects = BuildBenchObjects(rt, kBodies);
  phys::PhysicsWorld world;
  std::vector<phys::BodyId> bodies = phys::BuildBenchWorld(world, kBodies);
  for (int f = 0; f < 240; ++f) {
    rt.Frame(kFrame);
    world.Step(float(kFrame));
  }
  ASSERT_EQ(objects.size(), bodies.size());
  int moved = 0;
  for (size_t i = 0; i < bodies.size(); ++i) {
    auto* rb = objects[i]->GetComponent<Rigidbody2D>();
    ASSERT_EQ(rb->position(), world.GetPosition(bodies[i])) << "body " << i;
    // Equality is exact, so the radians are turned into degrees here by the same multiplication
    // that rotation() has to use; another order of rounding could differ in the last bit.
    ASSERT_EQ(rb->rotation(), world.GetAngleRadians(bodies[i]) * kRad2Deg) << "body " << i;
    // The division is on whole numbers, 25 bodies to a row: body 60 gives row 2 and counts as
    // moved when its y is under 1 + 2 - 0.5 = 2.5.
    moved += world.GetPosition(bodies[i]).y < 1.0f + float(i / 25) - 0.5f;
  }
  EXPECT_GT(moved, kBodies / 2) << "the pile fell, or the comparison proves little";
}

// A scene played after another scene gives the same frames as when it is played first: each
// scene starts in a fresh physics world.
TEST(PhysicsDeterminismTest, ASceneAfterAnotherPlaysLikeAFreshOne) {
  auto build = [](Runtime& r, std::string_view name, Id scene) {
    int count = name == "Busy" ? 40 : 20;
    for (int i = 0; i < count; ++i) {
      Object& b = r.CreateObject("B", scene);
      b.transform().SetPosition({float(i % 4) * 0.9f - 1.5f, 1.0f + i * 0.7f, 0});
      b.AddComponent<Rigidbody2D>();
      b.AddComponent<BoxCollider2D>()->size = {0.6f, 0.6f};
    }
    r.CreateObject("G", scene).AddComponent<BoxCollider2D>()->size = {20, 1};
    return std::string();
  };
  auto play = [&](bool busyFirst) {
    Runtime r;
    // The loader holds r and build by reference; both outlive the frames and loads that can call
    // it.
    r.SetSceneLoader([&](std::string_view name, Id scene) { return build(r, name, scene); });
    if (busyFirst) {
      EXPECT_EQ(r.LoadSceneNow("Busy"), "");
      for (int f = 0; f < 120; ++f) r.Frame(kFrame);
    }
    EXPECT_EQ(r.LoadSceneNow("Drop"), "");
    for (int f = 0; f < 240; ++f) r.Frame(kFrame);
    std::vector<float> out;
    for (auto* rb : r.FindObjectsOfType<Rigidbody2D>()) {
      out.push_back(rb->transform().position().x);
      out.push_back(rb->transform().position().y);
      out.push_back(rb->transform().rotation());
    }
    return out;
  };
  std::vector<float> fresh = play(false);
  EXPECT_EQ(fresh.size(), 60u);
  // Vector equality covers length as well: if the 40 busy bodies stayed behind, the list would
  // hold 180 numbers, not 60.
  EXPECT_EQ(play(true), fresh);
}

}  // namespace
}  // namespace ink
