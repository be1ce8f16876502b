/*
 * Keeps the outside addresses in one static object that callers get by reference. Links() compares
 * the data set's file path and modification time with those of the last read, and only on a
 * difference calls LoadOutsideLinks and logs the problem it hands back. LoadOutsideLinks starts
 * from the built-in addresses and overwrites a field only once its value passes the checks, so one
 * bad entry leaves the others usable.
 */
#include "game/shell/outside_links.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/data/data_set.h"

namespace ink {

namespace {

bool IsWebAddress(const std::string& s) {
  return s.rfind("https://", 0) == 0 || s.rfind("http://", 0) == 0;
}

}  // namespace

OutsideLinks LoadOutsideLinks(const std::string& path, std::string* error) {
  OutsideLinks links;
  std::string first;
  // Later problems are dropped, but the loop goes on and still takes the good entries.
  auto fail = [&](const std::string& what) {
    if (first.empty()) first = path + ": " + what;
  };
  nlohmann::json doc;
  std::string readError;
  if (!DataSet::ReadJsonFile(path, doc, &readError)) {
    first = readError;
  } else if (!doc.is_object()) {
    fail("expected an object of addresses");
  } else {
    for (auto it = doc.begin(); it != doc.end(); ++it) {
      const std::string& key = it.key();
      if (!key.empty() && key[0] == '$') continue;  // a comment
      std::string* field = key == "privacy"     ? &links.privacy
                           : key == "moreGames" ? &links.moreGames
                           : key == "storePage" ? &links.storePage
                                                : nullptr;
      if (!field) {
        fail("/" + key + ": unknown page");
      } else if (!it->is_string() || !IsWebAddress(it->get<std::string>())) {
        fail("/" + key + ": expected an http or https address");
      } else {
        *field = it->get<std::string>();
      }
    }
  }
  if (error) *error = first;
  return links;
}

const OutsideLinks& Links() {
  static OutsideLinks links;
  static std::string readFrom;  // the file and its time of change when last read
  static std::filesystem::file_time_type readAt;
  DataSet* data = CurrentDataSet();
  if (!data) {
    links = OutsideLinks{};
    readFrom.clear();
    return links;
  }
  std::string path = data->root() + "/" + kOutsideLinksFile;
  std::error_code ec;
  auto modified = std::filesystem::last_write_time(path, ec);
  if (ec) modified = {};  // a missing file is read (and reported) once, too
  if (path == readFrom && modified == readAt) return links;
  std::string error;
  links = LoadOutsideLinks(path, &error);
  if (!error.empty()) LogError(error);
  // Remembered after a failed read too, so a broken file is logged once, not at every call.
  readFrom = path;
  readAt = modified;
  return links;
}

}  // namespace ink
