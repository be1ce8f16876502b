// Mode 3's path-finding bot on small levels of its own, played in the real scene: it finds the
// way round a wall and measures the gap it goes through, waits for a saw to pass when going
// straight would die, opens a gate with its switch first, breaks thin ice without ending under
// the beam it lets through, keeps out of the on-screen joystick's corner (where the checker
// fails a run), and reports no win for a sweet it cannot reach; an attempt cut short
// holds no key into the next. Also the passage width it measures, on its own.
#include "game/monster/level_tools/monster_planner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "game/level_tools/level_checker.h"
#include "game/level_tools/level_mode.h"
#include "game/level_tools/level_session.h"
#include "game/monster/game_manager.h"
#include "game/monster/level_tools/monster_level_mode.h"
#include "tests/game/linked_data.h"
#include "tests/support/files.h"

namespace ink::monster_plan {
namespace {

namespace fs = std::filesystem;

std::string Wall(const char* name, float x, float y, float w, float h) {
  return Format(
      R"({"template": "monster/wall", "name": "{0}", "position": [{1}, {2}], "components": [
          {"type": "SpriteRenderer", "size": [{3}, {4}]}, {"type": "BoxCollider2D", "size": [{3}, {4}]},
          {"type": "BoxQueryCollider", "size": [{3}, {4}]}]},)",
      name, x, y, w, h);
}

// A level with its start at (-5, 0), a counted target and the pieces given.
std::string Level(float targetX, float targetY, const std::string& pieces) {
  return Format(R"({"name": "Level01",
    "components": [{"type": "LevelScript", "Start_Pos": "Level01/Start", "total_enemies": 1}],
    "children": [{0}
      {"name": "Start", "position": [-5, 0]},
      {"template": "monster/target", "name": "Target", "position": [{1}, {2}]}]})",
                pieces, targetX, targetY);
}

class MonsterPlannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    GameManager::ResetForNewRun();
  }
  void TearDown() override {
    session.reset();
    GameManager::ResetForNewRun();
    SetLogToStderr(true);
  }
  // Level 1 is `level`; plans it from a half-second wait.
  PlanResult Plan(const std::string& level, const PlanOptions& options = {}) {
    session.reset();  // a test may plan more than one level
    dir.Empty();
    LinkDataWith(dir / "data", {{"templates/levels/monster/level_01.json", level}});
    SessionDef def = MonsterLevels().DefaultSession();
    def.dataDir = (dir / "data").string();
    session = std::make_unique<LevelSession>(MonsterLevels(), def);
    EXPECT_EQ(session->Init(), "");
    LevelSelection all;
    all.dataDir = def.dataDir;
    for (const LevelEntry& e : ReadCampaign(MonsterLevels(), all).levels)
      if (e.levelNumber == 1) entry = e;
    InputScript opening;
    opening.commands.push_back(WaitFrames(30));
    return PlanLevel(*session, entry, opening, options);
  }
  Outcome Play(const std::string& script) {
    InputScriptResult s = ParseInputScript(script, "test");
    EXPECT_TRUE(s.ok()) << s.error;
    return session->Play(entry, *s.script).outcome;
  }

  ScratchDir dir{"monster-planner"};
  std::unique_ptr<LevelSession> session;
  LevelEntry entry;
};

// A wall from the floor to 1.2 units under the ceiling: the way is over it, through the gap.
TEST_F(MonsterPlannerTest, FindsTheWayRoundAWallAndMeasuresTheGap) {
  // The ceiling's underside is at 3.4; the wall ends at 2.2.
  PlanResult r = Plan(Level(5, 0, Wall("Wall", 0, -1.3f, 0.6f, 7)));
  ASSERT_EQ(r.error, "");
  ASSERT_TRUE(r.won);
  EXPECT_EQ(r.legs, 1);
  EXPECT_GT(r.length, 10.3) << "straight across is 9.3 units; over the wall is longer";
  EXPECT_NEAR(r.narrowest, 1.2, 0.15);
  EXPECT_GT(r.steering, r.length / 6) << "no passage counts as wider than open ground";
  EXPECT_EQ(Play(ScriptText(r.script)), Outcome::Won) << "the winner plays back the same";
}

// A saw sweeps the line between the creature and the sweet: going straight at once dies, the
// bot waits for it to pass and crosses behind it.
TEST_F(MonsterPlannerTest, WaitsForASawToPass) {
  const std::string saw = R"({"template": "monster/saw", "name": "Saw", "position": [0, -3.5],
      "components": [{"type": "TweenAnimation", "animation": {"to": [0, 6.5, 0]}}]},)";
  PlanResult r = Plan(Level(6, 0, saw));
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(Play("wait 30\nkeydown right\nwait 120\nkeyup right\n"), Outcome::Failed)
      << "the test needs a level where going at once fails";
  ASSERT_TRUE(r.won);
  EXPECT_EQ(Play(ScriptText(r.script)), Outcome::Won);
  // Planned with 8 frames' slack, it holds started 6 frames earlier or later.
  for (int shift : {-6, 6}) {
    InputScript shifted;
    ASSERT_EQ(ShiftScript(r.script, shift, shifted), "");
    EXPECT_EQ(session->Play(entry, shifted).outcome, Outcome::Won) << "shifted " << shift;
  }
}

// The sweet's nook is shut by a gate that the switch on the floor opens.
TEST_F(MonsterPlannerTest, OpensTheGateWithItsSwitchFirst) {
  const std::string pieces =
      Wall("NookTop", 6.65f, 1.3f, 3.9f, 0.4f) + Wall("NookBottom", 6.65f, -1.3f, 3.9f, 0.4f) + R"(
      {"name": "Switch", "tag": "Button", "position": [-1, -3],
       "components": [{"type": "BoxCollider2D", "size": [0.8, 0.6]}],
       "children": [
         {"name": "Before", "children": [
           {"name": "Gate", "position": [5.7, 3],
            "components": [{"type": "BoxCollider2D", "size": [0.45, 2.4]}]}]},
         {"name": "After", "active": false}]},)";
  PlanResult r = Plan(Level(7, 0, pieces));
  ASSERT_EQ(r.error, "");
  ASSERT_TRUE(r.won);
  ASSERT_EQ(r.route.size(), 2u);
  EXPECT_NE(r.route[0].find("switch"), std::string::npos) << r.route[0];
  EXPECT_NE(r.route[1].find("target"), std::string::npos) << r.route[1];
}

// Thin ice holds back a beam aimed at a blob. The ice goes at the touch and the creature runs on
// into where it stood, under the beam it let through: the leg must stop short enough that the
// creature can still walk away to the flag.
TEST_F(MonsterPlannerTest, BreaksThinIceWithoutEndingUnderTheBeamItLetsThrough) {
  const std::string level = R"({"name": "Level01",
    "components": [{"type": "LevelScript", "Start_Pos": "Level01/Start", "total_enemies": 1}],
    "children": [
      {"name": "Start", "position": [-5, 0]},
      {"template": "monster/laser_source", "name": "Laser", "position": [7.9, 2.5]},
      {"template": "monster/ice_block", "name": "Ice", "position": [4.5, 2.5]},
      {"template": "monster/beam_enemy", "name": "Blob", "position": [-7.5, 2.5],
       "components": [{"type": "SecondEnemyDestroy", "firstChild1": "Level01/Blob/Awake",
                       "firstChild2": "Level01/Blob/KnockedOut"}]},
      {"name": "Flag", "tag": "Target", "position": [-3, 1],
       "components": [{"type": "BoxCollider2D", "size": [0.7, 0.7]}]}]})";
  PlanResult r = Plan(level);
  ASSERT_EQ(r.error, "");
  ASSERT_TRUE(r.won);
  ASSERT_EQ(r.route.size(), 2u);
  EXPECT_NE(r.route[0].find("thin ice"), std::string::npos) << r.route[0];
  EXPECT_EQ(Play(ScriptText(r.script)), Outcome::Won);
}

// A sweet under the wide window's joystick: a player could not see the creature reach it. The
// run that goes there wins but fails the check on that window, naming the place; the bot does
// not plan a way under it.
TEST_F(MonsterPlannerTest, KeepsTheCreatureOutOfTheJoysticksCorner) {
  const std::string level = Level(-6.5f, -2.7f, "");
  PlanOptions free;
  free.keepOutOfJoystick = false;
  ASSERT_TRUE(Plan(level, free).won) << "the sweet is in reach when the corner is allowed";
  EXPECT_FALSE(Plan(level).won);

  const std::string run = "wait 30\naxis leftx -0.6\naxis lefty -1\nwait 120\n";
  InputScriptResult s = ParseInputScript(run, "test");
  ASSERT_TRUE(s.ok()) << s.error;
  const AttemptResult r = session->Play(entry, *s.script);
  EXPECT_EQ(r.outcome, Outcome::Won);
  EXPECT_NE(r.hidden.find("under the on-screen joystick"), std::string::npos) << r.hidden;
  AttemptRecord record{"solution", Expect::Win, 1, {1280, 720}, 0, r};
  EXPECT_FALSE(record.ok()) << "a win under the joystick does not prove the level";

  // A sweet in the open is reached without a line.
  Plan(Level(5, 0, ""), PlanOptions{.maxPlays = 1});
  EXPECT_EQ(
      session->Play(entry, *ParseInputScript("wait 30\nkeydown right\nwait 150\n", "t").script)
          .hidden,
      "");
}

// Walls all round the sweet: no plan wins, and the bot says so within its budget.
TEST_F(MonsterPlannerTest, ReportsNoWinForASweetItCannotReach) {
  const std::string box = Wall("Top", 5, 1, 2.4f, 0.4f) + Wall("Bottom", 5, -1, 2.4f, 0.4f) +
                          Wall("Left", 4, 0, 0.4f, 2.4f) + Wall("Right", 6, 0, 0.4f, 2.4f);
  PlanOptions options;
  options.maxPlays = 5;
  PlanResult r = Plan(Level(5, 0, box), options);
  EXPECT_EQ(r.error, "");
  EXPECT_FALSE(r.won);
  EXPECT_GE(r.plays, 1);
  EXPECT_LE(r.plays, 5);
}

// A run that dies with the key still down never reaches its keyup: the next attempt (a bot's
// next probe, the checker's next trial) must not start steering with it.
TEST_F(MonsterPlannerTest, AnAttemptCutShortLetsGoOfItsKeysBeforeTheNext) {
  const std::string spikes =
      R"({"template": "monster/spikes", "name": "Spikes", "position": [-2.5, 0]},)";
  Plan(Level(5, 3, spikes), PlanOptions{.maxPlays = 1});
  EXPECT_EQ(Play("wait 30\nkeydown right\nwait 600\nkeyup right\n"), Outcome::Failed);
  EXPECT_EQ(Play("wait 60\n"), Outcome::Undecided) << "the creature went on without a key down";
}

TEST(MonsterPassageWidth, IsTheGapBetweenTheNearestThingsEitherSide) {
  auto box = [](Vec2 lo, Vec2 hi, PieceKind kind) {
    Piece p;
    p.kind = kind;
    p.shape.points = {lo, Vec2{hi.x, lo.y}, hi, Vec2{lo.x, hi.y}};
    p.shape.count = 4;
    return p;
  };
  WorldFrame corridor;
  corridor.pieces.push_back(box({-5, 1}, {5, 2}, PieceKind::Solid));
  corridor.pieces.push_back(box({-5, -2}, {5, -0.5f}, PieceKind::Hurdle));
  EXPECT_NEAR(PassageWidth(corridor, {0, 0}, {1, 0}, {}, 6), 1.5f, 0.02f);
  EXPECT_NEAR(PassageWidth(corridor, {0, 0.5f}, {-1, 0}, {}, 6), 1.5f, 0.02f);
  // Along the corridor nothing stands in the way within the cap.
  EXPECT_NEAR(PassageWidth(corridor, {0, 0}, {0, 1}, {}, 6), 6, 0.02f);
  // A portal is no wall.
  Piece portal;
  portal.kind = PieceKind::Portal;
  portal.shape.points[0] = {0, 0.8f};
  portal.shape.count = 1;
  portal.shape.radius = 0.1f;
  corridor.pieces.push_back(portal);
  EXPECT_NEAR(PassageWidth(corridor, {0, 0}, {1, 0}, {}, 6), 1.5f, 0.02f);
}

}  // namespace
}  // namespace ink::monster_plan
