/*
 * Walks the .h and .cpp files of the shipped layers, reads their include lines and reports the
 * ones that break the layer or floor rules. Each include goes through Resolve, which turns it into
 * a path relative to the root, and then through Why, which judges that path against the constant
 * tables. Both use an empty string for "nothing to report": a system header from Resolve, an
 * allowed include from Why. Nothing is kept between calls, so the result depends on the tables and
 * the tree on disk.
 */
#include "source/layering.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <utility>

namespace ink::source {
namespace fs = std::filesystem;
namespace {

// Lowest first.
const std::map<std::string, int> kFloors = {
    {"core", 0},                                                              //
    {"physics", 1},  {"data", 1},  {"store", 1}, {"input", 1}, {"audio", 1},  //
    {"render", 2},                                                            //
    {"ui", 3},                                                                //
    {"interact", 4}, {"tween", 4}, {"anim", 4},                               //
    {"platform", 5},  // its stand-ins build their overlays from ui
    {"runner", 6},
};

// Same-floor uses that have a reason.
const std::set<std::pair<std::string, std::string>> kSameFloorUses = {
    // Clip names resolve to files under the current data set's folder.
    {"audio", "data"},
};

// Top-level folders, and which of them each may include.
const std::map<std::string, std::set<std::string>> kLayerUses = {
    {"engine", {"engine"}},
    {"game", {"game", "engine"}},
    {"app", {"app", "game", "engine"}},
};
// An include that starts with one of these is taken from the root, whether or not the file exists.
// tools, tests and bench are listed so that "tools/x.h" reaches Why and is refused there, instead
// of passing for a system header.
const std::set<std::string> kTopFolders = {"engine", "game", "app", "tools", "tests", "bench"};

std::vector<std::string> Parts(const fs::path& p) {
  std::vector<std::string> out;
  for (const fs::path& part : p) out.push_back(part.string());
  return out;
}

// The included file relative to root, or "" for one outside the tree (a system header).
std::string Resolve(const fs::path& root, const fs::path& file, const std::string& include) {
  fs::path inc(include);
  fs::path target;
  std::vector<std::string> parts = Parts(inc);
  if (!parts.empty() && kTopFolders.count(parts.front())) {
    target = root / inc;
  } else {
    // Anything else is taken from the including file's folder: "../../game/x.h" in engine/ui/a.cpp
    // becomes game/x.h under the root.
    target = (file.parent_path() / inc).lexically_normal();
    // Looked up in the path as written, since normalising has already folded the ".." away in
    // target. A climbing include is judged even when its target is missing; without a climb, a
    // missing target means a system or library header.
    bool climbs = std::find(parts.begin(), parts.end(), "..") != parts.end();
    if (!climbs && !fs::exists(target)) return "";
  }
  fs::path rel = target.lexically_normal().lexically_relative(root);
  if (rel.empty() || *rel.begin() == "..") return "";
  return rel.generic_string();
}

// Empty when the include is allowed. `from` must start with a key of kLayerUses, or at() throws;
// LayeringProblems passes only files found under those folders.
std::string Why(const std::string& from, const std::string& to) {
  std::vector<std::string> a = Parts(from), b = Parts(to);
  const std::string& layer = a.front();
  if (!kLayerUses.at(layer).count(b.front()))
    return layer + "/ may not include " + b.front() + "/ (" + to + ")";
  if (layer != "engine") return "";
  // The module is the folder under engine/: "engine/render/a.cpp" gives "render", while a file
  // directly in engine/ gives "".
  std::string mine = a.size() > 2 ? a[1] : "", theirs = b.size() > 2 ? b[1] : "";
  // Comes before the floor lookup, so files of one module may include each other even when the
  // module has no floor.
  if (mine == theirs) return "";
  int myFloor = EngineFloor(mine), theirFloor = EngineFloor(theirs);
  if (myFloor < 0) return "engine/" + mine + " is on no floor: give it one in the layering rules";
  if (theirFloor < 0) return "includes " + to + ", which is on no floor";
  // The pair has a direction: audio may use data, but data using audio is still refused.
  if (theirFloor < myFloor || kSameFloorUses.count({mine, theirs})) return "";
  return "engine/" + mine + " (floor " + std::to_string(myFloor) + ") may not include engine/" +
         theirs + " (floor " + std::to_string(theirFloor) + "): " + to;
}

}  // namespace

int EngineFloor(const std::string& module) {
  auto it = kFloors.find(module);
  return it == kFloors.end() ? -1 : it->second;
}

std::vector<IncludeProblem> LayeringProblems(const fs::path& root) {
  // Anchored at the start of the line, so "// #include" does not match but "  #  include" does.
  // Group 1 is the path without its quotes or brackets.
  static const std::regex kInclude(R"(^\s*#\s*include\s*[<"]([^">]+)[">])");
  std::vector<IncludeProblem> out;
  std::vector<fs::path> files;
  for (const auto& [layer, uses] : kLayerUses) {
    // A missing layer is skipped, as the iterator would throw on it; the tests' small trees hold
    // just one layer.
    if (!fs::is_directory(root / layer)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root / layer)) {
      const std::string ext = e.path().extension().string();
      if (e.is_regular_file() && (ext == ".h" || ext == ".cpp")) files.push_back(e.path());
    }
  }
  // Directory iteration has no fixed order; sorting keeps the report the same from run to run.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    const std::string from = file.lexically_relative(root).generic_string();
    std::ifstream in(file);
    std::string text;
    std::smatch m;
    for (int line = 1; std::getline(in, text); ++line) {
      if (!std::regex_search(text, m, kInclude)) continue;
      const std::string to = Resolve(root, file, m[1].str());
      if (to.empty()) continue;
      if (std::string why = Why(from, to); !why.empty())
        out.push_back({from, line, m[1].str(), why});
    }
  }
  return out;
}

}  // namespace ink::source
