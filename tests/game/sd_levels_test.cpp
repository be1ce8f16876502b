// Every shipped mode-2 level, played in the real game the way a player plays it: each entry of
// the fixed list and of the pool places a level; each level's stored stroke pays 50 coins and
// the stars its ink gives; a short stroke far from everyone loses and the same level comes
// back. (The level tools' checker proves the rest for every mode: each solution under seeds
// 1 to 20 and on other windows, no stroke never winning; see level_tools_test.cpp.)
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>

#include "engine/physics/physics_system.h"
#include "engine/store/prefs.h"
#include "game/sd/game_manager_sd.h"
#include "game/sd/hive_script_sd.h"
#include "game/sd/level_handler_sd.h"
#include "game/sd/line_drawer_sd.h"
#include "game/sd/line_sd.h"
#include "game/sd/player_script_sd.h"
#include "tests/game/sd_scene_fixture.h"

namespace ink {
namespace {

using namespace sdtest;

constexpr int kShippedLevels = GameManagerSD::kLastFixedLevel;
constexpr double kOutcomeSeconds =
    16;  // longer than any level's countdown (12 s at most) and its win

class SdShipped : public SdSceneTest {
 protected:
  bool Won() { return Manager() && Shown("Canvas/WinPanel"); }

  // Plays the level's stored stroke on a fresh game; the outcome is checked as a player sees
  // it: the win panel, the purse, the stars the ink gives.
  void ExpectSolutionWins(int level, uint32_t seed, int width, int height) {
    SCOPED_TRACE("level " + std::to_string(level) + ", seed " + std::to_string(seed) + ", " +
                 std::to_string(width) + "x" + std::to_string(height));
    dir.Empty();  // a new player each time
    Start({{"currentLevelNumberSD", level}}, SolutionOf(level), seed, width, height);
    ASSERT_TRUE(StepUntil([&] { return Won() || Manager()->hasFailed; }, kOutcomeSeconds));
    ASSERT_TRUE(Won()) << "the stored stroke lost";
    EXPECT_EQ(Prefs::GetInt("totalCoinsDTS", 0), 50);
    LineSD* line = LineSD::instance.get();
    ASSERT_NE(line, nullptr);
    const int stars = StarsFor(line->pointsCount, Handler()->levelLineLength);
    EXPECT_EQ(Manager()->ratingStars, stars);
    StepSeconds(1.2);
    EXPECT_EQ(StarsShown(Manager()->stars), stars);
    runner.reset();
  }

  // A point of the sky at least 3 units from everyone, where a finger may draw.
  bool FarFromEveryone(Vec2* out) {
    const uint32_t forbidden = uint32_t(Drawer()->cantDrawOverLayer);
    float best = 0;
    for (float y : {2.0f, 1.0f, 0.0f, -1.0f})
      for (float x = -7.5f; x <= 7.5f; x += 0.5f) {
        if (Physics2D::OverlapCircle({x, y}, 0.7f, forbidden)) continue;
        float nearest = std::numeric_limits<float>::max();
        for (PlayerScriptSD* p : People())
          nearest = std::min(nearest, Distance(p->transform().position(), Vec3{x, y, 0}));
        if (nearest > best) best = nearest, *out = {x, y};
      }
    return best >= 3;
  }
};

class SdShippedLevel : public SdShipped, public ::testing::WithParamInterface<int> {};

TEST_P(SdShippedLevel, TheStoredStrokePaysFiftyAndTheStarsItsInkGives) {
  ExpectSolutionWins(GetParam(), 1, 1280, 720);
}

TEST_P(SdShippedLevel, AShortStrokeFarFromEveryoneLosesAndTheLevelComesBack) {
  const int level = GetParam();
  Start({{"currentLevelNumberSD", level}, {"inappReviewSD", 1}});
  Vec2 at;
  ASSERT_TRUE(FarFromEveryone(&at)) << "no free sky 3 units from everyone";
  Input("wait 0.2s\ndrag 0.2s " + std::to_string(at.x - 0.4f) + " " + std::to_string(at.y) + " " +
        std::to_string(at.x + 0.4f) + " " + std::to_string(at.y) + "\n");
  ASSERT_TRUE(StepUntil([&] { return Won() || Manager()->hasFailed; }, kOutcomeSeconds));
  ASSERT_TRUE(Manager()->hasFailed) << "a stroke at " << at.x << ", " << at.y << " won";
  const Id lost = Manager()->componentId();
  ASSERT_TRUE(StepUntil([&] { return Manager() && Manager()->componentId() != lost; }, 5));
  runner->Step();
  EXPECT_EQ(Manager()->currentLevelNumber, level);
  EXPECT_EQ(Prefs::GetInt("currentLevelNumberSD", 0), level);
  EXPECT_TRUE(Handler());
}

INSTANTIATE_TEST_SUITE_P(Levels, SdShippedLevel, ::testing::Range(1, kShippedLevels + 1),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

// Entries 1 to 45 of the fixed list and 1 to 89 of the pool each place a level: its handler,
// someone to protect, a hive with bees, and a hint.
TEST_F(SdShipped, EveryEntryOfBothListsPlacesALevel) {
  ASSERT_GE(SceneLevels().size(), 46u);
  ASSERT_GE(ScenePool().size(), 90u);
  Start({{"currentLevelNumberSD", 1}});
  auto check = [&](int level, int pool, const std::string& listed) {
    SCOPED_TRACE("level " + std::to_string(level) + ", pool " + std::to_string(pool) + ": " +
                 listed);
    Prefs::SetInt("currentLevelNumberSD", level);
    Prefs::SetInt("randomLevelNumberSD", pool);
    const Id before = Manager()->componentId();
    rt().LoadScene("GameplaySD");
    ASSERT_TRUE(StepUntil([&] { return Manager() && Manager()->componentId() != before; }, 1));
    runner->Step();
    ASSERT_TRUE(Manager()->levelInstance);
    ASSERT_NE(Handler(), nullptr);
    EXPECT_TRUE(Handler()->object().transform().IsChildOf(Manager()->levelInstance->transform()));
    EXPECT_FALSE(Handler()->playerScripts.empty());
    int bees = 0;
    for (const Ref<HiveScriptSD>& hive : Handler()->hiveScripts) bees += hive->numberOfBees;
    EXPECT_GT(bees, 0);
    EXPECT_TRUE(Handler()->hint);
    EXPECT_FALSE(Handler()->hint->activeSelf());
    EXPECT_EQ(rt().SceneName(rt().activeScene()), "GameplaySD");
  };
  for (int n = 1; n <= 45; ++n) check(n, 1, SceneLevels()[size_t(n)]);
  for (int entry = 1; entry <= 89; ++entry) check(46, entry, ScenePool()[size_t(entry)]);
}

}  // namespace
}  // namespace ink
