// The designers' level tools on small data folders written per test: the validator's one line
// per problem, the checker's outcomes and times, the solver's share of winning strokes and the
// gallery's contact sheet; then the same tools over the shipped levels, as CI runs them.
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "game/dts/box_mover_dts.h"
#include "game/dts/level_tools/dts_layout.h"
#include "game/dts/level_tools/dts_level_mode.h"
#include "game/dts/level_tools/stroke_solver.h"
#include "game/dts/wheel_script_dts.h"
#include "game/level_tools/level_checker.h"
#include "game/level_tools/level_gallery.h"
#include "game/level_tools/level_layout.h"
#include "game/level_tools/level_mode.h"
#include "game/level_tools/level_scripts.h"
#include "game/level_tools/level_validator.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kShippedData = INKFALL_TEST_DATA_DIR;

// A level for the fixture scene: one enemy on a floor under a wide draw area. A stroke drawn
// above the enemy falls onto it; one drawn at the far right lands on the floor and the level
// fails after a second of rest.
json EasyLevel() {
  return json::parse(R"({
    "name": "Level",
    "components": [{"type": "LevelHandlerDTS", "drawArea": "Level/DrawArea", "hint": "Level/Hint",
                    "lt": "Simple", "waitTime": 1}],
    "children": [
      {"name": "DrawArea", "layer": "DrawArea", "position": [0, 2],
       "components": [{"type": "BoxCollider2D", "size": [14, 3]}]},
      {"name": "Hint", "active": false},
      {"name": "Floor", "position": [0, -4.5], "components": [{"type": "BoxCollider2D", "size": [20, 1]}]},
      {"template": "dts/enemy", "name": "Enemy", "position": [-4, -3.4]}
    ]})");
}

// The enemy floats above the draw area: a stroke only ever falls away from it.
json ImpossibleLevel() {
  json level = EasyLevel();
  level["children"][3]["position"] = json::array({-4, 4.4});
  return level;
}

// The result of a check's attempt of that name (the first one played).
const AttemptResult& Attempt(const LevelCheck& check, const std::string& name) {
  static const AttemptResult none = [] {
    AttemptResult r;
    r.error = "no such attempt";
    return r;
  }();
  const AttemptRecord* r = check.Find(name);
  EXPECT_NE(r, nullptr) << name << " in " << check.Line();
  return r ? r->result : none;
}

// A call from scene data onto one of the level's objects.
json Call(const std::string& target, const std::string& component, const std::string& method) {
  return {{"target", target}, {"component", component}, {"method", method}};
}

// EasyLevel as a Wheel level: a resting wheel on the floor, tapped through a TouchBinding on
// the wheel itself. Near the middle, so a portrait window shows it too.
json WheelLevel() {
  json level = EasyLevel();
  level["components"][0]["lt"] = "Wheel";
  level["children"].push_back(json::parse(R"({
    "name": "Wheel", "position": [2, -3.5],
    "components": [
      {"type": "Rigidbody2D", "bodyType": "Kinematic"},
      {"type": "CircleCollider2D", "radius": 0.5, "offset": [0.25, 0]},
      {"type": "WheelScriptDTS", "rb": "Level/Wheel", "handIcon": "Level/Wheel/Hand"},
      {"type": "TouchBinding",
       "onTouchDown": [{"target": "Level/Wheel", "component": "WheelScriptDTS",
                        "method": "WheelClicked"}]}],
    "children": [{"name": "Hand", "active": false}]})"));
  return level;
}
json& WheelOf(json& level) {
  return level["children"].back();
}

// A Box level whose box is tapped through a binding on a larger trigger child of its own, on
// the screen of a portrait window too.
json BoxLevel() {
  json level = EasyLevel();
  level["components"][0]["lt"] = "Box";
  level["children"].push_back(json::parse(R"({
    "name": "Box", "position": [2.5, -3.7],
    "components": [
      {"type": "Rigidbody2D", "bodyType": "Kinematic"},
      {"type": "BoxCollider2D", "size": [2, 0.4]},
      {"type": "BoxMoverDTS", "targetPosition": [1, -3.7, 0], "upIndicator": "Level/Box/Arrow",
       "handIcon": "Level/Box/Hand"}],
    "children": [
      {"name": "Arrow", "active": false}, {"name": "Hand", "active": false},
      {"name": "Touch", "position": [0, 0.4],
       "components": [
         {"type": "BoxCollider2D", "size": [2.4, 1.4], "isTrigger": true},
         {"type": "TouchBinding",
          "onTouchDown": [{"target": "Level/Box", "component": "BoxMoverDTS",
                           "method": "MoveBoxNew"}]}]}]})"));
  return level;
}

// An older level's tap: a see-through UI button over the mechanism.
json TouchButton(const json& call) {
  return {{"name", "Touch"},
          {"components", {{{"type", "Canvas"}}}},
          {"children",
           {{{"name", "WheelTouch"},
             {"components",
              {{{"type", "RectTransform"}, {"sizeDelta", {170, 170}}},
               {{"type", "Image"}},
               {{"type", "Button"}, {"onClick", {call}}}}}}}}};
}

// A data folder of its own: the game's shared data by link, with a small mode scene and the
// levels each test writes.
class LevelToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    data = dir / "data";
    fs::create_directories(data / "scenes");
    fs::create_directories(data / "templates" / "levels" / "dts");
    fs::create_directories(data / "levels" / "dts");
    fs::copy_file(kShippedData / "project.json", data / "project.json");
    for (const char* shared : {"sprites", "animations", "animators", "sounds"})
      if (fs::exists(kShippedData / shared))
        fs::create_directory_symlink(kShippedData / shared, data / shared);
    for (const char* shared : {"dts", "effects"})
      fs::create_directory_symlink(kShippedData / "templates" / shared,
                                   data / "templates" / shared);
  }
  void TearDown() override { SetLogToStderr(true); }

  static void Write(const fs::path& path, const std::string& text) { WriteText(path, text); }
  // Writes the levels as level_01, level_02, ... and a scene that lists them in that order.
  void WriteCampaign(const std::vector<json>& levels, int drawMaskLayer = 10) {
    fs::remove_all(data / "templates" / "levels");
    fs::create_directories(data / "templates" / "levels" / "dts");
    json list = json::array({nullptr});
    for (size_t i = 0; i < levels.size(); ++i) {
      std::string name = LevelName(int(i) + 1);
      Write(data / "templates" / (name + ".json"), levels[i].dump(1));
      list.push_back(name);
    }
    json scene = {
        {"objects",
         json::array({
             {{"name", "Main Camera"},
              {"tag", "MainCamera"},
              {"position", {0, 0, -10}},
              {"components",
               {{{"type", "Camera"}, {"orthographicSize", 5}, {"backgroundColor", "#dff3ff"}}}}},
             {{"name", "GameManager"},
              {"components", {{{"type", "GameManagerDTS"}, {"WinPanel", "WinPanel"}}}}},
             {{"name", "LevelController"},
              {"components", {{{"type", "LevelControllerDTS"}, {"Levels", list}}}}},
             {{"name", "LineDrawer"},
              {"components",
               {{{"type", "LineDrawerDTS"},
                 {"linePrefab", "dts/line"},
                 {"cantDrawOverLayer", 1 << drawMaskLayer}}}}},
             {{"name", "WinPanel"}, {"active", false}},
         })}};
    Write(data / "scenes" / "GameplayDTS.json", scene.dump(1));
  }
  static std::string LevelName(int n) {
    return "levels/dts/level_" + std::string(n < 10 ? "0" : "") + std::to_string(n);
  }
  void WriteSolution(int n, const std::string& script) {
    Write(data / (LevelName(n) + ".solution.txt"), script);
  }
  LevelSelection Validator() const {
    LevelSelection def;
    def.dataDir = data.string();
    return def;
  }
  CheckerDef Checker() const {
    CheckerDef def;
    def.session.dataDir = data.string();
    def.levels.dataDir = data.string();
    return def;
  }
  LevelEntry Entry(int n) const {
    for (const LevelEntry& e : ReadCampaign(DtsLevels(), Validator()).levels)
      if (e.levelNumber == n) return e;
    ADD_FAILURE() << "no level " << n;
    return {};
  }

  ScratchDir dir{"level-tools-test"};
  fs::path data;
};

// ---------------------------------------------------------------- validator

TEST_F(LevelToolsTest, AWellFormedLevelHasNoProblems) {
  WriteCampaign({EasyLevel()});
  ValidationReport report = ValidateLevels(DtsLevels(), Validator());
  EXPECT_EQ(report.levelsChecked, 1);
  for (const LevelProblem& p : report.problems) ADD_FAILURE() << p.Line();
}

struct MalformedCase {
  const char* name;
  std::function<void(json&)> breakIt;
  std::string file;     // ends the problem's file name
  std::string path;     // the problem's path, exactly
  std::string message;  // inside the problem's message
};

TEST_F(LevelToolsTest, EachMalformedLevelGivesOneLineWithFileAndPath) {
  const std::vector<MalformedCase> cases = {
      {"deleted draw area, still named", [](json& l) { l["children"].erase(0); }, "level_01.json",
       "/components/0/drawArea", "no object \"Level/DrawArea\""},
      {"deleted draw area, field cleared",
       [](json& l) {
         l["children"].erase(0);
         l["components"][0].erase("drawArea");
       },
       "level_01.json", "Level", "drawArea is not set"},
      {"misspelt component",
       [](json& l) { l["children"][2]["components"][0]["type"] = "BoxColider2D"; }, "level_01.json",
       "/children/2/components/0/type", "unknown component type \"BoxColider2D\""},
      {"dangling reference", [](json& l) { l["components"][0]["hint"] = "Level/Hnit"; },
       "level_01.json", "/components/0/hint", "no object \"Level/Hnit\""},
      {"no enemy", [](json& l) { l["children"].erase(3); }, "level_01.json", "Level",
       "no active object tagged \"Enemy\""},
      {"enemy without its component",
       [](json& l) {
         l["children"].push_back({{"name", "Ghost"}, {"tag", "Enemy"}});
       },
       "level_01.json", "Level/Ghost", "tagged \"Enemy\" but has no EnemyScriptDTS"},
      {"draw area on the wrong layer", [](json& l) { l["children"][0]["layer"] = "Characters"; },
       "level_01.json", "Level/DrawArea",
       "on layer \"Characters\", but the line drawer only draws over \"DrawArea\""},
      {"draw area without a box", [](json& l) { l["children"][0]["components"] = json::array(); },
       "level_01.json", "Level/DrawArea", "no BoxCollider2D"},
      {"draw area far below the world",
       [](json& l) {
         l["children"][0]["position"] = {0, -1e91};
       },
       "level_01.json", "/children/0/position/1", "-1e+91 is out of range"},
      {"enemy short of broken models",
       [&](json& l) {
         l["children"][3]["components"] = {
             {{"type", "EnemyScriptDTS"},
              {"brokenPrefabs", {"Level/Enemy/Broken/Simple", "Level/Enemy/Broken/Gold"}}}};
       },
       "level_01.json", "Level/Enemy", "brokenPrefabs has 2 entries, needs 4"},
      {"friend without a broken model",
       [&](json& l) {
         json f = {
             {"template", "dts/friend"},
             {"name", "Pal"},
             {"position", {3, -3.4}},
             {"components", {{{"type", "EnemyScriptDTS"}, {"brokenPrefabs", json::array()}}}}};
         l["children"].push_back(f);
       },
       "level_01.json", "Level/Pal", "brokenPrefabs has 0 entries, needs 1"},
      {"no handler at the root",
       [](json& l) {
         l["children"][1]["components"] = l["components"];
         l.erase("components");
       },
       "level_01.json", "Level", "sits on Level/Hint; it must be on the level's root"},
      {"wheel level without a wheel", [](json& l) { l["components"][0]["lt"] = "Wheel"; },
       "level_01.json", "Level", "a Wheel level without a WheelScriptDTS"},
      {"wheel nothing taps",
       [](json& l) {
         l = WheelLevel();
         WheelOf(l)["components"].erase(3);
       },
       "level_01.json", "Level/Wheel",
       "nothing in the level calls WheelScriptDTS.WheelClicked: give the wheel a TouchBinding"},
      {"wheel bound on touch up only",
       [](json& l) {
         l = WheelLevel();
         json& binding = WheelOf(l)["components"][3];
         binding["onTouchUp"] = binding["onTouchDown"];
         binding.erase("onTouchDown");
       },
       "level_01.json", "Level/Wheel", "nothing in the level calls WheelScriptDTS.WheelClicked"},
      {"wheel binding switched off",
       [](json& l) {
         l = WheelLevel();
         WheelOf(l)["components"][3]["enabled"] = false;
       },
       "level_01.json", "Level/Wheel", "nothing in the level calls WheelScriptDTS.WheelClicked"},
      {"wheel binding calls another method",
       [](json& l) {
         json offCall = Call("Level/Wheel", "Object", "SetActive");
         offCall["arg"] = false;
         l = WheelLevel();
         WheelOf(l)["components"].erase(3);
         l["children"].push_back({{"name", "Other"},
                                  {"components",
                                   {{{"type", "BoxCollider2D"}},
                                    {{"type", "TouchBinding"}, {"onTouchDown", {offCall}}}}}});
       },
       "level_01.json", "Level/Wheel", "nothing in the level calls WheelScriptDTS.WheelClicked"},
      {"wheel binding without a collider of its own",
       [](json& l) {
         l = WheelLevel();
         WheelOf(l)["children"].push_back(
             {{"name", "Touch"},
              {"components",
               {{{"type", "TouchBinding"},
                 {"onTouchDown", {Call("Level/Wheel", "WheelScriptDTS", "WheelClicked")}}}}}});
         WheelOf(l)["components"].erase(3);
       },
       "level_01.json", "Level/Wheel/Touch",
       "a TouchBinding on an object without an enabled collider: the tap can never land"},
      {"box binding whose trigger is switched off",
       [](json& l) {
         l = BoxLevel();
         l["children"].back()["children"][2]["components"][0]["enabled"] = false;
       },
       "level_01.json", "Level/Box/Touch", "without an enabled collider"},
      {"box nothing taps",
       [](json& l) {
         l = BoxLevel();
         l["children"].back()["children"].erase(2);
       },
       "level_01.json", "Level/Box",
       "nothing in the level calls one of BoxMoverDTS's moves: give the box a TouchBinding"},
      {"platform waiting for a touch nothing gives",
       [](json& l) {
         l["children"].push_back(json::parse(R"({
           "name": "Slider", "position": [3, -3.8],
           "components": [
             {"type": "Rigidbody2D", "bodyType": "Kinematic"},
             {"type": "BoxCollider2D", "size": [2, 0.35]},
             {"type": "LeftRightMovementDTS", "leftTarget": [-3, -3.8, 0],
              "rightTarget": [3, -3.8, 0], "moveWithClick": true}]})"));
       },
       "level_01.json", "Level/Slider",
       "moveWithClick is set, but nothing in the level calls its MoveLeft or MoveRight"},
  };
  for (const MalformedCase& c : cases) {
    SCOPED_TRACE(c.name);
    json level = EasyLevel();
    c.breakIt(level);
    WriteCampaign({level});
    ValidationReport report = ValidateLevels(DtsLevels(), Validator());
    ASSERT_EQ(report.problems.size(), 1u);
    const LevelProblem& p = report.problems[0];
    EXPECT_TRUE(p.file.ends_with(c.file)) << p.Line();
    EXPECT_EQ(p.path, c.path) << p.Line();
    EXPECT_NE(p.message.find(c.message), std::string::npos) << p.Line();
    EXPECT_EQ(p.Line(), p.file + ": " + p.path + ": " + p.message);
  }
}

TEST_F(LevelToolsTest, ATappedMechanismMayBeBoundAnywhereInTheLevelOrByAnOldButton) {
  json wheelByButton = WheelLevel();
  WheelOf(wheelByButton)["components"].erase(3);
  wheelByButton["children"].push_back(
      TouchButton(Call("Level/Wheel", "WheelScriptDTS", "WheelClicked")));
  json boxOnItself = BoxLevel();
  json& box = boxOnItself["children"].back();
  box["components"].push_back(box["children"][2]["components"][1]);
  box["children"].erase(2);
  json sliderByChild = EasyLevel();
  sliderByChild["children"].push_back(json::parse(R"({
    "name": "Slider", "position": [3, -3.8],
    "components": [
      {"type": "Rigidbody2D", "bodyType": "Kinematic"},
      {"type": "BoxCollider2D", "size": [2, 0.35]},
      {"type": "LeftRightMovementDTS", "leftTarget": [-3, -3.8, 0], "rightTarget": [3, -3.8, 0],
       "moveWithClick": true}],
    "children": [{"name": "Touch", "position": [0, 0.5],
                  "components": [{"type": "BoxCollider2D", "size": [2.4, 1.4], "isTrigger": true},
                                 {"type": "TouchBinding", "onTouchDown": [
                                   {"target": "Level/Slider", "component": "LeftRightMovementDTS",
                                    "method": "MoveLeft"}]}]}]})"));
  WriteCampaign({WheelLevel(), wheelByButton, BoxLevel(), boxOnItself, sliderByChild});
  ValidationReport report = ValidateLevels(DtsLevels(), Validator());
  EXPECT_EQ(report.levelsChecked, 5);
  for (const LevelProblem& p : report.problems) ADD_FAILURE() << p.Line();
}

TEST_F(LevelToolsTest, TheSceneListAndTheLevelFolderMustAgree) {
  WriteCampaign({EasyLevel(), EasyLevel()});
  json scene;
  std::ifstream(data / "scenes" / "GameplayDTS.json") >> scene;
  json& levels = scene["objects"][2]["components"][0]["Levels"];
  levels[2] = "levels/dts/level_09";  // listed, never written; level_02 now listed nowhere
  Write(data / "scenes" / "GameplayDTS.json", scene.dump());
  ValidationReport report = ValidateLevels(DtsLevels(), Validator());
  std::vector<std::string> lines;
  for (const LevelProblem& p : report.problems) lines.push_back(p.Line());
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_NE(lines[0].find("GameplayDTS.json: /objects/2/components/0/Levels/2: no level file"),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("level_02.json: not listed in GameplayDTS"), std::string::npos)
      << lines[1];
  EXPECT_EQ(report.levelsChecked, 2);  // the unlisted level is still checked

  // The drawer's mask comes from the scene: with none, no draw area can be right.
  scene["objects"].erase(3);
  Write(data / "scenes" / "GameplayDTS.json", scene.dump());
  report = ValidateLevels(DtsLevels(), Validator());
  ASSERT_FALSE(report.problems.empty());
  EXPECT_NE(report.problems[0].Line().find("no LineDrawerDTS"), std::string::npos);
}

TEST_F(LevelToolsTest, LevelsAreNamedByTemplateStemOrNumber) {
  WriteCampaign({EasyLevel(), EasyLevel(), EasyLevel()});
  const CampaignInfo campaign = ReadCampaign(DtsLevels(), Validator());
  struct Case {
    std::vector<std::string> typed;
    std::vector<std::string> names;  // empty: an error
  };
  const std::vector<Case> cases = {
      {{"levels/dts/level_02"}, {"levels/dts/level_02"}},
      {{"level_03", "1"}, {"levels/dts/level_03", "levels/dts/level_01"}},
      {{"4"}, {}},
      {{"P1"}, {}},  // no pool in this scene
      {{"level"}, {}},
      {{"99999999999"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    std::string err = ResolveLevelNames(campaign, c.typed, names);
    if (c.names.empty()) {
      EXPECT_NE(err, "") << c.typed.front();
    } else {
      EXPECT_EQ(err, "");
      EXPECT_EQ(names, c.names);
    }
  }
}

// ---------------------------------------------------------------- near-copies

// Moves every top-level piece of a level (positions are the children's own).
json Moved(json level, const std::function<json(const json&)>& where) {
  for (json& child : level["children"])
    if (child.contains("position")) child["position"] = where(child["position"]);
  return level;
}

TEST_F(LevelToolsTest, NearCopiesAreFoundShiftedMirroredOrRenumberedButNotOtherLevels) {
  struct Case {
    const char* name;
    json level;
    std::string how;  // in the problem's line; empty: a level of its own
  };
  json renumbered = EasyLevel();
  std::swap(renumbered["children"][2], renumbered["children"][3]);
  renumbered["children"][2]["name"] = "Baddie";
  json nudged = EasyLevel();
  nudged["children"][3]["position"] = json::array({-3.7, -3.4});
  json along = EasyLevel();  // the floors span the level: only the enemy says where it is
  along["children"][3]["position"] = json::array({2, -3.4});
  json higher = EasyLevel();
  higher["children"][3]["position"] = json::array({-4, -1.4});
  json resized = EasyLevel();
  resized["children"][2]["components"][0]["size"] = json::array({12, 1});
  json otherMotion = BoxLevel();
  otherMotion["children"].back()["children"][2]["components"][1]["onTouchDown"][0]["method"] =
      "MoveBox";
  const std::vector<Case> cases = {
      {"original", EasyLevel(), ""},
      {"shifted",
       Moved(EasyLevel(),
             [](const json& p) {
               return json::array({p[0].get<float>() + 1.5f, p[1].get<float>() - 0.5f});
             }),
       "shifted by (1.5, -0.5)"},
      {"mirrored",
       Moved(EasyLevel(),
             [](const json& p) {
               return json::array({-p[0].get<float>(), p[1].get<float>()});
             }),
       "mirrored"},
      {"renumbered", renumbered, "renamed or reordered"},
      {"nudged", nudged, "its pieces moved by up to"},
      {"the enemy along the floor", along, "shifted by (6, 0)"},
      {"the enemy higher up", higher, ""},
      {"a shorter floor", resized, ""},
      {"a box", BoxLevel(), ""},
      {"the box moving another way", otherMotion, ""},
  };
  std::vector<json> levels;
  for (const Case& c : cases) levels.push_back(c.level);
  WriteCampaign(levels);
  NearCopyReport report = FindNearCopies(DtsLevels(), Validator());
  ASSERT_EQ(report.error, "");
  EXPECT_EQ(report.levelsCompared, int(cases.size()));
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::string file = LevelName(int(i) + 1) + ".json";
    auto found = std::find_if(report.problems.begin(), report.problems.end(),
                              [&](const LevelProblem& p) { return p.file.ends_with(file); });
    if (cases[i].how.empty()) {
      EXPECT_EQ(found, report.problems.end()) << found->Line();
      continue;
    }
    ASSERT_NE(found, report.problems.end());
    EXPECT_NE(found->message.find("a near-copy of level 1 (level_01.json): " + cases[i].how),
              std::string::npos)
        << found->Line();
  }

  // A level named alone is still held against all the others, and only against them.
  LevelSelection one = Validator();
  one.only = {LevelName(3)};
  report = FindNearCopies(DtsLevels(), one);
  ASSERT_FALSE(report.problems.empty());
  EXPECT_TRUE(report.problems[0].file.ends_with("level_03.json")) << report.problems[0].Line();
  for (const LevelProblem& p : report.problems)
    EXPECT_TRUE(p.file.ends_with("level_03.json") ||
                p.message.find("(level_03.json)") != std::string::npos)
        << p.Line();
}

// ---------------------------------------------------------------- checker

TEST(LevelScriptTest, APreludeIsWhatASolutionDoesBeforeItsFirstTouch) {
  const std::string text =
      "wait 2\nclick Canvas/RateUsScreen/Card/CloseButton\nwait 0.6s\ntap 4.2 -1.2\n"
      "drag 0.4s 1 2  3 4\nwait 1s\nclick Level/Touch\n";
  InputScriptResult solution = ParseInputScript(text, "solution.txt");
  ASSERT_TRUE(solution.ok()) << solution.error;
  const InputScript prelude = SolutionPrelude(*solution.script);
  EXPECT_EQ(ScriptText(prelude),
            "wait 2\nclick Canvas/RateUsScreen/Card/CloseButton\nwait 0.6s\ntap  4.2 -1.2\n");
  // Written out and read back, a stroke script is the same script, whatever sets the
  // mechanism off after it.
  MechanismTouch tap, click;
  tap.hasPoint = true;
  tap.point = {-5.2f, 0.45f};
  click.buttonPath = "Level/Touch/WheelTouch";
  struct Case {
    MechanismTouch mechanism;
    std::string last;  // the script's last line
  };
  for (const Case& c : {Case{tap, "tap  -5.2 0.45"}, Case{click, "click Level/Touch/WheelTouch"},
                        Case{MechanismTouch{}, "drag 0.4s  -1.5 2  0 1.25  1.5 2"}}) {
    SCOPED_TRACE(c.mechanism.Describe());
    const InputScript stroke =
        StrokeScript({{-1.5f, 2}, {0, 1.25f}, {1.5f, 2}}, c.mechanism, {}, &prelude);
    InputScriptResult again = ParseInputScript(ScriptText(stroke), "again.txt");
    ASSERT_TRUE(again.ok()) << again.error;
    EXPECT_EQ(ScriptText(*again.script), ScriptText(stroke));
    EXPECT_EQ(again.script->commands.size(), c.mechanism.IsSet() ? 8u : 6u);
    EXPECT_EQ(again.script->commands[5].points.size(), 3u);
    const std::string text = ScriptText(stroke);
    EXPECT_TRUE(text.ends_with(c.last + "\n")) << text;
  }
}

TEST_F(LevelToolsTest, CheckerReportsTheSolutionWonAndTheMissesNot) {
  // Level 5: a friend stands beside the enemy, so a line that breaks the enemy with its end
  // tips over onto the friend: the level is lost before its win screen comes up.
  json friendBeside = EasyLevel();
  friendBeside["children"].push_back(
      {{"template", "dts/friend"}, {"name", "Friend"}, {"position", {-1.6, -3.4}}});
  WriteCampaign({EasyLevel(), EasyLevel(), EasyLevel(), EasyLevel(), friendBeside});
  const std::string hit = "wait 0.3s\ndrag 0.4s -5 2  -3 2\nwait 4s\n";
  WriteSolution(1, hit);
  // Level 2's stored solution misses: the report must say so.
  WriteSolution(2, "wait 0.3s\ndrag 0.4s 5 2  6 2\nwait 4s\n");
  // Level 3's own miss script hits: a miss that wins fails the level.
  WriteSolution(3, hit);
  Write(data / (LevelName(3) + ".miss.txt"), hit);
  // Level 4 has no solution at all.
  WriteSolution(5, "wait 0.3s\ndrag 0.4s -4.6 2  -0.6 2\nwait 4s\n");
  CheckReport report = CheckLevels(DtsLevels(), Checker());
  ASSERT_EQ(report.error, "");
  ASSERT_EQ(report.levels.size(), 5u);

  const LevelCheck& good = report.levels[0];
  EXPECT_TRUE(good.ok()) << good.Line();
  const AttemptResult& solution = Attempt(good, "solution");
  EXPECT_EQ(solution.outcome, Outcome::Won);
  EXPECT_GT(solution.seconds, 0.7);  // settle, draw, then the fall
  EXPECT_LT(solution.seconds, 4);
  EXPECT_EQ(Attempt(good, "no stroke").outcome, Outcome::Undecided);  // nothing ever rests
  EXPECT_EQ(Attempt(good, "miss").outcome, Outcome::Failed);
  EXPECT_GT(Attempt(good, "miss").seconds, solution.seconds);  // the line must rest a whole second

  const LevelCheck& bad = report.levels[1];
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(Attempt(bad, "solution").outcome, Outcome::Failed);
  EXPECT_NE(bad.Line().find("(must win)"), std::string::npos) << bad.Line();

  const LevelCheck& hitting = report.levels[2];
  EXPECT_EQ(hitting.Find("miss"), nullptr);
  EXPECT_EQ(Attempt(hitting, "miss (own script)").outcome, Outcome::Won);
  EXPECT_FALSE(hitting.ok());
  EXPECT_NE(hitting.Line().find("(must not win)"), std::string::npos) << hitting.Line();

  const LevelCheck& unsolved = report.levels[3];
  EXPECT_FALSE(unsolved.ok());
  EXPECT_NE(unsolved.Line().find("level_04.solution.txt: cannot open input script"),
            std::string::npos)
      << unsolved.Line();

  const LevelCheck& lostAfter = report.levels[4];
  EXPECT_EQ(Attempt(lostAfter, "solution").outcome, Outcome::Failed) << lostAfter.Line();
  EXPECT_FALSE(report.ok());
}

TEST_F(LevelToolsTest, AnUnlistedDraftIsNotedUnlessNamedAndThenCannotBePlayed) {
  WriteCampaign({EasyLevel()});
  WriteSolution(1, "wait 0.3s\ndrag 0.4s -5 2  -3 2\nwait 4s\n");
  Write(data / "templates" / (LevelName(2) + ".json"), EasyLevel().dump(1));  // listed nowhere
  CheckReport report = CheckLevels(DtsLevels(), Checker());
  ASSERT_EQ(report.error, "");
  ASSERT_EQ(report.levels.size(), 1u);
  EXPECT_TRUE(report.ok()) << report.levels[0].Line();
  ASSERT_EQ(report.drafts.size(), 1u);
  EXPECT_EQ(report.drafts[0].templateName, LevelName(2));
  EXPECT_NE(DraftNote(report.drafts[0], report.sceneName).find("not listed in GameplayDTS"),
            std::string::npos);

  CheckerDef named = Checker();
  named.levels.only = {LevelName(2)};
  report = CheckLevels(DtsLevels(), named);
  ASSERT_EQ(report.levels.size(), 1u);
  EXPECT_TRUE(report.drafts.empty());
  EXPECT_FALSE(report.ok());
  EXPECT_NE(report.levels[0].Line().find("cannot be played"), std::string::npos)
      << report.levels[0].Line();
}

TEST_F(LevelToolsTest, TheSolutionIsPlayedUnderEverySeedWindowAndShiftInOneGo) {
  // The enemy and the stroke near the middle, where a portrait window shows them too.
  json level = EasyLevel();
  level["children"][3]["position"] = json::array({-1.5, -3.4});
  WriteCampaign({level});
  WriteSolution(1, "wait 0.3s\ndrag 0.4s -2.5 2  -0.5 2\nwait 4s\n");
  CheckerDef def = Checker();
  def.seeds = {1, 2, 3};
  def.windows = {{1280, 720}, {960, 720}};  // the fixture level is wider than a portrait view
  def.shifts = {-3, 3};
  CheckReport report = CheckLevels(DtsLevels(), def);
  ASSERT_EQ(report.error, "");
  ASSERT_EQ(report.levels.size(), 1u);
  const LevelCheck& c = report.levels[0];
  EXPECT_TRUE(c.ok()) << c.Line();
  // Per window: 3 shifts (none, earlier, later) under 3 seeds, then no stroke and the miss.
  ASSERT_EQ(c.attempts.size(), 2u * (3 * 3 + 2));
  std::set<std::tuple<uint32_t, int, int>> played;
  for (const AttemptRecord& r : c.attempts)
    if (r.name == "solution") played.insert({r.seed, r.shift, r.window.width});
  EXPECT_EQ(played.size(), 18u);
  EXPECT_NE(c.Line().find("solution won all 18 runs (seeds 1-3; 1280x720, 960x720; shifts -3 0 "
                          "+3), the slowest at"),
            std::string::npos)
      << c.Line();
  EXPECT_NE(c.Line().find("no stroke undecided in all 2 runs (1280x720, 960x720)"),
            std::string::npos)
      << c.Line();

  // A solution that cannot start that early fails the check, and says why.
  def.windows = {};
  def.seeds = {1, 2};
  def.shifts = {-30};
  report = CheckLevels(DtsLevels(), def);
  ASSERT_EQ(report.levels.size(), 1u);
  EXPECT_FALSE(report.levels[0].ok());
  EXPECT_NE(
      report.levels[0].Line().find(
          "solution went wrong in 1 of 3 runs (seeds 1, 2; shifts -30 0): seed 1, shifted -30 "
          "not played: it waits only 18 frames before its first move, so it cannot start 30 "
          "early (must win)"),
      std::string::npos)
      << report.levels[0].Line();
}

// A recorded session's lines survive being read and written back by the tools.
TEST(LevelScriptTest, ScriptTextWritesBackEveryCommandAsItWasRead) {
  const std::string text =
      "wait 3\ndown screen 10.5 20 button 2\nup screen 11 21 button 2\nup\n"
      "touch began 7 screen 300.25 200\ntouch ended 7  1 2\npaddown dpup\npadup dpup\n"
      "axis lefty -0.25\nreleaseall\nkeydown left shift\nquit\n";
  InputScriptResult first = ParseInputScript(text, "a.txt");
  ASSERT_TRUE(first.ok()) << first.error;
  InputScriptResult again = ParseInputScript(ScriptText(*first.script), "b.txt");
  ASSERT_TRUE(again.ok()) << again.error << "\n" << ScriptText(*first.script);
  EXPECT_EQ(ScriptText(*again.script), ScriptText(*first.script));
  ASSERT_EQ(again.script->commands.size(), first.script->commands.size());
  EXPECT_EQ(again.script->commands[1].button, 2);
  EXPECT_EQ(again.script->commands[4].finger, 7);
  EXPECT_TRUE(again.script->commands[4].screen);
  // The opening stops at the first touch of the level, a finger's as much as the mouse's.
  InputScriptResult fingers = ParseInputScript("wait 3\ntouch began 1 0 0\nwait 1\n", "c.txt");
  ASSERT_TRUE(fingers.ok());
  EXPECT_EQ(ScriptText(SolutionPrelude(*fingers.script)), "wait 3\n");
}

TEST(LevelScriptTest, AShiftedScriptStartsLaterOrEarlierByItsLeadingWaits) {
  struct Case {
    const char* script;
    int frames;
    const char* shifted;  // empty: cannot shift so far
  };
  const Case cases[] = {
      {"drag 0.4s 1 2  3 4\n", 5, "wait 5\ndrag 0.4s  1 2  3 4\n"},
      {"wait 10\ntap 1 2\n", -4, "wait 6\ntap  1 2\n"},
      {"wait 0.5s\ntap 1 2\n", -6, "wait 0.4s\ntap  1 2\n"},
      {"wait 10\nwait 0.5s\ntap 1 2\n", -16, "wait 0\nwait 0.4s\ntap  1 2\n"},
      {"wait 0\n", 0, "wait 0\n"},
      {"wait 2\ntap 1 2\n", -3, ""},
      {"tap 1 2\nwait 30\n", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    InputScriptResult parsed = ParseInputScript(c.script, "s.txt");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    InputScript shifted;
    const std::string err = ShiftScript(*parsed.script, c.frames, shifted);
    if (std::string(c.shifted).empty()) {
      EXPECT_NE(err, "");
      continue;
    }
    EXPECT_EQ(err, "");
    EXPECT_EQ(ScriptText(shifted), c.shifted);
  }
}

// The bot's tap after a stroke lands on the touch-bound collider whatever the window's shape:
// it is given in world units, at the collider's centre (offset included).
TEST_F(LevelToolsTest, TheMechanismIsTappedAtItsColliderOnAnyWindow) {
  json byButton = WheelLevel();
  WheelOf(byButton)["components"].erase(3);
  byButton["children"].push_back(
      TouchButton(Call("Level/Wheel", "WheelScriptDTS", "WheelClicked")));
  WriteCampaign({WheelLevel(), BoxLevel(), byButton, EasyLevel()});
  struct Case {
    int level, width, height;
    Vec2 tap;  // where the bot must tap
  };
  const std::vector<Case> cases = {
      {1, 1280, 720, {2.25f, -3.5f}},
      {1, 960, 720, {2.25f, -3.5f}},
      {1, 720, 1280, {2.25f, -3.5f}},
      {2, 720, 1280, {2.5f, -3.3f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Format("level {0} at {1}x{2}", c.level, c.width, c.height));
    SessionDef sd;
    sd.dataDir = data.string();
    sd.width = c.width;
    sd.height = c.height;
    LevelSession session(DtsLevels(), sd);
    ASSERT_EQ(session.Init(), "");
    ASSERT_EQ(session.Place(Entry(c.level)), "");
    const MechanismTouch m = ReadDtsLayout().mechanism;
    ASSERT_TRUE(m.hasPoint) << m.Describe();
    EXPECT_NEAR(m.point.x, c.tap.x, 1e-3f);
    EXPECT_NEAR(m.point.y, c.tap.y, 1e-3f);
    // A stroke away from the enemy, then the tap: the mechanism reacts.
    AttemptResult r = session.Play(Entry(c.level), StrokeScript({{1, 3}, {2.5f, 3}}, m));
    ASSERT_EQ(r.error, "");
    if (c.level == 1) {
      ASSERT_TRUE(WheelScriptDTS::instance.get());
      EXPECT_TRUE(WheelScriptDTS::instance->isWheelClicked);
    } else {
      ASSERT_TRUE(BoxMoverDTS::instance.get());
      EXPECT_TRUE(BoxMoverDTS::instance->hasMoved);
    }
  }

  // Older data: the bot clicks the button; a level without a mechanism gets no touch at all.
  SessionDef sd;
  sd.dataDir = data.string();
  LevelSession session(DtsLevels(), sd);
  ASSERT_EQ(session.Init(), "");
  ASSERT_EQ(session.Place(Entry(3)), "");
  EXPECT_EQ(ReadDtsLayout().mechanism.Describe(), "click Level/Touch/WheelTouch");
  ASSERT_EQ(session.Place(Entry(4)), "");
  EXPECT_FALSE(ReadDtsLayout().mechanism.IsSet());
}

TEST(LevelScriptTest, AfterTheStrokeTheWheelOrBoxIsTouchedElseAPlatformNotTappedYet) {
  MechanismTouch wheel, platform;
  wheel.hasPoint = true;
  wheel.point = {-5, 0};
  platform.buttonPath = "Level/Touch/SliderTouch";
  InputScript tapped = *ParseInputScript("wait 0.3s\ntap 4.2 -1.2\n", "a.txt").script;
  InputScript clicked =
      *ParseInputScript("click Canvas/RateUsScreen/Card/CloseButton\n", "b.txt").script;
  struct Case {
    const char* name;
    MechanismTouch mechanism, platform;
    const InputScript* prelude;
    std::string touch;  // Describe() of what follows the stroke
  };
  const std::vector<Case> cases = {
      {"wheel level", wheel, {}, &clicked, "tap (-5, 0)"},
      {"wheel level whose opening taps", wheel, platform, &tapped, "tap (-5, 0)"},
      {"platform not set off yet", {}, platform, &clicked, "click Level/Touch/SliderTouch"},
      {"platform set off before the stroke", {}, platform, &tapped, "none"},
      {"nothing to touch", {}, {}, &clicked, "none"},
  };
  for (const Case& c : cases) {
    DtsLayout layout;
    layout.mechanism = c.mechanism;
    layout.platform = c.platform;
    EXPECT_EQ(TouchAfterStroke(layout, *c.prelude).Describe(), c.touch) << c.name;
  }
}

// ---------------------------------------------------------------- solver

TEST(StrokeSolverTest, CandidatesStayInsideTheDrawAreaLessTheMargin) {
  SolverDef def;
  const Area area{{-7, 0.5f}, {7, 3.5f}};
  const std::vector<Stroke> strokes = CandidateStrokes(area, def);
  ASSERT_FALSE(strokes.empty());
  bool bent = false, steep = false;
  for (const Stroke& s : strokes) {
    bent |= s.bend != 0;
    steep |= s.angle == 90;
    ASSERT_GE(s.points.size(), 2u);
    for (Vec2 p : s.points) {
      EXPECT_GE(p.x, area.min.x + def.margin - 1e-4f) << s.Describe();
      EXPECT_LE(p.x, area.max.x - def.margin + 1e-4f) << s.Describe();
      EXPECT_GE(p.y, area.min.y + def.margin - 1e-4f) << s.Describe();
      EXPECT_LE(p.y, area.max.y - def.margin + 1e-4f) << s.Describe();
    }
    EXPECT_NEAR(Distance(s.points.front(), s.points.back()), s.length, 1e-3f) << s.Describe();
  }
  EXPECT_TRUE(bent);
  EXPECT_TRUE(steep);
  // One stroke can span most of the area, to reach enemies far apart.
  const float inner = area.Size().x - 2 * def.margin;
  EXPECT_TRUE(std::any_of(strokes.begin(), strokes.end(),
                          [&](const Stroke& s) { return s.length >= 0.85f * inner; }));

  // A strip 1 unit high holds the flat strokes only; one thinner than the margins holds none.
  SolverDef small;
  small.columns = 2;
  small.rows = 1;
  small.lengths = {1};
  small.widthShares = {};
  small.angles = {0, 90};
  small.bends = {0};
  EXPECT_EQ(CandidateStrokes({{0, 0}, {10, 1}}, small).size(), 2u);
  EXPECT_TRUE(CandidateStrokes({{0, 0}, {10, 0.5f}}, small).empty());
}

SolverDef QuickSolver() {
  SolverDef def;
  def.columns = 4;
  def.rows = 2;
  def.lengths = {1.5f, 3};
  def.angles = {0, 45, -45};
  def.bends = {0, 0.25f};
  return def;
}

TEST_F(LevelToolsTest, SolverFindsAWinnerOnAnEasyLevelAndNoneOnAnImpossibleOne) {
  WriteCampaign({EasyLevel(), ImpossibleLevel()});
  SessionDef sd;
  sd.dataDir = data.string();
  LevelSession session(DtsLevels(), sd);
  ASSERT_EQ(session.Init(), "");

  StrokeSolveReport easy = SolveLevel(session, Entry(1), QuickSolver());
  ASSERT_EQ(easy.error, "");
  EXPECT_GT(easy.tried, 20);
  EXPECT_GT(easy.won, 0);
  EXPECT_LT(easy.won, easy.tried);  // strokes far from the enemy land on the floor
  ASSERT_TRUE(easy.hasWinner);
  EXPECT_LT(std::abs(easy.fastestStroke.center.x - -4), 4) << easy.Line();

  SolveReport impossible = SolveLevel(session, Entry(2), QuickSolver());
  ASSERT_EQ(impossible.error, "");
  EXPECT_EQ(impossible.tried, easy.tried);  // the same draw area, the same grid
  EXPECT_EQ(impossible.won, 0);
  EXPECT_FALSE(impossible.hasWinner);
  EXPECT_NE(impossible.Line().find("no stroke won"), std::string::npos);

  // The winner, kept as the level's solution, wins under the checker too.
  WriteSolution(1, easy.solutionText);
  LevelCheck check = CheckLevel(session, Entry(1), Checker());
  EXPECT_TRUE(check.ok()) << check.Line() << "\n" << easy.solutionText;
}

TEST_F(LevelToolsTest, SolverShareIsTheSameRunAfterRunAndSessionAfterSession) {
  WriteCampaign({EasyLevel()});
  SessionDef sd;
  sd.dataDir = data.string();
  SolveReport a, again, b;
  {  // one runtime at a time: the first session ends before the second begins
    LevelSession first(DtsLevels(), sd);
    ASSERT_EQ(first.Init(), "");
    a = SolveLevel(first, Entry(1), QuickSolver());
    again = SolveLevel(first, Entry(1), QuickSolver());
  }
  LevelSession second(DtsLevels(), sd);
  ASSERT_EQ(second.Init(), "");
  b = SolveLevel(second, Entry(1), QuickSolver());
  ASSERT_GT(a.won, 0);
  EXPECT_EQ(again.won, a.won);
  EXPECT_EQ(b.won, a.won);
  EXPECT_EQ(b.tried, a.tried);
  EXPECT_DOUBLE_EQ(b.fastestSeconds, a.fastestSeconds);
}

// ---------------------------------------------------------------- gallery

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB
  uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

Picture LoadPng(const std::string& path) {
  Picture p;
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) return p;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return p;
  p.width = rgba->w;
  p.height = rgba->h;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const auto* px = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
      p.pixels.push_back(uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2]);
    }
  SDL_FreeSurface(rgba);
  return p;
}

// Colours that differ between two equal rectangles of a picture.
int DifferentPixels(const Picture& p, const PixelRect& a, const PixelRect& b) {
  int n = 0;
  for (int y = 0; y < int(a.h); ++y)
    for (int x = 0; x < int(a.w); ++x)
      n += p.At(int(a.x) + x, int(a.y) + y) != p.At(int(b.x) + x, int(b.y) + y);
  return n;
}

TEST_F(LevelToolsTest, GalleryPutsEveryLevelInANumberedCellOfOnePng) {
  json broken = EasyLevel();
  broken["components"][0]["type"] = "LevelHandlerDTZ";
  WriteCampaign({EasyLevel(), ImpossibleLevel(), broken});
  GalleryDef def;
  def.session.dataDir = data.string();
  def.session.width = 320;
  def.session.height = 180;
  def.thumbWidth = 160;
  def.thumbHeight = 90;
  def.columns = 2;
  const std::string png = (dir / "sheet.png").string();
  // A level that does not load gets a red cell and the loader's line; the others are pictured.
  GalleryReport report = RenderGallery(DtsLevels(), def, png);
  EXPECT_EQ(report.error, "");
  EXPECT_EQ(report.pictured, 2);
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_NE(report.problems[0].find("level_03.json: /components/0/type"), std::string::npos)
      << report.problems[0];
  EXPECT_TRUE(fs::exists(png));

  WriteCampaign({EasyLevel(), ImpossibleLevel()});
  // A file the scene does not list is work in progress: no cell of its own.
  Write(data / "templates" / (LevelName(3) + ".json"), EasyLevel().dump(1));
  report = RenderGallery(DtsLevels(), def, png);
  ASSERT_EQ(report.error, "");
  EXPECT_EQ(report.pictured, 2);
  EXPECT_TRUE(report.problems.empty());

  Picture sheet = LoadPng(png);
  const PixelSize size = GallerySheetSize(2, def);
  ASSERT_EQ(sheet.width, size.width);
  ASSERT_EQ(sheet.height, size.height);
  EXPECT_EQ(size.width, def.gap + 2 * (def.thumbWidth + def.gap));
  const PixelRect first = GalleryPicture(0, def), second = GalleryPicture(1, def);
  EXPECT_EQ(second.x, first.Right() + def.gap);
  EXPECT_EQ(second.y, first.y);
  // The enemy stands on the floor in one and floats in the other.
  EXPECT_GT(DifferentPixels(sheet, first, second), 20);
  // Each picture is the game's view, not a flat fill, and each number is printed under it.
  for (const PixelRect& cell : {first, second}) {
    std::set<uint32_t> colours;
    // Every pixel: the figure is small in a thumbnail, and a sparse sample can miss its edges.
    for (int y = int(cell.y); y < int(cell.Bottom()); ++y)
      for (int x = int(cell.x); x < int(cell.Right()); ++x) colours.insert(sheet.At(x, y));
    EXPECT_GT(colours.size(), 8u);
    int light = 0;
    for (int y = int(cell.Bottom()); y < int(cell.Bottom()) + def.labelHeight; ++y)
      for (int x = int(cell.x); x < int(cell.Right()); ++x) light += (sheet.At(x, y) & 0xff) > 200;
    EXPECT_GT(light, 10);
  }
}

// ---------------------------------------------------------------- the shipped levels

// CI runs the validator, the near-copy check and the checker over every level of every mode in
// data/; the solvers over all of them take minutes, so they run only when asked
// (INKFALL_NIGHTLY=1).
bool ShippedLevelsThere(const LevelMode& mode) {
  const CampaignDef c = mode.Campaign();
  std::error_code ec;
  return fs::exists(kShippedData / "scenes" / (c.sceneName + ".json")) &&
         !fs::is_empty(kShippedData / "templates" / c.levelFolder, ec) && !ec;
}

class ShippedLevels : public ::testing::TestWithParam<const LevelMode*> {
 protected:
  void SetUp() override {
    if (!ShippedLevelsThere(Mode())) GTEST_SKIP() << "no " << Mode().Name() << " levels yet";
    SetLogToStderr(false);
  }
  void TearDown() override { SetLogToStderr(true); }
  const LevelMode& Mode() const { return *GetParam(); }
  LevelSelection Shipped() const {
    LevelSelection s;
    s.dataDir = kShippedData.string();
    return s;
  }
};

TEST_P(ShippedLevels, EveryLevelHoldsWhatItMust) {
  ValidationReport report = ValidateLevels(Mode(), Shipped());
  EXPECT_GT(report.levelsChecked, 0);
  // A level file the scene does not list is work in progress, not shipped: it is only noted.
  for (const LevelProblem& p : report.problems) {
    if (p.Line().find("not listed in") != std::string::npos)
      std::printf("note: %s\n", p.Line().c_str());
    else
      ADD_FAILURE() << p.Line();
  }
}

TEST_P(ShippedLevels, NoLevelIsANearCopyOfAnother) {
  NearCopyReport report = FindNearCopies(Mode(), Shipped());
  ASSERT_EQ(report.error, "");
  EXPECT_GT(report.levelsCompared, 1);
  for (const LevelProblem& p : report.problems) ADD_FAILURE() << p.Line();
}

TEST_P(ShippedLevels, NightlySolverWinsEveryLevelButTheNotedOnes) {
  const char* nightly = std::getenv("INKFALL_NIGHTLY");
  if (!nightly || std::string(nightly) != "1") GTEST_SKIP() << "set INKFALL_NIGHTLY=1 to run";
  SessionDef sd = Mode().DefaultSession();
  sd.dataDir = kShippedData.string();
  LevelSession session(Mode(), sd);
  ASSERT_EQ(session.Init(), "");
  for (const LevelEntry& level : ReadCampaign(Mode(), Shipped()).levels) {
    if (level.levelNumber <= 0) continue;  // the validator reports unlisted levels
    SolveReport r = Mode().Solve(session, level, SolveOptions{});
    // A level the bot is known not to win says why in its file; a level that loses its last
    // bot winner, or a noted one the bot now wins, is news for the designer either way.
    json file;
    std::ifstream(level.file) >> file;
    if (file.contains("$botCannotWin"))
      EXPECT_FALSE(r.hasWinner) << r.Line() << ": the bot wins it now; drop its $botCannotWin";
    else
      EXPECT_TRUE(r.hasWinner) << r.Line();
    std::cout << r.Line() << "\n";
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, ShippedLevels, ::testing::ValuesIn(LevelModes()),
                         [](const auto& info) { return std::string(info.param->Name()); });

// Taps and strokes are given in world units, so every window shape must play the same; the
// walls at the screen's edges move in on narrower windows.
class ShippedLevelsOnWindow
    : public ::testing::TestWithParam<std::tuple<const LevelMode*, WindowSize>> {};

TEST_P(ShippedLevelsOnWindow, EverySolutionWinsAndNoMissDoes) {
  const LevelMode& mode = *std::get<0>(GetParam());
  const WindowSize window = std::get<1>(GetParam());
  if (!ShippedLevelsThere(mode)) GTEST_SKIP() << "no " << mode.Name() << " levels yet";
  SetLogToStderr(false);
  CheckerDef def;
  def.session = mode.DefaultSession();
  def.session.dataDir = kShippedData.string();
  def.windows = {window};
  const ProofDef proof = mode.Proof(window);
  def.seeds = proof.seeds;
  def.shifts = proof.shifts;
  CheckReport report = CheckLevels(mode, def);
  SetLogToStderr(true);
  ASSERT_EQ(report.error, "");
  EXPECT_FALSE(report.levels.empty());
  // As for the validator, a level file the scene does not list is work in progress: noted.
  for (const LevelEntry& d : report.drafts)
    std::printf("%s\n", DraftNote(d, report.sceneName).c_str());
  for (const LevelCheck& c : report.levels) EXPECT_TRUE(c.ok()) << c.Line();
}

INSTANTIATE_TEST_SUITE_P(Windows, ShippedLevelsOnWindow,
                         ::testing::Combine(::testing::ValuesIn(LevelModes()),
                                            ::testing::Values(WindowSize{1280, 720},
                                                              WindowSize{960, 720},
                                                              WindowSize{720, 1280})),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param)->Name()) + "_" +
                                  std::get<1>(info.param).Text();
                         });

}  // namespace
}  // namespace ink
