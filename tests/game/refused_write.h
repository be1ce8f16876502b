#pragma once
// Makes a saved-progress file refuse every write of one key from now on, as a disk that fails
// at that moment would: for checking that the keys stored with it in one step are kept back
// too. Any thread; opens its own connection beside the game's.
#include <sqlite3.h>

#include <string>

namespace ink {

inline bool RefuseWritesOf(const std::string& file, const std::string& key) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK;
  for (const char* when : {"INSERT", "UPDATE"}) {
    char* sql = sqlite3_mprintf(
        "CREATE TRIGGER refuse_%s BEFORE %s ON prefs WHEN NEW.key = %Q "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END",
        when, when, key.c_str());
    ok = ok && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_free(sql);
  }
  sqlite3_close(db);
  return ok;
}

}  // namespace ink
