// Scenarios on the real "GameplayDTS" scene, driven headless by input scripts the way a player
// plays, and checked through what lasts: the saved progress, the two analytics files and the
// debug log. A win and its next-level step (coins, level number and pool position), a skip in
// the pool range, a killed friend and a stall with their captions, and the timings of the win
// screen and of the fail freeze.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/input/input_script.h"
#include "engine/input/input_system.h"
#include "engine/platform/ads_sdk.h"
#include "engine/render/camera.h"
#include "engine/runner/runner.h"
#include "engine/store/prefs.h"
#include "engine/store/store.h"
#include "game/dts/game_manager_dts.h"
#include "game/dts/level_controller_dts.h"
#include "game/dts/level_handler_dts.h"
#include "game/dts/sound_manager_dts.h"
#include "game/services/analytics_connection.h"
#include "game/services/analytics_mediator.h"
#include "game/services/mediation_manager.h"
#include "game/services/memory_advisor.h"
#include "game/shell/wifi_checker.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

constexpr double kFrame = Runner::kHeadlessFrame;
constexpr const char* kNext = "click Canvas/WinPanel/Card/NextButton\n";
constexpr const char* kClaimWithBonus = "click Canvas/WinPanel/Card/ClaimBonusButton\n";
// Levels that are multiples of 5 or 7 greet the player with an offer or a rating screen.
constexpr const char* kClosePopups =
    "wait 2\nclick Canvas/RateUsScreen/Card/CloseButton\n"
    "click Canvas/Offers/Offer1/Card/CloseButton\nwait 0.3s\n";

// The stored solution of a level template ("levels/dts/level_07" or "levels/dts/pool_03").
std::string SolutionOf(const std::string& templateName) {
  std::string stem = templateName.substr(templateName.rfind('/') + 1);
  return ReadText(fs::path(INKFALL_TEST_DATA_DIR) / "levels" / "dts" / (stem + ".solution.txt"));
}

std::string SolutionOf(int level) {
  char name[32];
  std::snprintf(name, sizeof name, "levels/dts/level_%02d", level);
  return SolutionOf(std::string(name));
}

// The template a level number plays, as the scene's level controller lists them.
std::string TemplateFor(int level, int poolPosition) {
  static const nlohmann::json controller = [] {
    nlohmann::json scene = nlohmann::json::parse(
        ReadText(fs::path(INKFALL_TEST_DATA_DIR) / "scenes" / "GameplayDTS.json"));
    std::function<nlohmann::json(const nlohmann::json&)> find =
        [&](const nlohmann::json& o) -> nlohmann::json {
      for (const auto& c : o.value("components", nlohmann::json::array()))
        if (c.value("type", "") == "LevelControllerDTS") return c;
      for (const auto& ch : o.value("children", nlohmann::json::array()))
        if (nlohmann::json r = find(ch); !r.is_null()) return r;
      return nullptr;
    };
    for (const auto& o : scene["objects"])
      if (nlohmann::json r = find(o); !r.is_null()) return r;
    return nlohmann::json();
  }();
  if (level <= 65) return controller["Levels"][level].get<std::string>();
  int entry = poolPosition % 41;
  if (entry == 0) entry = 1;
  return controller["randomLevels"][entry].get<std::string>();
}

std::vector<nlohmann::json> ReadRecords(const fs::path& path) {
  std::vector<nlohmann::json> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(nlohmann::json::parse(line));
  return out;
}

class DtsSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    // Short ads: a rewarded video plays for a tenth of a second and closes itself.
    AdsSdkDef ads;
    ads.videoSeconds = 0.1;
    ads.autoCloseSeconds = 0;
    AdsSdk::Instance().Configure(ads);
  }
  void TearDown() override {
    runner.reset();
    AdsSdk::Instance().Reset();
    SetLogToStderr(true);
  }

  void Start(const std::map<std::string, int>& keys, const std::string& script) {
    {
      auto store = Store::Open((dir / "progress.db").string());
      for (const auto& [key, value] : keys) store->SetInt(key, value);
    }
    RunOptions o;
    o.headless = true;
    o.scene = "GameplayDTS";
    o.dataDir = INKFALL_TEST_DATA_DIR;
    o.userDir = dir.string();
    o.inputScript = (dir / "input.txt").string();
    std::ofstream(o.inputScript) << script;
    runner = std::make_unique<Runner>(o);
    ASSERT_EQ(runner->Init(), "");
  }

  Runtime& rt() { return runner->runtime(); }
  bool Shown(const std::string& path) {
    Object* o = rt().FindByPath(path, rt().activeScene());
    return o && o->activeInHierarchy();
  }
  void Input(const std::string& lines) {
    InputScriptResult parsed = ParseInputScript(lines, "test");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    InputSystem::Get()->PlayScript(std::move(*parsed.script), [](Vec2 world) {
      return Camera::main()->WorldToScreenPoint({world, 0}).xy();
    });
  }
  // Steps until the next scene has placed a level with this number.
  bool UntilLevelPlaced(int level, long frames) {
    return runner->StepUntil(
        [&] {
          LevelHandlerDTS* h = LevelHandlerDTS::instance.get();
          return h && h->currentLevelNumber == level;
        },
        frames);
  }
  std::vector<nlohmann::json> Events() { return ReadRecords(dir / "analytics" / "events.jsonl"); }
  std::vector<nlohmann::json> Progression() {
    return ReadRecords(dir / "analytics" / "progression.jsonl");
  }

  ScratchDir dir{"dts-scene"};
  std::unique_ptr<Runner> runner;
};

// ---------------------------------------------------------------- win and the next level

struct NextCase {
  const char* name;
  int level;
  int poolPosition;  // -1: never written
  bool bonus;        // claimed with the video bonus
  int wantLevel;
  int wantPoolPosition;  // -1: still never written
  int wantCoins;
};

class DtsNextLevel : public DtsSceneTest, public ::testing::WithParamInterface<NextCase> {};

TEST_P(DtsNextLevel, WinPaysAndMovesTheLevelAndThePool) {
  const NextCase& c = GetParam();
  std::map<std::string, int> keys{{"currentLevelNumberDTS", c.level}};
  if (c.poolPosition >= 0) keys["randomLevelNumberDTS"] = c.poolPosition;
  const int poolForPlay = c.poolPosition >= 0 ? c.poolPosition : 1;
  Start(keys, std::string(kClosePopups) + SolutionOf(TemplateFor(c.level, poolForPlay)));

  ASSERT_TRUE(runner->StepUntil([&] { return Shown("Canvas/WinPanel"); }, 20 * 60));
  Input(c.bonus ? kClaimWithBonus : kNext);
  ASSERT_TRUE(UntilLevelPlaced(c.wantLevel, 8 * 60));

  EXPECT_EQ(Prefs::GetInt("currentLevelNumberDTS", 1), c.wantLevel);
  EXPECT_EQ(Prefs::GetInt("randomLevelNumberDTS", -1), c.wantPoolPosition);
  EXPECT_EQ(Prefs::GetInt("totalCoinsDTS", 0), c.wantCoins);
  // The new scene plays the pool entry the new position names.
  if (c.wantLevel > 65) {
    int entry = c.wantPoolPosition % 41;
    EXPECT_EQ(LevelControllerDTS::instance->randomLevelNumber, entry == 0 ? 1 : entry);
  }

  const std::string level = std::to_string(c.level);
  int cleared = 0;
  for (const auto& e : Events())
    if (e["name"] == "DTS_LevelCleared_V1" && e["parameters"]["DTS_Current_Level"] == level)
      ++cleared;
  EXPECT_EQ(cleared, 1);
  int completed = 0;
  for (const auto& p : Progression())
    if (p["status"] == "Complete" && p["label"] == "ZEP_LevelDTS_" + level) ++completed;
  EXPECT_EQ(completed, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, DtsNextLevel,
                         ::testing::Values(NextCase{"FreshStore", 1, -1, false, 2, -1, 50},
                                           NextCase{"WithVideoBonus", 2, -1, true, 3, -1, 150},
                                           NextCase{"LastBeforeThePool", 64, -1, false, 65, -1, 50},
                                           NextCase{"LastFixedLevel", 65, -1, false, 66, 1, 50},
                                           NextCase{"PoolEnd", 105, 40, false, 106, 41, 50},
                                           NextCase{"PoolTurnsToEntryOne", 106, 41, false, 107, 42,
                                                    50},
                                           NextCase{"EntryOneAgain", 107, 42, false, 108, 43, 50},
                                           NextCase{"ThenEntryTwo", 108, 43, false, 109, 44, 50}),
                         [](const auto& info) { return std::string(info.param.name); });

// A win is one write: a player who quits at any frame from the next button to the next
// level's start keeps the coins and the new level together, or neither (the coins used to be
// saved a second before the level, so a quit between them paid the level twice). Every tenth
// of a second here (a game run each); every frame in the nightly run.
TEST_F(DtsSceneTest, AQuitAtAnyFrameAfterNextKeepsCoinsAndLevelTogether) {
  const char* nightly = std::getenv("INKFALL_NIGHTLY");
  const long stride = nightly && std::string(nightly) == "1" ? 1 : 6;
  const std::map<std::string, int> keys{{"currentLevelNumberDTS", 1}, {"totalCoinsDTS", 70}};
  // Plays level 1 to its win screen, presses next, and plays `after` frames more.
  auto play = [&](long after) {
    dir.Empty();
    Start(keys, SolutionOf(1));
    EXPECT_TRUE(runner->StepUntil([&] { return Shown("Canvas/WinPanel"); }, 20 * 60));
    Input(kNext);
    for (long i = 0; i < after; ++i) runner->Step();
  };
  play(0);
  const long next = runner->frame();
  ASSERT_TRUE(UntilLevelPlaced(2, 8 * 60));
  const long frames = runner->frame() - next;
  ASSERT_GT(frames, 4 * 60) << "the next-level step takes its four seconds";
  int paid = 0;
  for (long k = 0; k <= frames; k += stride) {
    play(k);
    runner.reset();  // a normal quit: the quit callbacks run, the store closes
    auto store = Store::Open((dir / "progress.db").string());
    const int coins = store->GetInt("totalCoinsDTS", -1),
              level = store->GetInt("currentLevelNumberDTS", -1);
    const bool before = coins == 70 && level == 1, after = coins == 120 && level == 2;
    EXPECT_TRUE(before || after) << "quit " << k << " frames after next: " << coins
                                 << " coins, level " << level;
    paid += after;
  }
  EXPECT_GT(paid, 0) << "the win was stored at some point before the next level";
}

// A purse near the top stays at the top when a win pays into it.
TEST_F(DtsSceneTest, AWinIntoAFullPurseStopsAtTheTop) {
  Start({{"currentLevelNumberDTS", 1}, {"totalCoinsDTS", std::numeric_limits<int32_t>::max() - 10}},
        SolutionOf(1));
  ASSERT_TRUE(runner->StepUntil([&] { return Shown("Canvas/WinPanel"); }, 20 * 60));
  Input(kNext);
  ASSERT_TRUE(UntilLevelPlaced(2, 8 * 60));
  EXPECT_EQ(Prefs::GetInt("totalCoinsDTS", 0), std::numeric_limits<int32_t>::max());
}

// A second press of the next button in the same scene pays nothing more.
TEST_F(DtsSceneTest, TheNextButtonPaysOnce) {
  Start({{"currentLevelNumberDTS", 1}}, SolutionOf(1));
  ASSERT_TRUE(runner->StepUntil([&] { return Shown("Canvas/WinPanel"); }, 20 * 60));
  Input(std::string(kNext) + "wait 0.5s\n" + kNext + kClaimWithBonus);
  ASSERT_TRUE(UntilLevelPlaced(2, 8 * 60));
  EXPECT_EQ(Prefs::GetInt("totalCoinsDTS", 0), 50);
  EXPECT_EQ(Prefs::GetInt("currentLevelNumberDTS", 1), 2);
}

// A skip by video in the pool range moves the level number on but not the pool position, so
// the next scene places the same pool entry again.
TEST_F(DtsSceneTest, ASkipInThePoolReplaysThePoolEntry) {
  Start({{"currentLevelNumberDTS", 70}, {"randomLevelNumberDTS", 5}},
        "wait 1.5s\nclick Canvas/HUD/SkipButton\n");
  ASSERT_TRUE(UntilLevelPlaced(71, 10 * 60));
  EXPECT_EQ(Prefs::GetInt("currentLevelNumberDTS", 1), 71);
  EXPECT_EQ(Prefs::GetInt("randomLevelNumberDTS", -1), 5);
  EXPECT_EQ(LevelControllerDTS::instance->randomLevelNumber, 5);
  EXPECT_EQ(Prefs::GetInt("totalCoinsDTS", 0), 0);
  for (const auto& p : Progression()) EXPECT_NE(p["status"], "Complete");
}

// ---------------------------------------------------------------- losing

struct LoseCase {
  const char* name;
  int level;
  const char* stroke;
  const char* caption;       // shown
  const char* otherCaption;  // not shown
};

class DtsLose : public DtsSceneTest, public ::testing::WithParamInterface<LoseCase> {};

// The level fails with the caption of its cause, freezes 2.1 s of game time after the fail
// request, and reports the failure once to each service.
TEST_P(DtsLose, FailsWithItsCaptionAndFreezes) {
  const LoseCase& c = GetParam();
  Start({{"currentLevelNumberDTS", c.level}}, std::string("wait 0.3s\n") + c.stroke);
  long failedAt = -1, frozenAt = -1;
  ASSERT_TRUE(runner->StepUntil(
      [&] {
        GameManagerDTS* gm = GameManagerDTS::instance.get();
        if (gm && gm->hasFailed && failedAt < 0) failedAt = runner->frame();
        if (failedAt >= 0 && Time::timeScale() == 0 && frozenAt < 0) frozenAt = runner->frame();
        return frozenAt >= 0;
      },
      15 * 60));
  // hasFailed is seen one frame after the request; the freeze lands on the frame whose game
  // time has passed 2.1 s.
  EXPECT_NEAR((frozenAt - failedAt) * kFrame, 2.1, 2.5 * kFrame);
  EXPECT_TRUE(Shown("Canvas/LosePanel"));
  EXPECT_TRUE(Shown(std::string("Canvas/LosePanel/Card/Captions/") + c.caption));
  EXPECT_FALSE(Shown(std::string("Canvas/LosePanel/Card/Captions/") + c.otherCaption));
  EXPECT_FALSE(Shown("Canvas/WinPanel"));

  // Frozen: a whole second later nothing has moved on, and the level is unchanged.
  runner->StepUntil([] { return false; }, 60);
  EXPECT_EQ(Time::timeScale(), 0);
  EXPECT_EQ(Prefs::GetInt("currentLevelNumberDTS", 1), c.level);

  const std::string level = std::to_string(c.level);
  int failed = 0;
  for (const auto& e : Events())
    if (e["name"] == "DTS_LevelFailed_V1" && e["parameters"]["DTS_Current_Level"] == level)
      ++failed;
  EXPECT_EQ(failed, 1);
  int fails = 0;
  for (const auto& p : Progression())
    if (p["status"] == "Fail" && p["label"] == "ZEP_LevelDTS_" + level) ++fails;
  EXPECT_EQ(fails, 1);

  // The lose screen's retry works in real time while the scene is frozen.
  Input("click Canvas/LosePanel/Card/RestartButton\n");
  ASSERT_TRUE(runner->StepUntil(
      [&] { return GameManagerDTS::instance && !GameManagerDTS::instance->hasFailed; }, 4 * 60));
  runner->StepUntil([] { return false; }, 2);  // the new scene's start steps
  EXPECT_EQ(Time::timeScale(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, DtsLose,
                         ::testing::Values(LoseCase{"KilledFriend", 4,
                                                    "drag 0.3s -3.0 1.6 -1.4 1.6\n", "FriendHurt",
                                                    "Stalled"},
                                           LoseCase{"Stall", 1, "drag 0.3s -5.8 1.5 -5.0 1.5\n",
                                                    "Stalled", "FriendHurt"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- timing of the win screen

// The win screen comes up 3.0 s after the last enemy's death: 1.5 s and 1 s of game time and
// 0.5 s of real time, which run together at time scale 1.
TEST_F(DtsSceneTest, TheWinScreenShowsThreeSecondsAfterTheLastDeath) {
  Start({{"currentLevelNumberDTS", 2}}, SolutionOf(2));
  LogCapture log;
  long lastDeathAt = -1, shownAt = -1;
  ASSERT_TRUE(runner->StepUntil(
      [&] {
        LevelHandlerDTS* h = LevelHandlerDTS::instance.get();
        if (h && h->enemiesCounter == 0 && lastDeathAt < 0) lastDeathAt = runner->frame();
        if (Shown("Canvas/WinPanel") && shownAt < 0) shownAt = runner->frame();
        return shownAt >= 0;
      },
      15 * 60));
  ASSERT_GE(lastDeathAt, 0);
  EXPECT_NEAR((shownAt - lastDeathAt) * kFrame, 3.0, 2.5 * kFrame);
  EXPECT_TRUE(Shown("Effects/Confetti"));
  // Exactly one caption of the random set.
  int captions = 0;
  for (int i = 0; i < 4; ++i)
    captions += Shown("Canvas/WinPanel/Card/Captions/Caption" + std::to_string(i));
  EXPECT_EQ(captions, 1);
  for (const LogEntry& e : log.Entries()) EXPECT_NE(e.level, LogLevel::Error) << e.text;
}

// Started on its own, the scene brings the services it needs. A reload keeps the first copies:
// the sound manager, the progression service, the memory monitor and the reachability checker
// remove their new copy; the ads broker and the event service leave theirs inert, to go with
// the scene.
TEST_F(DtsSceneTest, ReloadsKeepOneCopyOfEachKeptService) {
  Start({{"currentLevelNumberDTS", 3}}, "wait 0.3s\nclick Canvas/HUD/RestartButton\n");
  runner->StepUntil([] { return false; }, 3);
  auto counts = [&] {
    return std::map<std::string, size_t>{
        {"SoundManagerDTS", rt().FindObjectsOfType<SoundManagerDTS>().size()},
        {"MediationManager", rt().FindObjectsOfType<MediationManager>().size()},
        {"AnalyticsMediator", rt().FindObjectsOfType<AnalyticsMediator>().size()},
        {"AnalyticsConnection", rt().FindObjectsOfType<AnalyticsConnection>().size()},
        {"MemoryAdvisor", rt().FindObjectsOfType<MemoryAdvisor>().size()},
        {"WiFiChecker", rt().FindObjectsOfType<WiFiChecker>().size()}};
  };
  for (const auto& [type, n] : counts()) EXPECT_EQ(n, 1u) << type;
  const Component* first[] = {SoundManagerDTS::instance.get(), MediationManager::instance.get(),
                              AnalyticsConnection::instance.get(),
                              AnalyticsMediator::instance.get(), WiFiChecker::Instance.get()};
  for (const Component* c : first) EXPECT_TRUE(c);
  // The restart's loading screen waits 2 s, then the scene loads again.
  ASSERT_TRUE(runner->StepUntil([&] { return runner->frame() > 3 * 60; }, 4 * 60));
  ASSERT_TRUE(LevelHandlerDTS::instance);
  EXPECT_EQ(LevelHandlerDTS::instance->currentLevelNumber, 3);
  const std::map<std::string, size_t> want{{"SoundManagerDTS", 1},   {"MediationManager", 2},
                                           {"AnalyticsMediator", 1}, {"AnalyticsConnection", 2},
                                           {"MemoryAdvisor", 1},     {"WiFiChecker", 1}};
  EXPECT_EQ(counts(), want);
  const Component* now[] = {SoundManagerDTS::instance.get(), MediationManager::instance.get(),
                            AnalyticsConnection::instance.get(), AnalyticsMediator::instance.get(),
                            WiFiChecker::Instance.get()};
  for (size_t i = 0; i < std::size(now); ++i) EXPECT_EQ(now[i], first[i]) << i;
}

}  // namespace
}  // namespace ink
