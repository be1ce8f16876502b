// A dynamic body riding a turning, sliding kinematic carrier as its child: after every step
// its body and its transform must show the same pose, whichever of the two was made first
// and however the carrier is driven.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/runtime.h"
#include "engine/physics/physics_system.h"

namespace ink {
namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr float kDegreesPerStep = -0.8f;

enum class Drive { Transform, MoveCalls };

// A plank on a hinge that also slides.
struct Carrier : Component {
  Drive drive = Drive::Transform;
  Vec2 movePerStep{0.01f, 0};  // world units per step
  void FixedUpdate() override {
    if (drive == Drive::Transform) {
      transform().SetRotation(transform().rotation() + kDegreesPerStep);
      transform().SetPosition(transform().position() + Vec3(movePerStep, 0));
    } else {
      auto* rb = GetComponent<Rigidbody2D>();
      rb->MoveRotation(rb->rotation() + kDegreesPerStep);
      rb->MovePosition(rb->position() + movePerStep);
    }
  }
};

// Looks right after the physics step has written back, before game code runs again.
struct PoseWatch : System {
  Rigidbody2D* rb = nullptr;
  float worstDistance = 0, worstDegrees = 0;
  void FixedStep(double) override {
    auto& w = PhysicsSystem::Get()->world();
    Vec2 d = w.GetPosition(rb->bodyId()) - rb->transform().position().xy();
    float turn = DeltaAngle(w.GetAngleRadians(rb->bodyId()) * kRad2Deg, rb->transform().rotation());
    worstDistance = std::max(worstDistance, d.Length());
    worstDegrees = std::max(worstDegrees, std::fabs(turn));
  }
};

struct Case {
  const char* name;
  Drive drive;
  bool riderFirst;  // the rider's body is tracked, and so written back, before the carrier's
};

TEST(PhysicsDesyncTest, DynamicChildOfATurningCarrierKeepsBodyAndTransformTogether) {
  const Case cases[] = {{"transform-driven, rider first", Drive::Transform, true},
                        {"transform-driven, carrier first", Drive::Transform, false},
                        {"move calls, rider first", Drive::MoveCalls, true},
                        {"move calls, carrier first", Drive::MoveCalls, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Runtime rt;
    Object* rider = nullptr;
    auto makeRider = [&] {
      rider = &rt.CreateObject("Rider");
      rider->transform().SetPosition({0, 0.3f, 0});
      rider->AddComponent<Rigidbody2D>();
      rider->AddComponent<BoxCollider2D>()->size = {1.5f, 0.2f};
    };
    if (c.riderFirst) makeRider();
    Object& plank = rt.CreateObject("Plank");
    plank.transform().SetPosition({-3.5f, 0, 0});
    plank.AddComponent<Rigidbody2D>()->bodyType = RigidbodyType2D::Kinematic;
    auto* board = plank.AddComponent<BoxCollider2D>();
    board->size = {4.4f, 0.3f};
    board->offset = {2.2f, 0};
    if (!c.riderFirst) makeRider();
    for (int i = 0; i < 20; ++i) rt.Frame(kFrame);  // the rider settles on the board

    rider->transform().SetParent(&plank.transform(), true);
    plank.AddComponent<Carrier>()->drive = c.drive;
    Object& ball = rt.CreateObject("Ball");
    ball.transform().SetPosition({0.5f, 1.5f, 0});
    ball.AddComponent<Rigidbody2D>()->mass = 3;
    ball.AddComponent<CircleCollider2D>()->radius = 0.2f;
    auto* watch = rt.AddSystem(std::make_unique<PoseWatch>());
    watch->rb = rider->GetComponent<Rigidbody2D>();
    rt.Frame(kFrame);
    ball.GetComponent<Rigidbody2D>()->SetVelocity({-4, -10});  // knocks the rider
    const int kSteps = 60;
    for (int i = 0; i < kSteps; ++i) rt.Frame(kFrame);

    EXPECT_LT(watch->worstDistance, 1e-3f);
    EXPECT_LT(watch->worstDegrees, 1e-2f);
    // The carrier's turn reaches the rider once, through the contact, not again through the
    // hierarchy: it may slip on the board but never turns far past it.
    EXPECT_NEAR(rider->transform().rotation(), plank.transform().rotation(), 10.0f);
  }
}

}  // namespace
}  // namespace ink
