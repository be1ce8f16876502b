// Tapped mechanisms in the shipped mode-1 levels, played headless on windows that are not
// 16:9: the stored solution's tap must land on the wheel, the box or the platform, set it off
// and win; the same script without the tap leaves the mechanism where it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "game/dts/box_mover_dts.h"
#include "game/dts/left_right_movement_dts.h"
#include "game/dts/level_tools/level_checker.h"
#include "game/dts/level_tools/level_validator.h"
#include "game/dts/line_new_dts.h"
#include "game/dts/wheel_script_dts.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

const fs::path kShippedData = INKFALL_TEST_DATA_DIR;

Object* Wheel() {
  WheelScriptDTS* w = WheelScriptDTS::instance.get();
  return w ? &w->object() : nullptr;
}
Object* Box() {
  BoxMoverDTS* b = BoxMoverDTS::instance.get();
  return b ? &b->object() : nullptr;
}
Object* Platform() {
  auto* p = Runtime::Get().FindObjectOfType<LeftRightMovementDTS>();
  return p ? &p->object() : nullptr;
}

struct TappedLevel {
  const char* stem;
  std::function<Object*()> mechanism;
};

TEST(DtsTouchTest, TappedMechanismsReactOnFourByThreeAndPortraitWindows) {
  if (!fs::exists(kShippedData / "scenes" / "GameplayDTS.json"))
    GTEST_SKIP() << "no mode scene under " << kShippedData;
  SetLogToStderr(false);
  ValidatorDef levels;
  levels.dataDir = kShippedData.string();
  const CampaignInfo campaign = ReadCampaign(levels);

  const std::vector<TappedLevel> tapped = {
      {"level_08", Wheel}, {"level_09", Box}, {"level_16", Platform}, {"pool_24", Platform}};
  const std::vector<std::pair<int, int>> windows = {{960, 720}, {720, 1280}};
  for (auto [width, height] : windows) {
    SessionDef sd;
    sd.dataDir = kShippedData.string();
    sd.width = width;
    sd.height = height;
    LevelSession session(sd);
    ASSERT_EQ(session.Init(), "");
    for (const TappedLevel& t : tapped) {
      SCOPED_TRACE(Format("{0} at {1}x{2}", t.stem, width, height));
      std::vector<std::string> names;
      ASSERT_EQ(ResolveLevelNames(campaign, {t.stem}, names), "");
      const auto entry = std::find_if(campaign.levels.begin(), campaign.levels.end(),
                                      [&](const LevelEntry& e) { return e.templateName == names[0]; });
      ASSERT_NE(entry, campaign.levels.end());
      InputScriptResult solution = LoadInputScript(SolutionFile(sd.dataDir, *entry));
      ASSERT_TRUE(solution.ok()) << solution.error;

      ASSERT_EQ(session.Place(*entry), "");
      ASSERT_TRUE(t.mechanism());
      const Vec3 start = t.mechanism()->transform().position();

      AttemptResult r = session.Play(*entry, *solution.script);
      ASSERT_EQ(r.error, "");
      EXPECT_EQ(r.outcome, Outcome::Won) << OutcomeName(r.outcome) << " at " << r.seconds << " s";
      ASSERT_TRUE(t.mechanism());
      EXPECT_GT(Distance(t.mechanism()->transform().position().xy(), start.xy()), 0.3f);
      // The tap drew nothing: the one line is the solution's stroke.
      EXPECT_EQ(Runtime::Get().FindObjectsOfType<LineNewDTS>(true).size(), 1u);

      InputScript untapped = *solution.script;
      std::erase_if(untapped.commands,
                    [](const ScriptCommand& c) { return c.kind == ScriptCommandKind::Tap; });
      ASSERT_LT(untapped.commands.size(), solution.script->commands.size());
      r = session.Play(*entry, untapped);
      ASSERT_EQ(r.error, "");
      EXPECT_NE(r.outcome, Outcome::Won);
      ASSERT_TRUE(t.mechanism());
      EXPECT_LT(Distance(t.mechanism()->transform().position().xy(), start.xy()), 0.05f);
    }
  }
  SetLogToStderr(true);
}

}  // namespace
}  // namespace ink
