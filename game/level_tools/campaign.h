#pragma once
// A mode's campaign as its scene file lists it: which level template plays at which number,
// which files are listed nowhere, and one line per problem with the file and its path. Read
// from the files alone; nothing is loaded into a runtime. Used by every level tool; any thread
// that owns its arguments.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace ink {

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
  int levelNumber = 0;       // the saved level number that plays it (the pool's: last fixed + 1)
  int poolEntry = 0;         // 1.. for a pool level, else 0
};

// One list of level templates on a component of the mode scene.
struct LevelListDef {
  std::string component;   // "LevelControllerDTS"
  std::string field;       // "Levels"; entry 0 is never played, unless zeroBased
  bool pool = false;       // the pool played after the last fixed level
  bool zeroBased = false;  // entry i plays level i + 1 (mode 3), entry 0 included
};

// Where a mode keeps its campaign.
struct CampaignDef {
  std::string sceneName;    // "GameplayDTS"
  std::string levelFolder;  // under templates/: every .json there is a level, "levels/dts"
  int lastFixedLevel = 0;   // fixed entries past it are never reached by number
  std::vector<LevelListDef> lists;
};

// Which levels a tool takes: the mode's campaign, unless the designer named another scene or
// folder, and of it all levels or only some.
struct LevelSelection {
  std::string dataDir;            // the data folder (project.json, scenes/, templates/)
  std::string sceneName;          // empty: the mode's
  std::string levelFolder;        // empty: the mode's
  std::vector<std::string> only;  // template names to take; empty: all of them
  bool Wants(const std::string& templateName) const;
};

struct CampaignInfo {
  CampaignDef def;                     // the mode's, with the designer's scene and folder
  std::string sceneFile;               // the scene's file
  nlohmann::json scene;                // its JSON (null when it did not read)
  std::vector<LevelEntry> levels;      // listed levels first (by number, then pool), then unlisted
  std::vector<LevelProblem> problems;  // of the scene file, and level files it never lists
  // The levels a tool takes: those of def.only (or all), each template once.
  std::vector<LevelEntry> Selected(const LevelSelection& def) const;
  // The levels a tool plays: Selected(def), but unless levels were named, a file the scene does
  // not list is work in progress, not the campaign's: it goes to *drafts (when given) instead.
  std::vector<LevelEntry> ToPlay(const LevelSelection& def,
                                 std::vector<LevelEntry>* drafts = nullptr) const;
};

// The note a tool prints for a level file the scene does not list.
std::string DraftNote(const LevelEntry& draft, const std::string& sceneName);

// Reads the scene file and the level folder.
CampaignInfo ReadCampaign(const CampaignDef& mode, const LevelSelection& def);

// Template names for what a designer typed: "levels/dts/level_07", "level_07" or "7" (a level
// number; "P7" for pool entry 7). "" on success, else the line naming what matched nothing.
std::string ResolveLevelNames(const CampaignInfo& campaign, const std::vector<std::string>& typed,
                              std::vector<std::string>& templateNames);

// "FILE: /json/path: what" from the loader, as a problem; the whole text as the message when
// it has no such shape.
LevelProblem ProblemFromLoadError(const std::string& error, const std::string& fallbackFile);

// The first component of a type among a scene's own objects (children included, in file order),
// with its JSON path; null when there is none.
const nlohmann::json* FindSceneComponent(const nlohmann::json& scene, const std::string& type,
                                         std::string* where);

}  // namespace ink
