// Tweens: eases, timing to the frame, loops, groups, clocks, dead targets, re-entrant
// callbacks, delayed calls, and tween animations read from scene data.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween_animation.h"
#include "engine/tween/tween_system.h"

namespace ink {
namespace {

// Feeds hand-made time steps to a TweenSystem and checks what its tweens write into plain
// variables through getter and setter lambdas. Time passes only when Update gets a scaled and an
// unscaled delta, so each expectation can name an exact frame. The fixtures hold a system of their
// own, so nothing carries over from test to test, though table-driven tests reuse one system
// across their rows. Curves are checked on their own first, then single tweens, groups, callbacks
// and sequences. The last tests parse JSON into a TweenAnimationDef, turn it into a TweenDef with
// MakeTweenDef and play it.
constexpr double kFrame = 1.0 / 60.0;

// ---- eases ----

struct EaseCase {
  Ease ease;
  // Serves as the trace label and as the exact spelling EaseName must return.
  const char* name;
  float atHalf;     // value at t = 0.5
  float atQuarter;  // value at t = 0.25, from the curve's textbook formula
};

// Reference values worked out by hand from the usual definitions (back overshoot 1.70158,
// elastic period 0.3, or 0.45 for in-out), not from our code.
const EaseCase kEases[] = {
    {Ease::Linear, "Linear", 0.5f, 0.25f},
    {Ease::InQuad, "InQuad", 0.25f, 0.0625f},
    {Ease::OutQuad, "OutQuad", 0.75f, 0.4375f},
    {Ease::InOutQuad, "InOutQuad", 0.5f, 0.125f},
    {Ease::InCubic, "InCubic", 0.125f, 0.015625f},
    {Ease::OutCubic, "OutCubic", 0.875f, 0.578125f},
    {Ease::InOutCubic, "InOutCubic", 0.5f, 0.0625f},
    {Ease::InSine, "InSine", 0.2928932f, 0.0761205f},
    {Ease::OutSine, "OutSine", 0.7071068f, 0.3826834f},
    {Ease::InOutSine, "InOutSine", 0.5f, 0.1464466f},
    {Ease::InExpo, "InExpo", 0.03125f, 0.0055243f},
    {Ease::OutExpo, "OutExpo", 0.96875f, 0.8232233f},
    {Ease::InOutExpo, "InOutExpo", 0.5f, 0.015625f},
    {Ease::InBack, "InBack", -0.0876975f, -0.0641366f},
    {Ease::OutBack, "OutBack", 1.0876975f, 0.8174100f},
    {Ease::InOutBack, "InOutBack", 0.5f, -0.0996818f},
    {Ease::InElastic, "InElastic", -0.015625f, -0.0055243f},
    {Ease::OutElastic, "OutElastic", 1.015625f, 0.9116117f},
    {Ease::InOutElastic, "InOutElastic", 0.5f, 0.0119696f},
    {Ease::InBounce, "InBounce", 0.234375f, 0.0273438f},
    {Ease::OutBounce, "OutBounce", 0.765625f, 0.4726563f},
    {Ease::InOutBounce, "InOutBounce", 0.5f, 0.1171875f},
};

// The ends are compared exactly and the inner points with a tolerance: a tween can land on its
// target bit for bit only if progress 1 gives exactly 1.
TEST(Ease, EveryCurveHitsItsEndsAndKnownPoints) {
  for (const EaseCase& c : kEases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Evaluate(c.ease, 0), 0.0f);
    EXPECT_EQ(Evaluate(c.ease, 1), 1.0f);
    EXPECT_NEAR(Evaluate(c.ease, 0.5f), c.atHalf, 1e-5f);
    // The quarter point tells the in-out curves apart, since at the half they all give 0.5.
    // InOutQuad gives 2 * 0.25 * 0.25 = 0.125 here, InOutCubic 4 * 0.25 * 0.25 * 0.25 = 0.0625.
    EXPECT_NEAR(Evaluate(c.ease, 0.25f), c.atQuarter, 1e-5f);
    // Progress outside 0..1 is clamped, so an overshooting clock cannot overshoot the value.
    EXPECT_EQ(Evaluate(c.ease, -0.5f), 0.0f);
    EXPECT_EQ(Evaluate(c.ease, 1.5f), 1.0f);
    EXPECT_EQ(EaseName(c.ease), c.name);
    // Together with the line above this makes a round trip, so a curve added to the enum but
    // missing from either lookup fails once it has a row in the table.
    EXPECT_EQ(EaseFromName(c.name), c.ease);
  }
}

TEST(Ease, CurvesHaveNoJumps) {
  // A wrong segment constant in a piecewise curve shows as a step somewhere in between.
  for (const EaseCase& c : kEases) {
    SCOPED_TRACE(c.name);
    float last = Evaluate(c.ease, 0.001f);
    for (int i = 2; i <= 1000; ++i) {
      float v = Evaluate(c.ease, i / 1000.0f);
      // With samples 0.001 apart, a limit of 0.03 allows a slope of up to 30, steep enough for the
      // elastic curves yet small enough to expose a wrong segment. The first pair compared is
      // 0.001 and 0.002; the last one includes t = 1, so a jump into the exact end value would
      // show too.
      EXPECT_LT(std::abs(v - last), 0.03f) << "at t = " << i / 1000.0f;
      last = v;
    }
  }
}

TEST(Ease, NamesFromDataAreForgivingAboutCaseAndSeparatorsOnly) {
  EXPECT_EQ(EaseFromName("out-bounce"), Ease::OutBounce);
  EXPECT_EQ(EaseFromName("outQuad"), Ease::OutQuad);
  EXPECT_EQ(EaseFromName("IN_OUT_SINE"), Ease::InOutSine);
  EXPECT_EQ(EaseFromName("Wobble"), std::nullopt);
  // A known name with something after it is refused, so matching is on the whole name and not on a
  // prefix.
  EXPECT_EQ(EaseFromName("OutQuadX"), std::nullopt);
  EXPECT_EQ(EaseFromName(""), std::nullopt);
  // Nothing is left once the separators are dropped, and that must count as unknown just like the
  // empty name.
  EXPECT_EQ(EaseFromName("--"), std::nullopt);
}

// ---- tweens ----

class TweenTest : public ::testing::Test {
 protected:
  // Frames with both clocks running alike.
  void Frames(int n, double dt = kFrame) { Frames(n, dt, dt); }
  // Takes the two deltas apart so that a test can stop or slow game time while real time runs on;
  // the order is the same as in Update.
  void Frames(int n, double scaled, double unscaled) {
    for (int i = 0; i < n; ++i) tw.Update(scaled, unscaled);
  }
  // A float tween from `value` towards `end`, counting setter calls.
  TweenHandle FloatTo(float end, TweenDef def = {}) {
    // Both lambdas capture the fixture, so tweens made here in one test share `value` and `sets`.
    // A test that runs two at once cannot tell from these which of them wrote.
    return tw.To<float>([this] { return value; },
                        [this](float v) {
                          value = v;
                          ++sets;
                        },
                        end, def);
  }

  TweenSystem tw;
  float value = 0;
  int sets = 0;
};

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
  FloatTo(10);  // 1 s by default
  Frames(30);   // half way in time
  // OutQuad at 0.5 is 1 - 0.5 * 0.5 = 0.75, so the value is 7.5; a linear default would give 5.
  EXPECT_NEAR(value, 7.5f, 1e-4f);
}

struct FrameRateCase {
  const char* name;
  double dt;
  int frames;  // frames that make up 1 s
};

TEST_F(TweenTest, MoveReachesItsEndExactlyOnTheLastFrame) {
  // None of these steps is exact in binary, so the summed time can miss 1 s by a rounding error.
  // The tween must still end on frame 60, 30 or 144, not one frame early or late.
  const FrameRateCase cases[] = {
      {"60 Hz", 1.0 / 60.0, 60},
      {"60 Hz in float", double(1.0f / 60.0f), 60},
      {"30 Hz", 1.0 / 30.0, 30},
      {"144 Hz", 1.0 / 144.0, 144},
  };
  // The components are not exact in binary either, so start + (end - start) * 1 may differ from
  // end in the last bit. The exact comparison below holds only if the final write is the end value
  // itself.
  const Vec3 start{0.1f, 0.2f, 0.3f}, end{0.7f, -1.3f, 5.9f};
  for (const FrameRateCase& c : cases) {
    SCOPED_TRACE(c.name);
    Vec3 pos = start;
    int completions = 0, moves = 0;
    TweenDef def;
    def.ease = Ease::Linear;
    def.onComplete = [&] { ++completions; };
    TweenHandle h = tw.To<Vec3>([&] { return pos; },
                                [&](Vec3 v) {
                                  pos = v;
                                  ++moves;
                                },
                                end, def);
    Frames(c.frames - 1, c.dt);
    EXPECT_NE(pos, end);
    EXPECT_EQ(completions, 0);
    Frames(1, c.dt);
    EXPECT_EQ(pos, end);  // exactly, not nearly
    EXPECT_EQ(completions, 1);
    // One setter call for each frame, the last one included: completion does not write the end a
    // second time.
    EXPECT_EQ(moves, c.frames);
    EXPECT_FALSE(tw.IsAlive(h));
    Frames(5, c.dt);
    EXPECT_EQ(moves, c.frames);
    EXPECT_EQ(completions, 1);
  }
}

struct LoopCase {
  const char* name;
  LoopType type;
  int loops;
  // Differs from `loops` only for 0, which plays one cycle.
  int cycles;                         // cycles actually played
  std::vector<float> afterEachFrame;  // frames of 0.25 s over a 1 s linear 0 -> 10 cycle
};

TEST_F(TweenTest, LoopsRestartOrYoyoForTheirCount) {
  // On the frame that closes a cycle, Restart already shows the start of the next one (0 at 1 s),
  // while Yoyo shows the turning point (10). The last cycle stays at its own end. The fifth frame
  // of the zero-loops row checks that the value holds after the end.
  const LoopCase cases[] = {
      {"restart once", LoopType::Restart, 1, 1, {2.5f, 5, 7.5f, 10}},
      {"zero loops play once", LoopType::Restart, 0, 1, {2.5f, 5, 7.5f, 10, 10}},
      {"restart twice", LoopType::Restart, 2, 2, {2.5f, 5, 7.5f, 0, 2.5f, 5, 7.5f, 10}},
      {"yoyo twice", LoopType::Yoyo, 2, 2, {2.5f, 5, 7.5f, 10, 7.5f, 5, 2.5f, 0}},
      {"yoyo three times",
       LoopType::Yoyo,
       3,
       3,
       {2.5f, 5, 7.5f, 10, 7.5f, 5, 2.5f, 0, 2.5f, 5, 7.5f, 10}},
  };
  for (const LoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    value = 0;
    int steps = 0, completions = 0;
    TweenDef def;
    def.ease = Ease::Linear;
    def.loops = c.loops;
    def.loopType = c.type;
    def.onStepComplete = [&] { ++steps; };
    def.onComplete = [&] {
      ++completions;
      EXPECT_EQ(steps, c.cycles);  // the last step comes before the completion
    };
    TweenHandle h = FloatTo(10, def);
    std::vector<float> seen;
    for (size_t i = 0; i < c.afterEachFrame.size(); ++i) {
      tw.Update(0.25, 0.25);
      seen.push_back(value);
    }
    // Exact comparison works because 0.25 and the expected values have exact binary forms, so no
    // rounding builds up.
    EXPECT_EQ(seen, c.afterEachFrame);
    EXPECT_EQ(steps, c.cycles);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(tw.IsAlive(h));
  }
}

TEST_F(TweenTest, EndlessYoyoNeverCompletes) {
  int steps = 0, completions = 0;
  TweenDef def;
  def.ease = Ease::Linear;
  def.loops = -1;
  def.loopType = LoopType::Yoyo;
  def.id = "box";
  def.onStepComplete = [&] { ++steps; };
  def.onComplete = [&] { ++completions; };
  TweenHandle h = FloatTo(10, def);
  // Starting values outside the 0 to 10 range, so the first frame replaces both.
  float lo = 100, hi = -100;
  for (int i = 0; i < 400; ++i) {  // 100 s
    tw.Update(0.25, 0.25);
    lo = std::min(lo, value);
    hi = std::max(hi, value);
  }
  // 400 frames of 0.25 s are 100 s, which is 100 one-second cycles. The limits below stay exactly
  // 0 and 10, so the turns do not drift over that many cycles.
  EXPECT_EQ(steps, 100);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 10);
  EXPECT_TRUE(tw.IsPlaying(h));
  EXPECT_TRUE(tw.IsTweening("box"));
}

// Frame time can never use up a cycle of length zero, so an update that kept playing cycles while
// time was left would not return. One cycle per update is the rule that ends the loop, and three
// frames therefore give three steps.
TEST_F(TweenTest, EndlessZeroLengthCyclesAdvanceOneAFrame) {
  int steps = 0;
  TweenDef def;
  def.duration = 0;
  def.loops = -1;
  def.onStepComplete = [&] { ++steps; };
  FloatTo(10, def);
  Frames(3);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(value, 10);
}

// Four tweens in three groups; text and number ids are different groups.
class TweenGroupTest : public TweenTest {
 protected:
  void SetUp() override {
    for (int i = 0; i < 4; ++i) {
      TweenDef def;
      def.ease = Ease::Linear;
      def.id = ids[i];
      def.onComplete = [this, i] { ++completions[i]; };
      // The getter returns a constant 0 and not values[i], so each tween starts from 0 whatever
      // was written before. The index is captured by value because the loop variable is gone when
      // the callbacks run.
      handles[i] =
          tw.To<float>([] { return 0.0f; }, [this, i](float v) { values[i] = v; }, 10, def);
    }
  }
  // 7 and "7" look the same as text; they are here to prove that the kind of the id is part of its
  // identity.
  TweenId ids[4] = {"cutter", "cutter", 7, "7"};
  TweenHandle handles[4];
  float values[4] = {};
  int completions[4] = {};
};

TEST_F(TweenGroupTest, PauseAndPlayByIdHoldOnlyThatGroup) {
  Frames(15);  // a quarter of the way
  // The result counts the tweens whose state changed, not the size of the group, which is why the
  // second call gives 0.
  EXPECT_EQ(tw.Pause("cutter"), 2);
  EXPECT_EQ(tw.Pause("cutter"), 0);  // already paused
  Frames(15);
  // 15 of 60 frames give 10 * 0.25 = 2.5. The group with number 7 went on for 15 more and stands
  // at 5.
  EXPECT_NEAR(values[0], 2.5f, 1e-4f);
  EXPECT_NEAR(values[1], 2.5f, 1e-4f);
  EXPECT_NEAR(values[2], 5.0f, 1e-4f);
  EXPECT_TRUE(tw.IsTweening("cutter"));  // paused still counts
  EXPECT_FALSE(tw.IsPlaying(handles[0]));
  EXPECT_EQ(tw.Play("cutter"), 2);
  Frames(15);
  // 30 frames played in total, so 5. Had the pause counted as elapsed time, the value would be 7.5
  // after these 45 frames.
  EXPECT_NEAR(values[0], 5.0f, 1e-4f);  // resumed where it stood
}

TEST_F(TweenGroupTest, KillByIdTellsTextFromNumbers) {
  Frames(1);
  EXPECT_EQ(tw.Kill(7), 1);
  EXPECT_FALSE(tw.IsAlive(handles[2]));
  EXPECT_TRUE(tw.IsAlive(handles[3]));
  EXPECT_FALSE(tw.IsTweening(7));
  EXPECT_TRUE(tw.IsTweening("7"));
  EXPECT_EQ(tw.Kill("nobody"), 0);
  EXPECT_EQ(tw.Kill(TweenId()), 0);  // no id is not a group
  // The value after the one frame played, 10 / 60. A plain kill leaves the target there, neither
  // at the start nor at the end.
  float frozen = values[2];
  Frames(60);
  EXPECT_EQ(values[2], frozen);
  EXPECT_EQ(completions[2], 0);
  EXPECT_EQ(completions[3], 1);
  // One tween was killed, and the other three reached their end and were removed on their own.
  EXPECT_EQ(tw.Count(), 0u);
}

TEST_F(TweenGroupTest, KillWithCompleteJumpsToTheEndAndCallsBack) {
  Frames(10);
  // The second argument makes the difference from a plain kill: the end value is written and
  // onComplete runs inside this call, so the checks below need no further Update.
  EXPECT_EQ(tw.Kill("cutter", true), 2);
  EXPECT_EQ(values[0], 10);
  EXPECT_EQ(completions[0], 1);
  EXPECT_EQ(completions[1], 1);
  EXPECT_FALSE(tw.IsAlive(handles[0]));
}

TEST_F(TweenGroupTest, RestartGoesBackToTheStartAndPlaysAgain) {
  Frames(30);
  tw.Pause(handles[0]);
  // Both members count, the paused one and the running one.
  EXPECT_EQ(tw.Restart("cutter"), 2);
  EXPECT_EQ(values[0], 0);                // at once, not at the next frame
  EXPECT_TRUE(tw.IsPlaying(handles[0]));  // restart also unpauses
  Frames(60);
  EXPECT_EQ(values[0], 10);
  EXPECT_EQ(completions[0], 1);
  // The tween outside the group was 30 frames in and ended half way through these 60, so its
  // single completion shows that the restart did not touch it.
  EXPECT_EQ(completions[2], 1);
}

TEST_F(TweenTest, KeptTweenCanBeRestartedAfterItsEnd) {
  // What a scene's coin animation does when a reward replays it.
  int completions = 0;
  TweenDef def;
  // Without this the tween would be removed at its end and its handle would be useless to Restart.
  def.autoKill = false;
  def.delay = 0.5;
  def.id = "coins";
  def.onComplete = [&] { ++completions; };
  value = 1;
  TweenHandle h = FloatTo(3, def);
  // 0.5 s of delay and 1 s of movement make 90 frames.
  Frames(90);
  EXPECT_EQ(value, 3);
  EXPECT_TRUE(tw.IsAlive(h));
  EXPECT_FALSE(tw.IsPlaying(h));
  // Finished but kept means alive without being active, so a check by id treats it as if it were
  // gone. A paused tween, in contrast, still counts as tweening.
  EXPECT_FALSE(tw.IsTweening("coins"));
  EXPECT_FALSE(tw.Play(h));  // a finished tween does not resume by Play
  EXPECT_TRUE(tw.Restart(h));
  EXPECT_EQ(value, 1);  // the first start, not the value it ended at
  Frames(30);           // the delay runs again
  EXPECT_EQ(value, 1);
  Frames(60);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(completions, 2);
}

TEST_F(TweenTest, CompletingAYoyoEndsWhereItsLastCycleDoes) {
  for (int loops : {2, 3}) {
    SCOPED_TRACE(loops);
    TweenDef def;
    def.loops = loops;
    def.loopType = LoopType::Yoyo;
    value = 0;
    TweenHandle h = FloatTo(10, def);
    Frames(10);
    EXPECT_TRUE(tw.Kill(h, true));
    // The kill comes in the first cycle, while the value is on its way to 10. The end depends on
    // the number of cycles and not on the present leg: two cycles finish back at 0, three at 10.
    EXPECT_EQ(value, loops % 2 == 0 ? 0 : 10);
  }
}

TEST_F(TweenTest, RestartFromItsOwnCompletionPlaysAgain) {
  int completions = 0;
  TweenHandle h;
  TweenDef def;
  def.duration = 0.5;
  // The callback captures the handle by reference because it is written before the tween exists.
  // The handle is filled in below, before the first Update can call back.
  def.onComplete = [&] {
    if (++completions < 3) tw.Restart(h);
  };
  h = FloatTo(1, def);
  Frames(30);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(tw.IsPlaying(h));  // the restart wins over the end of the tween
  // Restart writes the start value at once, so it replaces the end value written earlier in the
  // same frame.
  EXPECT_EQ(value, 0);
  // Two more runs of 30 frames. The third completion does not restart, so the tween then goes the
  // usual way and is removed.
  Frames(60);
  EXPECT_EQ(completions, 3);
  EXPECT_FALSE(tw.IsAlive(h));
}

TEST_F(TweenTest, RealTimeRunsWhileGameTimeIsFrozen) {
  float real = 0, game = 0;
  int gameSets = 0;
  TweenDef realDef;
  realDef.realTime = true;
  tw.To<float>([&] { return real; }, [&](float v) { real = v; }, 1, realDef);
  tw.To<float>([&] { return game; },
               [&](float v) {
                 game = v;
                 ++gameSets;
               },
               1);
  Frames(60, 0.0, kFrame);  // time scale 0
  EXPECT_EQ(real, 1);
  // A zero delta makes no setter call at all, so a frozen tween does not overwrite what others
  // write to its target.
  EXPECT_EQ(gameSets, 0);
  Frames(60, kFrame, kFrame);
  // The game-time tween needs its full 60 frames from here, so it saved up nothing while frozen.
  EXPECT_EQ(game, 1);
}

TEST_F(TweenTest, DelayCapturesTheStartWhenItEndsAndCarriesTheRestOfTheFrame) {
  TweenDef def;
  def.delay = 0.1;
  def.duration = 1;
  def.ease = Ease::Linear;
  FloatTo(10, def);
  value = 2;  // moved by someone else during the delay
  tw.Update(0.05, 0.05);
  EXPECT_EQ(sets, 0);
  value = 4;
  tw.Update(0.15, 0.15);  // 0.05 of delay left, then 0.1 of the tween
  // The first update leaves 0.05 of the delay. The second spends that, reads the start as 4 and
  // uses the remaining 0.1 s on the way to 10, giving 4.6. A start read at creation would have
  // been 0 and given 1.
  EXPECT_NEAR(value, 4 + 6 * 0.1f, 1e-5f);
}

TEST_F(TweenTest, RelativeAndFromOptions) {
  TweenDef def;
  def.ease = Ease::Linear;
  def.relative = true;
  value = 3;
  FloatTo(5, def);
  Frames(60);
  // Relative takes 5 as an offset from the start value, 3 + 5 = 8, and that 8 is the current value
  // for the second half.
  EXPECT_EQ(value, 8);

  def.relative = false;
  def.from = true;
  def.delay = 0.5;
  // With `from`, the argument is where the movement begins, and the value found at this call, 8,
  // becomes its end. The setter therefore runs inside the call, and the current value has to be
  // read before that jump.
  FloatTo(-4, def);
  EXPECT_EQ(value, -4);  // jumps to where it plays from, before the delay
  Frames(30);
  EXPECT_EQ(value, -4);
  // 30 frames finish nothing more than the delay, so the movement itself takes these 60.
  Frames(60);
  EXPECT_EQ(value, 8);
}

struct AngleCase {
  float from, to;
  bool relative;
  float turn;  // signed degrees actually turned
};

TEST_F(TweenTest, RotateTakesTheShortestWay) {
  // An absolute target is a direction, so the turn is wrapped to the nearer side: 350 to 10 turns
  // by 20 and ends at 370, and 725 to 0 turns back by 5 and ends at 720. A relative value is an
  // amount and is not wrapped, so 720 makes two full turns.
  const AngleCase cases[] = {
      {350, 10, false, 20}, {10, 350, false, -20}, {-170, 170, false, -20}, {725, 0, false, -5},
      {0, 90, false, 90},   {90, 90, false, 0},    {0, 720, true, 720},     {30, -45, true, -45},
  };
  for (const AngleCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    float angle = c.from;
    std::vector<float> seen;
    TweenDef def;
    def.ease = Ease::Linear;
    def.relative = c.relative;
    tw.ToAngle([&] { return angle; },
               [&](float v) {
                 angle = v;
                 seen.push_back(v);
               },
               c.to, def);
    Frames(30);
    EXPECT_NEAR(angle, c.from + c.turn / 2, 1e-3f);
    Frames(30);
    EXPECT_NEAR(angle, c.from + c.turn, 1e-3f);
    // The final angle may differ from the target by whole turns, so the two are compared as
    // directions. Relative rows are left out because their `to` is an offset and not a direction.
    if (!c.relative) {
      EXPECT_NEAR(DeltaAngle(angle, c.to), 0, 1e-3f);
    }
    for (size_t i = 1; i < seen.size(); ++i) {  // steady, never the long way round
      // Multiplying by the sign of the turn makes each step in the right direction positive, so
      // one test covers both directions. Zero is allowed for the row that does not turn.
      EXPECT_GE((seen[i] - seen[i - 1]) * (c.turn >= 0 ? 1 : -1), 0) << i;
    }
  }
}

TEST_F(TweenTest, PunchSwingsAwayAndEndsExactlyWhereItStarted) {
  Vec3 pos{1, 2, 0};
  float farthest = 0;
  TweenDef def;
  def.ease = Ease::Linear;
  tw.Punch<Vec3>([&] { return pos; },
                 [&](Vec3 v) {
                   pos = v;
                   farthest = std::max(farthest, Distance(v, Vec3{1, 2, 0}));
                 },
                 Vec3{0, 1, 0}, def, 6, 0.5f);
  Frames(60);
  EXPECT_EQ(pos, (Vec3{1, 2, 0}));
  // The lower limit proves that a real swing took place, since a tween that did nothing would pass
  // the exact check above. The upper one keeps the swing within the length of the punch vector,
  // which is 1.
  EXPECT_GT(farthest, 0.5f);
  EXPECT_LE(farthest, 1.0f);
}

TEST_F(TweenTest, DeadTargetDropsTheTweenWithoutASetterCall) {
  bool alive = true;
  int completions = 0;
  TweenDef def;
  def.targetAlive = [&] { return alive; };
  def.onComplete = [&] { ++completions; };
  TweenHandle running = FloatTo(10, def);
  // The definition is reused with one change, so both tweens ask the same `alive` flag.
  def.paused = true;
  TweenHandle paused = FloatTo(10, def);
  Frames(10);
  int before = sets;
  alive = false;
  Frames(60);
  EXPECT_EQ(sets, before);
  // Losing the target counts as neither an end nor a kill with completion, so nobody is told that
  // the movement finished.
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(tw.IsAlive(running));
  EXPECT_FALSE(tw.IsAlive(paused));  // even a paused tween lets go of a dead target
  EXPECT_EQ(tw.Count(), 0u);
}

TEST_F(TweenTest, CompletionChainsPingPongLikeASlider) {
  // Each leg starts the next from its completion, as a slider does between its two ends.
  std::vector<float> ends;
  // A std::function, because the lambda has to name itself to start the next leg.
  std::function<void(float)> leg = [&](float target) {
    TweenDef def;
    def.duration = 0.5;
    // `target` is captured by value since the parameter is gone when the leg completes half a
    // second later. The rest are locals of the test and outlive the updates.
    def.onComplete = [&, target] {
      ends.push_back(value);
      if (ends.size() < 4) leg(target == 1 ? -1 : 1);
    };
    FloatTo(target, def);
  };
  leg(1);
  Frames(30);  // first leg ends; the second is created but has not moved yet
  EXPECT_EQ(ends, (std::vector<float>{1}));
  EXPECT_EQ(value, 1);
  // Three legs of 30 frames remain, so 200 leaves room to show that the chain stops after the
  // fourth.
  Frames(200);
  EXPECT_EQ(ends, (std::vector<float>{1, -1, 1, -1}));
  EXPECT_EQ(tw.Count(), 0u);
}

TEST_F(TweenTest, CallbacksMayKillAndCreateTweensMidUpdate) {
  // A kills B (later in the walk) on its first update, and kills itself on its third; C,
  // created by A, must not move in the frame that created it. Run under a sanitizer this
  // also shows no callback touches a freed tween.
  float b = 0, c = 0;
  int aUpdates = 0, aCompletions = 0, cSets = 0;
  std::vector<std::string> journal;
  TweenHandle hb, hc, ha;
  TweenDef aDef;
  // The name is held by the callback itself and read after it has killed its own tween.
  aDef.onUpdate = [&, name = std::string("tween A, long enough to live on the heap")] {
    ++aUpdates;
    if (aUpdates == 1) {
      tw.Kill(hb);
      hc = tw.To<float>([] { return 0.0f; },
                        [&](float v) {
                          c = v;
                          ++cSets;
                        },
                        1);
      EXPECT_EQ(cSets, 0);
    }
    if (aUpdates == 3) {
      tw.Kill(ha);
      journal.push_back(name);
    }
  };
  aDef.onComplete = [&] { ++aCompletions; };
  ha = FloatTo(10, aDef);
  // Made after A, which puts B later in the walk, so A can kill it before it has moved once.
  hb = tw.To<float>([] { return 0.0f; }, [&](float v) { b = v; }, 1);
  tw.Update(kFrame, kFrame);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(cSets, 0);
  // Six updates in all. A is called in the first three and then gone; C misses the frame it was
  // made in and moves in the other five.
  Frames(5);
  EXPECT_EQ(aUpdates, 3);
  EXPECT_EQ(journal.size(), 1u);
  EXPECT_EQ(aCompletions, 0);
  EXPECT_EQ(cSets, 5);
  EXPECT_FALSE(tw.IsAlive(ha));
  EXPECT_FALSE(tw.IsAlive(hb));
  EXPECT_TRUE(tw.IsAlive(hc));
}

TEST_F(TweenTest, KillAllFromACallbackAndStaleHandlesAfterSlotReuse) {
  TweenHandle first;
  TweenDef def;
  // Only the first tween has this callback. The one made inside it gets no definition, so the
  // teardown happens once.
  def.onUpdate = [&] {
    tw.KillAll();
    FloatTo(5);  // made while every tween (this one too) is being torn down
  };
  first = FloatTo(10, def);
  FloatTo(20);
  tw.Update(kFrame, kFrame);
  EXPECT_FALSE(tw.IsAlive(first));
  // The survivor is the tween made after KillAll in the callback: KillAll covers what exists when
  // it is called, not what is added later in the same update.
  EXPECT_EQ(tw.Count(), 1u);
  // The freed slots get reused; the old handle must not see the new tenant.
  TweenHandle again = FloatTo(1);
  EXPECT_FALSE(tw.IsAlive(first));
  // A stale handle is refused and harms nothing, so callers may keep one and kill it late.
  EXPECT_FALSE(tw.Kill(first));
  EXPECT_TRUE(tw.IsAlive(again));
  EXPECT_FALSE(tw.IsAlive(TweenHandle{}));
}

TEST_F(TweenTest, ThrowingGetterOrSetterIsLoggedAndOnlyItsTweenDropped) {
  LogCapture log;
  // Keeps the expected errors out of the test output; the capture still receives them. It is
  // switched back on before the checks, so it is restored even when they fail.
  SetLogToStderr(false);
  TweenHandle bad = tw.To<float>([] { return 0.0f; },
                                 [](float) { throw std::runtime_error("image is gone"); }, 1);
  int badGetterSets = 0;
  TweenHandle badGetter = tw.To<float>([]() -> float { throw std::runtime_error("no such text"); },
                                       [&](float) { ++badGetterSets; }, 1);
  TweenDef def;
  def.onComplete = [] { throw std::runtime_error("handler failed"); };
  // Made after the two that throw, so it reaches its end only if their exceptions stay inside the
  // walk and do not leave Update.
  TweenHandle good = FloatTo(1, def);
  Frames(60);
  SetLogToStderr(true);
  EXPECT_FALSE(tw.IsAlive(bad));
  EXPECT_FALSE(tw.IsAlive(badGetter));
  // A getter that throws leaves no start value, so the setter must not run with a made-up one.
  EXPECT_EQ(badGetterSets, 0);
  EXPECT_EQ(value, 1);
  EXPECT_FALSE(tw.IsAlive(good));
  EXPECT_TRUE(log.ContainsSubstring("image is gone"));
  EXPECT_TRUE(log.ContainsSubstring("no such text"));
  EXPECT_TRUE(log.ContainsSubstring("handler failed"));
}

struct DelayedCallCase {
  const char* name;
  double seconds;
  bool realTime;
  double scaledDelta;
  int firesOnFrame;  // 0: never within the run
};

TEST_F(TweenTest, DelayedCallFiresOnceOnTheRightFrame) {
  // The real delta is a full frame in every row, and `scaledDelta` only matters for game time.
  // 0.15 s is 9 frames of 1/60 s; at half speed, 0.5 s takes 60 frames of 1/120 s.
  const DelayedCallCase cases[] = {
      {"real time at time scale 0", 0.15, true, 0.0, 9},
      {"real time, a second", 1.0, true, kFrame, 60},
      {"game time", 0.5, false, kFrame, 30},
      {"game time at time scale 0", 0.5, false, 0.0, 0},
      {"game time at half speed", 0.5, false, kFrame / 2, 60},
  };
  for (const DelayedCallCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> firedOn;
    // Declared outside the loop because the callback captures it by reference and records the
    // frame in which it was called.
    int frame = 0;
    tw.DelayedCall(
        c.seconds, [&] { firedOn.push_back(frame); }, c.realTime);
    for (frame = 1; frame <= 120; ++frame) tw.Update(c.scaledDelta, kFrame);
    if (c.firesOnFrame == 0) {
      EXPECT_TRUE(firedOn.empty());
    } else {
      EXPECT_EQ(firedOn, std::vector<int>{c.firesOnFrame});
    }
    // The row that never fires leaves its call waiting. Without this it would go off during the
    // next row and write to a vector that no longer exists.
    tw.KillAll();
  }
}

TEST_F(TweenTest, DelayedCallCanBeCancelledOrLoseItsTarget) {
  int calls = 0;
  bool alive = true;
  TweenHandle cancelled = tw.DelayedCall(0.1, [&] { ++calls; });
  tw.DelayedCall(
      0.1, [&] { ++calls; }, true, [&] { return alive; });
  EXPECT_TRUE(tw.Kill(cancelled));
  alive = false;
  // 0.5 s, well past the 0.1 s of either call. The second one asks for real time, which these
  // frames advance as well.
  Frames(30);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(tw.Count(), 0u);
}

// ---- sequences ----

// Linear float tweens on named values, put together into sequences; frames of 0.25 s.
class SequenceTest : public ::testing::Test {
 protected:
  // Captures the variable by reference, so it must outlive the updates that play the tween.
  // Duration and ease are set here and replace whatever the caller put in `def`.
  TweenHandle Linear(float& v, float end, double duration, TweenDef def = {}) {
    def.duration = duration;
    def.ease = Ease::Linear;
    return tw.To<float>([&v] { return v; }, [&v](float x) { v = x; }, end, def);
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) tw.Update(0.25, 0.25);
  }
  TweenSystem tw;
};

TEST_F(SequenceTest, AppendJoinInsertIntervalAndCallbackLayOutOneTimeline) {
  float x = 0, alpha = 1, scale = 1, spin = 0, extra = 0;
  int calls = 0, completions = 0, fadeDone = 0;
  TweenDef seqDef;
  seqDef.onComplete = [&] { ++completions; };
  TweenHandle seq = tw.Sequence(seqDef);
  TweenDef delayed;
  delayed.delay = 0.5;
  TweenDef fadeDef;
  fadeDef.onComplete = [&] { ++fadeDone; };
  ASSERT_TRUE(tw.Append(seq, Linear(x, 1, 0.5, delayed)));      // 0.5 .. 1 (delay 0 .. 0.5)
  // Append places a child at the end of the timeline so far, and the child's delay counts towards
  // that: 0.5 of delay and 0.5 of movement put this one at 1.
  ASSERT_TRUE(tw.Append(seq, Linear(alpha, 0, 0.5, fadeDef)));  // 1 .. 1.5
  ASSERT_TRUE(tw.Join(seq, Linear(scale, 2, 0.75)));            // 1 .. 1.75
  ASSERT_TRUE(tw.AppendInterval(seq, 0.25));                    // 1.75 .. 2
  ASSERT_TRUE(tw.AppendCallback(seq, [&] { ++calls; }));        // 2
  // Join goes back to the start of the latest tween, 1 s, and not to the interval or the callback
  // that came after it.
  ASSERT_TRUE(tw.Join(seq, Linear(extra, 1, 0.25)));            // with the scale: 1 .. 1.25
  ASSERT_TRUE(tw.Insert(seq, 0.25, Linear(spin, 90, 0.5)));     // 0.25 .. 0.75
  EXPECT_EQ(tw.Count(), 1u);  // the children live in the sequence now

  Step(2);  // 0.5 s
  EXPECT_EQ(x, 0);
  // Insert takes an absolute time and ignores the order of the calls. Half of 0.25 .. 0.75 has
  // passed, so 90 * 0.5 = 45.
  EXPECT_EQ(spin, 45);
  EXPECT_EQ(alpha, 1);  // not reached: left alone
  Step(1);              // 0.75 s
  EXPECT_EQ(x, 0.5f);
  Step(2);  // 1.25 s
  EXPECT_EQ(x, 1);
  EXPECT_EQ(spin, 90);
  EXPECT_EQ(alpha, 0.5f);
  // 0.25 of 0.75 s is a third, which has no exact binary form, hence the tolerance where its
  // neighbours are exact.
  EXPECT_NEAR(scale, 1 + 1 / 3.0f, 1e-5f);
  EXPECT_EQ(extra, 1);
  Step(1);  // 1.5 s
  EXPECT_EQ(fadeDone, 1);
  Step(1);  // 1.75 s
  EXPECT_EQ(scale, 2);
  EXPECT_EQ(calls, 0);
  Step(1);  // 2 s
  // The callback sits exactly on the end of the timeline and must still run before the sequence is
  // dropped.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(tw.IsAlive(seq));
  Step(4);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(fadeDone, 1);
}

struct SequenceLoopCase {
  const char* name;
  LoopType type;
  std::vector<float> afterEachFrame;   // two loops of 0 -> 1 (1 s) then -> 3 (1 s)
  std::vector<float> joinedEachFrame;  // a second target joined to the second leg, 0 -> 2
  // Restart plays each child forwards twice. Yoyo plays the second loop backwards, and passing a
  // child's end in that direction does not complete it again.
  int completionsPerChild;             // forward passes over each child's end
};

TEST_F(SequenceTest, ChildrenStartFromWhereTheTimelineLeavesThemAndLoopAsOne) {
  // One loop lasts 2 s, which is four frames. In the restart row the fourth frame shows 0, the
  // start of the next loop, yet the second child still counts its completion. In the yoyo row the
  // same frame shows the turning point, 3.
  const SequenceLoopCase cases[] = {
      {"restart", LoopType::Restart, {0.5f, 1, 2, 0, 0.5f, 1, 2, 3}, {0, 0, 1, 0, 0, 0, 1, 2}, 2},
      {"yoyo", LoopType::Yoyo, {0.5f, 1, 2, 3, 2, 1, 0.5f, 0}, {0, 0, 1, 2, 1, 0, 0, 0}, 1},
  };
  for (const SequenceLoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    float v = 0, w = 0;
    int firstDone = 0, secondDone = 0;
    TweenDef def;
    def.loops = 2;
    def.loopType = c.type;
    TweenHandle seq = tw.Sequence(def);
    TweenDef firstDef, secondDef;
    firstDef.onComplete = [&] { ++firstDone; };
    secondDef.onComplete = [&] { ++secondDone; };
    tw.Append(seq, Linear(v, 1, 1, firstDef));
    // Both legs are built while v is 0, so the 1 can only come from reading the start when the
    // timeline gets there. At 1.5 s that gives 2; a start read here would give 1.5.
    tw.Append(seq, Linear(v, 3, 1, secondDef));  // starts from 1, where the first one ends
    tw.Join(seq, Linear(w, 2, 1));
    std::vector<float> seen, seenJoined;
    for (size_t i = 0; i < c.afterEachFrame.size(); ++i) {
      tw.Update(0.5, 0.5);
      seen.push_back(v);
      seenJoined.push_back(w);
    }
    EXPECT_EQ(seen, c.afterEachFrame);
    EXPECT_EQ(seenJoined, c.joinedEachFrame);
    EXPECT_EQ(firstDone, c.completionsPerChild);
    EXPECT_EQ(secondDone, c.completionsPerChild);
    EXPECT_FALSE(tw.IsAlive(seq));
  }
}

TEST_F(SequenceTest, RefusesWhatCannotBePlacedOnATimeline) {
  float v = 0;
  TweenHandle seq = tw.Sequence();
  TweenHandle started = Linear(v, 1, 1);
  Step();  // `started` has moved; the sequence has started too
  TweenHandle fresh = tw.Sequence();
  TweenHandle child = Linear(v, 1, 1);
  TweenDef endless;
  endless.loops = -1;
  TweenHandle forever = Linear(v, 1, 1, endless);
  // A child without an end would leave no time at which the next one could be placed.
  EXPECT_FALSE(tw.Append(fresh, forever));
  EXPECT_FALSE(tw.Append(fresh, started));
  EXPECT_FALSE(tw.Append(fresh, fresh));
  EXPECT_FALSE(tw.Append(child, fresh));  // not a sequence
  EXPECT_FALSE(tw.Append(seq, child));    // already started
  // The same child was refused just above, so a refusal must leave it usable; only a successful
  // append takes it over.
  ASSERT_TRUE(tw.Append(fresh, child));
  EXPECT_FALSE(tw.IsAlive(child));  // its handle went stale on the way in
  EXPECT_FALSE(tw.Append(fresh, child));
  EXPECT_FALSE(tw.Kill(child));
  EXPECT_TRUE(tw.IsAlive(fresh));
}

TEST_F(SequenceTest, DeadChildIsSkippedAndAKilledSequenceStopsAtOnce) {
  float a = 0, b = 0, c = 0;
  bool aAlive = false;
  int seqCompletions = 0;
  TweenDef seqDef;
  seqDef.onComplete = [&] { ++seqCompletions; };
  TweenHandle seq = tw.Sequence(seqDef);
  TweenDef aDef;
  aDef.targetAlive = [&] { return aAlive; };
  tw.Append(seq, Linear(a, 1, 0.5, aDef));
  TweenDef bDef;
  // The name is held by the callback and read after it has killed the sequence.
  bDef.onComplete = [&, name = std::string("the child that ends it all, kept on the heap")] {
    tw.Kill(seq);
    EXPECT_FALSE(name.empty());
  };
  tw.Append(seq, Linear(b, 1, 0.5, bDef));
  tw.Join(seq, Linear(c, 1, 1));
  // The dead child keeps its place on the timeline, so b and c still begin at 0.5 s. A quarter
  // second later b is half way through its 0.5 s and c a quarter through its 1 s.
  Step(3);          // 0.75 s
  EXPECT_EQ(a, 0);  // its target was gone: never set
  EXPECT_EQ(b, 0.5f);
  EXPECT_EQ(c, 0.25f);
  Step();  // 1 s: b ends and kills the sequence before c's turn in this frame
  EXPECT_EQ(b, 1);
  // Would be 0.5 if c had still been given its turn in this frame.
  EXPECT_EQ(c, 0.25f);
  EXPECT_FALSE(tw.IsAlive(seq));
  Step(4);
  EXPECT_EQ(c, 0.25f);
  EXPECT_EQ(seqCompletions, 0);
}

// ---- tween animations in scene data ----

TEST(TweenAnimation, ReadsEveryFieldAndItsTweenSettings) {
  // The "$note" key is accepted as a remark, although an unknown field such as "speed" is an
  // error.
  auto doc = nlohmann::json::parse(R"({
    "$note": "the cutter's slide",
    "type": "localMove", "to": {"x": 1, "y": -2}, "duration": 0.5, "delay": 0.25,
    "ease": "out-back", "loops": -1, "loopType": "Yoyo", "autoPlay": false,
    "autoKill": false, "id": "cutter", "relative": true, "from": true, "realTime": true
  })");
  TweenAnimationDef a;
  ASSERT_EQ(ParseTweenAnimation(doc, "/components/1", &a), "");
  EXPECT_EQ(a.type, TweenAnimationType::LocalMove);
  // The object form may leave out components, and the missing z becomes 0.
  EXPECT_EQ(a.to, (Vec3{1, -2, 0}));
  EXPECT_EQ(a.ease, Ease::OutBack);
  // Loop types must be spelled exactly: "yoyo" is refused in the error cases below, while ease
  // names may vary in case and separators.
  EXPECT_EQ(a.loopType, LoopType::Yoyo);
  TweenDef d = MakeTweenDef(a);
  EXPECT_EQ(d.duration, 0.5);
  EXPECT_EQ(d.delay, 0.25);
  EXPECT_EQ(d.loops, -1);
  EXPECT_TRUE(d.paused);  // no autoplay: waits for Play
  EXPECT_FALSE(d.autoKill);
  EXPECT_TRUE(d.relative && d.from && d.realTime);
  EXPECT_EQ(d.id, TweenId("cutter"));
}

TEST(TweenAnimation, TargetShapeFollowsTheType) {
  struct Case {
    const char* json;
    Vec3 to;
    float amount;
  };
  // A single number means a turn about z for rotate and all three axes for scale. Two elements
  // leave z at 0, for scale as well. Fade and fill use `amount` and leave `to` at zero; the others
  // leave `amount` at 1.
  const Case cases[] = {
      {R"({"type": "move", "to": [1, 2, 3]})", {1, 2, 3}, 1},
      {R"({"type": "rotate", "to": 90})", {0, 0, 90}, 1},
      {R"({"type": "rotate", "to": [0, 0, -45]})", {0, 0, -45}, 1},
      {R"({"type": "scale", "to": 1.5})", {1.5f, 1.5f, 1.5f}, 1},
      {R"({"type": "scale", "to": [2, 0.5]})", {2, 0.5f, 0}, 1},
      {R"({"type": "fade", "to": 0})", {}, 0},
      {R"({"type": "fill", "to": 0.25})", {}, 0.25f},
      {R"({"type": "punch", "to": [0, 0.3], "vibrato": 4, "elasticity": 0.5})", {0, 0.3f, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    TweenAnimationDef a;
    ASSERT_EQ(ParseTweenAnimation(nlohmann::json::parse(c.json), "/anim", &a), "");
    EXPECT_EQ(a.to, c.to);
    EXPECT_EQ(a.amount, c.amount);
    EXPECT_EQ(a.ease, kDefaultEase);  // where data sets none
  }
}

TEST(TweenAnimation, ErrorsNameTheJsonPath) {
  struct Case {
    const char* json;
    const char* error;
  };
  // The path grows with the depth of the mistake: the caller's "/c", then the field, then the
  // index or component, as in "/c/to/1" for the second element.
  const Case cases[] = {
      {R"([1, 2])", "/c: expected an object describing a tween animation"},
      {R"({"to": 1})", "/c/type: a tween animation needs a type"},
      {R"({"type": "wobble", "to": 1})", "/c/type: unknown tween animation type \"wobble\""},
      {R"({"type": "move"})", "/c/to: a tween animation needs a target value"},
      {R"({"type": "move", "to": 3})", "/c/to: expected a vector"},
      {R"({"type": "move", "to": [1, "a"]})", "/c/to/1: expected a number"},
      {R"({"type": "move", "to": {"x": 1, "w": 2}})", "/c/to/w: unknown component \"w\""},
      {R"({"type": "fill", "to": 1.5})", "/c/to: expected a number from 0 to 1"},
      {R"({"type": "fade", "to": [1, 1]})", "/c/to: expected a number"},
      {R"({"type": "move", "to": [0, 0], "duration": -1})", "/c/duration: must not be negative"},
      {R"({"type": "move", "to": [0, 0], "ease": "Wobbly"})", "/c/ease: unknown ease \"Wobbly\""},
      {R"({"type": "move", "to": [0, 0], "loops": 1.5})", "/c/loops: expected a whole number"},
      {R"({"type": "move", "to": [0, 0], "loops": -2})", "/c/loops: expected -1 (forever)"},
      {R"({"type": "move", "to": [0, 0], "loopType": "yoyo"})", "/c/loopType: unknown loop type"},
      {R"({"type": "move", "to": [0, 0], "autoPlay": 1})", "/c/autoPlay: expected true or false"},
      {R"({"type": "move", "to": [0, 0], "speed": 2})", "/c/speed: unknown field \"speed\""},
      {R"({"type": "punch", "to": [0, 1], "elasticity": 2})", "/c/elasticity: expected a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    TweenAnimationDef a;
    // A marker that no row sets and that is not the default second, so a parser that filled in
    // fields or reset the struct before it failed would be noticed.
    a.duration = 7;
    std::string error = ParseTweenAnimation(nlohmann::json::parse(c.json), "/c", &a);
    // A search from the back that may only begin at position 0 is a test for the prefix. Rows can
    // therefore give just the first part of a longer message.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;  // starts with the expected text
    EXPECT_EQ(a.duration, 7);                         // untouched on failure
  }
}

TEST(TweenAnimation, PlaysThroughTheTweenSystem) {
  // A yoyo fill animation from data, bound by hand the way a component will bind it.
  auto doc = nlohmann::json::parse(
      R"({"type": "fill", "to": 1, "duration": 0.5, "ease": "Linear", "loops": 2,
          "loopType": "Yoyo", "id": "bar"})");
  TweenAnimationDef a;
  ASSERT_EQ(ParseTweenAnimation(doc, "/", &a), "");
  TweenSystem tw;
  float fill = 0.2f;
  tw.To<float>([&] { return fill; }, [&](float v) { fill = v; }, a.amount, MakeTweenDef(a));
  for (int i = 0; i < 30; ++i) tw.Update(kFrame, kFrame);
  // 30 frames are the 0.5 s of the first cycle, so the fill stands at the turning point and the
  // group is still active.
  EXPECT_EQ(fill, 1);
  EXPECT_TRUE(tw.IsTweening("bar"));
  for (int i = 0; i < 30; ++i) tw.Update(kFrame, kFrame);
  // The second cycle runs back to the value read at the start, 0.2, and not to 0. The comparison
  // is exact because a yoyo's end is its stored start value.
  EXPECT_EQ(fill, 0.2f);
  EXPECT_FALSE(tw.IsTweening("bar"));
}

}  // namespace
}  // namespace ink
