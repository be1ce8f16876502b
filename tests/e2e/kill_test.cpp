// The headless game killed (SIGKILL) at random moments while it plays mode 1 and saves its
// wins: after every kill the saved progress passes SQLite's integrity check, the level never
// goes back, the purse never loses a payment once it was on disk, and coins and level always
// agree (a win is one write). About 50 kills here; INKFALL_KILLS=1000 in the nightly run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What a kill left in the file: integrity, level and purse.
struct Saved {
  std::string integrity = "no file";
  int level = 1;  // the keys' read defaults
  int coins = 0;
};

Saved Read(const fs::path& file) {
  Saved saved;
  if (!fs::exists(file)) {
    saved.integrity = "ok";  // killed before the store was first opened
    return saved;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
    saved.integrity = sqlite3_errmsg(db);
    sqlite3_close(db);
    return saved;
  }
  auto query = [&](const char* sql, auto&& row) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
      saved.integrity = sqlite3_errmsg(db);
      return;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) row(stmt);
    sqlite3_finalize(stmt);
  };
  saved.integrity.clear();
  query("PRAGMA integrity_check", [&](sqlite3_stmt* s) {
    saved.integrity += reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  });
  query("SELECT key, value FROM prefs WHERE key IN ('currentLevelNumberDTS', 'totalCoinsDTS')",
        [&](sqlite3_stmt* s) {
          const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
          (key == "totalCoinsDTS" ? saved.coins : saved.level) = sqlite3_column_int(s, 1);
        });
  sqlite3_close(db);
  return saved;
}

TEST(KillTest, RandomKillsNeverDamageTheStoreNorTakeProgressBack) {
  const char* wanted = std::getenv("INKFALL_KILLS");
  const int kills = wanted ? std::atoi(wanted) : 50;
  const char* seedText = std::getenv("INKFALL_KILL_SEED");
  const unsigned seed = seedText ? unsigned(std::atol(seedText)) : 20261225u;
  std::mt19937 rng(seed);
  SCOPED_TRACE("INKFALL_KILL_SEED=" + std::to_string(seed));

  const fs::path dir = fs::temp_directory_path() / ("inkfall-kill-" + std::to_string(::getpid()));
  const fs::path user = dir / "user", script = dir / "play.input";
  fs::remove_all(dir);
  fs::create_directories(user);
  const fs::path levels = fs::path(INKFALL_TEST_DATA_DIR) / "levels" / "dts";
  const std::string binary = std::string(INKFALL_BINARY_DIR) + "/inkfall";

  Saved last;
  int won = 0, midRun = 0, fresh = 0;
  for (int k = 0; k < kills; ++k) {
    // The fixed levels are enough to play through; then a new player starts afresh.
    if (last.level > 60) {
      fs::remove_all(user);
      fs::create_directories(user);
      last = Saved{};
      ++fresh;
    }
    char name[32];
    std::snprintf(name, sizeof name, "level_%02d.solution.txt", last.level);
    // The stored stroke, then the next button until it is there to press.
    std::string play = ReadFile(levels / name);
    for (int i = 0; i < 16; ++i) play += "\nwait 0.5s\nclick Canvas/WinPanel/Card/NextButton";
    std::ofstream(script) << play << "\n";

    std::vector<std::string> args{binary,       "--headless",  "--scene", "GameplayDTS",
                                  "--user-dir", user.string(), "--input", script.string(),
                                  "--frames",   "1200"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&quiet);
    // Anywhere from start-up to after the next level has begun (a run is a few tenths of a
    // second headless).
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 350000));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    midRun += WIFSIGNALED(status);

    const Saved now = Read(user / "progress.db");
    SCOPED_TRACE("kill " + std::to_string(k) + " at level " + std::to_string(last.level));
    ASSERT_EQ(now.integrity, "ok");
    EXPECT_GE(now.level, last.level) << "the level went back";
    EXPECT_GE(now.coins, last.coins) << "a payment on disk was lost";
    EXPECT_EQ(now.coins, 50 * (now.level - 1))
        << "coins and level apart: " << now.coins << " coins at level " << now.level;
    won += now.level - last.level;
    last = now;
  }
  RecordProperty("kills", kills);
  RecordProperty("killedMidRun", midRun);
  RecordProperty("levelsWon", won + 60 * fresh);
  // The kills landed everywhere: many mid-run, and enough late ones for levels to be won.
  EXPECT_GT(midRun, kills / 2);
  EXPECT_GT(won + 60 * fresh, 0) << "no kill came after a win was saved";
  fs::remove_all(dir);
}

}  // namespace
