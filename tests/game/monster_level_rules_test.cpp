// What the validator says of a mode-3 level: one good tree, then each rule broken on its own.
#include "game/monster/level_tools/monster_level_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/physics/query_collider.h"
#include "engine/tween/tween_animation_component.h"
#include "game/monster/level_script.h"
#include "game/monster/second_enemy_destroy.h"

namespace ink {
namespace {

// Builds a small level in its own Runtime, which each test then damages before asking the
// validator about it. The runtime owns the objects, so root and script are plain pointers that are
// good only while the Tree and the things they point at exist. Problems() starts from root alone,
// so it still works after a case has destroyed the script.
struct Tree {
  Runtime rt;
  Object* root = nullptr;
  LevelScript* script = nullptr;

  // A level with a start, one counted target (two looks) and nothing else.
  Tree() {
    root = &rt.CreateObject("Level");
    script = root->AddComponent<LevelScript>();
    Object& start = Child(*root, "Start");
    script->Start_Pos = start.ref();
    // One target with two children makes a count of 1 correct. A case that adds something
    // countable has to raise this number too, or a count problem joins the one it wants to show.
    script->total_enemies = 1;
    Object& target = Child(*root, "Target");
    target.SetTag("Target");
    Child(target, "Before");
    Child(target, "After");
  }
  // The object is created in the runtime first and parented afterwards. The returned reference
  // lets a case go on to set a tag, a layer or components.
  Object& Child(Object& parent, const std::string& name) {
    Object& o = rt.CreateObject(name);
    o.transform().SetParent(&parent.transform());
    return o;
  }
  // An empty countNote stands for a level file that gives no reason for its count.
  std::vector<std::string> Problems(const std::string& countNote = {}) {
    std::vector<std::string> out;
    for (const LevelProblem& p : CheckMonsterLevelTree(*root, "level.json", countNote))
      out.push_back(p.Line());
    return out;
  }
};

// The rule cases rest on this: with a clean starting tree, the one problem they find must come
// from their own change.
TEST(MonsterLevelRules, AGoodLevelHasNoProblems) {
  Tree t;
  EXPECT_TRUE(t.Problems().empty());
}

struct RuleCase {
  // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  std::function<void(Tree&)> breakIt;
  const char* says;  // part of the one problem line
};

class MonsterLevelRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(MonsterLevelRule, SaysWhatIsWrongInOneLine) {
  Tree t;
  GetParam().breakIt(t);
  // Exactly one problem is wanted, so a case fails when its change also trips a second rule. The
  // assertion also guards the problems[0] reads below it.
  const std::vector<std::string> problems = t.Problems();
  ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "" : problems[0]);
  EXPECT_NE(problems[0].find(GetParam().says), std::string::npos) << problems[0];
  // rfind with position 0 can match only at the very start, so this checks that the line opens
  // with the file's name.
  EXPECT_EQ(problems[0].rfind("level.json: ", 0), 0u) << problems[0];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MonsterLevelRule,
    ::testing::Values(
        RuleCase{"NoLevelScript",
                 [](Tree& t) {
                   Destroy(t.script);
                   // A frame of zero length lets the requested destroy take effect before the
                   // check, without advancing game time.
                   t.rt.Frame(0);
                 },
                 "no LevelScript on the level's root"},
        RuleCase{"NoStart", [](Tree& t) { t.script->Start_Pos.Reset(); }, "Start_Pos is not set"},
        RuleCase{"NoTarget",
                 [](Tree& t) {
                   t.rt.Find("Target")->SetTag("Untagged");
                   // The count drops along with the tag, so the missing target is the only thing
                   // left to report.
                   t.script->total_enemies = 0;
                 },
                 "no object tagged \"Target\""},
        RuleCase{"MoreToCountThanThereIs", [](Tree& t) { t.script->total_enemies = 2; },
                 "it can never be won"},
        RuleCase{"APortalWithoutItsExit",
                 [](Tree& t) { t.Child(*t.root, "Portal").SetTag("Portal"); },
                 "no object named \"Portal2\""},
        RuleCase{"ASwitchWithOneLook",
                 [](Tree& t) {
                   Object& button = t.Child(*t.root, "Switch");
                   button.SetTag("Button");
                   t.Child(button, "Before");
                 },
                 "one child"},
        RuleCase{"ABeamEnemyThatCannotBeKnockedOut",
                 [](Tree& t) {
                   t.Child(*t.root, "Blob").SetTag("EnemyDestroy");
                   // One target plus this enemy makes 2, so the count agrees and only the missing
                   // component is reported.
                   t.script->total_enemies = 2;
                 },
                 "has no SecondEnemyDestroy"},
        RuleCase{"AMovingHurdleWithoutAKinematicBody",
                 [](Tree& t) {
                   Object& saw = t.Child(*t.root, "Saw");
                   saw.SetTag("Hurdle");
                   saw.AddComponent<TweenAnimation>();
                 },
                 "needs a kinematic Rigidbody2D"},
        RuleCase{"FewerCountedThanThereAre", [](Tree& t) { t.script->total_enemies = 0; },
                 "make them agree, or say why not in \"$totalEnemiesNote\""},
        RuleCase{"ALookLessTargetCounted",
                 [](Tree& t) {
                   t.Child(*t.root, "Bare").SetTag("Target");
                   // The bare target has no children. The level therefore holds 1 target with
                   // looks against a count of 2, which needs a note but could still be met.
                   t.script->total_enemies = 2;
                 },
                 "holds 1 counted targets (with looks) and 0 enemies"},
        RuleCase{"AMirrorTheBeamCannotSee",
                 [](Tree& t) { t.Child(*t.root, "Mirror").SetTag("Mirror"); },
                 "beams pass through it"},
        RuleCase{"AMirrorOnAnotherLayer",
                 [](Tree& t) {
                   Object& mirror = t.Child(*t.root, "Mirror");
                   mirror.SetTag("Mirror");
                   // With a collider present, the layer is the only thing wrong with this mirror.
                   mirror.AddComponent<BoxQueryCollider>();
                   mirror.SetLayer(13);
                 },
                 "but beams are cast against layer"},
        RuleCase{"AWallOnAnotherLayer",
                 [](Tree& t) {
                   Object& wall = t.Child(*t.root, "Wall");
                   // No tag is set: an untagged object with a collider is already held to the
                   // layer rule.
                   wall.AddComponent<BoxQueryCollider>();
                   wall.SetLayer(5);
                 },
                 "they pass through it"},
        RuleCase{"ABeamEnemyWithoutLooks",
                 [](Tree& t) {
                   Object& blob = t.Child(*t.root, "Blob");
                   blob.SetTag("EnemyDestroy");
                   // The component is there but its two looks are left unset, which separates this
                   // case from the enemy that lacks the component.
                   blob.AddComponent<SecondEnemyDestroy>();
                   t.script->total_enemies = 2;
                 },
                 "needs firstChild1 and firstChild2"}),
    [](const auto& info) { return std::string(info.param.name); });

// A count that differs from what the level holds passes once the file says why; a count the
// level can never meet does not.
TEST(MonsterLevelRules, ANoteExplainsACountThatDiffers) {
  Tree t;
  t.Child(*t.root, "Bare").SetTag("Target");  // a target a cutter reaches: it counts too
  t.script->total_enemies = 2;
  EXPECT_EQ(t.Problems("the cutter reaches the bare sweet").size(), 0u);
  // One target with looks and one bare target can give 2 at most, so 3 stays a problem even with a
  // note.
  t.script->total_enemies = 3;
  const std::vector<std::string> problems = t.Problems("a note");
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("it can never be won"), std::string::npos) << problems[0];
}

}  // namespace
}  // namespace ink
