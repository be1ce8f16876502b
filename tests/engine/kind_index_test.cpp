// Searches by type go through the runtime's index of components by type: they must find what
// a walk over every object finds, in the same order (replays and level checks depend on it),
// as components come and go, objects are deactivated, scenes change and runtimes follow.
#include "engine/core/kind_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/core/runtime.h"

namespace ink {
namespace {

constexpr double kFrame = 1.0 / 60.0;

class Shape : public Component {};  // the kind searched for, through its subclasses
class Round : public Shape {};
class Square : public Shape {};
class Other : public Component {};

std::vector<std::string> Names(const std::vector<Shape*>& found) {
  std::vector<std::string> out;
  for (Shape* s : found)
    out.push_back(s->object().name() + (dynamic_cast<Round*>(s) ? ".round" : ".square"));
  return out;
}

using Expected = std::vector<std::string>;

class KindIndexTest : public ::testing::Test {
 protected:
  Expected Shapes(bool includeInactive = false, Id scene = {}) {
    return Names(rt.FindObjectsOfType<Shape>(includeInactive, scene));
  }
  Runtime rt;
};

TEST_F(KindIndexTest, FindsInObjectOrderThenInAddOrderAcrossTheTypesOfAKind) {
  Object& a = rt.CreateObject("a");
  a.AddComponent<Square>();
  a.AddComponent<Other>();
  Object& b = rt.CreateObject("b");
  b.AddComponent<Round>();
  a.AddComponent<Round>();  // added later to the older object: still before b's
  Object& c = rt.CreateObject("c");
  c.AddComponent<Square>();

  EXPECT_EQ(Shapes(), (Expected{"a.square", "a.round", "b.round", "c.square"}));
  EXPECT_EQ(rt.FindObjectsOfType<Round>().size(), 2u);
  EXPECT_EQ(rt.FindObjectOfType<Round>(), a.GetComponent<Round>());
  EXPECT_EQ(rt.FindObjectOfType<Shape>(), a.GetComponent<Square>());
  EXPECT_EQ(rt.FindObjectsOfType<Other>().size(), 1u);

  rt.Destroy(a.GetComponent<Square>());
  EXPECT_EQ(rt.FindObjectOfType<Shape>(), a.GetComponent<Round>())
      << "a component on its way out is not found, even before the frame ends";
}

// Spawns a round object from its Update and looks for it at once.
class Spawner : public Component {
 public:
  void Update() override {
    if (spawned) return;
    spawned = true;
    Object& o = Runtime::Get().CreateObject("spawned");
    Round* made = o.AddComponent<Round>();
    std::vector<Shape*> found = Runtime::Get().FindObjectsOfType<Shape>();
    foundAtOnce = !found.empty() && found.back() == made;
  }
  bool spawned = false;
  bool foundAtOnce = false;
};

TEST_F(KindIndexTest, AnObjectMadeInTheFrameIsFoundBeforeItStarts) {
  rt.CreateObject("old").AddComponent<Square>();
  Spawner* spawner = rt.CreateObject("spawner").AddComponent<Spawner>();
  rt.Frame(kFrame);
  EXPECT_TRUE(spawner->foundAtOnce);
  EXPECT_EQ(Shapes(), (Expected{"old.square", "spawned.round"}));
}

// Destroys every other shape of a search's result while walking it, and one component alone.
class Culler : public Component {
 public:
  void Update() override {
    if (done) return;
    done = true;
    bool odd = false;
    for (Shape* s : Runtime::Get().FindObjectsOfType<Shape>()) {
      if (odd) Destroy(s->objectRef());
      odd = !odd;
    }
  }
  bool done = false;
};

TEST_F(KindIndexTest, DestroyingWhileWalkingAResultLeavesTheRestInOrder) {
  // Enough to make the index sweep its dead entries on the way.
  std::vector<ObjectRef> made;
  for (int i = 0; i < 100; ++i) {
    Object& o = rt.CreateObject("s" + std::to_string(i));
    if (i % 3 == 0)
      o.AddComponent<Square>();
    else
      o.AddComponent<Round>();
    made.push_back(o.ref());
  }
  rt.CreateObject("culler").AddComponent<Culler>();
  rt.Frame(kFrame);

  std::vector<Shape*> left = rt.FindObjectsOfType<Shape>();
  ASSERT_EQ(left.size(), 50u);
  for (size_t i = 0; i < left.size(); ++i) EXPECT_EQ(&left[i]->object(), made[2 * i].get());

  // New objects reuse the freed slots; they still come after the older ones.
  for (int i = 0; i < 40; ++i) rt.Destroy(made[size_t(2 * i)]);
  rt.Frame(kFrame);
  rt.CreateObject("late").AddComponent<Round>();
  Expected names = Shapes();
  ASSERT_EQ(names.size(), 11u);
  EXPECT_EQ(names.back(), "late.round");
  EXPECT_EQ(names.front(), "s80.round");
}

TEST_F(KindIndexTest, InactiveObjectsAndTheirChildrenAreFoundOnlyWhenAsked) {
  Object& parent = rt.CreateObject("parent");
  parent.AddComponent<Square>();
  Object& child = rt.CreateObject("child");
  child.transform().SetParent(&parent.transform());
  child.AddComponent<Round>()->SetEnabled(false);  // disabled is still found

  EXPECT_EQ(Shapes(), (Expected{"parent.square", "child.round"}));
  parent.SetActive(false);
  EXPECT_TRUE(Shapes().empty());
  EXPECT_EQ(rt.FindObjectOfType<Shape>(), nullptr);
  EXPECT_EQ(Shapes(true), (Expected{"parent.square", "child.round"}));
  child.transform().SetParent(nullptr);
  EXPECT_EQ(Shapes(), (Expected{"child.round"})) << "out from under the inactive parent";
  parent.SetActive(true);
  EXPECT_EQ(Shapes(), (Expected{"parent.square", "child.round"}));
}

TEST_F(KindIndexTest, ASceneChangeDropsTheOldSceneKeepsThePersistentOneAndSeesTheStaging) {
  Expected duringLoad, stagingDuringLoad;
  rt.SetSceneLoader([&](std::string_view name, Id scene) {
    rt.CreateObject(std::string(name), scene).AddComponent<Round>();
    duringLoad = Shapes();
    stagingDuringLoad = Shapes(false, scene);
    return std::string();
  });
  ASSERT_EQ(rt.LoadSceneNow("one"), "");
  Object& kept = rt.CreateObject("kept");
  kept.AddComponent<Square>();
  rt.DontDestroyOnLoad(kept);
  rt.CreateObject("dropped").AddComponent<Square>();
  rt.Frame(kFrame);
  EXPECT_EQ(Shapes(), (Expected{"one.round", "kept.square", "dropped.square"}));

  rt.LoadScene("two");
  rt.Frame(kFrame);
  EXPECT_EQ(duringLoad, (Expected{"one.round", "kept.square", "dropped.square"}))
      << "a scene being built is not searched by default";
  EXPECT_EQ(stagingDuringLoad, (Expected{"two.round"}));
  EXPECT_EQ(Shapes(), (Expected{"kept.square", "two.round"}));
  EXPECT_EQ(Shapes(false, rt.persistentScene()), (Expected{"kept.square"}));
}

// What a search finds, worked out the slow way: every object in creation order, then its
// components in order.
Expected WalkEverything(const std::vector<ObjectRef>& made, bool includeInactive) {
  Runtime& rt = Runtime::Get();
  std::vector<Shape*> found;
  for (const ObjectRef& ref : made) {
    Object* o = ref.get();
    if (!o || o->destroyRequested() || o->dormant()) continue;
    if (o->scene() != rt.activeScene() && o->scene() != rt.persistentScene()) continue;
    if (!includeInactive && !o->activeInHierarchy()) continue;
    for (Shape* s : o->GetComponents<Shape>()) found.push_back(s);
  }
  return Names(found);
}

TEST_F(KindIndexTest, FindsWhatAWalkOverEveryObjectFindsThroughRandomChanges) {
  std::mt19937 random(17);
  auto pick = [&random](size_t n) { return size_t(random() % n); };
  std::vector<ObjectRef> made;
  auto anyLive = [&]() -> Object* {
    for (int tries = 0; tries < 8 && !made.empty(); ++tries)
      if (Object* o = made[pick(made.size())].get()) return o;
    return nullptr;
  };
  for (int step = 0; step < 600; ++step) {
    Object* o = anyLive();
    switch (pick(8)) {
      case 0:
      case 1: {
        Object& n = rt.CreateObject("o" + std::to_string(made.size()));
        if (o && pick(2)) n.transform().SetParent(&o->transform());
        made.push_back(n.ref());
        break;
      }
      case 2:
        if (o) o->AddComponent<Round>();
        break;
      case 3:
        if (o) o->AddComponent<Square>();
        break;
      case 4:
        if (o) o->AddComponent<Other>();
        break;
      case 5:
        if (o) rt.Destroy(o->ref());
        break;
      case 6:
        if (o && !o->components().empty())
          rt.Destroy(o->components()[pick(o->components().size())].get());
        break;
      case 7:
        if (o) o->SetActive(!o->activeSelf());
        break;
    }
    if (step % 7 == 0) rt.Frame(kFrame);
    for (bool inactive : {false, true})
      ASSERT_EQ(Shapes(inactive), WalkEverything(made, inactive))
          << "step " << step << (inactive ? " with inactive" : "");
  }
}

// A type found to be a Shape in one runtime, never met in the next.
class RareShape : public Shape {};

TEST(KindIndexAcrossRuntimesTest, ATypeMetOnlyInAnEarlierRuntimeIsNotAskedFor) {
  {
    Runtime first;
    first.CreateObject("round").AddComponent<Round>();
    first.CreateObject("rare").AddComponent<RareShape>();
    EXPECT_EQ(first.FindObjectsOfType<Shape>().size(), 2u);
  }
  Runtime second;
  EXPECT_EQ(second.FindObjectOfType<Shape>(), nullptr);
  Round* round = second.CreateObject("round").AddComponent<Round>();
  EXPECT_EQ(second.FindObjectsOfType<Shape>(), (std::vector<Shape*>{round}));
}

}  // namespace
}  // namespace ink
