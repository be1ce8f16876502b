// A soak: one process plays every shipped level of every mode with its stored solution, one
// after another, each reached by a real scene change of its mode's scene, and its resident
// memory after the last level stays within a few MB of where it was after the first ten. Meant
// for the sanitizer build (scripts/sanitize.sh's tree), where every leak and memory error on
// the way also fails it; a nightly (INKFALL_NIGHTLY=1), minutes long.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/input/input_script.h"
#include "engine/platform/ads_sdk.h"
#include "game/level_tools/level_mode.h"
#include "game/level_tools/level_scripts.h"
#include "game/level_tools/level_session.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

// Resident memory of this process, MB.
double ResidentMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

TEST(Soak, NightlyEveryShippedLevelInOneProcessKeepsMemoryFlat) {
  const char* nightly = std::getenv("INKFALL_NIGHTLY");
  if (!nightly || std::string(nightly) != "1") GTEST_SKIP() << "set INKFALL_NIGHTLY=1 to run";
  SetLogToStderr(false);
  const ScratchDir user("soak");

  int played = 0, won = 0;
  double afterTen = 0;
  std::string lost;
  for (const LevelMode* mode : LevelModes()) {
    SessionDef def = mode->DefaultSession();
    def.dataDir = INKFALL_TEST_DATA_DIR;
    def.userDir = (user / mode->Name()).string();
    // One game for the mode: every level after the first comes by reloading its scene, the
    // way the game moves from level to level.
    def.freshGamePerAttempt = false;
    LevelSession session(*mode, def);
    ASSERT_EQ(session.Init(), "") << mode->Name();
    LevelSelection all;
    all.dataDir = def.dataDir;
    const CampaignInfo campaign = ReadCampaign(*mode, all);
    // The shipped levels: a file the scene does not list is a draft, not the campaign's.
    for (const LevelEntry& level : campaign.ToPlay(all)) {
      SCOPED_TRACE(level.templateName);
      const InputScriptResult solution = LoadInputScript(SolutionFile(def.dataDir, level));
      ASSERT_TRUE(solution.ok()) << solution.error;
      const AttemptResult r = session.Play(level, *solution.script);
      EXPECT_EQ(r.error, "") << "every shipped level loads and plays";
      won += r.outcome == Outcome::Won;
      // Some solutions need a game of their own (a swing timed from the game's start): they
      // are the level checker's to prove; here every level is played, won or not.
      if (r.outcome != Outcome::Won) lost += " " + level.templateName;
      if (++played == 10) afterTen = ResidentMb();
    }
  }
  const double atEnd = ResidentMb();
  std::printf(
      "soak: %d levels played (%d won), resident %.1f MB after ten, %.1f MB after the last\n",
      played, won, afterTen, atEnd);
  if (!lost.empty()) std::printf("soak: not won with a reused game:%s\n", lost.c_str());
  RecordProperty("levels", played);
  RecordProperty("won", won);
  RecordProperty("residentAfterTenMb", std::to_string(afterTen));
  RecordProperty("residentAtEndMb", std::to_string(atEnd));
  EXPECT_GT(played, 10);
  EXPECT_LT(atEnd - afterTen, 8.0) << "resident memory grew from level ten to the last";
  AdsSdk::Instance().Reset();
}

}  // namespace
}  // namespace ink
