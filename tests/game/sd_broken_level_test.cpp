// Mode 2 with level data that is not what a level must hold: a level without anyone to
// protect plays on with its bees hovering at home; a level file that does not load sends
// the player to the menu with one line naming the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/sd/bee_controller_sd.h"
#include "game/sd/game_manager_sd.h"
#include "game/sd/hive_script_sd.h"
#include "game/sd/level_handler_sd.h"
#include "tests/game/linked_data.h"
#include "tests/game/sd_scene_fixture.h"

namespace ink {
namespace {

using namespace sdtest;

constexpr const char* kLevel1 = "templates/levels/sd/level_01.json";

struct NobodyCase {
  const char* name;
  const char* from;  // replaced in level 1's file ...
  const char* to;    // ... by this
};

class SdNobodyToProtect : public SdSceneTest, public ::testing::WithParamInterface<NobodyCase> {};

// Bees that find no character hover where they were made; nothing crashes or hangs, and the
// countdown runs out into a win.
TEST_P(SdNobodyToProtect, BeesHoverAndTheCountdownRunsOut) {
  const NobodyCase& c = GetParam();
  std::string text = ShippedDataText(kLevel1);
  const size_t at = text.find(c.from);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, std::string(c.from).size(), c.to);
  LinkDataWith(dir / "data", {{kLevel1, text}});
  dataDir = (dir / "data").string();

  LogCapture log;
  Start({{"currentLevelNumberSD", 1}}, SolutionOf(1));
  ASSERT_TRUE(StepUntil([&] { return !Bees().empty(); }, 3));
  StepSeconds(2);
  HiveScriptSD* hive = Handler()->hiveScripts.at(0).get();
  for (BeeControllerSD* bee : Bees()) {
    EXPECT_FALSE(bee->target);
    EXPECT_LT(Distance(bee->transform().position(), hive->transform().position()), 0.75f);
  }
  ASSERT_TRUE(StepUntil([&] { return Manager()->hasCompleted; }, 5));
  EXPECT_FALSE(Manager()->hasFailed);
  for (const LogEntry& e : log.Entries()) EXPECT_NE(e.level, LogLevel::Error) << e.text;
}

INSTANTIATE_TEST_SUITE_P(Cases, SdNobodyToProtect,
                         ::testing::Values(
                             // The boy left as an empty object...
                             NobodyCase{"NoCharacter", "\"template\": \"sd/kid\"",
                                        "\"$template\": \"sd/kid\""},
                             // ... or left in it without the "Player" tag.
                             NobodyCase{"Untagged", "\"name\": \"Kid\",",
                                        "\"name\": \"Kid\",\n   \"tag\": \"Untagged\","}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SdSceneTest, ALevelFileThatDoesNotLoadSendsThePlayerToTheMenu) {
  std::string text = ShippedDataText(kLevel1);
  const size_t at = text.find("\"LevelHandlerSD\"");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 16, "\"LevelHandlerDS\"");
  LinkDataWith(dir / "data", {{kLevel1, text}});
  dataDir = (dir / "data").string();

  LogCapture log;
  Start({{"currentLevelNumberSD", 1}});
  ASSERT_TRUE(StepUntil([&] { return rt().SceneName(rt().activeScene()) == "MainMenu"; }, 3));
  int lines = 0;
  for (const std::string& line : log.Lines())
    lines += line.find("level_01") != std::string::npos &&
             line.find("LevelHandlerDS") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

}  // namespace
}  // namespace ink
