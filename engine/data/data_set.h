#pragma once
// Scenes, templates and project settings read from JSON files under the data folder.
//
// An object is {"name", "tag", "layer", "active", "position", "rotation", "scale",
// "components": [{"type": "...", field: value...}], "children": [...]}; or an instance of a
// template: {"template": "levels/dts_01", "name"?, "position"?, ..., "components"?} where
// listed components set fields on the template root's components of the same type (or are
// added). Object fields name other objects of the same file by path from a root
// ("Canvas/WinPanel"), templates by file name under templates/ ("line"). Loading is strict:
// an unknown type, field or reference, or a value of the wrong type, fails the whole file
// with one line naming the file and the JSON path.
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/runtime.h"

namespace ink {

struct ProjectSettings {
  std::string firstScene = "Splash";
  // Where a scene change that fails lands instead (the menu); empty: the first scene.
  std::string fallbackScene;
  float fixedDeltaTime = 1.0f / 60.0f;  // seconds, usually 1/60
  std::vector<std::string> tags;
  // Layer pairs that never meet in the physics world ("ignoreCollisions"). The physics module
  // owns the matrix; the runner hands these to it.
  std::vector<std::pair<int, int>> ignoredCollisions;
};

class DataSet {
 public:
  explicit DataSet(std::string root);
  ~DataSet();  // stops being the current data set
  DataSet(const DataSet&) = delete;
  DataSet& operator=(const DataSet&) = delete;

  const std::string& root() const { return root_; }
  // Applies data/project.json (layers, collision matrix, tags, first scene) to the runtime.
  std::string LoadProject(Runtime& rt, ProjectSettings* out = nullptr);
  // Makes this data set the runtime's scene loader.
  void Attach(Runtime& rt);

  bool SceneExists(std::string_view name) const;
  // Builds scenes/NAME.json into a scene that is being loaded; "" or the error line.
  std::string LoadScene(std::string_view name, Id scene);
  // Builds a scene from JSON text (tests, tools); fileName is used in error lines.
  std::string LoadSceneJson(const nlohmann::json& doc, std::string_view fileName, Id scene);
  // The dormant prototype of templates/NAME.json, loaded once; nullptr and *error on failure.
  Object* Template(std::string_view name, std::string* error);
  std::string TemplatePath(std::string_view name) const;
  // Drops every cached prototype (a designer edited the files).
  void ForgetTemplates();
  // A level template (under templates/levels/) was just read for play: the last few stay
  // cached (a restart reads none again), older ones are let go, so a long session's memory does
  // not grow with every level it has seen.
  void KeepLevelTemplate(const std::string& name);
  static constexpr size_t kLevelTemplatesKept = 4;

  // Reads a whole JSON file; false and one line naming the file (and the JSON path where the
  // value that broke it sits: a number too large to hold, a nesting too deep) on failure.
  static bool ReadJsonFile(const std::string& path, nlohmann::json& out, std::string* error);
  // The same for text already in memory (tests, fuzzing); fileName goes into the line.
  static bool ParseJsonText(const std::string& text, const std::string& fileName,
                            nlohmann::json& out, std::string* error);

 private:
  // Scene files parsed once and kept while the file is unchanged: the game reloads the same
  // mode scene on every level, restart and skip.
  const nlohmann::json* ReadScene(const std::string& path, std::string* error);
  struct CachedDoc {
    std::filesystem::file_time_type modified;
    nlohmann::json doc;
  };
  std::map<std::string, CachedDoc, std::less<>> sceneCache_;

  std::string root_;
  std::map<std::string, ObjectRef, std::less<>> templates_;
  std::vector<std::string> recentLevels_;      // level templates read for play, oldest first
  std::vector<std::string> loadingTemplates_;  // guards against a template that contains itself
  std::set<std::string, std::less<>> tags_;
};

// The prototype behind a template reference, reading the file now if the reference was left to
// load on use; nullptr and *error (file and JSON path) when it cannot be had.
Object* LoadTemplate(TemplateRef& ref, std::string* error);

// The data set the running game loads from (set by the runner); nullptr in bare tests.
DataSet* CurrentDataSet();
void SetCurrentDataSet(DataSet* data);

}  // namespace ink
