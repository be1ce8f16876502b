#pragma once
// The real "GamePlay_TM" scene, headless, for mode 3's scenario tests: a fresh user folder with
// chosen saved keys, an input script, and ways to look at what a player (or a stored file)
// would see: screens, the creature and its trails, the saved progress, the analytics files and
// the log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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
#include "engine/render/line_renderer.h"
#include "engine/runner/runner.h"
#include "engine/store/prefs.h"
#include "engine/store/store.h"
#include "game/monster/draw_line.h"
#include "game/monster/game_controller.h"
#include "game/monster/game_manager.h"
#include "game/monster/level_script.h"
#include "game/monster/player.h"
#include "game/monster/ui_manager.h"
#include "tests/support/files.h"

namespace ink::monster_test {

namespace fs = std::filesystem;

inline constexpr double kFrame = Runner::kHeadlessFrame;
inline constexpr const char* kScene = "GamePlay_TM";
inline const fs::path kLevelScripts = fs::path(INKFALL_TEST_DATA_DIR) / "levels" / "monster";

// A level's stored script: "solution" wins it, "hurdle" runs into its first hurdle.
inline std::string StoredScript(int level, const std::string& kind) {
  char name[64];
  std::snprintf(name, sizeof name, "level_%02d.%s.txt", level, kind.c_str());
  return ReadText(kLevelScripts / name);
}

inline std::vector<nlohmann::json> ReadRecords(const fs::path& path) {
  std::vector<nlohmann::json> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(nlohmann::json::parse(line));
  return out;
}

class MonsterSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    // Quick ads: a rewarded video plays for a tenth of a second and closes itself.
    AdsSdkDef ads;
    ads.videoSeconds = 0.1;
    ads.autoCloseSeconds = 0;
    AdsSdk::Instance().Configure(ads);
    // A new run of the game: the mode's flags as at launch.
    GameManager::ResetForNewRun();
  }
  void TearDown() override {
    runner.reset();
    AdsSdk::Instance().Reset();
    GameManager::ResetForNewRun();
    SetLogToStderr(true);
  }

  void Start(const std::map<std::string, int>& keys, const std::string& script, int width = 1280,
             int height = 720, const std::string& scene = kScene) {
    {
      auto store = Store::Open((dir / "progress.db").string());
      for (const auto& [key, value] : keys) store->SetInt(key, value);
    }
    RunOptions o;
    o.headless = true;
    o.scene = scene;
    o.dataDir = INKFALL_TEST_DATA_DIR;
    o.userDir = dir.string();
    o.width = width;
    o.height = height;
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
  bool CompleteShown() { return Shown("Canvas/LevelComplete"); }
  bool FailShown() { return Shown("Canvas/LevelFail"); }
  // Plays more input from now on, in place of what is left of the first script.
  void Input(const std::string& lines) {
    InputScriptResult parsed = ParseInputScript(lines, "test");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    InputSystem::Get()->PlayScript(std::move(*parsed.script), [](Vec2 world) {
      return Camera::main()->WorldToScreenPoint({world, 0}).xy();
    });
  }
  void Frames(long n) {
    for (long i = 0; i < n; ++i) runner->Step();
  }
  template <class F>
  bool Until(F&& condition, double seconds) {
    return runner->StepUntil(condition, long(seconds / kFrame) + 1);
  }

  Player* Creature() { return Player::instance.get(); }
  DrawLine* Trail(int n) {
    Player* p = Creature();
    return !p ? nullptr : n == 1 ? p->Trail1() : p->Trail2();
  }
  int Points(int n) {
    DrawLine* t = Trail(n);
    return t ? t->pointCount() : -1;
  }
  Vec3 CreaturePosition() { return Creature()->transform().position(); }
  // The root object of the placed level ("Level04").
  std::string PlacedLevel() {
    GameController* c = GameController::Instance.get();
    LevelScript* level = c ? c->currentLvl.get() : nullptr;
    return level ? level->object().name() : "";
  }
  bool Decided() {
    return GameManager::levelFail || (GameManager::isTarget && Player::enemies <= 0);
  }

  std::vector<nlohmann::json> Events() { return ReadRecords(dir / "analytics" / "events.jsonl"); }
  std::vector<nlohmann::json> Progression() {
    return ReadRecords(dir / "analytics" / "progression.jsonl");
  }
  int EventCount(const std::string& name, int level) {
    int n = 0;
    for (const auto& e : Events())
      if (e["name"] == name &&
          e["parameters"].dump().find("\"" + std::to_string(level) + "\"") != std::string::npos)
        ++n;
    return n;
  }
  int ProgressCount(const std::string& status, int level) {
    int n = 0;
    for (const auto& p : Progression())
      if (p["status"] == status && p["label"] == "ZEP_LevelMonster_" + std::to_string(level)) ++n;
    return n;
  }

  ScratchDir dir{"monster"};
  std::unique_ptr<Runner> runner;
  LogCapture log;
};

}  // namespace ink::monster_test
