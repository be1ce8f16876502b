// Mode 2's one stroke on the real scene, drawn point by point the way a finger draws it: the
// ink bar and the star rule, the ink running out under the finger, a tap, a press on a place
// where no ink may go, a segment blocked by a wall, and the smallest stroke that counts.
#include <gtest/gtest.h>

#include "engine/physics/collider_2d.h"
#include "engine/render/line_renderer.h"
#include "engine/ui/image.h"
#include "game/sd/game_manager_sd.h"
#include "game/sd/level_handler_sd.h"
#include "game/sd/line_drawer_sd.h"
#include "game/sd/line_sd.h"
#include "tests/game/sd_scene_fixture.h"

namespace ink {
namespace {

using namespace sdtest;

// Level 1's sky: a band nothing stands in, long enough for a stroke of 100 points and more.
constexpr Vec2 kSkyStart{-7.8f, 0.5f};
constexpr Vec2 kSkyStep{0.15f, 0};

class SdStroke : public SdSceneTest {
 protected:
  LineSD* Stroke() { return LineSD::instance.get(); }
  float InkLeft() { return Manager()->lineFiller->fillAmount(); }
};

// ---------------------------------------------------------------- ink and stars

struct InkCase {
  int points;
  float inkLeft;  // the bar's fill after the stroke
  int stars;      // kept beside the bar, and what a win would give
};

class SdInk : public SdStroke, public ::testing::WithParamInterface<InkCase> {};

TEST_P(SdInk, EveryPointCostsOneUnitAndTheStarsFollowTheInkLeft) {
  const InkCase& c = GetParam();
  Start({{"currentLevelNumberSD", 1}}, "wait 0.2s\n" + StrokeScript(kSkyStart, kSkyStep, c.points));
  ASSERT_TRUE(UntilStrokeFinished());
  GameManagerSD* gm = Manager();
  EXPECT_EQ(Stroke()->pointsCount, c.points);
  EXPECT_NEAR(InkLeft(), c.inkLeft, 1e-5);
  EXPECT_EQ(gm->ratingStars, c.stars);
  EXPECT_EQ(StarsShown(gm->availableStars), c.stars);
  EXPECT_TRUE(gm->IsLineAvailable());
  EXPECT_TRUE(gm->hasTimerStarted);
}

INSTANTIATE_TEST_SUITE_P(Points, SdInk,
                         ::testing::Values(InkCase{2, 0.98f, 3}, InkCase{34, 0.66f, 3},
                                           InkCase{35, 0.65f, 2}, InkCase{50, 0.5f, 2},
                                           InkCase{67, 0.33f, 2}, InkCase{68, 0.32f, 1},
                                           InkCase{99, 0.01f, 1}),
                         [](const auto& info) { return std::to_string(info.param.points); });

// The hundredth point empties the bar: the stroke is finished there and then, with the finger
// still down, and nothing more is drawn however far it goes.
TEST_F(SdStroke, TheInkRunsOutAtTheHundredthPointWithTheFingerDown) {
  Start({{"currentLevelNumberSD", 1}},
        "wait 0.2s\n" + StrokeScript(kSkyStart, kSkyStep, 104, false));
  ASSERT_TRUE(UntilStrokeFinished());
  EXPECT_EQ(Stroke()->pointsCount, 100);
  EXPECT_EQ(InkLeft(), 0);
  EXPECT_FALSE(Manager()->IsLineAvailable());
  EXPECT_EQ(Manager()->ratingStars, 1);
  EXPECT_TRUE(Manager()->hasTimerStarted);
  StepSeconds(0.2);
  EXPECT_EQ(Stroke()->pointsCount, 100);
  EXPECT_EQ(StrokeCount(), 1);
}

// Moves shorter than the spacing place nothing and cost nothing.
TEST_F(SdStroke, AMoveShorterThanTheSpacingCostsNoInk) {
  Start({{"currentLevelNumberSD", 1}},
        "wait 0.2s\n" + StrokeScript(kSkyStart, {0.04f, 0}, 5, false));
  StepSeconds(0.5);
  ASSERT_NE(Stroke(), nullptr);
  EXPECT_EQ(Stroke()->pointsCount, 2);  // 0, then 0.16 away; the moves between were too short
  EXPECT_NEAR(InkLeft(), 0.98f, 1e-5);
}

// ---------------------------------------------------------------- taps and second strokes

TEST_F(SdStroke, ATapLeavesNoLineAndTheNextPressDraws) {
  Start({{"currentLevelNumberSD", 1}}, "wait 0.2s\ntap 0 0.5\nwait 0.2s\n");
  StepSeconds(0.5);
  EXPECT_EQ(StrokeCount(), 0);
  EXPECT_FALSE(Manager()->hasTimerStarted);
  EXPECT_FALSE(Drawer()->hasDrawn);
  EXPECT_NEAR(InkLeft(), 0.99f, 1e-5);  // the tap's one point was paid for, then thrown away

  Input(StrokeScript(kSkyStart, kSkyStep, 10));
  ASSERT_TRUE(UntilStrokeFinished());
  EXPECT_EQ(StrokeCount(), 1);
  EXPECT_EQ(Stroke()->pointsCount, 10);
  EXPECT_TRUE(Manager()->hasTimerStarted);
}

TEST_F(SdStroke, AfterOneStrokeNothingMoreIsDrawn) {
  Start({{"currentLevelNumberSD", 1}}, "wait 0.2s\n" + StrokeScript(kSkyStart, kSkyStep, 10) +
                                           "wait 2\n" + StrokeScript({-7.8f, 1.2f}, kSkyStep, 10));
  StepSeconds(1.5);
  EXPECT_EQ(StrokeCount(), 1);
  EXPECT_EQ(Stroke()->pointsCount, 10);
}

// Two points: a finished stroke with its two circles and no edge.
TEST_F(SdStroke, ATwoPointStrokeCollidesByItsCirclesOnly) {
  Start({{"currentLevelNumberSD", 1}}, "wait 0.2s\n" + StrokeScript(kSkyStart, {0.3f, 0}, 2));
  ASSERT_TRUE(UntilStrokeFinished());
  LineSD* line = Stroke();
  EXPECT_EQ(line->pointsCount, 2);
  EXPECT_FALSE(line->edgeCollider->enabled());
  EXPECT_EQ(line->object().GetComponents<CircleCollider2D>().size(), 2u);
  EXPECT_EQ(line->object().layer(), rt().LayerFromName("CantDrawOverSD"));
  EXPECT_TRUE(Manager()->hasTimerStarted);
}

TEST_F(SdStroke, TheEdgeGoesOnAtTheThirdPoint) {
  Start({{"currentLevelNumberSD", 1}}, "wait 0.2s\n" + StrokeScript(kSkyStart, kSkyStep, 3, false));
  StepSeconds(0.2);
  StepUntil([&] { return Stroke() && Stroke()->pointsCount == 2; }, 0.5);
  ASSERT_NE(Stroke(), nullptr);
  EXPECT_FALSE(Stroke()->edgeCollider->enabled());
  runner->Step();
  ASSERT_EQ(Stroke()->pointsCount, 3);
  EXPECT_TRUE(Stroke()->edgeCollider->enabled());
  EXPECT_EQ(Stroke()->object().GetComponents<CircleCollider2D>().size(), 3u);
}

// ---------------------------------------------------------------- where ink may not go

// Level 7's left red patch spans x -2.4..-0.8, y -3.2..-1.6.
TEST_F(SdStroke, APressOnANoInkPatchThrowsTheStrokeAwayUntilTheFingerLifts) {
  Start({{"currentLevelNumberSD", 7}},
        "wait 0.2s\n" + StrokeScript({-1.6f, -2.4f}, {-0.3f, 0}, 12));
  StepSeconds(0.6);
  EXPECT_EQ(StrokeCount(), 0);  // the finger left the patch, but the stroke was gone
  EXPECT_FALSE(Manager()->hasTimerStarted);

  Input(StrokeScript({3, 0.5f}, kSkyStep, 6));
  ASSERT_TRUE(UntilStrokeFinished());
  EXPECT_EQ(Stroke()->pointsCount, 6);
}

// With points down already, the patch only holds the stroke up: the idle line joins its end
// to the finger, and drawing goes on once the finger is out.
TEST_F(SdStroke, OverANoInkPatchTheIdleLineJoinsTheStrokeToTheFinger) {
  Start({{"currentLevelNumberSD", 7}}, "wait 0.2s\n" +
                                           StrokeScript({-4.5f, -2.0f}, {0.5f, 0}, 3, false) +
                                           "wait 1\nmove -1.6 -2.0\nwait 1\n");
  StepSeconds(0.2 + 5 * kFrame);
  ASSERT_NE(Stroke(), nullptr);
  EXPECT_EQ(Stroke()->pointsCount, 3);  // the fourth is inside the patch
  LineDrawerSD* drawer = Drawer();
  ASSERT_TRUE(drawer->currentIdleLine);
  LineRenderer* idle = drawer->idleLineRenderer.get();
  ASSERT_NE(idle, nullptr);
  EXPECT_NEAR(idle->GetPosition(0).x, -3.5f, 1e-3);
  EXPECT_NEAR(idle->GetPosition(1).x, -1.6f, 2e-2);

  Input("move -1.6 -0.5\nwait 2\nup\n");
  ASSERT_TRUE(UntilStrokeFinished());
  EXPECT_EQ(Stroke()->pointsCount, 4);
  EXPECT_NEAR(Stroke()->GetLastPoint().y, -0.5f, 2e-2);
  StepSeconds(0.1);
  EXPECT_FALSE(drawer->currentIdleLine);
}

// Level 5's wall spans x 1.3..1.9, y -3.2..-1.2. From the fourth point on, a point needs a
// clear segment from the last one; a refused point costs nothing, and the next clear one is
// placed at the finger however far away it is.
TEST_F(SdStroke, PointsBehindAWallAreRefusedUntilTheSegmentClears) {
  Start({{"currentLevelNumberSD", 5}, {"inappReviewSD", 1}},
        "wait 0.2s\n" + StrokeScript({0.3f, -1.5f}, {0.3f, 0}, 3, false) +
            "wait 1\nmove 2.4 -1.5\nwait 1\nmove 2.4 -1.6\nwait 1\n");
  StepSeconds(0.2 + 8 * kFrame);
  ASSERT_NE(Stroke(), nullptr);
  EXPECT_EQ(Stroke()->pointsCount, 3);
  EXPECT_NEAR(InkLeft(), 0.97f, 1e-5);
  EXPECT_FALSE(Stroke()->CanAddPointInLine());

  Input("move 2.4 0.3\nwait 2\nup\n");
  ASSERT_TRUE(UntilStrokeFinished());
  EXPECT_EQ(Stroke()->pointsCount, 4);
  EXPECT_NEAR(Stroke()->GetLastPoint().x, 2.4f, 2e-2);
  EXPECT_NEAR(Stroke()->GetLastPoint().y, 0.3f, 2e-2);
}

// A swipe that crosses the wall between two frames places nothing on the far side.
TEST_F(SdStroke, AQuickSwipeThroughAWallPlacesNothingBeyondIt) {
  Start({{"currentLevelNumberSD", 5}, {"inappReviewSD", 1}},
        "wait 0.2s\n" + StrokeScript({0.3f, -1.5f}, {0.3f, 0}, 3, false) +
            "wait 1\nmove 2.6 -1.5\nwait 1\nmove 3.0 -1.5\nwait 1\nup\n");
  ASSERT_TRUE(UntilStrokeFinished());
  EXPECT_EQ(Stroke()->pointsCount, 3);
  for (const Vec2& p : Stroke()->points) EXPECT_LT(p.x, 1.3f);
}

}  // namespace
}  // namespace ink
