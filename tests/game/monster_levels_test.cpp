// Every mode-3 level the scene lists, played headless in a new game on 16:9, 4:3 and portrait
// windows: its stored solution wins (the complete screen, 50 coins), doing nothing never ends
// it, and its stored hurdle run fails it, with the fail screen only after the trail has wound
// back. Also: the scene lists exactly the level files there are, each with both scripts.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/game/monster_scene.h"

namespace ink::monster_test {
namespace {

// The templates GameController.Levels lists, in order.
std::vector<std::string> ListedLevels() {
  const nlohmann::json scene = nlohmann::json::parse(
      ReadText(fs::path(INKFALL_TEST_DATA_DIR) / "scenes" / (std::string(kScene) + ".json")));
  for (const auto& o : scene["objects"])
    for (const auto& c : o.value("components", nlohmann::json::array()))
      if (c.value("type", "") == "GameController")
        return c["Levels"].get<std::vector<std::string>>();
  return {};
}

TEST(MonsterLevelList, TheSceneListsEveryLevelFileInOrderAndEachHasItsScripts) {
  const std::vector<std::string> listed = ListedLevels();
  ASSERT_GT(listed.size(), 10u) << "play past the last template draws from template 11 on";
  std::set<std::string> files;
  for (const auto& e :
       fs::directory_iterator(fs::path(INKFALL_TEST_DATA_DIR) / "templates" / "levels" / "monster"))
    files.insert("levels/monster/" + e.path().stem().string());
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), files);
  for (size_t i = 0; i < listed.size(); ++i) {
    char want[64];
    std::snprintf(want, sizeof want, "levels/monster/level_%02zu", i + 1);
    EXPECT_EQ(listed[i], want);
    EXPECT_FALSE(StoredScript(int(i) + 1, "solution").empty()) << want;
    EXPECT_FALSE(StoredScript(int(i) + 1, "hurdle").empty()) << want;
  }
}

struct Window {
  const char* name;
  int width, height;
};
constexpr Window kWindows[] = {{"Wide", 1280, 720}, {"Square", 960, 720}, {"Portrait", 720, 1280}};
void PrintTo(const Window& w, std::ostream* out) {
  *out << w.width << "x" << w.height;
}

class MonsterShippedLevel : public MonsterSceneTest,
                            public ::testing::WithParamInterface<std::tuple<int, Window>> {
 protected:
  int level() const { return std::get<0>(GetParam()); }
  void Play(const std::string& script) {
    const Window w = std::get<1>(GetParam());
    Start({{"lvlNo", level()}}, script, w.width, w.height);
    Frames(1);
    ASSERT_EQ(GameManager::gameIndex, level() - 1);
  }
  // The trail the creature is on: the second one once a portal has been taken.
  int PointsInUse() {
    DrawLine* second = Trail(2);
    return second && second->isActiveAndEnabled() ? Points(2) : Points(1);
  }
};

TEST_P(MonsterShippedLevel, TheSolutionWins) {
  Play(StoredScript(level(), "solution"));
  ASSERT_TRUE(Until([&] { return CompleteShown() || FailShown(); }, 25));
  EXPECT_TRUE(CompleteShown());
  EXPECT_FALSE(FailShown());
  Until([] { return false; }, 1);
  EXPECT_EQ(Prefs::GetInt("totalCoinsDTS", 0), 50);
  EXPECT_FALSE(FailShown());
}

TEST_P(MonsterShippedLevel, DoingNothingNeverEndsIt) {
  Play("wait 10s\n");
  Until([] { return false; }, 10);
  EXPECT_FALSE(Decided());
  EXPECT_FALSE(CompleteShown());
  EXPECT_FALSE(FailShown());
  EXPECT_EQ(Points(1), 1);
  EXPECT_FALSE(log.Contains("showui"));
}

TEST_P(MonsterShippedLevel, RunningIntoTheFirstHurdleFailsItAfterTheWindBack) {
  Play(StoredScript(level(), "hurdle"));
  ASSERT_TRUE(Until([] { return GameManager::levelFail; }, 10)) << "no hazard was met";
  EXPECT_GT(PointsInUse(), 2) << "the run should leave a trail to wind back";
  long woundBackAt = -1;
  ASSERT_TRUE(Until(
      [&] {
        if (woundBackAt < 0 && Points(1) <= 2 && !(Trail(2) && Trail(2)->isActiveAndEnabled()))
          woundBackAt = runner->frame();
        return FailShown() || CompleteShown();
      },
      15));
  EXPECT_TRUE(FailShown());
  EXPECT_FALSE(CompleteShown());
  ASSERT_GE(woundBackAt, 0);
  EXPECT_GE((runner->frame() - woundBackAt) * kFrame, 1.0 - 2 * kFrame);
  EXPECT_EQ(Prefs::GetInt("totalCoinsDTS", 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, MonsterShippedLevel,
                         ::testing::Combine(::testing::Range(1, 13), ::testing::ValuesIn(kWindows)),
                         [](const auto& info) {
                           char name[48];
                           std::snprintf(name, sizeof name, "Level%02d_%s", std::get<0>(info.param),
                                         std::get<1>(info.param).name);
                           return std::string(name);
                         });

}  // namespace
}  // namespace ink::monster_test
