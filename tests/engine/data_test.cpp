// Scenes and templates from JSON: every field kind, references, template instances, and the
// strict errors that name the file and the JSON path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/data/data_set.h"
#include "tests/support/files.h"

namespace ink {

// The order matters: EnumTraits below pairs each enumerator with a name by position, so "Afraid"
// at index 2 has to be Mood::Afraid.
enum class Mood { Calm, Angry, Afraid };
template <>
struct EnumTraits<Mood> {
  static constexpr const char* names[] = {"Calm", "Angry", "Afraid"};
};

// A plain struct rather than a component: it needs just a Reflect method to serve as the element
// of a list field. Its errors carry the list index in the path, as in /path/0/w.
struct Waypoint {
  Vec2 at;
  float wait = 0;
  // These strings are the JSON keys. A key that is not visited here is refused, which the
  // NestedUnknownField case uses with "w". A key left out keeps the member's default, so a
  // waypoint without "wait" is legal.
  void Reflect(FieldVisitor& v) {
    v("at", at);
    v("wait", wait);
  }
};

// Holds one member for each kind of field the tests read from JSON. The initial values are what
// remains when a scene omits the key, so they differ from the values the tests write.
class Sample : public Component {
 public:
  bool flag = false;
  // The default 3 is distinct from the template's 7, the override's 9 and the scene's -4, so a
  // value that was never read cannot pass for one that was.
  int count = 3;
  float speed = 1.5f;
  std::string label = "none";
  Vec2 offset;
  Vec3 start{0, 0, -1};
  Color tint;
  Mood mood = Mood::Calm;
  std::vector<int> numbers;
  std::vector<Waypoint> path;
  ObjectRef target;
  std::vector<ObjectRef> targets;
  Ref<Sample> peer;
  // Read together with the scene: the prototype is alive as soon as loading ends, and a missing
  // template file makes the scene fail.
  TemplateRef spawn;
  // Loading a scene checks just the name and that the file exists. The template itself is read
  // when LoadTemplate is called on the entry.
  std::vector<LazyTemplateRef> later;
  MethodBinding onClick;
  // Not passed to Reflect, so a scene cannot set it; it changes through Hit alone.
  int hits = 0;

  // Adds instead of assigning, so one call with 2 leaves 2 and a second call would show as 4. The
  // int parameter is what a binding's "arg" is checked against: true is refused with "Sample.Hit
  // takes int, not bool".
  void Hit(int n) { hits += n; }
  void Reflect(FieldVisitor& v) override {
    v("flag", flag);
    v("count", count);
    v("speed", speed);
    v("label", label);
    v("offset", offset);
    v("start", start);
    v("tint", tint);
    v("mood", mood);
    v("numbers", numbers);
    v("path", path);
    v("target", target);
    v("targets", targets);
    v("peer", peer);
    v("spawn", spawn);
    v("later", later);
    v("onClick", onClick);
  }
};
// A binding finds its method by the name given here. "Miss" is not listed, and the UnknownMethod
// case depends on that.
INK_COMPONENT(Sample) {
  t.Method("Hit", &Sample::Hit);
}

namespace {

namespace fs = std::filesystem;

// Gives each test a small project on disk, a runtime and a data set attached to it. Tests write
// JSON, load it by name through the runtime, then inspect the live objects or the returned error
// text.
class DataTest : public ::testing::Test {
 protected:
  // The order is needed: project.json must exist before LoadProject, which brings in the layer and
  // tag names that dot.json and the scenes use, and the data set must be attached before the
  // runtime can load scenes from it.
  void SetUp() override {
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "templates");
    Write("project.json", R"({"layers": {"8": "CantDrawOver"}, "tags": ["Enemy", "Friend"],
                             "ignoreCollisions": [["CantDrawOver", "UI"]]})");
    // The path "Dot/Eye" starts at the template's own root name. An instance may be renamed, so
    // the reference has to follow the cloned child and not the literal path.
    Write("templates/dot.json", R"({"name": "Dot", "tag": "Enemy", "layer": "CantDrawOver",
        "components": [{"type": "Sample", "count": 7, "target": "Dot/Eye"}],
        "children": [{"name": "Eye", "position": [0.1, 0.2]}]})");
    data = std::make_unique<DataSet>(dir.string());
    // An empty string means success. A fatal failure here makes GoogleTest skip the test body, so
    // no test runs against a half-loaded project.
    ASSERT_EQ(data->LoadProject(rt, &project), "");
    data->Attach(rt);
  }
  // Destroys the data set while the runtime it was attached to and the scratch directory still
  // exist.
  void TearDown() override { data.reset(); }
  void Write(const std::string& name, const std::string& text) { WriteText(dir / name, text); }
  // Returns "" on success, otherwise the error text. Each call overwrites the same Test.json, so
  // one test can load several scenes in turn, and errors name that file.
  std::string Load(const std::string& sceneJson) {
    Write("scenes/Test.json", sceneJson);
    return rt.LoadSceneNow("Test");
  }

  // Members are destroyed in reverse order, so being first keeps the directory until the runtime
  // and data set are gone.
  ScratchDir dir{"data"};
  Runtime rt;
  std::unique_ptr<DataSet> data;
  ProjectSettings project;
};

// A refers to B and B/Child, which come later in the file, so references can be resolved only
// after the objects they name have been created.
TEST_F(DataTest, ReadsEveryFieldKindAndResolvesReferences) {
  ASSERT_EQ(Load(R"({"objects": [
    {"name": "A", "tag": "Friend", "layer": "CantDrawOver", "position": [1, 2], "rotation": 30,
     "scale": 2, "components": [{"type": "Sample", "flag": true, "count": -4, "speed": 2,
       "label": "hi", "offset": [0.5, -0.5], "start": [1, 2, 3], "tint": "#ff800080",
       "mood": "Afraid", "numbers": [1, 2, 3], "path": [{"at": [1, 1], "wait": 0.5}, {"at": [2, 2]}],
       "target": "B/Child", "targets": ["A", "B"], "peer": "B", "spawn": "dot",
       "onClick": {"target": "B", "component": "Sample", "method": "Hit", "arg": 2}}]},
    {"name": "B", "active": false, "components": [{"type": "Sample", "enabled": false}],
     "children": [{"name": "Child"}]}
  ]})"),
            "");
  Object* a = rt.FindByPath("A", rt.activeScene());
  // B is inactive in the scene, and the lookup by path must find it all the same.
  Object* b = rt.FindByPath("B", rt.activeScene());
  ASSERT_TRUE(a && b);
  auto* s = a->GetComponent<Sample>();
  EXPECT_EQ(a->tag(), "Friend");
  EXPECT_EQ(a->layer(), 8);
  // Two numbers are enough for a position; z stays 0.
  EXPECT_EQ(a->transform().position(), (Vec3{1, 2, 0}));
  EXPECT_FLOAT_EQ(a->transform().localRotation(), 30);
  // A single number for scale applies to all three axes.
  EXPECT_EQ(a->transform().localScale(), (Vec3{2, 2, 2}));
  EXPECT_TRUE(s->flag);
  EXPECT_EQ(s->count, -4);
  EXPECT_EQ(s->label, "hi");
  EXPECT_EQ(s->offset, (Vec2{0.5f, -0.5f}));
  EXPECT_EQ(s->start, (Vec3{1, 2, 3}));
  // The digits of "#ff800080" are read in pairs as red, green, blue, alpha: ff, 80, 00, 80. Hex 80
  // is 128, so green and alpha are both 128/255, about 0.502.
  EXPECT_NEAR(s->tint.g, 128 / 255.0, 1e-6);
  EXPECT_NEAR(s->tint.a, 128 / 255.0, 1e-6);
  EXPECT_EQ(s->mood, Mood::Afraid);
  EXPECT_EQ(s->numbers, (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(s->path.size(), 2u);
  EXPECT_FLOAT_EQ(s->path[0].wait, 0.5f);
  EXPECT_EQ(s->path[1].at, (Vec2{2, 2}));
  EXPECT_EQ(s->target.get(), &b->transform().GetChild(0).object());
  ASSERT_EQ(s->targets.size(), 2u);
  EXPECT_EQ(s->targets[1].get(), b);
  EXPECT_EQ(s->peer.get(), b->GetComponent<Sample>());
  ASSERT_TRUE(s->spawn.prototype.alive());
  // The reference holds a dormant prototype to clone from, not an object taking part in the scene.
  EXPECT_TRUE(s->spawn.prototype->dormant());
  EXPECT_FALSE(b->activeSelf());
  EXPECT_FALSE(b->GetComponent<Sample>()->enabled());
  // The call goes through even though B is inactive and its Sample disabled. An empty result means
  // no error, and hits goes from 0 to 2 by the bound argument.
  EXPECT_EQ(s->onClick.Invoke(), "");
  EXPECT_EQ(b->GetComponent<Sample>()->hits, 2);
  // "UI" is not named in project.json, so its number is asked of the runtime; "CantDrawOver" is
  // layer 8 as declared there.
  EXPECT_EQ(project.ignoredCollisions,
            (std::vector<std::pair<int, int>>{{8, rt.LayerFromName("UI")}}));
}

// First overrides name and position and must keep the rest of the template. Second lists a Sample
// again, which has to change the cloned component.
TEST_F(DataTest, TemplateInstancesCloneAndTakeOverrides) {
  ASSERT_EQ(Load(R"({"objects": [
    {"template": "dot", "name": "First", "position": [3, 0]},
    {"template": "dot", "name": "Second", "components": [{"type": "Sample", "count": 9}]}
  ]})"),
            "");
  Object* first = rt.FindByPath("First", rt.activeScene());
  Object* second = rt.FindByPath("Second", rt.activeScene());
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->tag(), "Enemy");
  EXPECT_EQ(first->GetComponent<Sample>()->count, 7);
  EXPECT_EQ(second->GetComponent<Sample>()->count, 9);
  EXPECT_EQ(second->GetComponents<Sample>().size(), 1u) << "an override sets, it does not add";
  // The clone's target must be its own Eye. Pointing at the prototype's child would also give a
  // live object, so the test compares addresses.
  EXPECT_EQ(first->GetComponent<Sample>()->target.get(),
            rt.FindByPath("First/Eye", rt.activeScene()));
  // The child keeps its local offset under the moved root: 3 + 0.1 = 3.1.
  EXPECT_FLOAT_EQ(rt.FindByPath("First/Eye", rt.activeScene())->transform().position().x, 3.1f);
}

struct BadCase {
  // Becomes part of the GoogleTest test name, so it must be unique in the table and use only
  // letters, digits and underscores.
  const char* name;
  const char* scene;
  const char* expected;  // part of the error line after the file name
};

// Inherits SetUp and TearDown, so each bad scene gets a fresh directory, runtime and data set.
class DataErrorTest : public DataTest, public ::testing::WithParamInterface<BadCase> {};

// A failed load must change nothing: the error is returned and logged, the objects present before
// stay, and no Sample from the refused scene remains.
TEST_P(DataErrorTest, FailsWithFileAndJsonPath) {
  const BadCase& c = GetParam();
  // Must exist before Load, or the logged error would not be captured.
  LogCapture log;
  Object& survivor = rt.CreateObject("Survivor");
  std::string err = Load(c.scene);
  EXPECT_NE(err.find("Test.json: "), std::string::npos) << err;
  // Indices in the JSON path count from zero: /objects/1/components/0/speed is the speed of the
  // second object's first component.
  EXPECT_NE(err.find(c.expected), std::string::npos) << err;
  EXPECT_TRUE(survivor.ref().alive()) << "the current scene stays";
  EXPECT_TRUE(rt.FindObjectsOfType<Sample>(true).empty()) << "nothing of the bad file is left";
  EXPECT_TRUE(log.ContainsSubstring(c.expected));
}

// The numeric cases fail at different limits. 1e999 and -1e400 exceed a double, whose maximum is
// about 1.8e308. -1e91 fits a double but not a float, whose maximum is about 3.4e38. 1e30 fits a
// float, and 1e7 does too, but both pass the limit of 1000000. 4294967297 is 2^32 + 1: cut to 32
// bits it would become 1 and pass for Mood::Angry, so the range check has to come before the
// narrowing.
INSTANTIATE_TEST_SUITE_P(
    Strict, DataErrorTest,
    ::testing::Values(
        BadCase{"UnknownType", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
                "/objects/0/components/0/type: unknown component type \"Nope\""},
        BadCase{"UnknownField",
                R"({"objects": [{"name": "A", "components": [{"type": "Sample", "sped": 1}]}]})",
                "/objects/0/components/0/sped: unknown field \"sped\""},
        BadCase{"WrongType",
                R"({"objects": [{"name": "A", "components": [{"type": "Sample", "count": "3"}]}]})",
                "/objects/0/components/0/count: expected a whole number, got text"},
        BadCase{
            "WrongListElement",
            R"({"objects": [{"name": "A", "components": [{"type": "Sample", "numbers": [1, true]}]}]})",
            "/objects/0/components/0/numbers/1: expected a whole number"},
        BadCase{
            "NestedUnknownField",
            R"({"objects": [{"name": "A", "components": [{"type": "Sample", "path": [{"at": [1, 1], "w": 1}]}]}]})",
            "/objects/0/components/0/path/0/w: unknown field"},
        BadCase{
            "DanglingRef",
            R"({"objects": [{"name": "A", "components": [{"type": "Sample", "target": "A/Missing"}]}]})",
            "/objects/0/components/0/target: no object \"A/Missing\""},
        BadCase{
            "WrongComponentRef",
            R"({"objects": [{"name": "A", "components": [{"type": "Sample", "peer": "B"}]}, {"name": "B"}]})",
            "/objects/0/components/0/peer: \"B\" has no Sample component"},
        BadCase{"UnknownLayer", R"({"objects": [{"name": "A", "layer": "Lava"}]})",
                "/objects/0/layer: unknown layer"},
        BadCase{"UnknownTag", R"({"objects": [{"name": "A", "tag": "Enemyy"}]})",
                "/objects/0/tag: unknown tag \"Enemyy\""},
        BadCase{
            "BadEnum",
            R"({"objects": [{"name": "A", "components": [{"type": "Sample", "mood": "Sad"}]}]})",
            "unknown value \"Sad\""},
        BadCase{
            "MissingTemplate",
            R"({"objects": [{"name": "A", "components": [{"type": "Sample", "spawn": "ghost"}]}]})",
            "ghost.json: cannot open file"},
        BadCase{"TemplatePathEscape", R"({"objects": [{"template": "../project"}]})",
                "bad template name"},
        BadCase{
            "UnknownMethod",
            R"({"objects": [{"name": "A", "components": [{"type": "Sample", "onClick": {"target": "A", "component": "Sample", "method": "Miss"}}]}]})",
            "has no bindable method \"Miss\""},
        BadCase{
            "WrongArgument",
            R"({"objects": [{"name": "A", "components": [{"type": "Sample", "onClick": {"target": "A", "component": "Sample", "method": "Hit", "arg": true}}]}]})",
            "Sample.Hit takes int, not bool"},
        BadCase{"UnknownObjectKey", R"({"objects": [{"name": "A", "colour": 1}]})",
                "/objects/0/colour: unknown object key"},
        BadCase{"NotJson", R"({"objects": [)", "not valid JSON"},
        // Numbers from outside: too large to hold, infinite as a float, beyond 32 bits.
        BadCase{
            "NumberTheReaderCannotHold",
            R"({"objects": [{"name": "A"}, {"name": "B", "components": [{"type": "Sample", "speed": 1e999}]}]})",
            "/objects/1/components/0/speed: number out of range"},
        BadCase{"NumberTooLargeInAList", R"({"objects": [{"name": "A", "position": [1, -1e400]}]})",
                "/objects/0/position/1: number out of range"},
        BadCase{
            "FloatBeyondTheWorld",
            R"({"objects": [{"name": "A", "components": [{"type": "Sample", "speed": -1e91}]}]})",
            "/objects/0/components/0/speed: -1e+91 is out of range (-1000000 to 1000000)"},
        BadCase{"PositionBeyondTheWorld", R"({"objects": [{"name": "A", "position": [0, -1e91]}]})",
                "/objects/0/position/1: -1e+91 is out of range"},
        BadCase{"ScaleBeyondTheWorld", R"({"objects": [{"name": "A", "scale": 1e30}]})",
                "/objects/0/scale: 1e+30 is out of range"},
        BadCase{
            "IntBeyond32Bits",
            R"({"objects": [{"name": "A", "components": [{"type": "Sample", "count": 18446744073709551615}]}]})",
            "/objects/0/components/0/count: 18446744073709551615 is out of range"},
        BadCase{
            "EnumBeyond32Bits",
            R"({"objects": [{"name": "A", "components": [{"type": "Sample", "mood": 4294967297}]}]})",
            "/objects/0/components/0/mood: 4294967297 is out of range"},
        BadCase{
            "ArgumentBeyondTheWorld",
            R"({"objects": [{"name": "A", "components": [{"type": "Sample", "onClick": {"target": "A", "component": "Sample", "method": "Hit", "arg": 1e300}}]}]})",
            "/objects/0/components/0/onClick/arg: 1e+300 is out of range"},
        BadCase{
            "ColorBeyondTheWorld",
            R"({"objects": [{"name": "A", "components": [{"type": "Sample", "tint": [1, 1, 1e7]}]}]})",
            "/objects/0/components/0/tint/2: 10000000.0 is out of range"}),
    [](const auto& info) { return std::string(info.param.name); });

// Nesting deep enough to exhaust a recursive reader's stack is refused at the place it starts.
TEST_F(DataTest, NestingTooDeepIsAnErrorWithItsPlace) {
  // Each round opens an object and an array, so 300 rounds plus the outer pair nest 602 levels,
  // well past 256. The brackets balance, which leaves depth as the one thing wrong with the text.
  std::string scene = R"({"objects": [)";
  for (int i = 0; i < 300; ++i) scene += R"({"name": "N", "children": [)";
  for (int i = 0; i < 300; ++i) scene += "]}";
  scene += "]}";
  const std::string err = Load(scene);
  // The path repeats "children/0" for each object passed on the way down, so failure messages
  // print just the first 200 characters.
  EXPECT_NE(err.find("Test.json: /objects/0/children/0/"), std::string::npos) << err.substr(0, 200);
  EXPECT_NE(err.find(": nested deeper than 256 levels"), std::string::npos) << err.substr(0, 200);
}

// Naming "Object" as the component binds to the object itself, so its SetActive can be called
// without a component of that type on Panel.
TEST_F(DataTest, ABindingCanShowAndHideAnObject) {
  ASSERT_EQ(Load(R"({"objects": [
    {"name": "Panel", "active": false},
    {"name": "Open", "components": [{"type": "Sample",
      "onClick": {"target": "Panel", "component": "Object", "method": "SetActive", "arg": true}}]}
  ]})"),
            "");
  Object* panel = rt.FindByPath("Panel", rt.activeScene());
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(rt.Find("Open")->GetComponent<Sample>()->onClick.Invoke(), "");
  EXPECT_TRUE(panel->activeSelf());
  // The number 1 does not stand in for true. The mismatch is reported while the scene loads,
  // before anything invokes the binding.
  EXPECT_NE(Load(R"({"objects": [{"name": "P"}, {"name": "B", "components": [{"type": "Sample",
      "onClick": {"target": "P", "component": "Object", "method": "SetActive", "arg": 1}}]}]})")
                .find("Object.SetActive takes bool"),
            std::string::npos);
}

TEST_F(DataTest, ABrokenTemplateNamesItsOwnFile) {
  Write("templates/broken.json",
        R"({"name": "X", "components": [{"type": "Sample", "count": 1.5}]})");
  std::string err;
  // A template file is itself one object with no "objects" list, so its error path starts at
  // /components. The failure gives a null pointer and fills err.
  EXPECT_EQ(data->Template("broken", &err), nullptr);
  EXPECT_NE(err.find("broken.json: /components/0/count: expected a whole number"),
            std::string::npos)
      << err;
  // A template that names itself must end in an error; following the reference would never finish.
  Write("templates/loop.json", R"({"template": "loop"})");
  EXPECT_EQ(data->Template("loop", &err), nullptr);
  EXPECT_NE(err.find("contains itself"), std::string::npos) << err;
}

// A long session plays level after level: only the last few level templates stay read, so
// memory does not grow with every level seen; others (effects, characters) stay for good.
TEST_F(DataTest, OnlyTheLastFewLevelTemplatesReadForPlayStayCached) {
  fs::create_directories(dir / "templates" / "levels");
  // Two more than the cache keeps, so exactly the two oldest, l0 and l1, have to be dropped.
  const int levels = int(DataSet::kLevelTemplatesKept) + 2;
  // "dot" goes first as the template outside levels/, which shifts level i to index i + 1 in the
  // list.
  std::string names = "\"dot\"";
  for (int i = 0; i < levels; ++i) {
    Write("templates/levels/l" + std::to_string(i) + ".json", R"({"name": "L"})");
    names += ", \"levels/l" + std::to_string(i) + "\"";
  }
  ASSERT_EQ(Load(R"({"objects": [{"name": "A", "components": [{"type": "Sample", "later": [)" +
                 names + "]}]}]}"),
            "");
  auto& later = rt.FindByPath("A", rt.activeScene())->GetComponent<Sample>()->later;
  // LoadTemplate takes no data set argument and works on the current one. The pointer does not own
  // the set, so it is cleared before TearDown destroys it.
  SetCurrentDataSet(data.get());
  std::string err;
  // Loading in list order makes l0 the oldest. The prototypes are checked only after the loop,
  // once the later loads have pushed out the earlier ones.
  for (auto& ref : later) ASSERT_NE(LoadTemplate(ref, &err), nullptr) << err;
  SetCurrentDataSet(nullptr);
  EXPECT_TRUE(later[0].prototype.alive()) << "not a level: kept";
  for (int i = 0; i < levels; ++i)
    EXPECT_EQ(later[size_t(i) + 1].prototype.alive(), i >= 2) << "level " << i;
}

TEST_F(DataTest, TemplatesLeftToLoadOnUseCostOnlyThemselves) {
  Write("templates/broken.json", R"({"name": "X", "components": [{"type": "Nope"}]})");
  ASSERT_EQ(Load(R"({"objects": [{"name": "A", "components": [{"type": "Sample",
                      "later": [null, "dot", "broken"]}]}]})"),
            "")
      << "a broken file named for later does not stop the scene";
  auto& later = rt.FindByPath("A", rt.activeScene())->GetComponent<Sample>()->later;
  ASSERT_EQ(later.size(), 3u);
  // The scene has loaded and the file exists, yet the prototype is still empty; LoadTemplate below
  // fills it.
  EXPECT_FALSE(later[1].prototype.alive()) << "nothing is read before it is used";

  SetCurrentDataSet(data.get());
  std::string err;
  // A null entry in the list is legal and simply yields no object.
  EXPECT_EQ(LoadTemplate(later[0], &err), nullptr);
  Object* dot = LoadTemplate(later[1], &err);
  ASSERT_NE(dot, nullptr) << err;
  EXPECT_TRUE(dot->dormant());
  // The loaded prototype is stored in the reference itself, so the entry now points to the same
  // object LoadTemplate returned.
  EXPECT_EQ(later[1].prototype.get(), dot) << "kept for the next use";
  // The broken file fails at its own first use, after "dot" from the same list has loaded
  // normally.
  EXPECT_EQ(LoadTemplate(later[2], &err), nullptr);
  EXPECT_NE(err.find("broken.json: /components/0/type: unknown component type"), std::string::npos)
      << err;
  SetCurrentDataSet(nullptr);

  // A name without a file is a mistake in the scene itself, found when it loads.
  EXPECT_NE(Load(R"({"objects": [{"name": "A", "components": [{"type": "Sample",
                      "later": ["dot", "levels/missing"]}]}]})")
                .find("/objects/0/components/0/later/1: " + (dir / "templates").string() +
                      "/levels/missing.json: no such template file"),
            std::string::npos);
  // This path leads to the Test.json that Load has just written, so the file does exist. The
  // refusal must come from the form of the name, not from a missing file.
  EXPECT_NE(Load(R"({"objects": [{"name": "A", "components": [{"type": "Sample",
                      "later": ["../scenes/Test"]}]}]})")
                .find("bad template name"),
            std::string::npos);
}

}  // namespace
}  // namespace ink
