/*
 * Builds a scratch data folder by recursion: folders holding a replaced file become real
 * directories, and everything else becomes a symlink.
 */
#include "tests/game/linked_data.h"

#include <fstream>
#include <iterator>

#include "tests/support/files.h"

namespace ink {

namespace fs = std::filesystem;

namespace {

void LinkTreeExcept(const fs::path& from, const fs::path& to,
                    const std::map<std::string, std::string>& files) {
  fs::create_directories(to);
  for (const fs::directory_entry& e : fs::directory_iterator(from)) {
    const fs::path target = to / e.path().filename();
    const std::string rel = fs::relative(e.path(), INKFALL_TEST_DATA_DIR).string();
    if (files.count(rel)) continue;  // written by the caller
    bool holdsOne = false;
    // The slash keeps whole folder names apart: "a/b.txt" makes "a" a real directory, but
    // "ab/c.txt" does not.
    for (const auto& [file, text] : files) holdsOne = holdsOne || file.rfind(rel + "/", 0) == 0;
    if (holdsOne)
      LinkTreeExcept(e.path(), target, files);
    else
      fs::create_symlink(e.path(), target);
  }
}

}  // namespace

std::string ShippedDataText(const std::string& file) {
  return ReadText(fs::path(INKFALL_TEST_DATA_DIR) / file);
}

void LinkDataWith(const fs::path& to, const std::map<std::string, std::string>& files) {
  LinkTreeExcept(INKFALL_TEST_DATA_DIR, to, files);
  // Runs after the linking, which makes the parent directories and leaves these paths unlinked, so
  // no write goes through a link into the shipped data.
  for (const auto& [file, text] : files) std::ofstream(to / file) << text;
}

}  // namespace ink
