/*
 * Runs the real game headless for the mode 2 tests and reads back what it leaves behind. Start
 * writes the saved progress and the input script into the test's scratch directory, builds a
 * Runner on it and steps one frame; the step helpers then advance that Runner, and the event
 * counts come from files in the same directory. Whatever touches the scene needs a successful
 * Start first, while the level lists, solutions and star rule work without a game.
 */
#include "tests/game/sd_scene_fixture.h"

#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "engine/input/input_script.h"
#include "engine/input/input_system.h"
#include "engine/platform/ads_sdk.h"
#include "engine/platform/haptics.h"
#include "engine/render/camera.h"
#include "engine/store/store.h"
#include "game/sd/bee_controller_sd.h"
#include "game/sd/game_manager_sd.h"
#include "game/sd/level_handler_sd.h"
#include "game/sd/line_drawer_sd.h"
#include "game/sd/line_sd.h"
#include "game/sd/player_script_sd.h"
#include "game/services/analytics_switch.h"
#include "tests/support/files.h"

namespace ink::sdtest {

namespace fs = std::filesystem;

namespace {

// The GameManagerSD of the shipped scene, as data.
const nlohmann::json& ManagerData() {
  // Parsed once per process, from the shipped data: a test that points dataDir at a changed copy
  // still gets the shipped lists.
  static const nlohmann::json manager = [] {
    nlohmann::json scene = nlohmann::json::parse(
        ReadText(fs::path(INKFALL_TEST_DATA_DIR) / "scenes" / "GameplaySD.json"));
    // A std::function, so the lambda can call itself. An object's own components come before its
    // children, and the first match ends the search.
    std::function<nlohmann::json(const nlohmann::json&)> find =
        [&](const nlohmann::json& o) -> nlohmann::json {
      for (const auto& c : o.value("components", nlohmann::json::array()))
        if (c.value("type", "") == "GameManagerSD") return c;
      for (const auto& ch : o.value("children", nlohmann::json::array()))
        if (nlohmann::json r = find(ch); !r.is_null()) return r;
      return nullptr;
    };
    for (const auto& o : scene["objects"])
      if (nlohmann::json r = find(o); !r.is_null()) return r;
    return nlohmann::json();
  }();
  return manager;
}

// An entry that is not a string becomes "" instead of being dropped, so indices still match the
// scene's list: [null, "a"] keeps "a" at 1.
std::vector<std::string> Names(const nlohmann::json& list) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(e.is_string() ? e.get<std::string>() : "");
  return out;
}

}  // namespace

std::string SolutionOf(int level) {
  char name[48];
  std::snprintf(name, sizeof name, "level_%02d.solution.txt", level);
  return ReadText(fs::path(INKFALL_TEST_DATA_DIR) / "levels" / "sd" / name);
}

std::string StrokeScript(Vec2 start, Vec2 step, int points, bool lift) {
  std::ostringstream s;
  s << "down " << start.x << " " << start.y << "\n";
  // The press is already the first point, so three points from x 0 in steps of 0.5 press at 0,
  // then move to 0.5 and 1.
  for (int i = 1; i < points; ++i)
    s << "wait 1\nmove " << start.x + step.x * float(i) << " " << start.y + step.y * float(i)
      << "\n";
  if (lift) s << "wait 1\nup\n";
  return s.str();
}

const std::vector<std::string>& SceneLevels() {
  static const std::vector<std::string> levels = Names(ManagerData()["levels"]);
  return levels;
}

const std::vector<std::string>& ScenePool() {
  static const std::vector<std::string> pool = Names(ManagerData()["randomLevels"]);
  return pool;
}

// A file that cannot be opened reads as no records, so a count of 0 also covers a game that wrote
// none. A malformed line throws.
std::vector<nlohmann::json> ReadRecords(const fs::path& path) {
  std::vector<nlohmann::json> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(nlohmann::json::parse(line));
  return out;
}

// With 100 ink, 70 points leave 0.3 for one star, 50 leave 0.5 for two and 20 leave 0.8 for three.
// A stroke longer than the ink clamps to 0 and still gets one; the ink must be above zero.
int StarsFor(int points, float ink) {
  const float left = std::clamp((ink - float(points)) / ink, 0.0f, 1.0f);
  return left < 0.33f ? 1 : left < 0.66f ? 2 : 3;
}

void SdSceneTest::SetUp() {
  SetLogToStderr(false);
  // Short ads: a rewarded video plays for a tenth of a second and closes itself.
  AdsSdkDef ads;
  ads.videoSeconds = 0.1;
  ads.autoCloseSeconds = 0;
  AdsSdk::Instance().Configure(ads);
  Haptics::ResetCount();
  SetAnalyticsEnabled(true);
}

void SdSceneTest::TearDown() {
  // The game goes first, while the process-wide ads and analytics settings it ran with still
  // stand.
  runner.reset();
  AdsSdk::Instance().Reset();
  SetAnalyticsEnabled(true);
  SetLogToStderr(true);
}

void SdSceneTest::Start(const std::map<std::string, int>& keys, const std::string& script,
                        uint32_t seed, int width, int height) {
  {
    auto store = Store::Open((dir / "progress.db").string());
    for (const auto& [key, value] : keys) store->SetInt(key, value);
  }
  RunOptions o;
  o.headless = true;
  o.scene = scene;
  o.dataDir = dataDir;
  o.userDir = dir.string();
  o.seed = seed;
  o.width = width;
  o.height = height;
  if (!script.empty()) {
    o.inputScript = (dir / "input.txt").string();
    // The temporary stream closes with this statement, so the whole script is on disk before Init.
    std::ofstream(o.inputScript) << script;
  }
  runner = std::make_unique<Runner>(o);
  // A failure here leaves only Start; the calling test goes on unless it checks for it.
  ASSERT_EQ(runner->Init(), "");
  runner->Step();  // the scene's first frame: the level is placed, the managers are set
}

Object* SdSceneTest::Find(const std::string& path) {
  return rt().FindByPath(path, rt().activeScene());
}

bool SdSceneTest::Shown(const std::string& path) {
  Object* o = Find(path);
  return o && o->activeInHierarchy();
}

void SdSceneTest::Input(const std::string& lines) {
  InputScriptResult parsed = ParseInputScript(lines, "test");
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  InputSystem::Get()->PlayScript(std::move(*parsed.script), [](Vec2 world) {
    return Camera::main()->WorldToScreenPoint({world, 0}).xy();
  });
}

void SdSceneTest::StepSeconds(double seconds) {
  for (long i = 0, n = Frames(seconds); i < n; ++i) runner->Step();
}

bool SdSceneTest::UntilStrokeFinished(double maxSeconds) {
  return StepUntil(
      [&] {
        LineDrawerSD* d = Drawer();
        return d && d->hasDrawn;
      },
      maxSeconds);
}

GameManagerSD* SdSceneTest::Manager() {
  return GameManagerSD::instance.get();
}

LevelHandlerSD* SdSceneTest::Handler() {
  return LevelHandlerSD::instance.get();
}

LineDrawerSD* SdSceneTest::Drawer() {
  return rt().FindObjectOfType<LineDrawerSD>();
}

std::vector<BeeControllerSD*> SdSceneTest::Bees() {
  return rt().FindObjectsOfType<BeeControllerSD>();
}

std::vector<PlayerScriptSD*> SdSceneTest::People() {
  return rt().FindObjectsOfType<PlayerScriptSD>(true);
}

int SdSceneTest::StrokeCount() {
  int n = 0;
  // A line whose destruction is requested can still be found, so it is skipped here.
  for (LineSD* line : rt().FindObjectsOfType<LineSD>(true))
    if (!line->object().destroyRequested()) ++n;
  return n;
}

int SdSceneTest::StarsShown(const std::vector<ObjectRef>& stars) {
  int n = 0;
  // Looks at the star's own switch, so it counts even under a hidden panel.
  for (const ObjectRef& s : stars)
    if (Object* o = s.get(); o && o->activeSelf()) ++n;
  return n;
}

std::vector<nlohmann::json> SdSceneTest::Events() {
  return ReadRecords(dir / "analytics" / "events.jsonl");
}

std::vector<nlohmann::json> SdSceneTest::Progression() {
  return ReadRecords(dir / "analytics" / "progression.jsonl");
}

// Parameter names are ignored and values compared as text: "9" matches level 9, a JSON number 9
// does not, and an event with two matching parameters counts twice.
int SdSceneTest::EventCount(const std::string& name, int level) {
  int n = 0;
  for (const auto& e : Events())
    if (e["name"] == name) {
      for (const auto& [key, value] : e["parameters"].items())
        if (value == std::to_string(level)) ++n;
    }
  return n;
}

int SdSceneTest::ProgressionCount(const std::string& status, int level) {
  int n = 0;
  for (const auto& p : Progression())
    if (p["status"] == status && p["label"] == "ZEP_LevelSD_" + std::to_string(level)) ++n;
  return n;
}

}  // namespace ink::sdtest
