#pragma once
// The saved progress: text keys with 32-bit signed values in one SQLite file.
//
// Every write is its own committed transaction, so a killed game keeps everything written
// before the kill; writes that belong together (a level won and its coins) go in one batch,
// all or none. Bad files and failing disks never stop play: they become log lines that name
// the file, and the store carries on with what is really on disk. A stored value that is no
// 32-bit integer reads as the caller's default (one log line per key) and stays on disk
// until the game writes that key.
//
// Game thread only; the store assumes it is the only writer of its file while open.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace ink {

class Store {
 public:
  // Never fails. ":memory:" gives a store that lives as long as the object. A missing file
  // starts empty (its folders are created). An unreadable or damaged file is moved aside to
  // "<path>.corrupt-YYYYMMDD-HHMMSS" and the store starts empty. A file that cannot be opened
  // at all leaves a store kept in memory only, with a log line saying so.
  static std::unique_ptr<Store> Open(const std::string& path);

  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // The stored value, or defaultValue when the key is missing or holds no 32-bit integer.
  int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
  // One committed transaction, or a part of the open batch. On failure the old value stays,
  // and a log line names the file and the key.
  void SetInt(std::string_view key, int32_t value);

  // Every SetInt from BeginBatch to its EndBatch is one transaction: a kill, a quit or a
  // failing disk keeps all of them or none. Reads in between see the new values. Batches nest;
  // the outermost EndBatch commits. EndBatch is true when the writes are stored (or there were
  // none); on failure every key of the batch reads what the file holds, with one log line.
  void BeginBatch();
  bool EndBatch();
  // True when the key has a row, even one holding no integer (GetInt then gives the default).
  bool HasKey(std::string_view key) const;
  // Writes are already safe from a crash of the game; this also moves them out of the
  // write-ahead log into the main file, so they survive a power cut too. Inside a batch it
  // happens after the commit.
  void Flush();

  std::string Path() const { return path_; }

 private:
  // What the file holds for one key: the row may exist without an integer in it.
  struct CachedRead {
    bool exists = false;
    std::optional<int32_t> value;
  };
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };

  Store(std::string path, sqlite3* db, bool onDisk);
  bool Prepare();
  // Asks the file; false when the read itself failed.
  bool Lookup(std::string_view key, CachedRead* read) const;
  // The cache first, then the file; null when the file could not be read.
  const CachedRead* Read(std::string_view key) const;

  // Runs one statement of our own (BEGIN, COMMIT, ROLLBACK); the SQLite result code.
  int Exec(const char* sql);
  void ForgetBatchKeys();

  std::string path_;
  sqlite3* db_ = nullptr;
  bool onDisk_ = false;
  // Prepared once, kept for the store's life.
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  // Reads and successful writes land here, missing keys too, so a key costs one query a run.
  // The key register is a few dozen names, so this stays small.
  mutable std::unordered_map<std::string, CachedRead, KeyHash, std::equal_to<>> cache_;
  // The open batch: how deep, whether a write in it failed, and the keys it wrote.
  int batchDepth_ = 0;
  bool batchFailed_ = false;
  bool flushAfterBatch_ = false;
  std::vector<std::string> batchKeys_;
};

}  // namespace ink
