// The headless game killed (SIGKILL) at random moments while it plays mode 1 and saves its
// wins: after every kill the saved progress passes SQLite's integrity check, the level never
// goes back, the purse never loses a payment once it was on disk, and coins and level always
// agree (a win is one write). About 50 kills here; INKFALL_KILLS=1000 in the nightly run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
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
#include <vector>

#include "tests/support/files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using ink::ReadText;
using ink::ScratchDir;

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

using Clock = std::chrono::steady_clock;

// A game started with its log on a pipe; Read follows it until a deadline.
struct Child {
  pid_t pid = -1;
  int log = -1;
  int loads = 0;  // "Loaded scene" lines seen so far
  std::string pending;

  // Reads what the log holds until `until`; false once the log is closed (the game ended).
  bool Read(Clock::time_point until) {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - Clock::now());
    if (left.count() < 0) left = {};
    timespec wait{time_t(left.count() / 1000000), long(left.count() % 1000000) * 1000};
    pollfd p{log, POLLIN, 0};
    if (ppoll(&p, 1, &wait, nullptr) <= 0) return true;  // nothing yet
    char buf[4096];
    ssize_t n = read(log, buf, sizeof buf);
    if (n <= 0) return false;
    pending.append(buf, size_t(n));
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
      loads += pending.compare(0, 13, "Loaded scene ") == 0;
    return true;
  }
};

Child Spawn(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  Child child;
  if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
    child.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  child.log = fds[0];
  return child;
}

TEST(KillTest, RandomKillsNeverDamageTheStoreNorTakeProgressBack) {
  const char* wanted = std::getenv("INKFALL_KILLS");
  const int kills = wanted ? std::atoi(wanted) : 50;
  const char* seedText = std::getenv("INKFALL_KILL_SEED");
  const unsigned seed = seedText ? unsigned(std::atol(seedText)) : 20261225u;
  std::mt19937 rng(seed);
  SCOPED_TRACE("INKFALL_KILL_SEED=" + std::to_string(seed));

  const ScratchDir dir("kill");
  const fs::path user = dir / "user", script = dir / "play.input";
  fs::create_directories(user);
  const fs::path levels = fs::path(INKFALL_TEST_DATA_DIR) / "levels" / "dts";
  const std::string binary = std::string(INKFALL_BINARY_DIR) + "/inkfall";

  Saved last;
  int won = 0, midRun = 0, fresh = 0;
  // How long a run takes to reach the next level; measured again by every run that gets there.
  Clock::duration pace = std::chrono::milliseconds(300);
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
    std::string play = ReadText(levels / name);
    for (int i = 0; i < 16; ++i) play += "\nwait 0.5s\nclick Canvas/WinPanel/Card/NextButton";
    std::ofstream(script) << play << "\n";

    // Its log (--verbose, on stderr) tells the test how far it got: the second "Loaded scene"
    // is the next level starting, after the win was saved.
    std::vector<std::string> args{binary,          "--headless", "--verbose",   "--scene",
                                  "GameplayDTS",   "--user-dir", user.string(), "--input",
                                  script.string(), "--frames",   "1200"};
    Child child = Spawn(args);
    ASSERT_GT(child.pid, 0);
    const auto start = Clock::now();
    // Most kills land anywhere from start-up to a little past the next level's start, on the
    // scale of the child's own pace (how long the last run took to get there, so a slow or
    // loaded machine stretches the moments with it); every fourth (the first among them) waits for
    // the next level and lands just after it, so wins are always saved and checked.
    const bool afterWin = k % 4 == 0;
    const double share = std::uniform_real_distribution<double>(0, afterWin ? 0.25 : 1.1)(rng);
    // (A game that never gets there is killed after a minute, so the test cannot hang.)
    auto deadline = afterWin ? start + std::chrono::minutes(1)
                             : start + std::chrono::duration_cast<Clock::duration>(pace * share);
    bool nextLevel = false;
    while (Clock::now() < deadline && child.Read(deadline)) {
      if (!nextLevel && child.loads >= 2) {
        nextLevel = true;
        pace = Clock::now() - start;
        if (afterWin)
          deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(pace * share);
      }
    }
    kill(child.pid, SIGKILL);
    int status = 0;
    waitpid(child.pid, &status, 0);
    close(child.log);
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
}

}  // namespace
