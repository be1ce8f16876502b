// The stroke steps every mode shares, on a bare stroke object: the rules that mode 1's line
// does not exercise (the spacing boundaries of both kinds, an edge that starts switched off and
// goes on later, a stroke without some of its parts) and the trail's growth and wind-back.
// Mode 1's own use of them is covered, through the real drawer, by the mode-1 line tests.
#include "game/shell/stroke.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/line_renderer.h"

namespace ink {
namespace {

constexpr double kFrame = 1.0 / 60.0;

struct SpacingCase {
  float step;  // units from the last point
  bool atLeast;
  bool fartherThan;
};

TEST(StrokeSpacing, ExactlyTheSpacingCountsForAStrokeButNotForATrail) {
  const float spacing = 0.2f;
  const SpacingCase cases[] = {
      {0.19f, false, false},
      {0.2f, true, false},
      {0.2001f, true, true},
      {0, false, false},
  };
  // A stroke's rule along a diagonal, where the root of the squared length is where a step is
  // lost; a trail's from the origin, where the distance is the step itself.
  const Vec2 from{1.3f, -0.7f};
  const Vec2 dir = Vec2{3, 4} * 0.2f;  // unit length
  for (const SpacingCase& c : cases) {
    EXPECT_EQ(stroke::AtLeastApart(from, from + dir * c.step, spacing), c.atLeast) << c.step;
    EXPECT_EQ(stroke::FartherThan({}, {0, c.step, 0}, spacing), c.fartherThan) << c.step;
  }
}

class StrokeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Object& o = rt.CreateObject("Stroke");
    line = o.AddComponent<LineRenderer>();
    edge = o.AddComponent<EdgeCollider2D>();
    body = o.AddComponent<Rigidbody2D>();
    body->SetBodyType(RigidbodyType2D::Kinematic);
    parts = {&o, line, edge, body};
  }

  std::vector<CircleCollider2D*> Circles() const {
    return parts.object->GetComponents<CircleCollider2D>();
  }

  Runtime rt;
  LineRenderer* line = nullptr;
  EdgeCollider2D* edge = nullptr;
  Rigidbody2D* body = nullptr;
  stroke::StrokeParts parts;
  std::vector<Vec2> points;
};

TEST_F(StrokeTest, EachPointIsACircleARendererPositionAndPartOfTheEdge) {
  const float radius = stroke::SetWidth(parts, 0.3f);
  EXPECT_FLOAT_EQ(radius, 0.15f);
  EXPECT_FLOAT_EQ(edge->edgeRadius, 0.15f);
  EXPECT_FLOAT_EQ(line->startWidth, 0.3f);
  const std::vector<Vec2> path = {{0, 0}, {1, 0.5f}, {2, 0}};
  for (size_t i = 0; i < path.size(); ++i) {
    int count = stroke::AppendPoint(parts, points, path[i], {.circleRadius = radius});
    EXPECT_EQ(count, int(i) + 1);
    EXPECT_EQ(line->positionCount(), count);
    EXPECT_EQ(line->GetPosition(count - 1), Vec3(path[i], 0));
    EXPECT_EQ(stroke::LastPoint(line), path[i]);
  }
  EXPECT_EQ(stroke::FirstPoint(line), path.front());
  ASSERT_EQ(Circles().size(), path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    EXPECT_EQ(Circles()[i]->offset, path[i]);
    EXPECT_FLOAT_EQ(Circles()[i]->radius, radius);
  }
  EXPECT_EQ(edge->points, path);
  EXPECT_TRUE(edge->enabled());
}

// Mode 2's template edge starts off, takes the list from the second point and goes on at the
// third: a stroke of two points collides only through its circles.
TEST_F(StrokeTest, AnEdgeThatStartsOffTakesTheListEarlyAndGoesOnAtItsPoint) {
  edge->SetEnabled(false);
  const std::vector<Vec2> before = edge->points;
  const stroke::PointRules rules{.circleRadius = 0.1f, .edgeFrom = 2, .switchEdgeOnAt = 3};
  stroke::AppendPoint(parts, points, {0, 0}, rules);
  EXPECT_EQ(edge->points, before);
  stroke::AppendPoint(parts, points, {1, 0}, rules);
  EXPECT_FALSE(edge->enabled());
  EXPECT_EQ(edge->points.size(), 2u);
  stroke::AppendPoint(parts, points, {2, 0}, rules);
  EXPECT_TRUE(edge->enabled());
  EXPECT_EQ(edge->points.size(), 3u);
}

TEST_F(StrokeTest, MissingPartsSkipOnlyTheirOwnStep) {
  stroke::StrokeParts bare{parts.object, nullptr, nullptr, nullptr};
  EXPECT_FLOAT_EQ(stroke::SetWidth(bare, 0.4f), 0.2f);
  stroke::AppendPoint(bare, points, {0, 0}, {.circleRadius = 0.2f});
  stroke::AppendPoint(bare, points, {1, 0}, {.circleRadius = 0.2f});
  EXPECT_EQ(points.size(), 2u);
  EXPECT_EQ(Circles().size(), 2u);
  EXPECT_EQ(line->positionCount(), 0);
  EXPECT_EQ(stroke::LastPoint(nullptr), Vec2{});
  stroke::Finish(bare, 3);
  EXPECT_EQ(body->bodyType, RigidbodyType2D::Kinematic);
}

TEST_F(StrokeTest, FinishingMovesToTheLayerAndFalls) {
  parts.object->SetLayer(2);
  stroke::Finish(parts, -1);  // no such layer: stays where it is, and still falls
  EXPECT_EQ(parts.object->layer(), 2);
  EXPECT_EQ(body->bodyType, RigidbodyType2D::Dynamic);
  stroke::SetDynamic(body, false);
  EXPECT_EQ(body->bodyType, RigidbodyType2D::Kinematic);
  stroke::Finish(parts, 5);
  EXPECT_EQ(parts.object->layer(), 5);
  EXPECT_EQ(body->bodyType, RigidbodyType2D::Dynamic);
}

class TrailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    line = rt.CreateObject("Trail").AddComponent<LineRenderer>();
    Object& proto = rt.CreateObject("Circle");
    proto.AddComponent<CircleCollider2D>()->radius = 0.1f;
    circle = TemplateRef{"circle", proto.ref()};
    parent = &rt.CreateObject("Circles");
    parent->transform().SetPosition({5, 5, 0});
    stroke::ResetTrail(*line, {1, 1, 0});
  }

  Runtime rt;
  LineRenderer* line = nullptr;
  TemplateRef circle;
  Object* parent = nullptr;
};

TEST_F(TrailTest, EachPointGetsACircleUnderTheParentAtThePointItself) {
  EXPECT_EQ(line->positionCount(), 1);
  std::vector<ObjectRef> made;
  for (Vec3 p : {Vec3{2, 1, 0}, Vec3{3, 2, 0}}) {
    made.push_back(stroke::AppendTrailPoint(*line, p, circle, parent));
    Object* c = made.back().get();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->transform().parent(), &parent->transform());
    EXPECT_EQ(c->transform().position(), p);
    EXPECT_EQ(line->GetPosition(line->positionCount() - 1), p);
  }
  EXPECT_EQ(line->positionCount(), 3);
  EXPECT_EQ(parent->transform().childCount(), 2);
}

TEST_F(TrailTest, WithoutAParentOrATemplateTheTrailGrowsWithoutCircles) {
  EXPECT_FALSE(stroke::AppendTrailPoint(*line, {2, 1, 0}, circle, nullptr));
  EXPECT_FALSE(stroke::AppendTrailPoint(*line, {3, 1, 0}, TemplateRef{}, parent));
  EXPECT_EQ(line->positionCount(), 3);
  EXPECT_EQ(parent->transform().childCount(), 0);
}

TEST_F(TrailTest, WindingBackDropsTheLastPointAndItsCircleDownToTheStart) {
  std::vector<ObjectRef> circles;
  for (Vec3 p : {Vec3{2, 1, 0}, Vec3{3, 1, 0}}) {
    circles.push_back(stroke::AppendTrailPoint(*line, p, circle, parent));
  }
  ObjectRef last = circles.back();
  EXPECT_EQ(stroke::RemoveTrailPoint(*line, &circles), (Vec3{2, 1, 0}));
  rt.Frame(kFrame);  // destruction lands at the end of the frame
  EXPECT_FALSE(last);
  EXPECT_EQ(circles.size(), 1u);
  // Without the list the circles stay (a trail that hides them all at once).
  EXPECT_EQ(stroke::RemoveTrailPoint(*line), (Vec3{1, 1, 0}));
  EXPECT_TRUE(circles.front());
  EXPECT_EQ(line->positionCount(), 1);
  EXPECT_EQ(stroke::RemoveTrailPoint(*line, &circles), (Vec3{1, 1, 0}));
  EXPECT_EQ(line->positionCount(), 1);
  EXPECT_EQ(circles.size(), 1u);
}

}  // namespace
}  // namespace ink
