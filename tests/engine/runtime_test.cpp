// The runtime's contract: lifecycle order, handles, scenes, time, routines, delayed calls.
#include "engine/core/runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/check.h"
#include "engine/core/log.h"
#include "engine/core/type_registry.h"

namespace ink {
namespace {

// Equal to the fixed step these tests run with, so at normal time scale one frame brings one
// FixedUpdate.
constexpr double kFrame = 1.0 / 60.0;

// One list shared by all recorders, which is what makes the order of callbacks across several
// objects visible. Being static it outlives each test, so the fixture clears it.
std::vector<std::string>& Journal() {
  static std::vector<std::string> j;
  return j;
}

// Writes every callback it hears to the journal, tagged with its object's name.
class Recorder : public Component {
 public:
  std::string Who() const { return object().name(); }
  void Awake() override { Journal().push_back(Who() + ".Awake"); }
  void OnEnable() override { Journal().push_back(Who() + ".OnEnable"); }
  void Start() override { Journal().push_back(Who() + ".Start"); }
  // The per-frame hooks only count. Keeping them out of the journal lets tests compare it exactly,
  // however many frames have run.
  void FixedUpdate() override { ++fixedUpdates; }
  void Update() override { ++updates; }
  void OnDisable() override { Journal().push_back(Who() + ".OnDisable"); }
  void OnDestroy() override { Journal().push_back(Who() + ".OnDestroy"); }
  void OnApplicationQuit() override { Journal().push_back(Who() + ".OnApplicationQuit"); }
  int updates = 0;
  int fixedUpdates = 0;
};

// Remembers another object and checks at Awake that it is already there.
class Pointer : public Component {
 public:
  // One handle to an object and one to a component, so that copying a tree is tested for both
  // kinds.
  ObjectRef target;
  Ref<Recorder> recorder;
  bool targetAliveAtAwake = false;
  void Awake() override { targetAliveAtAwake = target.alive(); }
  // Hands both handles to the visitor by name. The flag is not visited, since Awake sets it for
  // each object.
  void Reflect(FieldVisitor& v) override {
    v("target", target);
    v("recorder", recorder);
  }
};

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override { Journal().clear(); }
  void Frames(int n, double dt = kFrame) {
    for (int i = 0; i < n; ++i) rt.Frame(dt);
  }
  // Made anew for each test and gone before the next fixture is built, as only one runtime may
  // exist at a time.
  Runtime rt;
};

TEST_F(RuntimeTest, AwakeAndOnEnableRunAtOnceStartBeforeFirstUpdate) {
  Object& o = rt.CreateObject("A");
  auto* r = o.AddComponent<Recorder>();
  // Checked before any frame has run: AddComponent itself calls Awake and OnEnable before it
  // returns on an active object.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"A.Awake", "A.OnEnable"}));
  EXPECT_FALSE(r->started());
  rt.Frame(kFrame);
  EXPECT_EQ(Journal().back(), "A.Start");
  EXPECT_EQ(r->updates, 1);
}

TEST_F(RuntimeTest, EveryObjectOfABatchWakesBeforeAnyStarts) {
  // The loader builds into the scene id it is given and returns an empty string on success or an
  // error text. Callbacks are held back until it has returned.
  rt.SetSceneLoader([&](std::string_view, Id scene) {
    for (const char* name : {"A", "B", "C"}) rt.CreateObject(name, scene).AddComponent<Recorder>();
    EXPECT_TRUE(Journal().empty()) << "nothing wakes while the scene is being built";
    return std::string();
  });
  ASSERT_EQ(rt.LoadSceneNow("Level"), "");
  rt.Frame(kFrame);
  // Awake and OnEnable run as a pair for each object, in creation order. The first Start comes
  // only after the last pair, so Start may rely on every object of the scene being awake.
  EXPECT_EQ(Journal(),
            (std::vector<std::string>{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable", "C.Awake",
                                      "C.OnEnable", "A.Start", "B.Start", "C.Start"}));
}

TEST_F(RuntimeTest, InactiveObjectWakesOnFirstActivationAndDisableStopsRoutines) {
  Object& o = rt.CreateObject("A");
  // Deactivated before the component is added, which is what puts off its Awake until the first
  // activation.
  o.SetActive(false);
  auto* r = o.AddComponent<Recorder>();
  EXPECT_TRUE(Journal().empty());
  rt.Frame(kFrame);
  EXPECT_EQ(r->updates, 0);
  o.SetActive(true);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"A.Awake", "A.OnEnable"}));
  rt.Frame(kFrame);
  EXPECT_EQ(r->updates, 1);
  o.SetActive(false);
  EXPECT_EQ(Journal().back(), "A.OnDisable");
  rt.Frame(kFrame);
  EXPECT_EQ(r->updates, 1);
}

TEST_F(RuntimeTest, DeactivatingAParentDisablesActiveChildrenOnly) {
  Object& parent = rt.CreateObject("P");
  Object& child = rt.CreateObject("C");
  Object& sleeping = rt.CreateObject("S");
  child.transform().SetParent(&parent.transform());
  sleeping.transform().SetParent(&parent.transform());
  // Put to sleep before its recorder is added, so that component never wakes and has no OnDisable
  // to hear when the parent goes inactive.
  sleeping.SetActive(false);
  parent.AddComponent<Recorder>();
  child.AddComponent<Recorder>();
  sleeping.AddComponent<Recorder>();
  // Drops the Awake and OnEnable entries of the set-up, leaving only what the deactivation causes.
  Journal().clear();
  parent.SetActive(false);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"P.OnDisable", "C.OnDisable"}));
  // Deactivating a parent changes whether the child is active in the hierarchy but not the child's
  // own flag.
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_TRUE(child.activeSelf());
}

TEST_F(RuntimeTest, DestroyHappensAtEndOfFrameAndKillsHandles) {
  Object& o = rt.CreateObject("A");
  auto* r = o.AddComponent<Recorder>();
  ObjectRef handle = o.ref();
  Ref<Recorder> comp(r);
  // Only marks the object. It stays usable for the rest of the frame, so code that still holds it
  // can finish its work.
  rt.Destroy(handle);
  EXPECT_TRUE(handle.alive()) << "still there until the frame ends";
  rt.Frame(kFrame);
  EXPECT_FALSE(handle.alive());
  EXPECT_FALSE(comp.alive());
  EXPECT_FALSE(static_cast<bool>(comp));
  // Using a dead handle throws instead of reaching into a component that is gone.
  EXPECT_THROW(comp->updates++, DeadHandleError);
  EXPECT_EQ(Journal().back(), "A.OnDestroy");
  // The slot is reused, but the old handle stays dead.
  Object& again = rt.CreateObject("B");
  // The index is the same as before, so only the generation in the id tells the old handle from
  // the new object.
  EXPECT_EQ(again.id().index, handle.id().index);
  EXPECT_FALSE(handle.alive());
}

TEST_F(RuntimeTest, DelayedDestroyWaitsInGameTime) {
  Object& o = rt.CreateObject("A");
  rt.Destroy(o.ref(), 0.5);
  ObjectRef h = o.ref();
  // 29 frames make about 0.483 seconds, short of the 0.5 asked for, and two more make about 0.517.
  // Frame 30 itself is not checked, because the rounding of the summed time could put it on either
  // side.
  Frames(29);
  EXPECT_TRUE(h.alive());
  Frames(2);
  EXPECT_FALSE(h.alive());
}

TEST_F(RuntimeTest, SceneLoadHappensAtFrameEndAndKeepsPersistentObjects) {
  int loads = 0;
  rt.SetSceneLoader([&](std::string_view name, Id scene) {
    ++loads;
    rt.CreateObject(std::string(name) + "Root", scene);
    return std::string();
  });
  ASSERT_EQ(rt.LoadSceneNow("One"), "");
  ObjectRef root = rt.Find("OneRoot");
  Object& kept = rt.CreateObject("Kept");
  kept.AddComponent<Recorder>();
  // Kept was created in the scene that is about to be unloaded; this call is what lets it survive
  // the change.
  rt.DontDestroyOnLoad(kept);
  LogCapture log;
  // Only files the request, unlike LoadSceneNow, so the old root is still alive on the next line.
  // The swap takes place at the end of the frame.
  rt.LoadScene("Two");
  EXPECT_TRUE(root.alive());
  rt.Frame(kFrame);
  EXPECT_FALSE(root.alive()) << "objects of an unloaded scene read as not alive";
  EXPECT_TRUE(kept.ref().alive());
  EXPECT_NE(rt.Find("TwoRoot"), nullptr);
  EXPECT_EQ(rt.Find("Kept"), &kept);
  EXPECT_TRUE(log.Contains("Loaded scene \"Two\""));
  EXPECT_EQ(loads, 2);
}

TEST_F(RuntimeTest, AFailedSceneLoadKeepsTheCurrentScene) {
  bool fail = false;
  rt.SetSceneLoader([&](std::string_view, Id scene) {
    // The object is built before the error is returned, so a failed load leaves a half-made scene
    // that the runtime has to throw away unwoken.
    rt.CreateObject("Built", scene).AddComponent<Recorder>();
    return fail ? std::string("bad data") : std::string();
  });
  ASSERT_EQ(rt.LoadSceneNow("Good"), "");
  ObjectRef built = rt.Find("Built");
  fail = true;
  Journal().clear();
  LogCapture log;
  EXPECT_EQ(rt.LoadSceneNow("Broken"), "bad data");
  EXPECT_TRUE(built.alive());
  EXPECT_TRUE(Journal().empty()) << "nothing of the broken scene woke";
  // Just the recorder of the good scene is left; the one built for the broken scene is not found.
  EXPECT_EQ(rt.FindObjectsOfType<Recorder>().size(), 1u);
  EXPECT_TRUE(log.ContainsSubstring("scene \"Broken\" not loaded: bad data"));
}

// A kind found only through a subclass, for the searches below.
class Overlayish : public Component {};
class SpecialOverlay : public Overlayish {};

// Searches for a kind nobody holds answer without walking the scene; the answer must follow
// every way such a component comes and goes, active or not, in this runtime or the next.
TEST_F(RuntimeTest, SearchesForAKindFollowItAsItComesAndGoes) {
  rt.CreateObject("Plain").AddComponent<Recorder>();
  // The search that finds nothing must come first. A remembered "nobody has it" would then show up
  // as a wrong answer once the hidden object gets its component.
  EXPECT_TRUE(rt.FindObjectsOfType<Overlayish>(true).empty());
  EXPECT_EQ(rt.FindObjectOfType<Overlayish>(true), nullptr);

  Object& hidden = rt.CreateObject("Hidden");
  hidden.SetActive(false);
  auto* special = hidden.AddComponent<SpecialOverlay>();
  EXPECT_TRUE(rt.FindObjectsOfType<Overlayish>().empty()) << "inactive";
  EXPECT_EQ(rt.FindObjectOfType<Overlayish>(true), special);
  hidden.SetActive(true);
  EXPECT_EQ(rt.FindObjectOfType<Overlayish>(), special) << "shown after a search found none";

  rt.Destroy(hidden.ref());
  Frames(1);
  EXPECT_TRUE(rt.FindObjectsOfType<Overlayish>(true).empty());
  auto* again = rt.CreateObject("Again").AddComponent<SpecialOverlay>();
  EXPECT_EQ(rt.FindObjectOfType<Overlayish>(), again) << "the kind came back";
  // Destroys the component but not its object, a different way out from the object's destruction
  // above, and the search must notice it as well.
  rt.Destroy(again);
  Frames(1);
  EXPECT_EQ(rt.FindObjectOfType<Overlayish>(true), nullptr) << "a component destroyed alone";
}

TEST_F(RuntimeTest, ASearchAnsweredInOneRuntimeIsAskedAgainInTheNext) {
  rt.CreateObject("Holder").AddComponent<SpecialOverlay>();
  // An earlier test in the same process may have ended with "none" as the answer for this kind. If
  // that answer were kept beyond its runtime, the size here would be 0.
  EXPECT_EQ(rt.FindObjectsOfType<Overlayish>().size(), 1u);
}

TEST_F(RuntimeTest, InstantiateRemapsInnerHandlesAndWakesTreeBeforeStart) {
  // Objects in the prototype scene are templates: they do not wake, searches skip them, and
  // Instantiate copies from them.
  Object& proto = rt.CreateObject("Proto", rt.prototypeScene());
  Object& part = rt.CreateObject("Part", rt.prototypeScene());
  part.transform().SetParent(&proto.transform());
  auto* rec = part.AddComponent<Recorder>();
  Object& outside = rt.CreateObject("Outside");
  auto* p = proto.AddComponent<Pointer>();
  p->target = part.ref();
  p->recorder = rec;
  EXPECT_TRUE(Journal().empty()) << "prototypes never wake";

  Object& a = rt.Instantiate(proto);
  Object& b = rt.Instantiate(proto);
  auto* pa = a.GetComponent<Pointer>();
  auto* pb = b.GetComponent<Pointer>();
  // The prototype's handle named its own child. In each copy it must name that copy's child, or
  // all copies would share the prototype's part.
  EXPECT_EQ(pa->target.get(), &a.transform().GetChild(0).object());
  EXPECT_EQ(pb->target.get(), &b.transform().GetChild(0).object());
  EXPECT_EQ(pa->recorder.get(), a.transform().GetChild(0).object().GetComponent<Recorder>());
  // The whole tree is copied before the first Awake runs, so a component may use its inner handles
  // there.
  EXPECT_TRUE(pa->targetAliveAtAwake);

  // A handle to something outside the tree is kept as it is.
  p->target = outside.ref();
  Object& c = rt.Instantiate(proto);
  EXPECT_EQ(c.GetComponent<Pointer>()->target.get(), &outside);
  // The three copies a, b and c count; the Pointer on the prototype does not.
  EXPECT_EQ(rt.FindObjectsOfType<Pointer>().size(), 3u) << "prototypes are not found";
}

TEST_F(RuntimeTest, TransformHierarchyKeepsWorldPoseOnRequest) {
  Object& parent = rt.CreateObject("P");
  parent.transform().SetLocalPosition({2, 0, 0});
  parent.transform().SetLocalRotation(90);
  parent.transform().SetLocalScale({2, 2, 1});
  Object& child = rt.CreateObject("C");
  child.transform().SetLocalPosition({1, 0, 0});

  // With true, the local values are worked out anew so the child stays at world (1, 0). Relative
  // to the parent it is at (-1, 0); turned back by 90 degrees that is (0, 1), and divided by scale
  // 2 it becomes (0, 0.5).
  child.transform().SetParent(&parent.transform(), true);
  Vec3 p = child.transform().position();
  EXPECT_NEAR(p.x, 1, 1e-5);
  EXPECT_NEAR(p.y, 0, 1e-5);
  Vec3 local = child.transform().localPosition();
  EXPECT_NEAR(local.x, 0, 1e-5);
  EXPECT_NEAR(local.y, 0.5, 1e-5);
  EXPECT_NEAR(child.transform().localScale().x, 0.5, 1e-5);

  parent.transform().SetPosition({0, 0, 0});
  p = child.transform().position();
  // The local (0, 0.5) is scaled to (0, 1) and turned by 90 degrees to (-1, 0), with the parent
  // now at the origin.
  EXPECT_NEAR(p.x, -1, 1e-5);
  EXPECT_NEAR(p.y, 0, 1e-5);
  EXPECT_NEAR(child.transform().rotation(), 0, 1e-5) << "world rotation kept at parenting";
  parent.transform().SetRotation(120);
  // The child took a local rotation of -90 to keep its world rotation at 0, so a parent at 120
  // gives 30.
  EXPECT_NEAR(child.transform().rotation(), 30, 1e-5);

  Object& other = rt.CreateObject("O");
  // With false, the local (0, 0.5) is kept as it is and the world position follows from the new
  // parent, which stands at the origin.
  child.transform().SetParent(&other.transform(), false);
  EXPECT_NEAR(child.transform().position().y, 0.5, 1e-5) << "local values kept";
  EXPECT_EQ(child.Path(), "O/C");
  EXPECT_EQ(other.transform().Find("C"), &child.transform());
}

TEST_F(RuntimeTest, FindsByNameTagTypeAndPath) {
  Object& a = rt.CreateObject("Enemy1");
  a.SetTag("Enemy");
  Object& b = rt.CreateObject("Enemy2");
  b.SetTag("Enemy");
  b.AddComponent<Recorder>();
  Object& child = rt.CreateObject("Eye");
  child.transform().SetParent(&b.transform());
  Object& hidden = rt.CreateObject("Hidden");
  hidden.SetTag("Enemy");
  hidden.AddComponent<Recorder>();
  hidden.SetActive(false);

  EXPECT_EQ(rt.Find("Enemy2"), &b);
  EXPECT_EQ(rt.Find("Enemy2/Eye"), &child);
  EXPECT_EQ(rt.Find("Hidden"), nullptr) << "finding by name sees active objects";
  // Three objects carry the tag, but the inactive one is left out.
  EXPECT_EQ(rt.FindObjectsWithTag("Enemy").size(), 2u);
  EXPECT_EQ(rt.FindObjectsOfType<Recorder>().size(), 1u);
  EXPECT_EQ(rt.FindObjectsOfType<Recorder>(true).size(), 2u);
  // Unlike Find, this lookup also returns inactive objects.
  EXPECT_EQ(rt.FindByPath("Hidden", rt.activeScene()), &hidden);
  EXPECT_EQ(rt.Find("Enemy2", rt.persistentScene()), nullptr);
}

// ---- time ----

class Waiter : public Component {
 public:
  std::vector<std::string> log;
  Routine GameWait() {
    co_await WaitForSeconds{0.5};
    log.push_back("game");
  }
  Routine RealWait() {
    co_await WaitForSecondsRealtime{0.5};
    log.push_back("real");
  }
  Routine Nested() {
    log.push_back("outer-begin");
    // Waiting on another routine resumes this one only after the inner one has finished, including
    // its own waits.
    co_await Inner();
    log.push_back("outer-end");
  }
  Routine Inner() {
    co_await NextFrame{};
    log.push_back("inner");
  }
  // Holds only the pointer and reads it whenever the condition is checked, so the flag must
  // outlive the routine.
  Routine Until(bool* flag) {
    co_await WaitUntil{[flag] { return *flag; }};
    log.push_back("until");
  }
  Routine Throws() {
    // The wait moves the throw out of StartCoroutine and into a later frame, where the runtime has
    // to catch it.
    co_await NextFrame{};
    throw std::runtime_error("boom");
  }
};

TEST_F(RuntimeTest, GameWaitsFreezeAtTimeScaleZeroRealWaitsDoNot) {
  auto* w = rt.CreateObject("W").AddComponent<Waiter>();
  w->StartCoroutine(w->GameWait());
  w->StartCoroutine(w->RealWait());
  Time::SetTimeScale(0);
  // One real second passes while game time stands still, so the realtime wait of 0.5 ends and the
  // game wait makes no progress.
  Frames(60);
  EXPECT_EQ(w->log, std::vector<std::string>{"real"});
  Time::SetTimeScale(1);
  Frames(29);
  EXPECT_EQ(w->log.size(), 1u);
  Frames(2);
  EXPECT_EQ(w->log, (std::vector<std::string>{"real", "game"}));
}

TEST_F(RuntimeTest, RoutinesNestRunAtOnceAndWaitFrames) {
  auto* w = rt.CreateObject("W").AddComponent<Waiter>();
  bool flag = false;
  w->StartCoroutine(w->Nested());
  w->StartCoroutine(w->Until(&flag));
  EXPECT_EQ(w->log, std::vector<std::string>{"outer-begin"}) << "runs up to its first wait at once";
  // One frame is enough for both levels: when the inner routine ends, the outer one goes on in the
  // same frame.
  rt.Frame(kFrame);
  EXPECT_EQ(w->log, (std::vector<std::string>{"outer-begin", "inner", "outer-end"}));
  flag = true;
  rt.Frame(kFrame);
  EXPECT_EQ(w->log.back(), "until");
  // Finished routines leave the scheduler, so the count returns to zero.
  EXPECT_EQ(rt.scheduler().RoutineCount(), 0u);
}

TEST_F(RuntimeTest, RoutinesEndWithTheirObject) {
  Object& a = rt.CreateObject("A");
  auto* w = a.AddComponent<Waiter>();
  w->StartCoroutine(w->GameWait());
  // Going inactive removes the routine for good; the code below has to start a new one after the
  // object is active again.
  a.SetActive(false);
  EXPECT_EQ(rt.scheduler().RoutineCount(), 0u) << "deactivation stops routines";
  a.SetActive(true);
  w->StartCoroutine(w->GameWait());
  rt.Destroy(a.ref());
  Frames(60);
  EXPECT_EQ(rt.scheduler().RoutineCount(), 0u);
}

TEST_F(RuntimeTest, ARoutineThatThrowsIsLoggedAndTheFrameGoesOn) {
  auto* w = rt.CreateObject("W").AddComponent<Waiter>();
  LogCapture log;
  w->StartCoroutine(w->Throws());
  // Started after the one that throws, so its log entry proves that the exception did not stop the
  // routines behind it. The 40 frames cover its wait of 0.5 seconds, which takes about 30.
  w->StartCoroutine(w->GameWait());
  Frames(40);
  EXPECT_TRUE(log.ContainsSubstring("boom"));
  EXPECT_EQ(w->log, std::vector<std::string>{"game"});
}

TEST_F(RuntimeTest, FixedStepsFollowScaledTimeWithACap) {
  auto* r = rt.CreateObject("A").AddComponent<Recorder>();
  // Spends the first frame, in which Start runs, before counting, so the figures below compare
  // running frames only.
  rt.Frame(kFrame);  // start
  int before = r->fixedUpdates;
  Frames(60);
  EXPECT_EQ(r->fixedUpdates - before, 60);
  Time::SetTimeScale(0.5f);
  before = r->fixedUpdates;
  Frames(60);
  EXPECT_EQ(r->fixedUpdates - before, 30);
  Time::SetTimeScale(0);
  before = r->fixedUpdates;
  Frames(60);
  EXPECT_EQ(r->fixedUpdates - before, 0);
  Time::SetTimeScale(1);
  before = r->fixedUpdates;
  const double timeBefore = Time::time();
  rt.Frame(0.25);  // a long hitch: 15 steps due, the cap runs 3
  EXPECT_EQ(r->fixedUpdates - before, 3);
  EXPECT_NEAR(Time::time() - timeBefore, 3 * Time::fixedDeltaTime(), 1e-6)
      << "game time slows down with the steps";
  // deltaTime reports the shortened frame as well, 3/60 = 0.05 seconds instead of 0.25, so Update
  // and FixedUpdate agree on how much time went by.
  EXPECT_NEAR(Time::deltaTime(), 3 * Time::fixedDeltaTime(), 1e-6);
  rt.Frame(kFrame);
  // Three capped steps plus one for the normal frame. The other 12 steps of the hitch are dropped,
  // not made up later.
  EXPECT_EQ(r->fixedUpdates - before, 4) << "no backlog carried into the next frame";
}

// Components without a per-frame hook are skipped by the frame; one that has it, however it
// came by it, is never skipped.
class LateOnly : public Component {
 public:
  int lates = 0;

 private:
  // Private on purpose of the test: the hook must be found and called even where outside code
  // could not name it.
  void LateUpdate() override { ++lates; }
};
// Overrides nothing itself, so its hooks can be found only through its base class.
class RecorderChild : public Recorder {};

TEST_F(RuntimeTest, EveryHookATypeHasRunsAndOnlyThose) {
  struct Case {
    const char* what;
    // Bit masks with one bit for each per-frame hook. Recorder also overrides OnEnable, Start and
    // others, but those add no bit.
    uint8_t phases, want;
  } cases[] = {
      {"none", TypeOf<Pointer>().phases, 0},
      {"its own", TypeOf<Recorder>().phases, kFixedUpdatePhase | kUpdatePhase},
      {"inherited", TypeOf<RecorderChild>().phases, kFixedUpdatePhase | kUpdatePhase},
      {"private", TypeOf<LateOnly>().phases, kLateUpdatePhase},
  };
  for (const Case& c : cases) EXPECT_EQ(c.phases, c.want) << c.what;
  auto* child = rt.CreateObject("A").AddComponent<RecorderChild>();
  auto* late = rt.CreateObject("B").AddComponent<LateOnly>();
  Frames(3);
  EXPECT_EQ(child->updates, 3);
  EXPECT_EQ(child->fixedUpdates, 3);
  EXPECT_EQ(late->lates, 3);
}

TEST_F(RuntimeTest, DelayedAndRepeatingCallsInBothClocks) {
  Object& o = rt.CreateObject("A");
  auto* r = o.AddComponent<Recorder>();
  int once = 0, real = 0, repeat = 0;
  r->Invoke([&] { ++once; }, 0.5);
  r->Invoke([&] { ++real; }, 0.5, Clock::Real);
  // First call after 0.1 seconds, then one every 0.2.
  TimerId rep = r->InvokeRepeating([&] { ++repeat; }, 0.1, 0.2);
  // Stops the game clock with all three calls pending, so only the one on the real clock can come
  // due in the next 60 frames.
  Time::SetTimeScale(0);
  Frames(60);
  EXPECT_EQ(once, 0);
  EXPECT_EQ(real, 1);
  Time::SetTimeScale(1);
  Frames(60);  // one second: repeats at 0.1, 0.3, 0.5, 0.7, 0.9
  EXPECT_EQ(once, 1);
  EXPECT_EQ(repeat, 5);
  r->CancelInvoke(rep);
  Frames(60);
  EXPECT_EQ(repeat, 5);
  r->Invoke([&] { ++once; }, 0.1);
  // Destroyed before the 0.1 seconds are up, while the call is still pending. The 30 frames that
  // follow would be ample time for it to fire.
  rt.Destroy(o.ref());
  Frames(30);
  EXPECT_EQ(once, 1) << "a call owned by a destroyed component is dropped";
}

TEST_F(RuntimeTest, CallbacksThatThrowAreLoggedAndOthersStillRun) {
  struct Bad : Component {
    void Update() override { throw std::runtime_error("bad update"); }
  };
  rt.CreateObject("Bad").AddComponent<Bad>();
  auto* good = rt.CreateObject("Good").AddComponent<Recorder>();
  LogCapture log;
  // Two frames, so the check also shows that a throw in one frame does not keep the others from
  // updating in the next.
  Frames(2);
  EXPECT_EQ(good->updates, 2);
  EXPECT_TRUE(log.ContainsSubstring("bad update"));
}

TEST_F(RuntimeTest, QuitCallsEveryLiveComponentOnce) {
  rt.CreateObject("A").AddComponent<Recorder>();
  rt.CreateObject("B").AddComponent<Recorder>();
  Journal().clear();
  rt.Quit();
  // The second call must add nothing to the journal.
  rt.Quit();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"A.OnApplicationQuit", "B.OnApplicationQuit"}));
}

TEST_F(RuntimeTest, PostsFromOtherThreadsRunOnTheFrame) {
  int ran = 0;
  std::thread worker([&] { rt.mainThread().Post([&] { ++ran; }); });
  // Joining makes sure the post has been queued before the frame runs. The counter is touched only
  // on this thread, so it needs no atomic.
  worker.join();
  EXPECT_EQ(ran, 0);
  rt.Frame(kFrame);
  EXPECT_EQ(ran, 1);
}

TEST(RandomTest, DeterministicAndInRange) {
  RandomSource a(42), b(42);
  bool sawMin = false, sawMax = false;
  for (int i = 0; i < 2000; ++i) {
    int x = a.Range(3, 7);
    ASSERT_EQ(x, b.Range(3, 7));
    ASSERT_GE(x, 3);
    ASSERT_LT(x, 7) << "the upper bound of the int range is exclusive";
    // With 2000 draws from the four values 3 to 6, both ends are bound to turn up unless the range
    // is cut short.
    sawMin |= x == 3;
    sawMax |= x == 6;
    float f = a.Range(-1.0f, 1.0f);
    ASSERT_EQ(f, b.Range(-1.0f, 1.0f));
    ASSERT_GE(f, -1.0f);
    ASSERT_LE(f, 1.0f);
    Vec3 p = a.InsideUnitSphere();
    // The result is not needed, but b has to make the same draws as a, or the two would fall out
    // of step on the next pass.
    b.InsideUnitSphere();
    ASSERT_LE(p.x * p.x + p.y * p.y + p.z * p.z, 1.0f);
  }
  EXPECT_TRUE(sawMin && sawMax);
  EXPECT_EQ(a.Range(5, 5), 5);
  // An empty or reversed range gives its lower bound instead of failing.
  EXPECT_EQ(a.Range(5, 2), 5);
}

TEST(FormatTest, IndexedAndSequentialArguments) {
  EXPECT_EQ(Format("{0} was unsuccessful\n{1}: {2}", "FetchComplete", "LastFetchStatus", 2),
            "FetchComplete was unsuccessful\nLastFetchStatus: 2");
  EXPECT_EQ(Format("{} and {}", 1, true), "1 and True");
  // A placeholder that is not a number stays in the text as written, while an index with no
  // argument turns into nothing.
  EXPECT_EQ(Format("{name} {5}", 1), "{name} ");
}

// Checks stay on in the test build: a second runtime is our own bug, and says where it was made.
TEST(RuntimeDeathTest, ASecondRuntimeAtOnceIsOurBug) {
#if !INKFALL_CHECKS
  GTEST_SKIP() << "checks are compiled out in this build (-DINKFALL_CHECKS=OFF)";
#else
  // In this style the child process starts the test program afresh and runs only this test, which
  // keeps threads of the parent out of it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Both runtimes are made inside the child process. The test uses no fixture, since RuntimeTest
  // would already hold a runtime. The pattern also asks for the source file and a line number, so
  // the message must say where the check stands.
  EXPECT_DEATH(
      {
        Runtime first;
        Runtime second;
      },
      "Check failed: !current_: only one runtime at a time \\(.*runtime\\.cpp:[0-9]+\\)");
#endif
}

}  // namespace
}  // namespace ink
