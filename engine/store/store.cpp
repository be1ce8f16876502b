#include "engine/store/store.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include "engine/core/log.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMemoryPath = ":memory:";
constexpr int kBusyTimeoutMs = 2000;  // only another process holding the file would wait

// What opening a file told us about it.
enum class Verdict {
  Usable,
  Unusable,  // not a database, damaged, unreadable or someone else's: move it aside
  Failed,    // the file may be fine (busy, out of memory, read-only and empty): leave it alone
};

struct Check {
  Verdict verdict = Verdict::Usable;
  std::string reason;
};

Check Usable() {
  return {Verdict::Usable, {}};
}

// An empty std::string_view may carry a null pointer, which SQLite would bind as NULL: such a
// row could never be found again. Bind it as the empty key it is.
void BindKey(sqlite3_stmt* stmt, std::string_view key) {
  sqlite3_bind_text(stmt, 1, key.empty() ? "" : key.data(), static_cast<int>(key.size()),
                    SQLITE_STATIC);
}

// Error codes that say the file itself is bad, as opposed to the moment being bad.
Check FromError(sqlite3* db, int rc, std::string_view what) {
  int primary = rc & 0xff;
  bool fileIsBad = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ||
                   primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR;
  std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return {fileIsBad ? Verdict::Unusable : Verdict::Failed, Format("{0}: {1}", what, message)};
}

Check QuickCheck(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return FromError(db, rc, "integrity check");
  std::string problems;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(stmt, 0);
    std::string line = text ? reinterpret_cast<const char*>(text) : "";
    if (line != "ok") problems += (problems.empty() ? "" : "; ") + line;
  }
  Check result = rc == SQLITE_DONE ? Usable() : FromError(db, rc, "integrity check");
  sqlite3_finalize(stmt);
  if (result.verdict == Verdict::Usable && !problems.empty())
    return {Verdict::Unusable, "integrity check failed: " + problems};
  return result;
}

// Runs a query expected to give one integer; -1 on error.
int64_t QueryInt(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return -1;
  int64_t value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
  sqlite3_finalize(stmt);
  return value;
}

// The table must let us look a key up exactly and replace its value: key is the whole primary
// key and compares bytes (a case-folding key would merge "Skin" and "skin"), value exists.
// Declared types are not checked: SQLite stores what it is given, and reads check each value.
Check SchemaOf(sqlite3* db) {
  int64_t objects = QueryInt(db, "SELECT count(*) FROM sqlite_schema");
  if (objects < 0) return FromError(db, sqlite3_errcode(db), "reading the schema");
  if (objects == 0) return Usable();  // a fresh (or zero-byte) file
  int64_t tables =
      QueryInt(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'");
  if (tables != 1) return {Verdict::Unusable, "wrong schema: no prefs table"};

  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return FromError(db, rc, "reading the schema");
  bool keyIsKey = false, hasValue = false, otherKey = false;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::string name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    int pk = sqlite3_column_int(stmt, 5);
    if (name == "key")
      keyIsKey = pk == 1;
    else if (pk != 0)
      otherKey = true;
    if (name == "value") hasValue = true;
  }
  sqlite3_finalize(stmt);
  if (!keyIsKey || otherKey || !hasValue)
    return {Verdict::Unusable, "wrong schema: prefs needs key as its primary key and a value"};

  const char* collation = nullptr;
  rc = sqlite3_table_column_metadata(db, "main", "prefs", "key", nullptr, &collation, nullptr,
                                     nullptr, nullptr);
  if (rc != SQLITE_OK) return FromError(db, rc, "reading the schema");
  if (!collation || sqlite3_stricmp(collation, "BINARY") != 0)
    return {Verdict::Unusable, Format("wrong schema: keys compare with {0}", collation)};
  return Usable();
}

Check SetUp(sqlite3* db, bool readOnly) {
  Check check = QuickCheck(db);
  if (check.verdict != Verdict::Usable) return check;
  check = SchemaOf(db);
  if (check.verdict != Verdict::Usable || readOnly) return check;
  // WAL: a write appends to the log instead of rewriting pages, so a kill mid-write leaves
  // the last committed state. NORMAL syncs at checkpoints, which survives a process crash.
  // A read-only file keeps its journal mode; that is fine for reading.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  int rc = sqlite3_exec(db,
                        "CREATE TABLE IF NOT EXISTS prefs("
                        "key TEXT PRIMARY KEY, value INTEGER NOT NULL)",
                        nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    Check failed = FromError(db, rc, "creating the table");
    failed.verdict = Verdict::Failed;  // the file checked out; we just can't write to it
    return failed;
  }
  return Usable();
}

enum class Access {
  ReadWrite,
  ReadOnly,
  // Read-only without the shared-memory index: for a folder where none can be created. Only
  // safe while no -wal holds writes the main file lacks.
  Immutable,
};

sqlite3* OpenHandle(const std::string& path, Check* check, Access access = Access::ReadWrite) {
  sqlite3* db = nullptr;
  std::string name = path;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (access != Access::ReadWrite) flags = SQLITE_OPEN_READONLY;
  if (access == Access::Immutable) {
    char* uri = sqlite3_mprintf("file:%s?immutable=1", path.c_str());
    name = uri ? uri : "";
    sqlite3_free(uri);
    flags |= SQLITE_OPEN_URI;
  }
  int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    *check = FromError(db, rc, "opening");
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  *check = SetUp(db, access != Access::ReadWrite);
  if (check->verdict != Verdict::Usable) {
    // Closing would fold the -wal into the file and delete it; keep both as they were so the
    // copy we move aside is what the player had.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool HoldsData(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// For a file we may read but not write (a read-only file or folder): the progress still shows
// and each write fails with its own log line, instead of a blank game that seems to save.
sqlite3* OpenForReading(const std::string& path, Check* check) {
  sqlite3* db = OpenHandle(path, check, Access::ReadOnly);
  if (!db && !HoldsData(path + "-wal")) db = OpenHandle(path, check, Access::Immutable);
  return db;
}

std::string TimeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

// Renames the file and its -wal/-shm companions to a free ".corrupt-<time>" name. The old
// -wal must not stay behind: SQLite would replay it into the fresh file.
bool MoveAside(const std::string& path, std::string* target, std::string* error) {
  const std::string base = path + ".corrupt-" + TimeStamp();
  *target = base;
  for (int n = 2; Exists(*target) || Exists(*target + "-wal") || Exists(*target + "-shm"); ++n)
    *target = Format("{0}-{1}", base, n);
  if (std::rename(path.c_str(), target->c_str()) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    std::string side = path + suffix;
    if (Exists(side) && std::rename(side.c_str(), (*target + suffix).c_str()) != 0) {
      *error = Format("{0}: {1}", side, std::strerror(errno));
      return false;
    }
  }
  return true;
}

}  // namespace

std::unique_ptr<Store> Store::Open(const std::string& path) {
  auto inMemory = [&path]() {
    Check check;
    sqlite3* db = OpenHandle(kMemoryPath, &check);
    // An in-memory database can only fail here when the process is out of memory.
    if (!db) LogError(Format("In-memory progress store failed: {0}", check.reason));
    auto store = std::unique_ptr<Store>(new Store(path, db, false));
    if (db) store->Prepare();
    return store;
  };
  if (path == kMemoryPath) return inMemory();

  std::error_code ec;
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  if (ec) {
    LogError(
        Format("Could not create the folder {0} for saved progress {1}: {2}; progress "
               "will not be saved this run",
               parent.string(), path, ec.message()));
    return inMemory();
  }

  // The second attempt only happens on a fresh file after the old one was moved aside.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Check check;
    sqlite3* db = OpenHandle(path, &check);
    if (db) {
      auto store = std::unique_ptr<Store>(new Store(path, db, true));
      if (!store->Prepare()) return inMemory();
      if (sqlite3_db_readonly(db, "main") == 1)
        LogWarning(Format("Saved progress {0} is read-only; changes will not be saved", path));
      return store;
    }
    if (check.verdict == Verdict::Failed && attempt == 0 && IsRegularFile(path)) {
      Check readCheck;
      if (sqlite3* readDb = OpenForReading(path, &readCheck)) {
        auto store = std::unique_ptr<Store>(new Store(path, readDb, true));
        if (store->Prepare()) {
          LogWarning(Format("Saved progress {0} can only be read ({1}); changes will not be saved",
                            path, check.reason));
          return store;
        }
      }
    }
    if (check.verdict == Verdict::Failed || attempt > 0 || !IsRegularFile(path)) {
      LogError(
          Format("Could not open saved progress {0} ({1}); progress will not be saved "
                 "this run",
                 path, check.reason));
      return inMemory();
    }
    std::string target, error;
    if (!MoveAside(path, &target, &error)) {
      LogError(
          Format("Saved progress {0} is unusable ({1}) and could not be moved to {2} "
                 "({3}); progress will not be saved this run",
                 path, check.reason, target, error));
      return inMemory();
    }
    LogError(
        Format("Saved progress {0} is unusable ({1}); moved it to {2} and starting with "
               "empty progress",
               path, check.reason, target));
  }
  return inMemory();  // not reached: the loop returns on its last attempt
}

Store::Store(std::string path, sqlite3* db, bool onDisk)
    : path_(std::move(path)), db_(db), onDisk_(onDisk) {}

Store::~Store() {
  sqlite3_finalize(select_);
  sqlite3_finalize(upsert_);
  sqlite3_close(db_);
}

bool Store::Prepare() {
  // Kept for the store's life; keys only ever travel as bound parameters.
  constexpr unsigned kFlags = SQLITE_PREPARE_PERSISTENT;
  int rc = sqlite3_prepare_v3(db_, "SELECT value FROM prefs WHERE key = ?1", -1, kFlags, &select_,
                              nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v3(db_,
                            "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
                            "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                            -1, kFlags, &upsert_, nullptr);
  if (rc != SQLITE_OK) {
    LogError(
        Format("Could not prepare saved progress {0}: {1}; progress will not be saved "
               "this run",
               path_, sqlite3_errmsg(db_)));
    return false;
  }
  return true;
}

bool Store::Lookup(std::string_view key, CachedRead* read) const {
  *read = CachedRead{};
  if (!select_) return true;  // no database: nothing is stored
  sqlite3_reset(select_);
  BindKey(select_, key);
  int rc = sqlite3_step(select_);
  if (rc == SQLITE_ROW) {
    read->exists = true;
    // Our writer stores 32-bit integers only. Anything else came from another tool or a newer
    // build: it reads as the caller's default, and the row stays as it is until the game writes
    // this key for a reason of its own. (Numeric text already became an integer on insert.)
    const int type = sqlite3_column_type(select_, 0);
    const int64_t wide = type == SQLITE_INTEGER ? sqlite3_column_int64(select_, 0) : 0;
    constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    if (type == SQLITE_INTEGER && wide >= kMin && wide <= kMax) {
      read->value = static_cast<int32_t>(wide);
    } else {
      const char* what = type == SQLITE_INTEGER ? "an integer beyond 32 bits"
                         : type == SQLITE_TEXT  ? "text"
                         : type == SQLITE_FLOAT ? "a fraction"
                         : type == SQLITE_BLOB  ? "raw bytes"
                                                : "no value";
      LogWarning(
          Format("Saved progress {0}: {1} holds {2}, not a 32-bit whole number; the game reads "
                 "its default and leaves it as it is until it saves {1} again",
                 path_, key, what));
    }
  } else if (rc != SQLITE_DONE) {
    LogError(
        Format("Could not read {0} from saved progress {1}: {2}", key, path_, sqlite3_errmsg(db_)));
  }
  sqlite3_reset(select_);
  sqlite3_clear_bindings(select_);
  return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

const Store::CachedRead* Store::Read(std::string_view key) const {
  auto it = cache_.find(key);
  if (it != cache_.end()) return &it->second;
  CachedRead read;
  if (!Lookup(key, &read)) return nullptr;  // a failed read is not remembered
  return &cache_.emplace(std::string(key), read).first->second;
}

int32_t Store::GetInt(std::string_view key, int32_t defaultValue) const {
  const CachedRead* read = Read(key);
  return read && read->value ? *read->value : defaultValue;
}

bool Store::HasKey(std::string_view key) const {
  const CachedRead* read = Read(key);
  return read && read->exists;
}

void Store::SetInt(std::string_view key, int32_t value) {
  if (!upsert_) {
    cache_[std::string(key)] = CachedRead{true, value};  // no database at all: memory only
    return;
  }
  if (batchDepth_ > 0 && batchFailed_) {
    // The batch is lost already; its later writes must not land on their own.
    batchKeys_.emplace_back(key);
    return;
  }
  sqlite3_reset(upsert_);
  BindKey(upsert_, key);
  sqlite3_bind_int(upsert_, 2, value);
  int rc = sqlite3_step(upsert_);
  sqlite3_reset(upsert_);
  sqlite3_clear_bindings(upsert_);
  if (rc == SQLITE_DONE) {
    cache_[std::string(key)] = CachedRead{true, value};
    if (batchDepth_ > 0) batchKeys_.emplace_back(key);
    return;
  }
  LogError(Format("Could not save {0} = {1} to saved progress {2}: {3}", key, value, path_,
                  sqlite3_errstr(rc)));
  if (batchDepth_ > 0) {
    // Rolled back with the rest of the batch at its end.
    batchFailed_ = true;
    batchKeys_.emplace_back(key);
    return;
  }
  // A failed statement rolls itself back; make sure no half transaction stays open.
  if (!sqlite3_get_autocommit(db_)) Exec("ROLLBACK");
  cache_.erase(std::string(key));  // the next read asks the file what it really holds
}

int Store::Exec(const char* sql) {
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
}

void Store::ForgetBatchKeys() {
  for (const std::string& key : batchKeys_) cache_.erase(key);
}

void Store::BeginBatch() {
  if (batchDepth_++ > 0 || !upsert_) return;
  batchFailed_ = false;
  batchKeys_.clear();
  // IMMEDIATE takes the write lock now, so the commit cannot find the file taken.
  if (int rc = Exec("BEGIN IMMEDIATE"); rc != SQLITE_OK) {
    LogError(
        Format("Could not start saving to saved progress {0}: {1}", path_, sqlite3_errstr(rc)));
    batchFailed_ = true;
  }
}

bool Store::EndBatch() {
  if (batchDepth_ == 0 || --batchDepth_ > 0 || !upsert_) return true;
  bool stored = !batchFailed_;
  if (stored) {
    if (int rc = Exec("COMMIT"); rc != SQLITE_OK) {
      LogError(Format("Could not save to saved progress {0}: {1}", path_, sqlite3_errstr(rc)));
      stored = false;
    }
  }
  if (!stored) {
    if (!sqlite3_get_autocommit(db_)) Exec("ROLLBACK");
    std::string keys;
    for (const std::string& key : batchKeys_) keys += (keys.empty() ? "" : ", ") + key;
    if (!keys.empty())
      LogError(Format("Saved progress {0}: none of {1} was saved; they keep their old values",
                      path_, keys));
    ForgetBatchKeys();  // the next reads ask the file what it really holds
  }
  batchFailed_ = false;
  batchKeys_.clear();
  if (std::exchange(flushAfterBatch_, false)) Flush();
  return stored;
}

void Store::Flush() {
  if (!db_ || !onDisk_) return;
  if (batchDepth_ > 0) {
    // A checkpoint cannot run inside the open transaction; it follows the commit.
    flushAfterBatch_ = true;
    return;
  }
  int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  if (rc != SQLITE_OK)
    LogWarning(Format("Could not flush saved progress {0}: {1}", path_, sqlite3_errmsg(db_)));
}

}  // namespace ink
