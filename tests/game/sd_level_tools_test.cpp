// Mode 2's part of the level tools: the validator's rules on a shipped level broken one way at
// a time, the checker's miss, the shield bot's shapes and its winner on shipped levels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/log.h"
#include "engine/physics/physics_system.h"
#include "game/level_tools/level_checker.h"
#include "game/level_tools/level_mode.h"
#include "game/level_tools/level_validator.h"
#include "game/sd/level_tools/sd_layout.h"
#include "game/sd/level_tools/sd_level_mode.h"
#include "game/sd/level_tools/sd_shield_solver.h"
#include "tests/game/linked_data.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The same level twice: kLevel1 is the file's path inside the data folder, kLevel1Name the
// template name that a LevelSelection picks it by. Both must name one level, or Validate would
// break one file and check another.
constexpr const char* kLevel1 = "templates/levels/sd/level_01.json";
constexpr const char* kLevel1Name = "levels/sd/level_01";

class SdLevelTools : public ::testing::Test {
 protected:
  // The switch outlives the test object, so TearDown turns it back on for whichever test runs next
  // in this process.
  void SetUp() override { SetLogToStderr(false); }
  void TearDown() override { SetLogToStderr(true); }
  // Level 1 as the breaker leaves it, validated alone.
  ValidationReport Validate(const std::function<void(json&)>& breakIt) {
    json level = json::parse(ShippedDataText(kLevel1));
    breakIt(level);
    // Validate runs once per case within a single test, so the folder is emptied first and no case
    // meets the level file the one before it left.
    dir.Empty();
    LinkDataWith(dir / "data", {{kLevel1, level.dump(1)}});
    LevelSelection only;
    only.dataDir = (dir / "data").string();
    only.only = {kLevel1Name};
    return ValidateLevels(SdLevels(), only);
  }
  // Looks among the direct children only and returns a reference into the level, so a breaker's
  // edits land in the JSON that gets written out. An unknown name fails the test but still has to
  // return a reference, hence the static null value.
  static json& Child(json& level, const std::string& name) {
    for (json& c : level["children"])
      if (c.value("name", "") == name) return c;
    ADD_FAILURE() << "no child " << name;
    static json none;
    return none;
  }

  // A session on the shipped data, and fixed level n of the shipped campaign.
  static SessionDef ShippedSession() {
    SessionDef def = SdLevels().DefaultSession();
    def.dataDir = INKFALL_TEST_DATA_DIR;
    return def;
  }
  // Pool entries carry a level number too, so poolEntry == 0 keeps the search to the fixed list.
  // The entry is returned by value because the campaign it comes from is gone once the loop ends.
  static LevelEntry FixedLevel(int n) {
    for (const LevelEntry& e :
         ReadCampaign(SdLevels(), LevelSelection{INKFALL_TEST_DATA_DIR, "", "", {}}).levels)
      if (e.levelNumber == n && e.poolEntry == 0) return e;
    ADD_FAILURE() << "no level " << n;
    return {};
  }

  ScratchDir dir{"sd-level-tools"};
};

// The baseline for the broken cases: with no problems here, each problem there comes from its
// breaker. The count of 1 matters, since a selection that matched nothing would report no problems
// either.
TEST_F(SdLevelTools, AShippedLevelHasNoProblems) {
  ValidationReport report = Validate([](json&) {});
  EXPECT_EQ(report.levelsChecked, 1);
  for (const LevelProblem& p : report.problems) ADD_FAILURE() << p.Line();
}

// The path is compared whole, the message only for containing the given text.
struct RuleCase {
  const char* name;
  std::function<void(json&)> breakIt;
  const char* path;     // the problem's object path
  const char* message;  // inside its message
};

// Each breaker must upset exactly one rule, since a second problem fails the size check. That
// check is an ASSERT inside a loop, so the first case to fail it also ends the cases after it.
TEST_F(SdLevelTools, EachBrokenRuleGivesOneLineWithFileAndObject) {
  const std::vector<RuleCase> cases = {
      {"nobody to protect", [](json& l) { Child(l, "Kid").erase("template"); }, "Level01",
       "no active character tagged \"Player\""},
      {"the person untagged",
       [](json& l) {
         Child(l, "Kid")["tag"] = "Untagged";
         // The girl gives the level someone else to protect; with the boy merely untagged, the
         // rule about nobody to protect would add a second problem.
         l["children"].push_back(
             {{"template", "sd/girl"}, {"name", "Girl"}, {"position", {4, -2.45}}});
       },
       "Level01/Kid", "a PlayerScriptSD on an object tagged \"Untagged\""},
      {"a person who falls at once",
       [](json& l) {
         // The outer braces make an array of one component, the inner ones the component object.
         Child(l, "Kid")["components"] = {{{"type", "Rigidbody2D"}, {"bodyType", "Dynamic"}}};
       },
       "Level01/Kid", "not kinematic: it would fall before the stroke"},
      {"a hive without bees",
       [](json& l) { Child(l, "Hive")["components"][0]["numberOfBees"] = 0; }, "Level01",
       "no hive with bees"},
      {"the hint on show", [](json& l) { Child(l, "Hint")["active"] = true; }, "Level01/Hint",
       "shown from the start"},
      {"no ink", [](json& l) { l["components"][0]["levelLineLength"] = 1; }, "Level01",
       "ink for at least 2 points"},
      {"a negative countdown", [](json& l) { l["components"][0]["countdownTime"] = -3; }, "Level01",
       "countdownTime is negative"},
      {"the handler off the root",
       [](json& l) {
         // The handler is copied to the ground before the root's list is erased; the other way
         // round there would be nothing left to copy.
         Child(l, "Ground")["components"].push_back(l["components"][0]);
         l.erase("components");
       },
       "Level01", "sits on Level01/Ground; it must be on the level's root"},
      {"thorns that cannot touch",
       [](json& l) {
         l["children"].push_back({{"name", "Thorns"}, {"tag", "Killer"}});
       },
       "Level01/Thorns", "without an enabled collider: it can never kill"},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    ValidationReport report = Validate(c.breakIt);
    ASSERT_EQ(report.problems.size(), 1u);
    const LevelProblem& p = report.problems[0];
    EXPECT_TRUE(p.file.ends_with("level_01.json")) << p.Line();
    EXPECT_EQ(p.path, c.path) << p.Line();
    EXPECT_NE(p.message.find(c.message), std::string::npos) << p.Line();
  }
}

// The checker's own attempts on a shipped level: no stroke does not win, the miss loses.
TEST_F(SdLevelTools, TheCheckersMissLosesAndNoStrokeDoesNotWin) {
  CheckerDef def;
  def.session = SdLevels().DefaultSession();
  // The session that plays and the selection that lists levels each have their own data folder,
  // and both must point at the shipped data.
  def.session.dataDir = INKFALL_TEST_DATA_DIR;
  def.levels.dataDir = INKFALL_TEST_DATA_DIR;
  def.levels.only = {"levels/sd/level_12"};
  CheckReport report = CheckLevels(SdLevels(), def);
  ASSERT_EQ(report.error, "");
  ASSERT_EQ(report.levels.size(), 1u);
  const LevelCheck& check = report.levels[0];
  EXPECT_TRUE(check.ok()) << check.Line();
  const AttemptRecord* miss = check.Find("miss");
  ASSERT_NE(miss, nullptr) << check.Line();
  EXPECT_EQ(miss->result.outcome, Outcome::Failed);
  ASSERT_NE(check.Find("no stroke"), nullptr);
  // Weaker than the check on the miss: without a stroke any outcome but a win is accepted.
  EXPECT_NE(check.Find("no stroke")->result.outcome, Outcome::Won);
}

// A shipped level (two people either side of a tall wall): every kind of shield is tried, each
// stays on the screen, a chain never runs through the wall between its arches (a point there
// would be refused and the stroke cut short), and an arch's feet stand on the ground.
TEST_F(SdLevelTools, TheShieldBotsShapesStayOnScreenHopOverWallsAndStandOnTheGround) {
  LevelSession session(SdLevels(), ShippedSession());
  ASSERT_EQ(session.Init(), "");
  const LevelEntry level = FixedLevel(38);
  ASSERT_EQ(session.Place(level), "");
  // The layout is read without naming a level, so the level has to be placed first; the raycasts
  // below also need its colliders.
  const SdLayout layout = ReadSdLayout();
  ASSERT_EQ(layout.people.size(), 2u);
  // Casts 5 units to the right from the first person. Without a wall there, the chain check below
  // could pass without proving anything.
  ASSERT_TRUE(Physics2D::Raycast(layout.people[0].xy(), {1, 0}, 5, layout.standMask))
      << "the level no longer has a wall between its people";

  const std::vector<ShieldShape> shapes = ShieldShapes(layout, ShieldGrid{});
  std::map<ShieldKind, int> kinds;
  for (const ShieldShape& shape : shapes) {
    SCOPED_TRACE(shape.description);
    ++kinds[shape.kind];
    ASSERT_GE(shape.points.size(), 2u);
    for (const Vec2& p : shape.points) {
      EXPECT_LE(std::abs(p.x), 8.6f);
      EXPECT_LE(p.y, 3.3f);
    }
    if (shape.kind == ShieldKind::Chain)
      for (size_t i = 1; i < shape.points.size(); ++i) {
        const Vec2 a = shape.points[i - 1], along = shape.points[i] - a;
        // Casts along each piece of the chain for just its own length. Pieces of 0.01 or shorter
        // are skipped, having next to no direction to cast in.
        EXPECT_FALSE(along.Length() > 0.01f &&
                     Physics2D::Raycast(a, along, along.Length(), layout.standMask))
            << "through the wall from " << a.x << ", " << a.y;
      }
    if (shape.kind == ShieldKind::Arch)
      for (const Vec2& foot : {shape.points.front(), shape.points.back()})
        EXPECT_NEAR(foot.y, SdFootY(layout, foot.x, foot.y + 1), 0.01f) << "a foot in the air";
  }
  // A kind that was never made would have passed the checks above unseen; looking it up here
  // yields 0 and fails.
  for (ShieldKind kind : {ShieldKind::Arch, ShieldKind::Dome, ShieldKind::Chain, ShieldKind::Wall,
                          ShieldKind::BentWall})
    EXPECT_GT(kinds[kind], 0) << ShieldKindName(kind);
}

TEST_F(SdLevelTools, TheArchSolverFindsAWinnerAndWritesItAsASolution) {
  LevelSession session(SdLevels(), ShippedSession());
  ASSERT_EQ(session.Init(), "");
  const LevelEntry level = FixedLevel(3);
  ASSERT_EQ(level.templateName, "levels/sd/level_03");
  SolveOptions options;
  options.stopAtFirstWin = true;
  SolveReport report = SdLevels().Solve(session, level, options);
  ASSERT_EQ(report.error, "");
  ASSERT_TRUE(report.hasWinner) << report.Line();
  // The winner is judged by its written text: parsed back and replayed on the same level, it must
  // win again, so a solution that lost something in writing fails here.
  InputScriptResult again = ParseInputScript(report.solutionText, "found.txt");
  ASSERT_TRUE(again.ok()) << again.error;
  EXPECT_EQ(session.Play(level, *again.script).outcome, Outcome::Won);
}

}  // namespace
}  // namespace ink
