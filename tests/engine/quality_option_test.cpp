// --quality N: a forced graphics quality holds against the device's pick for the whole run,
// uses the data's presets, and is let go when the run ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/render/particle_system.h"
#include "engine/render/quality.h"
#include "engine/runner/runner.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

TEST(QualityOption, ParsesALevelFromZeroToTwo) {
  struct Case {
    std::vector<std::string> args;
    // In the row without arguments, -1 is the default for no forced level rather than a refusal.
    int quality;  // -1: refused
  };
  const Case cases[] = {
      {{}, -1},
      {{"--quality", "0"}, 0},
      {{"--quality", "2"}, 2},
      {{"--quality", "3"}, -1},
      {{"--quality", "-1"}, -1},
      {{"--quality", "low"}, -1},
      {{"--quality"}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "none" : c.args.back());
    // Fresh options for each row, so a level parsed earlier cannot pass for the default.
    RunOptions o;
    std::string err = ParseCommandLine(c.args, o);
    // An empty command line is valid and takes this branch too; the other rows with -1 must give
    // an error that names the option.
    if (c.quality >= 0 || c.args.empty()) {
      EXPECT_EQ(err, "");
      EXPECT_EQ(o.quality, c.quality);
    } else {
      EXPECT_NE(err.find("--quality needs a level"), std::string::npos) << err;
    }
  }
}

TEST(QualityOption, AForcedLevelHoldsUntilLetGo) {
  // The settings are static and shared by the whole test process, so the test resets them before
  // and after itself.
  QualitySettings::Reset();
  QualitySettings::ForceLevel(0);
  QualitySettings::SetQualityLevel(2);  // what the start-up pick would do
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
  EXPECT_EQ(QualitySettings::ForcedLevel(), 0);
  // Passing -1 removes the hold without choosing a new level. The level stays 0 until the next
  // SetQualityLevel call, which now takes effect.
  QualitySettings::ForceLevel(-1);
  EXPECT_EQ(QualitySettings::ForcedLevel(), -1);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 0) << "letting go leaves the level";
  QualitySettings::SetQualityLevel(2);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
  QualitySettings::Reset();
}

class QualityRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QualitySettings::Reset();
    fs::create_directories(dir / "data" / "scenes");
    fs::create_directories(dir / "data" / "quality");
    Write("data/project.json", R"({"firstScene": "Effects"})");
    // Presets of its own, so the run shows it read the data's and not the built-in ones.
    Write("data/quality/presets.json", R"({"presets": [
      {"name": "Tiny", "particleCountScale": 0.5, "maxParticles": 100, "dotDensity": 0.5,
       "effects": false},
      {"name": "Full"}]})");
    Write("data/scenes/Effects.json", R"({"objects": [
      {"name": "Smoke", "components": [{"type": "ParticleSystem",
        "emitter": {"burstCount": 20, "ratePerSecond": 0, "lifetime": [10, 10],
                    "decorative": true}}]},
      {"name": "Cheer", "components": [{"type": "ParticleSystem",
        "emitter": {"burstCount": 20, "ratePerSecond": 0, "lifetime": [10, 10]}}]}]})");
  }
  // Runs even when an ASSERT leaves the test early, so a forced level cannot reach later tests.
  void TearDown() override { QualitySettings::Reset(); }
  void Write(const std::string& name, const std::string& text) { WriteText(dir / name, text); }
  // Returns -1 for a missing object, which keeps a scene that failed to load apart from an emitter
  // with no particles.
  int Count(Runner& r, const char* name) {
    Object* o = r.runtime().Find(name);
    return o ? o->GetComponent<ParticleSystem>()->particleCount() : -1;
  }

  ScratchDir dir{"quality-run"};
};

// With Tiny, the scale of 0.5 turns Cheer's burst of 20 into 10, and switching effects off removes
// the decorative Smoke altogether. The built-in preset leaves both at 20.
TEST_F(QualityRunTest, TheForcedLevelRulesTheRunAndEndsWithIt) {
  struct Case {
    int quality;
    const char* preset;
    int smoke, cheer;
  };
  const Case cases[] = {
      {0, "Tiny", 0, 10}, {-1, "High", 20, 20},  // no option: no level, the built-in highest
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality);
    RunOptions o;
    o.headless = true;
    o.dataDir = (dir / "data").string();
    o.userDir = (dir / "user").string();
    o.quality = c.quality;
    {
      // The inner block destroys the runner before the last two checks, since its end is what
      // releases the forced level.
      Runner runner(o);
      ASSERT_EQ(runner.Init(), "");
      // Skipped when nothing is forced, because the call would then take effect and the level
      // would no longer be -1.
      if (c.quality >= 0) QualitySettings::SetQualityLevel(1);  // a start-up pick changes nothing
      EXPECT_EQ(QualitySettings::GetQualityLevel(), c.quality);
      EXPECT_EQ(QualitySettings::Current().name, c.preset);
      // One step is enough for the bursts. With a rate of 0 and a lifetime of 10 seconds, none are
      // added or lost before counting.
      runner.Step();
      EXPECT_EQ(Count(runner, "Smoke"), c.smoke);
      EXPECT_EQ(Count(runner, "Cheer"), c.cheer);
    }
    EXPECT_EQ(QualitySettings::GetQualityLevel(), -1) << "the next run starts afresh";
    EXPECT_EQ(QualitySettings::ForcedLevel(), -1);
  }
}

}  // namespace
}  // namespace ink
