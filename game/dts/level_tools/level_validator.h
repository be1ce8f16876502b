#pragma once
// Checks what a mode-1 level must hold before anyone plays it: that its file loads, and that
// the loaded tree has a handler at the root, enemies, a draw area the line drawer can find, a
// hint, the mechanism its level type needs, and characters whose looks cover every skin.
// One problem is one line naming the file and the object (or JSON) path.
#include <cstdint>
#include <string>
#include <vector>

namespace ink {

class DataSet;
class Object;

struct LevelProblem {
  std::string file;          // the file at fault
  std::string path;          // object path ("Level 03/Enemies/Enemy") or JSON path ("/children/2")
  std::string message;       // what is wrong, in a designer's words
  std::string Line() const;  // "FILE: PATH: MESSAGE"
};

// One level of the campaign, as the scene lists it.
struct LevelEntry {
  std::string templateName;  // "levels/dts/level_07"
  std::string file;          // the template's file under the data folder
  int levelNumber = 0;       // the saved level number that plays it: 1..65, or 66 for the pool
  int poolEntry = 0;         // 1..40 for a pool level, else 0
};

struct ValidatorDef {
  std::string dataDir;  // the data folder (project.json, scenes/, templates/)
  std::string sceneName = "GameplayDTS";
  std::string levelFolder = "levels/dts";  // under templates/: every .json here is a level
  int skinCount = 4;                       // skins the player can wear: enemies need them all
  std::vector<std::string> only;           // template names to check; empty: all of them
};

// What the mode scene says about its levels and the line drawer.
struct CampaignInfo {
  std::vector<LevelEntry> levels;  // listed levels first (by number, then pool), then unlisted
  uint32_t drawMask = 0;           // the line drawer's layer mask for the draw area
  bool drawerFound = false;
  std::vector<LevelProblem> problems;  // of the scene file, and level files it never lists
};

// Reads the scene file and the level folder; loads nothing into a runtime.
CampaignInfo ReadCampaign(const ValidatorDef& def);

// Template names for what a designer typed: "levels/dts/level_07", "level_07" or "7" (a level
// number; "P7" for pool entry 7). "" on success, else the line naming what matched nothing.
std::string ResolveLevelNames(const CampaignInfo& campaign, const std::vector<std::string>& typed,
                              std::vector<std::string>& templateNames);

// The checks on one loaded level tree (a template prototype). Needs the current runtime for
// layer names.
std::vector<LevelProblem> CheckLevelTree(const Object& root, const std::string& file,
                                         uint32_t drawMask, const ValidatorDef& def);

struct ValidationReport {
  CampaignInfo campaign;
  std::vector<LevelProblem> problems;  // campaign problems first, then level by level
  int levelsChecked = 0;
  bool ok() const { return problems.empty(); }
};

// Loads every level file (or def.only) with its own runtime and checks it. A load error is
// the loader's own line, split into file and JSON path.
ValidationReport ValidateLevels(const ValidatorDef& def);

// "FILE: /json/path: what" from the loader, as a problem; the whole text as the message when
// it has no such shape.
LevelProblem ProblemFromLoadError(const std::string& error, const std::string& fallbackFile);

}  // namespace ink
