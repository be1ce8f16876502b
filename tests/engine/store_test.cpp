#include "engine/store/store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/prefs.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Plays the outside tool: raw SQL on the file while no store has it open.
void RunSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// "<path>.corrupt-YYYYMMDD-HHMMSS"
bool IsStampedCopyOf(const std::string& moved, const std::string& path) {
  const std::string prefix = path + ".corrupt-";
  if (!moved.starts_with(prefix) || moved.size() != prefix.size() + 15) return false;
  for (size_t i = prefix.size(); i < moved.size(); ++i) {
    bool dash = i == prefix.size() + 8;
    if (dash ? moved[i] != '-' : !std::isdigit(static_cast<unsigned char>(moved[i]))) return false;
  }
  return true;
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { path_ = dir_.string() + "/progress.db"; }

  // Main files that Open moved aside (their -wal/-shm companions are not listed).
  std::vector<std::string> MovedAside() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      std::string name = entry.path().filename().string();
      bool companion = name.ends_with("-wal") || name.ends_with("-shm");
      if (name.starts_with("progress.db.corrupt-") && !companion)
        found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  ScratchDir dir_{"store"};
  std::string path_;
};

TEST_F(StoreTest, ValuesSurviveReopenAcrossTheWhole32BitRange) {
  const std::map<std::string, int32_t> values = {
      {"currentLevelNumberDTS", 12}, {"totalCoinsDTS", kMax}, {"availableHints", kMin},
      {"selectedSkin", 0},           {"lvlNo", -1},           {"unlockedSkin2", 1},
  };
  {
    auto store = Store::Open(path_);
    EXPECT_EQ(store->Path(), path_);
    for (const auto& [key, value] : values) store->SetInt(key, value);
    store->SetInt("lvlNo", -1);  // a rewrite of the same key replaces, never adds
  }
  auto store = Store::Open(path_);
  for (const auto& [key, value] : values) {
    EXPECT_EQ(store->GetInt(key, 777), value) << key;
    EXPECT_TRUE(store->HasKey(key)) << key;
  }
}

TEST_F(StoreTest, MissingKeysReadTheirDefaultAndAreNotCreatedByReading) {
  auto store = Store::Open(path_);
  EXPECT_EQ(store->GetInt("remainingVideosForSD", 2), 2);
  EXPECT_EQ(store->GetInt("remainingVideosForSD", -5), -5);  // the default is per read
  EXPECT_EQ(store->GetInt("remainingVideosForSD"), 0);
  EXPECT_FALSE(store->HasKey("remainingVideosForSD"));

  store->SetInt("POLICY", 0);  // a stored 0 is a value, not a missing key
  EXPECT_TRUE(store->HasKey("POLICY"));
  EXPECT_EQ(store->GetInt("POLICY", 9), 0);

  store.reset();
  store = Store::Open(path_);
  EXPECT_FALSE(store->HasKey("remainingVideosForSD"));
  EXPECT_TRUE(store->HasKey("POLICY"));
}

// Checked after a reopen too, so the file's own comparison is tested and not just the cache.
TEST_F(StoreTest, KeysAreExactBytes) {
  const std::map<std::string, int32_t> values = {
      {"ShowMainManu", 1},
      {"showmainmanu", 2},
      {"SHOWMAINMANU", 3},
      {"ShowMainManu ", 4},
      {"unlockShown1", 5},
      {"unlockShown10", 6},
      {"it's\"quoted\"; DROP TABLE prefs;--", 7},
      {"", 8},
      {"caf\xc3\xa9", 9},
      {"CAF\xc3\x89", 10},
  };
  {
    auto store = Store::Open(path_);
    for (const auto& [key, value] : values) store->SetInt(key, value);
    for (const auto& [key, value] : values) EXPECT_EQ(store->GetInt(key), value) << key;
  }
  auto store = Store::Open(path_);
  for (const auto& [key, value] : values) EXPECT_EQ(store->GetInt(key, -1), value) << key;
  EXPECT_FALSE(store->HasKey("Showmainmanu"));
  // A default-constructed view is the empty key too, not a key that can never be found.
  EXPECT_EQ(store->GetInt(std::string_view(), -1), 8);
  store->SetInt(std::string_view(), 11);
  store.reset();
  EXPECT_EQ(Store::Open(path_)->GetInt("", -1), 11);
}

TEST_F(StoreTest, MemoryStoreWritesNoFileAndStoresAreIndependent) {
  auto a = Store::Open(":memory:");
  auto b = Store::Open(":memory:");
  a->SetInt("totalCoinsDTS", 50);
  EXPECT_EQ(a->GetInt("totalCoinsDTS"), 50);
  EXPECT_FALSE(b->HasKey("totalCoinsDTS"));
  a->Flush();
  EXPECT_EQ(a->Path(), ":memory:");
  EXPECT_FALSE(fs::exists(":memory:"));
}

TEST_F(StoreTest, MissingFoldersAreCreated) {
  std::string nested = dir_.string() + "/user/saves/progress.db";
  Store::Open(nested)->SetInt("lvlNo", 3);
  EXPECT_TRUE(fs::is_regular_file(nested));
  EXPECT_EQ(Store::Open(nested)->GetInt("lvlNo"), 3);
}

TEST_F(StoreTest, FlushMovesWritesIntoTheMainFile) {
  auto store = Store::Open(path_);
  store->SetInt("lvlNo", 4);
  store->Flush();
  EXPECT_EQ(fs::file_size(path_ + "-wal"), 0u);  // everything is in the main file now
  // A copy of the main file alone carries the value.
  fs::copy_file(path_, dir_.string() + "/copy.db");
  EXPECT_EQ(Store::Open(dir_.string() + "/copy.db")->GetInt("lvlNo"), 4);
}

// Values another tool (or a newer build) put into the table: anything but a 32-bit integer
// reads as the default, says so once, and stays on disk until the game writes that key.
TEST_F(StoreTest, ForeignValuesReadAsTheDefaultAndAreNeverRewrittenByReading) {
  struct Case {
    std::string sqlValue;
    int32_t expected;  // read with default -7
    const char* said;  // what the log line calls it, or null for a value read as it is
  };
  const std::vector<Case> cases = {
      {"1099511627776", -7, "an integer beyond 32 bits"},  // 2^40
      {"-1099511627776", -7, "an integer beyond 32 bits"},
      {"2147483648", -7, "an integer beyond 32 bits"},  // one past the top
      {"-2147483649", -7, "an integer beyond 32 bits"},
      {"2147483647", kMax, nullptr},
      {"'12'", 12, nullptr},  // the column's integer affinity turns numeric text into a number
      {"'lots'", -7, "text"},
      {"1.5", -7, "a fraction"},
      {"x'01020304'", -7, "raw bytes"},
      {"NULL", -7, "no value"},
  };
  // The table as a tool might declare it, without NOT NULL; still the right shape for us.
  RunSql(path_, "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER)");
  for (size_t i = 0; i < cases.size(); ++i)
    RunSql(path_,
           "INSERT INTO prefs VALUES('k" + std::to_string(i) + "', " + cases[i].sqlValue + ")");
  {
    LogCapture log;
    auto store = Store::Open(path_);
    EXPECT_TRUE(MovedAside().empty());
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(cases[i].sqlValue);
      const std::string key = "k" + std::to_string(i);
      log.Clear();
      EXPECT_EQ(store->GetInt(key, -7), cases[i].expected);
      EXPECT_EQ(store->GetInt(key, -7), cases[i].expected);
      EXPECT_TRUE(store->HasKey(key));
      if (!cases[i].said) {
        EXPECT_TRUE(log.Entries().empty()) << log.Lines()[0];
        continue;
      }
      ASSERT_EQ(log.Entries().size(), 1u) << "one line a key, however often it is read";
      EXPECT_EQ(log.Entries()[0].level, LogLevel::Warning);
      const std::string line = log.Lines()[0];
      EXPECT_NE(line.find(" " + key + " holds " + cases[i].said), std::string::npos) << line;
      EXPECT_NE(line.find(path_), std::string::npos) << line;
    }
    store->SetInt("k9", 3);  // a NULL row takes a real value like any other
  }
  EXPECT_EQ(Store::Open(path_)->GetInt("k9", -7), 3);
  // Reading wrote nothing back: the foreign values are still there for the tool that made them.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT typeof(value) FROM prefs WHERE key = 'k6'", -1, &stmt,
                               nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "text");
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

TEST_F(StoreTest, ZeroByteFileIsAFreshStore) {
  WriteText(path_, "");
  auto store = Store::Open(path_);
  EXPECT_TRUE(MovedAside().empty());
  store->SetInt("lvlNo", 2);
  EXPECT_EQ(Store::Open(path_)->GetInt("lvlNo"), 2);
}

// Each way a file can be unusable: it is renamed (never deleted), one line names both paths,
// and the game goes on with an empty store that saves again.
TEST_F(StoreTest, UnusableFilesAreMovedAsideAndPlayStartsEmpty) {
  struct Case {
    std::string name;
    std::function<void(const std::string& path)> make;
  };
  const std::vector<Case> cases = {
      {"garbage",
       [](const std::string& path) {
         std::string bytes(10000, '\0');
         for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
         WriteText(path, bytes);
       }},
      {"text file", [](const std::string& path) { WriteText(path, "level=3\ncoins=50\n"); }},
      {"someone else's table",
       [](const std::string& path) { RunSql(path, "CREATE TABLE scores(name TEXT, pts INT)"); }},
      {"prefs without a value column",
       [](const std::string& path) { RunSql(path, "CREATE TABLE prefs(key TEXT PRIMARY KEY)"); }},
      {"prefs keyed by something else",
       [](const std::string& path) {
         RunSql(path, "CREATE TABLE prefs(id INTEGER PRIMARY KEY, key TEXT, value INTEGER)");
       }},
      {"prefs with case-folding keys",
       [](const std::string& path) {
         RunSql(path, "CREATE TABLE prefs(key TEXT PRIMARY KEY COLLATE NOCASE, value INTEGER)");
       }},
      {"damaged pages",
       [](const std::string& path) {
         {
           auto store = Store::Open(path);
           for (int i = 0; i < 400; ++i) store->SetInt("key" + std::to_string(i), i);
           store->Flush();
         }
         // Smash the middle of the table's pages; the header stays valid.
         std::string bytes = ReadText(path);
         ASSERT_GT(bytes.size(), 3u * 4096);
         for (size_t i = 4096 + 100; i < 3 * 4096; i += 3) bytes[i] = '\x5a';
         WriteText(path, bytes);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.Empty();
    c.make(path_);
    const std::string original = ReadText(path_);
    WriteText(path_ + "-wal", "stale log");  // must go with it, or it would be replayed

    LogCapture log;
    auto store = Store::Open(path_);
    ASSERT_EQ(MovedAside().size(), 1u);
    const std::string moved = MovedAside()[0];
    EXPECT_TRUE(IsStampedCopyOf(moved, path_)) << moved;
    EXPECT_EQ(ReadText(moved), original);
    EXPECT_EQ(ReadText(moved + "-wal"), "stale log");
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].level, LogLevel::Error);
    EXPECT_NE(log.Lines()[0].find(path_ + " "), std::string::npos) << log.Lines()[0];
    EXPECT_NE(log.Lines()[0].find(moved), std::string::npos) << log.Lines()[0];

    EXPECT_EQ(store->GetInt("key1", -1), -1);
    store->SetInt("lvlNo", 5);
    store.reset();
    EXPECT_EQ(Store::Open(path_)->GetInt("lvlNo"), 5);
    EXPECT_EQ(MovedAside().size(), 1u);
  }
}

TEST_F(StoreTest, TwoBadFilesInOneSecondKeepBothCopies) {
  WriteText(path_, "first bad file, long enough to not be a database header");
  Store::Open(path_).reset();
  WriteText(path_, "second bad file, long enough to not be a database header");
  Store::Open(path_).reset();
  auto moved = MovedAside();
  ASSERT_EQ(moved.size(), 2u);
  std::vector<std::string> contents = {ReadText(moved[0]), ReadText(moved[1])};
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents[0].substr(0, 5), "first");
  EXPECT_EQ(contents[1].substr(0, 6), "second");
}

TEST_F(StoreTest, APathThatIsAFolderLeavesAMemoryStoreAndTheFolderAlone) {
  fs::create_directories(path_ + "/inside");
  LogCapture log;
  auto store = Store::Open(path_);
  EXPECT_TRUE(fs::is_directory(path_ + "/inside"));
  EXPECT_TRUE(MovedAside().empty());
  EXPECT_TRUE(log.ContainsSubstring(path_));
  store->SetInt("lvlNo", 2);  // play goes on in memory
  EXPECT_EQ(store->GetInt("lvlNo"), 2);
}

// Makes every growing write to a regular file fail (EFBIG), as a full disk would. Works for
// root too, unlike file permissions.
class FileSizeLimit {
 public:
  FileSizeLimit() {
    getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    SetLogToStderr(false);  // stderr may itself be a file
    rlimit limit = saved_;
    limit.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, oldHandler_);
    SetLogToStderr(true);
  }

 private:
  rlimit saved_{};
  sighandler_t oldHandler_ = SIG_DFL;
};

TEST_F(StoreTest, AFailedWriteKeepsTheStoredValueAndPlayGoesOn) {
  auto store = Store::Open(path_);
  store->SetInt("totalCoinsDTS", 1200);
  store->SetInt("lvlNo", 7);
  store->Flush();  // empties the -wal, so the next write has to grow a file
  {
    FileSizeLimit full;
    LogCapture log;
    store->SetInt("totalCoinsDTS", 1250);
    store->SetInt("hasShownUnlockPopup", 1);
    ASSERT_EQ(log.Entries().size(), 2u);
    for (const std::string& line : log.Lines()) EXPECT_NE(line.find(path_), std::string::npos);
    EXPECT_NE(log.Lines()[0].find("totalCoinsDTS"), std::string::npos) << log.Lines()[0];
    EXPECT_NE(log.Lines()[1].find("hasShownUnlockPopup"), std::string::npos) << log.Lines()[1];
    EXPECT_EQ(store->GetInt("totalCoinsDTS"), 1200);
    EXPECT_FALSE(store->HasKey("hasShownUnlockPopup"));
    EXPECT_EQ(store->GetInt("lvlNo"), 7);
  }
  // Room again: the same store saves, and the file holds only what really committed.
  store->SetInt("lvlNo", 8);
  store.reset();
  store = Store::Open(path_);
  EXPECT_TRUE(MovedAside().empty());
  EXPECT_EQ(store->GetInt("totalCoinsDTS"), 1200);
  EXPECT_FALSE(store->HasKey("hasShownUnlockPopup"));
  EXPECT_EQ(store->GetInt("lvlNo"), 8);
}

// Keys that belong together (a win's coins and level) are stored together or not at all.
TEST_F(StoreTest, ABatchStoresAllItsKeysOrNone) {
  auto store = Store::Open(path_);
  store->SetInt("totalCoinsDTS", 1200);
  store->SetInt("currentLevelNumberDTS", 7);
  store->Flush();

  store->BeginBatch();
  store->SetInt("totalCoinsDTS", 1250);
  store->BeginBatch();  // a helper that batches inside a batch joins it
  store->SetInt("currentLevelNumberDTS", 8);
  EXPECT_TRUE(store->EndBatch());
  EXPECT_EQ(store->GetInt("currentLevelNumberDTS"), 8) << "reads see the batch before its end";
  EXPECT_EQ(Store::Open(path_)->GetInt("currentLevelNumberDTS"), 7) << "nothing commits early";
  {
    LogCapture quiet;
    store->Flush();  // waits for the commit: a checkpoint cannot run inside the transaction
    EXPECT_TRUE(store->EndBatch());
    EXPECT_TRUE(quiet.Lines().empty()) << quiet.Lines().front();
  }
  EXPECT_EQ(fs::file_size(path_ + "-wal"), 0u) << "the flush came after the commit";
  EXPECT_EQ(Store::Open(path_)->GetInt("currentLevelNumberDTS"), 8);
  EXPECT_EQ(Store::Open(path_)->GetInt("totalCoinsDTS"), 1250);

  // A disk that fills at the commit, and a write that fails inside the batch: either way
  // neither key changes, in the file or in what the game reads, and one line lists both.
  struct Case {
    const char* name;
    std::function<void()> failing;  // sets up the failure, or null for the full disk
  };
  const Case cases[] = {
      {"the disk is full", nullptr},
      {"the second write fails",
       [&] {
         sqlite3* db = nullptr;
         ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
         ASSERT_EQ(sqlite3_exec(db,
                                "CREATE TRIGGER refuse BEFORE UPDATE ON prefs WHEN "
                                "NEW.key = 'currentLevelNumberDTS' BEGIN "
                                "SELECT RAISE(ABORT, 'refused'); END",
                                nullptr, nullptr, nullptr),
                   SQLITE_OK);
         sqlite3_close(db);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.reset();
    if (c.failing) c.failing();
    store = Store::Open(path_);
    store->Flush();  // empties the -wal, so the commit has to grow a file
    LogCapture log;
    bool stored = true;
    {
      std::optional<FileSizeLimit> full;
      if (!c.failing) full.emplace();
      store->BeginBatch();
      store->SetInt("totalCoinsDTS", 1300);
      store->SetInt("currentLevelNumberDTS", 9);
      stored = store->EndBatch();
    }
    EXPECT_FALSE(stored);
    EXPECT_EQ(store->GetInt("totalCoinsDTS"), 1250);
    EXPECT_EQ(store->GetInt("currentLevelNumberDTS"), 8);
    ASSERT_FALSE(log.Lines().empty());
    const std::string last = log.Lines().back();
    EXPECT_NE(last.find("totalCoinsDTS, currentLevelNumberDTS"), std::string::npos) << last;
    store->SetInt("lvlNo", 3);  // the store goes on saving afterwards
    store.reset();
    store = Store::Open(path_);
    EXPECT_EQ(store->GetInt("totalCoinsDTS"), 1250);
    EXPECT_EQ(store->GetInt("currentLevelNumberDTS"), 8);
    EXPECT_EQ(store->GetInt("lvlNo"), 3);
  }
}

constexpr uid_t kNobody = 65534;

// Runs body in a child process under the "nobody" account, where file permissions hold even
// when the tests run as root. The body reports failures as text; empty means it passed.
std::string RunUnprivileged(const std::string& dir, const std::function<std::string()>& body) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "pipe failed";
  if (geteuid() == 0 && chown(dir.c_str(), kNobody, kNobody) != 0) return "chown failed";
  pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    std::string failures;
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
      failures = "could not drop to nobody";
    else
      failures = body();
    if (write(pipeFds[1], failures.data(), failures.size()) < 0) _exit(2);
    _exit(0);
  }
  close(pipeFds[1]);
  std::string report;
  char buffer[512];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) report.append(buffer, n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += " child did not exit cleanly";
  return report;
}

// The file or its folder cannot be written: the old progress still reads, each failed write
// logs a line naming the file and the key, and the file stays as it was.
TEST_F(StoreTest, ReadOnlyFileOrFolderStillReadsAndRefusesWrites) {
  struct Case {
    std::string name;
    bool folder;  // else the file itself
  };
  for (const Case& c : {Case{"read-only file", false}, Case{"read-only folder", true}}) {
    SCOPED_TRACE(c.name);
    dir_.Empty();
    {
      auto store = Store::Open(path_);
      store->SetInt("currentLevelNumberDTS", 30);
      store->SetInt("totalCoinsDTS", 900);
    }
    // The unprivileged child owns the file, so only the mode set here stops it.
    if (geteuid() == 0) {
      ASSERT_EQ(chown(path_.c_str(), kNobody, kNobody), 0);
    }
    const std::string locked = c.folder ? dir_.string() : path_;
    ASSERT_EQ(chmod(locked.c_str(), c.folder ? 0555 : 0444), 0);
    std::string failures = RunUnprivileged(dir_.string(), [&] {
      if (access(locked.c_str(), W_OK) == 0) return std::string("still writable");
      std::string out;
      auto expect = [&out](bool ok, const std::string& what) {
        if (!ok) out += what + "; ";
      };
      LogCapture log;
      SetLogToStderr(false);
      auto store = Store::Open(path_);
      expect(store->GetInt("currentLevelNumberDTS") == 30, "old level not read");
      store->SetInt("totalCoinsDTS", 950);
      store->SetInt("selectedSkin", 2);
      expect(store->GetInt("totalCoinsDTS") == 900, "failed write changed the coins");
      expect(!store->HasKey("selectedSkin"), "failed write created a key");
      for (const char* key : {"totalCoinsDTS", "selectedSkin"}) {
        int namesFileAndKey = 0;
        for (const std::string& line : log.Lines()) {
          if (line.find(path_) != std::string::npos && line.find(key) != std::string::npos)
            ++namesFileAndKey;
        }
        expect(namesFileAndKey == 1, std::string("want one line naming the file and ") + key);
      }
      store.reset();
      expect(fs::exists(path_), "file is gone");
      return out;
    });
    EXPECT_EQ(failures, "");
    ASSERT_EQ(chmod(locked.c_str(), c.folder ? 0755 : 0644), 0);
    auto store = Store::Open(path_);
    EXPECT_TRUE(MovedAside().empty());
    EXPECT_EQ(store->GetInt("totalCoinsDTS"), 900);
    EXPECT_FALSE(store->HasKey("selectedSkin"));
  }
}

TEST_F(StoreTest, UnreadableFileIsMovedAside) {
  { Store::Open(path_)->SetInt("lvlNo", 9); }
  ASSERT_EQ(chmod(path_.c_str(), 0), 0);
  std::string failures = RunUnprivileged(dir_.string(), [&] {
    if (access(path_.c_str(), R_OK) == 0) return std::string("file is still readable");
    std::string out;
    LogCapture log;
    SetLogToStderr(false);
    auto store = Store::Open(path_);
    if (store->HasKey("lvlNo")) out += "read a key from an unreadable file; ";
    store->SetInt("lvlNo", 1);
    store.reset();
    if (Store::Open(path_)->GetInt("lvlNo") != 1) out += "fresh file did not save; ";
    if (log.Entries().empty() || !log.ContainsSubstring(path_ + ".corrupt-"))
      out += "no line naming the moved file; ";
    return out;
  });
  EXPECT_EQ(failures, "");
  ASSERT_EQ(MovedAside().size(), 1u);
  chmod(MovedAside()[0].c_str(), 0644);
  EXPECT_EQ(Store::Open(MovedAside()[0])->GetInt("lvlNo"), 9);  // the old progress is intact
}

// A child writes key k(i % 8) = i for i = base, base + 1, ... and reports each i once it is
// committed; the parent kills it at some point in the loop. After reopening, each key must
// hold a value the child really wrote, no older than its last reported one.
TEST_F(StoreTest, AKillMidWriteLeavesOnlyWrittenValues) {
  constexpr int kKeys = 8;
  const std::vector<int> killAfterMicros = {0, 300, 1000, 2500, 5000, 12000};
  std::map<int, int32_t> lastReported;  // key index -> newest value acknowledged
  int32_t base = 1;
  for (int delay : killAfterMicros) {
    SCOPED_TRACE("kill after " + std::to_string(delay) + " us");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      SetLogToStderr(false);
      auto store = Store::Open(path_);
      for (int32_t i = base;; ++i) {
        store->SetInt("k" + std::to_string(i % kKeys), i);
        if (write(fds[1], &i, sizeof i) != sizeof i) _exit(3);
      }
    }
    close(fds[1]);
    int32_t value = 0;
    ASSERT_EQ(read(fds[0], &value, sizeof value), static_cast<ssize_t>(sizeof value));
    usleep(delay);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    int32_t newest = value;
    lastReported[value % kKeys] = value;
    while (read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
      lastReported[value % kKeys] = value;
      newest = value;
    }
    close(fds[0]);

    LogCapture log;
    auto store = Store::Open(path_);
    EXPECT_TRUE(MovedAside().empty());
    EXPECT_TRUE(log.Entries().empty()) << log.Lines()[0];
    for (int k = 0; k < kKeys; ++k) {
      if (!lastReported.count(k)) continue;
      int32_t stored = store->GetInt("k" + std::to_string(k), -1);
      EXPECT_EQ(stored % kKeys, k) << "k" << k << " = " << stored;
      EXPECT_GE(stored, lastReported[k]) << "k" << k;
      EXPECT_LE(stored, newest + 1) << "k" << k;  // at most the one write in flight
    }
    base = newest + 2;
  }
}

// A kill at any moment of a batch leaves both of its keys from the same batch.
TEST_F(StoreTest, AKillMidBatchLeavesBothKeysOrNeither) {
  int32_t acknowledged = 0;
  for (int delay : {0, 400, 1500, 4000, 9000}) {
    SCOPED_TRACE("kill after " + std::to_string(delay) + " us");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      SetLogToStderr(false);
      auto store = Store::Open(path_);
      for (int32_t i = acknowledged + 1;; ++i) {
        store->BeginBatch();
        store->SetInt("totalCoinsDTS", i * 50);
        store->SetInt("currentLevelNumberDTS", i);
        store->EndBatch();
        if (write(fds[1], &i, sizeof i) != sizeof i) _exit(3);
      }
    }
    close(fds[1]);
    int32_t value = 0;
    ASSERT_EQ(read(fds[0], &value, sizeof value), static_cast<ssize_t>(sizeof value));
    usleep(delay);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    acknowledged = value;
    while (read(fds[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value))
      acknowledged = value;
    close(fds[0]);

    auto store = Store::Open(path_);
    const int32_t level = store->GetInt("currentLevelNumberDTS", -1);
    EXPECT_EQ(store->GetInt("totalCoinsDTS", -1), level * 50);
    EXPECT_GE(level, acknowledged);
    EXPECT_LE(level, acknowledged + 1);  // at most the one batch in flight
    acknowledged = level;
  }
}

// Game code reaches the store through Prefs; until the app hands one over, a store in memory
// takes the reads and writes.
TEST_F(StoreTest, PrefsReachTheStoreHandedOverElseOneInMemory) {
  Prefs::Use(nullptr);
  Prefs::SetInt("changeQuorlin", 1);
  EXPECT_EQ(Prefs::GetInt("changeQuorlin"), 1);

  auto store = Store::Open(path_);
  Prefs::Use(store.get());
  EXPECT_FALSE(Prefs::HasKey("changeQuorlin"));
  Prefs::SetInt("totalCoinsDTS", Prefs::GetInt("totalCoinsDTS", 0) + 50);
  Prefs::Flush();
  EXPECT_EQ(store->GetInt("totalCoinsDTS"), 50);

  Prefs::Use(nullptr);  // back to the one in memory, which kept its value
  EXPECT_TRUE(Prefs::HasKey("changeQuorlin"));
  EXPECT_EQ(Prefs::GetInt("totalCoinsDTS", -1), -1);
  store.reset();
  EXPECT_EQ(Store::Open(path_)->GetInt("totalCoinsDTS"), 50);
}

}  // namespace
}  // namespace ink
