/*
 * Builds a campaign's level list from its scene JSON and level folder, then narrows it to what a
 * tool asked for. ReadCampaign finds the component behind each list, turns its entries into
 * LevelEntry values and adds the folder's files that no list named. Selected and ToPlay filter
 * that result, and ResolveLevelNames turns typed names into template names of the kind
 * LevelSelection::only holds. Faults are collected as LevelProblem values, so one missing
 * component or file does not end the reading.
 */
#include "game/level_tools/campaign.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/data/data_set.h"

namespace ink {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Every scene object's JSON with its path, children included, in file order.
void WalkSceneObjects(const json& objects, const std::string& path,
                      const std::function<void(const json&, const std::string&)>& visit) {
  if (!objects.is_array()) return;
  for (size_t i = 0; i < objects.size(); ++i) {
    const json& o = objects[i];
    std::string p = path + "/" + std::to_string(i);
    // A non-object is skipped but still counted, so the index in a path such as
    // "/objects/2/children/0" is the real position in the file.
    if (!o.is_object()) continue;
    visit(o, p);
    if (auto c = o.find("children"); c != o.end()) WalkSceneObjects(*c, p + "/children", visit);
  }
}

std::vector<std::string> LevelFiles(const std::string& dataDir, const std::string& folder) {
  std::vector<std::string> names;
  fs::path dir = fs::path(dataDir) / "templates" / folder;
  std::error_code ec;
  // The error_code overloads do not throw: a missing folder simply gives an empty list.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".json")
      names.push_back(folder + "/" + it->path().stem().string());
  // Directory order is unspecified; sorting by text gives the same order on every run.
  std::sort(names.begin(), names.end());
  return names;
}

std::string TemplateFile(const std::string& dataDir, const std::string& name) {
  return (fs::path(dataDir) / "templates" / (name + ".json")).string();
}

}  // namespace

std::string LevelProblem::Line() const {
  std::string out = file;
  if (!path.empty()) out += ": " + path;
  return out + ": " + message;
}

bool LevelSelection::Wants(const std::string& templateName) const {
  return only.empty() || std::find(only.begin(), only.end(), templateName) != only.end();
}

std::vector<LevelEntry> CampaignInfo::Selected(const LevelSelection& def) const {
  std::vector<LevelEntry> out;
  std::set<std::string> seen;  // the same template may be listed twice (pool and fixed)
  // insert().second is true only for a name not seen before, so the earliest entry of a repeated
  // template survives, with its number.
  for (const LevelEntry& e : levels)
    if (def.Wants(e.templateName) && seen.insert(e.templateName).second) out.push_back(e);
  return out;
}

std::vector<LevelEntry> CampaignInfo::ToPlay(const LevelSelection& def,
                                             std::vector<LevelEntry>* drafts) const {
  std::vector<LevelEntry> out = Selected(def);
  if (!def.only.empty()) return out;  // named: tried, and a tool says why it cannot be played
  std::vector<LevelEntry> listed;
  for (LevelEntry& e : out) {
    // Number 0 marks a file the scene does not list. Pool levels carry the last fixed number plus
    // 1, so they count as listed.
    if (e.levelNumber > 0)
      listed.push_back(std::move(e));
    else if (drafts)
      drafts->push_back(std::move(e));
  }
  return listed;
}

std::string DraftNote(const LevelEntry& draft, const std::string& sceneName) {
  return "note: " + draft.file + ": not listed in " + sceneName + ": work in progress, not played";
}

LevelProblem ProblemFromLoadError(const std::string& error, const std::string& fallbackFile) {
  // The loader writes "FILE: /json/path: what".
  size_t first = error.find(": ");
  if (first != std::string::npos) {
    // "a.json: /x/2: bad" splits into file, path "/x/2" and message "bad". In "a.json: bad: worse"
    // the middle part has no leading slash, so the path stays empty and the message is "bad:
    // worse".
    size_t second = error.find(": ", first + 2);
    std::string path =
        error.substr(first + 2, second == std::string::npos ? 0 : second - first - 2);
    if (second != std::string::npos && !path.empty() && path.front() == '/')
      return {error.substr(0, first), path, error.substr(second + 2)};
    return {error.substr(0, first), "", error.substr(first + 2)};
  }
  return {fallbackFile, "", error};
}

const json* FindSceneComponent(const json& scene, const std::string& type, std::string* where) {
  const json* found = nullptr;
  // The key is checked first because operator[] on a const json requires it to exist.
  if (!scene.is_object() || !scene.contains("objects")) return nullptr;
  WalkSceneObjects(scene["objects"], "/objects", [&](const json& o, const std::string& p) {
    // The walk cannot be stopped early, so visits after the first match return at once. The result
    // points into the caller's scene and is valid only while that JSON lives unchanged.
    if (found) return;
    auto comps = o.find("components");
    if (comps == o.end() || !comps->is_array()) return;
    for (size_t i = 0; i < comps->size(); ++i) {
      const json& c = (*comps)[i];
      if (c.is_object() && c.value("type", "") == type) {
        found = &c;
        *where = p + "/components/" + std::to_string(i);
        return;
      }
    }
  });
  return found;
}

CampaignInfo ReadCampaign(const CampaignDef& mode, const LevelSelection& def) {
  CampaignInfo info;
  info.def = mode;
  if (!def.sceneName.empty()) info.def.sceneName = def.sceneName;
  if (!def.levelFolder.empty()) info.def.levelFolder = def.levelFolder;
  // Bound after the overrides, so the code below sees the designer's scene and folder; the lists
  // and lastFixedLevel remain the mode's.
  const CampaignDef& c = info.def;
  info.sceneFile = (fs::path(def.dataDir) / "scenes" / (c.sceneName + ".json")).string();
  std::set<std::string> listed;

  std::string error;
  if (!DataSet::ReadJsonFile(info.sceneFile, info.scene, &error)) {
    // A scene that did not read is left null, and the folder scan below still runs.
    info.scene = nullptr;
    info.problems.push_back(ProblemFromLoadError(error, info.sceneFile));
  } else {
    for (const LevelListDef& list : c.lists) {
      std::string where;
      const json* holder = FindSceneComponent(info.scene, list.component, &where);
      if (!holder) {
        // Two lists on one missing component are one problem.
        const std::string line = "no " + list.component + " among the scene's objects";
        if (std::none_of(info.problems.begin(), info.problems.end(),
                         [&](const LevelProblem& p) { return p.message == line; }))
          info.problems.push_back({info.sceneFile, "", line});
        continue;
      }
      auto it = holder->find(list.field);
      if (it == holder->end() || !it->is_array()) continue;
      // Entry 0 is never played, unless entry i plays level i + 1.
      for (size_t i = list.zeroBased ? 0 : 1; i < it->size(); ++i) {
        const json& name = (*it)[i];
        if (!name.is_string()) continue;
        // Entry 3 plays level 3, or level 4 in a zero-based list.
        const int number = int(i) + (list.zeroBased ? 1 : 0);
        // With lastFixedLevel 20, fixed entry 21 is dropped here without entering listed, so its
        // file is reported below unless another list names it.
        if (!list.pool && number > c.lastFixedLevel) continue;  // never reached by number
        std::string t = name.get<std::string>();
        // Pool levels share one level number, for instance 21 after 20 fixed ones, and are told
        // apart by poolEntry.
        LevelEntry e{t, TemplateFile(def.dataDir, t), list.pool ? c.lastFixedLevel + 1 : number,
                     list.pool ? int(i) : 0};
        if (!fs::exists(e.file)) {
          info.problems.push_back({info.sceneFile,
                                   where + "/" + list.field + "/" + std::to_string(i),
                                   "no level file " + e.file});
          continue;
        }
        listed.insert(t);
        info.levels.push_back(std::move(e));
      }
    }
  }
  // A level file that the scene never lists is never played: say so, and check it anyway.
  for (const std::string& t : LevelFiles(def.dataDir, c.levelFolder)) {
    if (listed.count(t)) continue;
    info.levels.push_back({t, TemplateFile(def.dataDir, t), 0, 0});
    info.problems.push_back({TemplateFile(def.dataDir, t), "",
                             "not listed in " + c.sceneName + ": the game never plays it"});
  }
  return info;
}

std::string ResolveLevelNames(const CampaignInfo& campaign, const std::vector<std::string>& typed,
                              std::vector<std::string>& templateNames) {
  for (const std::string& t : typed) {
    const LevelEntry* match = nullptr;
    // A name that merely starts with "p" also sets this, but its remainder is not all digits, so
    // it can match only as a name.
    const bool pool = !t.empty() && (t[0] == 'P' || t[0] == 'p');
    const std::string digits = pool ? t.substr(1) : t;
    // At most six digits, which keeps std::stoi below within the range of int.
    const bool number = !digits.empty() && digits.size() < 7 &&
                        digits.find_first_not_of("0123456789") == std::string::npos;
    for (const LevelEntry& e : campaign.levels) {
      const std::string stem = fs::path(e.templateName).filename().string();
      const bool byNumber =
          number && (pool ? e.poolEntry == std::stoi(digits)
                          : e.poolEntry == 0 && e.levelNumber == std::stoi(digits));
      if (e.templateName == t || stem == t || byNumber) {
        match = &e;
        break;
      }
    }
    // Stops at the first unknown name; names matched before it have already been appended to
    // templateNames.
    if (!match) return "no level \"" + t + "\" in the campaign";
    templateNames.push_back(match->templateName);
  }
  return {};
}

}  // namespace ink
