/*
 * Loads clips and state machines by name from the data folder and caches them under their full
 * path. Each request compares the file's modification time and size with the cached ones and reads
 * the file again when they differ. MachineAt gets its clips through ClipAt, so machines and direct
 * callers share the same clip objects. Results are shared pointers, so a value already handed out
 * outlives its replacement in the cache. The two maps have no lock, so calls must not overlap
 * across threads.
 */
#include "engine/anim/animation_library.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/data/data_set.h"

namespace fs = std::filesystem;

namespace ink {
namespace {

// After a load attempt either value or error is set. Both empty marks an entry the map has just
// created and nobody has filled.
template <class T>
struct Entry {
  fs::file_time_type modified;
  uintmax_t size = 0;
  std::shared_ptr<const T> value;
  std::string error;
  std::vector<std::string> clipNames;  // state machines: the clips they were built with
};

std::map<std::string, Entry<AnimationClip>, std::less<>>& Clips() {
  static std::map<std::string, Entry<AnimationClip>, std::less<>> m;
  return m;
}
std::map<std::string, Entry<StateMachine>, std::less<>>& Machines() {
  static std::map<std::string, Entry<StateMachine>, std::less<>> m;
  return m;
}

// With no current data set, the folder fixed at build time is used.
std::string CurrentRoot() {
  DataSet* data = CurrentDataSet();
  return data ? data->root() : std::string(INKFALL_DEFAULT_DATA_DIR);
}

// The file's stamp, or false (and *error) when it cannot be read.
bool Stamp(const std::string& path, const std::string& shown, fs::file_time_type* modified,
           uintmax_t* size, std::string* error) {
  // The error_code overloads report a missing file as text instead of throwing. The size is asked
  // for only after the time was read, so the first failure is the one reported.
  std::error_code ec;
  *modified = fs::last_write_time(path, ec);
  if (!ec) *size = fs::file_size(path, ec);
  if (ec) {
    *error = shown + ": cannot read the file (" + ec.message() + ")";
    return false;
  }
  return true;
}

bool ReadJson(const std::string& path, const std::string& shown, nlohmann::json* doc,
              std::string* error) {
  std::string why;
  if (DataSet::ReadJsonFile(path, *doc, &why)) return true;
  // Error lines name files as the data folder does ("animators/x.json"), not by full path.
  if (why.rfind(path, 0) == 0) why = shown + why.substr(path.size());
  *error = why;
  return false;
}

std::shared_ptr<const AnimationClip> ClipAt(const std::string& root, std::string_view name,
                                            std::string* error) {
  const std::string shown = "animations/" + std::string(name) + ".json";
  const std::string path = root + "/" + shown;
  fs::file_time_type modified;
  uintmax_t size = 0;
  // Runs before the map is touched, so an unreadable file neither adds an entry nor drops an
  // existing one.
  if (!Stamp(path, shown, &modified, &size, error)) return nullptr;
  auto& e = Clips()[path];
  // A failed parse is cached like a good one: while the stamp stays the same, its stored error is
  // returned without reading the file again.
  if (e.modified != modified || e.size != size || (!e.value && e.error.empty())) {
    // Clears the old value and error before the load, so a file that has become invalid does not
    // go on giving its previous clip.
    e = Entry<AnimationClip>{modified, size, nullptr, "", {}};
    nlohmann::json doc;
    if (ReadJson(path, shown, &doc, &e.error)) {
      auto clip = std::make_shared<AnimationClip>();
      e.error = ParseAnimationClip(doc, shown, name, clip.get());
      if (e.error.empty()) e.value = std::move(clip);
    }
  }
  if (!e.value) *error = e.error;
  return e.value;
}

std::shared_ptr<const StateMachine> MachineAt(const std::string& root, std::string_view name,
                                              std::string* error) {
  const std::string shown = "animators/" + std::string(name) + ".json";
  const std::string path = root + "/" + shown;
  fs::file_time_type modified;
  uintmax_t size = 0;
  if (!Stamp(path, shown, &modified, &size, error)) return nullptr;
  auto& e = Machines()[path];
  bool fresh = e.modified == modified && e.size == size && (e.value || !e.error.empty());
  // A state machine holds its clips, so an edited clip makes it stale too.
  if (fresh && e.value) {
    // Counts only states that have a clip, pairing the nth of them with the nth recorded name.
    // Running out of names counts as stale.
    size_t k = 0;
    for (const AnimatorState& st : e.value->states) {
      if (!st.clip) continue;
      // The message can be dropped here: a clip that no longer loads comes back null, differs from
      // st.clip and forces a rebuild. An unchanged clip comes back as the very same pointer, so
      // comparing pointers is enough to detect a reload.
      std::string ignored;
      if (k >= e.clipNames.size() || ClipAt(root, e.clipNames[k++], &ignored) != st.clip)
        fresh = false;
    }
  }
  if (!fresh) {
    e = Entry<StateMachine>{modified, size, nullptr, "", {}};
    nlohmann::json doc;
    if (ReadJson(path, shown, &doc, &e.error)) {
      std::vector<std::string> used;
      // The lookup ParseStateMachine uses to turn a clip name into a clip. It notes each name that
      // loaded, in the order asked, for the staleness check above.
      auto source = [&](std::string_view clip, std::string* err) {
        auto c = ClipAt(root, clip, err);
        if (c) used.emplace_back(clip);
        return c;
      };
      auto sm = std::make_shared<StateMachine>();
      e.error = ParseStateMachine(doc, shown, source, sm.get());
      if (e.error.empty()) {
        // The names are stored only together with a machine, as the check above reads them only
        // when there is a value.
        e.value = std::move(sm);
        e.clipNames = std::move(used);
      }
    }
  }
  if (!e.value) *error = e.error;
  return e.value;
}

}  // namespace

std::shared_ptr<const AnimationClip> AnimationLibrary::Clip(std::string_view name,
                                                            std::string* error) {
  return ClipAt(CurrentRoot(), name, error);
}

std::shared_ptr<const StateMachine> AnimationLibrary::Machine(std::string_view name,
                                                              std::string* error) {
  return MachineAt(CurrentRoot(), name, error);
}

// Makes the next request read its file again whatever its stamp. Clips and machines still held by
// callers stay valid.
void AnimationLibrary::Forget() {
  Clips().clear();
  Machines().clear();
}

// Loads every .json file in both folders under the given root and returns one error for each that
// fails, or an empty string if all load. It uses the same caches, so files checked here need no
// second parse while unchanged.
std::string AnimationLibrary::CheckAll(const std::string& root) {
  std::string report;
  for (const char* folder : {"animations", "animators"}) {
    std::error_code ec;
    std::vector<std::string> names;
    // With the error code, a folder that is missing yields no entries instead of throwing, so it
    // adds nothing to the report.
    for (const auto& f : fs::directory_iterator(root + "/" + folder, ec))
      if (f.path().extension() == ".json") names.push_back(f.path().stem().string());
    // Directory order is unspecified; sorting keeps the report the same from run to run.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      std::string error;
      bool ok = std::string_view(folder) == "animations" ? ClipAt(root, name, &error) != nullptr
                                                         : MachineAt(root, name, &error) != nullptr;
      if (!ok) report += error + "\n";
    }
  }
  return report;
}

}  // namespace ink
