// Ten thousand frames in a real window (the virtual X server of the test command): the menu,
// a level won and the next one waiting, each frame drawn and presented. Resident memory must
// stay flat once the first scenes have warmed the caches. Nightly: it takes minutes at 60 Hz.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/runner/runner.h"
#include "tests/e2e/menu_script.h"
#include "tests/support/files.h"

namespace ink {
namespace {
namespace fs = std::filesystem;

// Resident memory of this process, in KB, from /proc.
long ResidentKB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

TEST(WindowSoak, NightlyTenThousandWindowedFramesKeepResidentMemoryFlat) {
  const char* nightly = std::getenv("INKFALL_NIGHTLY");
  if (!nightly || std::string(nightly) != "1") GTEST_SKIP() << "set INKFALL_NIGHTLY=1 to run";
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (the test command starts Xvfb)";

  const ScratchDir dir("soak");
  const std::string solution = LevelOneSolution();
  std::ofstream(dir / "soak.input") << kIntoModeOne << "wait 2.5s\n"
                                    << solution << "\nclick Canvas/WinPanel/Card/NextButton\n";
  RunOptions options;
  options.dataDir = INKFALL_TEST_DATA_DIR;
  options.userDir = (dir / "user").string();
  options.inputScript = (dir / "soak.input").string();
  options.seed = 1;
  Runner runner(options);
  ASSERT_EQ(runner.Init(), "");

  constexpr long kWarmFrames = 1500, kFrames = 10000;
  ASSERT_TRUE(runner.StepUntil([&] { return runner.frame() >= kWarmFrames; }, kWarmFrames + 1));
  long warm = ResidentKB();
  ASSERT_TRUE(runner.StepUntil([&] { return runner.frame() >= kFrames; }, kFrames));
  long end = ResidentKB();
  RecordProperty("resident_kb_warm", std::to_string(warm));
  RecordProperty("resident_kb_end", std::to_string(end));
  std::printf("resident memory: %ld KB at frame %ld, %ld KB at frame %ld\n", warm, kWarmFrames, end,
              kFrames);
  EXPECT_LT(end - warm, 8 * 1024) << "grew from " << warm << " KB to " << end << " KB";
}

}  // namespace
}  // namespace ink
