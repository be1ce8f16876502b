// Tweens bound to the runtime and its objects: frame timing, dead targets, both clocks,
// groups by id, and tween animations read from scene data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/data/data_set.h"
#include "engine/tween/tween_animation_component.h"
#include "engine/tween/tween_runner.h"
#include "engine/ui/image.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;
// Frame counts below stand for durations at this step: 6 frames are 0.1 s, 15 are 0.25 s and 30
// are 0.5 s.
constexpr double kFrame = 1.0 / 60.0;

// Every test gets a fresh Runtime. Time moves only through Frames, so the expected values follow
// from the number of frames and not from how fast the machine is.
class TweenBindingTest : public ::testing::Test {
 protected:
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.Frame(kFrame);
  }
  TweenSystem& tweens() { return TweenRunner::Get().tweens(); }
  Runtime rt;
};

// The box covers 3 units in 30 frames, so frame 15 reads 1 + 1.5 = 2.5 and frame 29 is still short
// of 4. The end is compared exactly because the last step must land on the target value itself. A
// completed tween leaves the system, which is why the count ends at 0.
TEST_F(TweenBindingTest, MoveArrivesOnTheFrameItsDurationEnds) {
  Object& o = rt.CreateObject("Box");
  o.transform().SetPosition({1, 1, 0});
  int completions = 0;
  Tweens::Move(o.transform(), {4, 1, 0}, 0.5).SetEase(Ease::Linear).OnComplete([&] {
    ++completions;
  });
  Frames(15);
  EXPECT_NEAR(o.transform().position().x, 2.5f, 1e-4);  // linear: half the way at half time
  Frames(14);
  EXPECT_LT(o.transform().position().x, 4.0f);
  EXPECT_EQ(completions, 0);
  Frames(1);  // frame 30: 0.5 s
  EXPECT_EQ(o.transform().position(), (Vec3{4, 1, 0}));
  EXPECT_EQ(completions, 1);
  Frames(10);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(tweens().Count(), 0u);
}

// Each helper drives its own value and nothing else: a child under a moved, turned and scaled
// parent tells world values from local ones.
struct TransformCase {
  const char* name;
  // Returns the builder unstarted; the caller decides when it goes away, and with that when the
  // tween starts.
  std::function<TweenBuilder(Transform&)> start;
  std::function<void(const Transform&)> check;
};

TEST_F(TweenBindingTest, TransformHelpersDriveWorldOrLocalValues) {
  const TransformCase cases[] = {
      {"Move sets the world position",
       [](Transform& t) {
         return Tweens::Move(t, {5, 6, 0}, 0.25);
       },
       [](const Transform& t) {
         EXPECT_NEAR(t.position().x, 5, 1e-4);
         EXPECT_NEAR(t.position().y, 6, 1e-4);
       }},
      {"MoveLocal sets the position under the parent",
       [](Transform& t) {
         return Tweens::MoveLocal(t, {1, 0, 0}, 0.25);
       },
       [](const Transform& t) {
         EXPECT_EQ(t.localPosition(), (Vec3{1, 0, 0}));
       }},
      {"Rotate sets the world angle", [](Transform& t) { return Tweens::Rotate(t, 30, 0.25); },
       [](const Transform& t) { EXPECT_NEAR(WrapAngle(t.rotation() - 30), 0, 1e-3); }},
      {"RotateLocal sets the angle under the parent",
       [](Transform& t) { return Tweens::RotateLocal(t, 30, 0.25); },
       [](const Transform& t) { EXPECT_NEAR(WrapAngle(t.localRotation() - 30), 0, 1e-3); }},
      {"Scale sets the local scale",
       [](Transform& t) {
         return Tweens::Scale(t, {2, 3, 1}, 0.25);
       },
       [](const Transform& t) {
         EXPECT_EQ(t.localScale(), (Vec3{2, 3, 1}));
       }},
  };
  for (const TransformCase& c : cases) {
    SCOPED_TRACE(c.name);
    Object& parent = rt.CreateObject("Parent");
    // With this parent, world and local values cannot be mistaken for each other: a child at local
    // (1, 0, 0) has world x = 10, and a local angle of 30 reads 120 in the world.
    parent.transform().SetPosition({10, 0, 0});
    parent.transform().SetRotation(90);
    parent.transform().SetLocalScale({2, 2, 1});
    Object& child = rt.CreateObject("Child");
    child.transform().SetParent(&parent.transform(), false);
    // The returned builder is a temporary that dies at the end of this statement, and its end
    // starts the tween.
    c.start(child.transform());
    Frames(15);
    c.check(child.transform());
    rt.DestroyImmediate(parent);
  }
}

// From 350 to 10 the short way is 20 degrees forward, so half time is at 360, which wraps to 0.
// Going back the long way would be at 180 by then.
TEST_F(TweenBindingTest, RotateTakesTheShortWayRound) {
  Object& o = rt.CreateObject("Arm");
  o.transform().SetRotation(350);
  Tweens::Rotate(o.transform(), 10, 1).SetEase(Ease::Linear);
  Frames(30);
  EXPECT_NEAR(WrapAngle(o.transform().rotation()), 0, 1e-3);  // through 0, not through 180
  Frames(30);
  EXPECT_NEAR(WrapAngle(o.transform().rotation() - 10), 0, 1e-3);
}

TEST_F(TweenBindingTest, TweenOnAGoneTargetStopsSilently) {
  struct Case {
    const char* name;
    // False destroys the whole object, which ends both tweens; true destroys only the image, which
    // ends the fill but leaves the move running.
    bool destroyComponentOnly;
  };
  for (Case c : {Case{"object destroyed", false}, Case{"image component destroyed", true}}) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    Object& o = rt.CreateObject("Bar");
    Image* image = o.AddComponent<Image>();
    image->SetFillAmount(0);
    int updates = 0, completions = 0;
    // Loops without end, so in this test only the loss of its image can remove it; the final count
    // of 0 depends on that.
    Tweens::Fill(*image, 1, 1).SetLoops(-1, LoopType::Yoyo).OnUpdate([&] { ++updates; });
    Tweens::Move(o.transform(), {3, 0, 0}, 1).OnComplete([&] { ++completions; });
    Frames(5);
    EXPECT_EQ(updates, 5);
    ObjectRef ref = o.ref();
    if (c.destroyComponentOnly)
      Destroy(image);
    else
      Destroy(ref);
    Frames(1);  // the destroy lands at the end of this frame
    // Read after the frame in which the destroy lands, because the tween may still update during
    // that frame.
    int updatesAtDestroy = updates;
    // Two seconds, longer than the move's one, so a move whose object survives has completed and
    // left the system too.
    Frames(120);
    EXPECT_EQ(updates, updatesAtDestroy);
    EXPECT_EQ(completions, c.destroyComponentOnly ? 1 : 0);  // the move still has its object
    EXPECT_EQ(tweens().Count(), 0u);
    for (const LogEntry& e : log.Entries()) EXPECT_NE(e.level, LogLevel::Error) << e.text;
    // When only the image went, the object is still there and has to be removed before the next
    // case.
    if (ref.alive()) rt.DestroyImmediate(*ref);
  }
}

TEST_F(TweenBindingTest, RealTimeTweensRunAtTimeScaleZeroGameTimeOnesWait) {
  float game = 0, real = 0;
  bool realCall = false, gameCall = false;
  Tweens::Value(0.0f, 1.0f, 1, [&](float v) { game = v; }).SetEase(Ease::Linear);
  Tweens::Value(0.0f, 1.0f, 1, [&](float v) { real = v; }).SetEase(Ease::Linear).SetUpdate(true);
  // Without the last argument a delayed call runs on real time, so this one fires while the time
  // scale is 0; the next passes false to wait on game time.
  Tweens::DelayedCall(0.15, [&] { realCall = true; });
  Tweens::DelayedCall(
      0.15, [&] { gameCall = true; }, false);
  Time::SetTimeScale(0);
  Frames(30);
  // 30 frames are half of the one-second tween, though no game time has passed.
  EXPECT_NEAR(real, 0.5f, 1e-4);
  EXPECT_EQ(game, 0.0f);
  EXPECT_TRUE(realCall);
  EXPECT_FALSE(gameCall);
  Time::SetTimeScale(1);
  Frames(8);
  EXPECT_FALSE(gameCall);  // 0.15 s of game time ends on the ninth frame
  Frames(1);
  EXPECT_TRUE(gameCall);
}

// Each tween covers 6 units in 60 frames, 0.1 a frame, so ten running frames add 1. The group
// calls return how many tweens they matched, which is why a second Kill gives 0.
TEST_F(TweenBindingTest, GroupsPauseResumeRestartAndKillById) {
  Object& a = rt.CreateObject("A");
  Object& b = rt.CreateObject("B");
  Object& c = rt.CreateObject("C");
  for (Object* o : {&a, &b})
    Tweens::Move(o->transform(), {6, 0, 0}, 1).SetEase(Ease::Linear).SetId("swing");
  // An id may be a number as well as a string; this one stays outside the group and shows that
  // calls on "swing" leave it alone.
  Tweens::Move(c.transform(), {6, 0, 0}, 1).SetEase(Ease::Linear).SetId(7);
  Frames(10);  // all at x = 1
  EXPECT_EQ(Tweens::Pause("swing"), 2);
  Frames(10);
  EXPECT_NEAR(a.transform().position().x, 1, 1e-4);
  EXPECT_NEAR(b.transform().position().x, 1, 1e-4);
  EXPECT_NEAR(c.transform().position().x, 2, 1e-4);
  EXPECT_EQ(Tweens::Play("swing"), 2);
  Frames(10);
  EXPECT_NEAR(a.transform().position().x, 2, 1e-4);
  EXPECT_EQ(Tweens::Restart("swing"), 2);
  // Checked with no frame in between: Restart itself puts the object back at its start.
  EXPECT_NEAR(a.transform().position().x, 0, 1e-4);  // back where it first started
  Frames(10);
  EXPECT_NEAR(b.transform().position().x, 1, 1e-4);
  EXPECT_EQ(Tweens::Kill("swing"), 2);
  EXPECT_FALSE(Tweens::IsTweening("swing"));
  EXPECT_TRUE(Tweens::IsTweening(7));
  // Kill leaves the objects where they are, at x = 1, and does not jump them to the end.
  Frames(10);
  EXPECT_NEAR(a.transform().position().x, 1, 1e-4);
  EXPECT_EQ(Tweens::Kill("swing"), 0);
}

// Twelve frames are 0.2 s, twice the delay, yet neither call fires: one is paused and the other
// lost its target. After Play the full 0.1 s, six frames, still has to pass, since paused time
// does not count towards the delay.
TEST_F(TweenBindingTest, DelayedCallObeysItsIdAndTarget) {
  Object& owner = rt.CreateObject("Owner");
  int calls = 0;
  Tweens::DelayedCall(0.1, [&] { ++calls; }).SetId("reward");
  Tweens::DelayedCall(0.1, [&] { ++calls; }).SetTarget(owner.ref());
  Tweens::Pause("reward");
  Destroy(owner.ref());
  Frames(12);
  EXPECT_EQ(calls, 0);
  Tweens::Play("reward");
  Frames(6);
  EXPECT_EQ(calls, 1);
}

TEST_F(TweenBindingTest, BuilderKeptInAVariableStartsOnceWithEverySetting) {
  Object& o = rt.CreateObject("Box");
  int completions = 0;
  {
    // Moved out of the temporary: the temporary's end must not start a tween of its own.
    TweenBuilder b = Tweens::MoveLocal(o.transform(), {2, 0, 0}, 0.1).SetEase(Ease::Linear);
    // Nothing starts while the builder is alive and Start has not been called, so settings can
    // still be added.
    EXPECT_EQ(tweens().Count(), 0u);
    b.SetLoops(2, LoopType::Yoyo).OnComplete([&] { ++completions; });
  }  // starts here, with the settings made after the move
  EXPECT_EQ(tweens().Count(), 1u);
  TweenBuilder again = Tweens::Scale(o.transform(), {2, 2, 2}, 0.1);
  TweenHandle h = again.Start();
  // A second Start returns the first handle and adds no tween, so the count grows by just one.
  EXPECT_EQ(again.Start(), h);
  EXPECT_EQ(tweens().Count(), 2u);
  // One leg of the yoyo takes six frames. OnComplete belongs to the whole run of two loops, so it
  // is called once, after the way back.
  Frames(6);
  EXPECT_NEAR(o.transform().localPosition().x, 2, 1e-4);
  Frames(6);
  EXPECT_NEAR(o.transform().localPosition().x, 0, 1e-4);  // the yoyo leg came back
  EXPECT_EQ(completions, 1);
}

// ---- tween animations from scene data ----

class TweenAnimationSceneTest : public TweenBindingTest {
 protected:
  // The project file has to be on disk before LoadProject reads it. Each stream here is a
  // temporary, closed and flushed at the end of its statement. An empty string from LoadProject
  // means success.
  void SetUp() override {
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "project.json") << "{}";
    data = std::make_unique<DataSet>(dir.string());
    ASSERT_EQ(data->LoadProject(rt), "");
    data->Attach(rt);
  }
  // Releases the data set while the runtime it was attached to is still alive.
  void TearDown() override { data.reset(); }
  // Writes the scene and loads it by its file name. Returns the loader's error text, empty when
  // the scene loaded.
  std::string Load(const std::string& json) {
    std::ofstream(dir / "scenes/Test.json") << json;
    return rt.LoadSceneNow("Test");
  }
  Object* Find(const char* path) { return rt.FindByPath(path, rt.activeScene()); }

  ScratchDir dir{"tween"};
  std::unique_ptr<DataSet> data;
};

TEST_F(TweenAnimationSceneTest, PlaysWhenToldAndRestartsFromItsFirstStart) {
  ASSERT_EQ(Load(R"({"objects": [
    {"name": "Coin", "position": [0, 0], "components": [{"type": "TweenAnimation",
      "animation": {"type": "move", "to": [0, 2], "duration": 0.5, "ease": "Linear",
                    "autoPlay": false, "id": "coin"}}]},
    {"name": "Saw", "components": [{"type": "TweenAnimation",
      "animation": {"type": "rotate", "to": [0, 0, 90], "duration": 1, "ease": "Linear",
                    "loops": -1, "loopType": "Yoyo", "id": "cutter"}}]}
  ]})"),
            "");
  Object* coin = Find("Coin");
  Object* saw = Find("Saw");
  ASSERT_TRUE(coin && saw);
  auto* anim = coin->GetComponent<TweenAnimation>();
  ASSERT_NE(anim, nullptr);
  Frames(10);
  EXPECT_EQ(coin->transform().position(), (Vec3{0, 0, 0}));  // waits to be played
  // 90 degrees a second for 10 frames is 15 degrees.
  EXPECT_NEAR(saw->transform().rotation(), 15, 1e-3);        // plays by itself
  anim->Play();
  Frames(30);
  EXPECT_NEAR(coin->transform().position().y, 2, 1e-4);
  EXPECT_FALSE(anim->IsPlaying());
  anim->Restart();  // finished, yet it replays from where it first started
  // Half of the 0.5 s duration, so the coin is half way from y = 0 to 2; a restart from where it
  // had finished would not pass through 1.
  Frames(15);
  EXPECT_NEAR(coin->transform().position().y, 1, 1e-4);
  EXPECT_EQ(TweenAnimation::PauseAll("cutter"), 1);
  // After 55 frames the saw is at 82.5 degrees, still inside its first leg, so it holds still
  // because of the pause and not because it reached an end.
  float held = saw->transform().rotation();
  Frames(10);
  EXPECT_EQ(saw->transform().rotation(), held);
  EXPECT_EQ(TweenAnimation::Find(*saw, "cutter"), saw->GetComponent<TweenAnimation>());
  // Find looks at the given object alone: "coin" exists in the scene, but not on the saw.
  EXPECT_EQ(TweenAnimation::Find(*saw, "coin"), nullptr);
}

// The fly moves 0.05 a frame, so 20 frames bring it to 1. The 20 frames spent inactive add
// nothing, and it goes on from 1 to 2 instead of starting over.
TEST_F(TweenAnimationSceneTest, DisablingTheObjectFreezesItAndEnablingResumes) {
  ASSERT_EQ(Load(R"({"objects": [{"name": "Fly", "components": [{"type": "TweenAnimation",
      "animation": {"type": "localMove", "to": [3, 0], "duration": 1, "ease": "Linear"}}]}]})"),
            "");
  Object* fly = Find("Fly");
  ASSERT_NE(fly, nullptr);
  Frames(20);
  fly->SetActive(false);
  Frames(20);
  fly->SetActive(true);
  EXPECT_NEAR(fly->transform().localPosition().x, 1, 1e-4);
  Frames(20);
  EXPECT_NEAR(fly->transform().localPosition().x, 2, 1e-4);
}

TEST_F(TweenAnimationSceneTest, BadSettingsAreErrorsThatNameTheirPlace) {
  // A wrong name is caught by the scene loader itself.
  std::string error = Load(R"({"objects": [{"name": "A", "components": [{"type": "TweenAnimation",
      "animation": {"type": "move", "ease": "Wobbly"}}]}]})");
  // The error holds the path of the bad value inside the scene's JSON, down to the key.
  EXPECT_NE(error.find("/objects/0/components/0/animation/ease"), std::string::npos) << error;

  // A number out of range is caught when the animation is built, and nothing moves.
  LogCapture log;
  // This load succeeds although both animations are unusable: their errors go to the log, which is
  // why the capture is set up first.
  ASSERT_EQ(Load(R"({"objects": [
    {"name": "B", "components": [{"type": "TweenAnimation",
      "animation": {"type": "move", "to": [1, 0], "loops": -4}}]},
    {"name": "C", "components": [{"type": "TweenAnimation",
      "animation": {"type": "fill", "amount": 0.5}}]}]})"),
            "");
  Frames(30);
  EXPECT_TRUE(log.ContainsSubstring("TweenAnimation on B: /animation/loops"));
  EXPECT_TRUE(log.ContainsSubstring("TweenAnimation on C: a fill needs an image"));
  EXPECT_EQ(Find("B")->transform().position(), (Vec3{0, 0, 0}));
}

// Casting the index to the enum needs enumerators numbered from 0 without gaps, in the order of
// the names.
TEST(TweenReflect, EnumNamesMatchTheCanonicalNames) {
  for (int i = 0; i < int(std::size(EnumTraits<Ease>::names)); ++i)
    EXPECT_EQ(EnumTraits<Ease>::names[i], EaseName(Ease(i)));
  // Ties the length of the table to the last enumerator; a new ease named after InOutBounce means
  // this line has to change as well.
  EXPECT_EQ(std::size(EnumTraits<Ease>::names), size_t(Ease::InOutBounce) + 1);
  for (int i = 0; i < int(std::size(EnumTraits<TweenAnimationType>::names)); ++i)
    EXPECT_EQ(EnumTraits<TweenAnimationType>::names[i],
              TweenAnimationTypeName(TweenAnimationType(i)));
}

}  // namespace
}  // namespace ink
