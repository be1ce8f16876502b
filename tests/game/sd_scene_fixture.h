#pragma once
// The real mode-2 scene "GameplaySD", headless, the way a player meets it: a saved progress,
// a seed, a window and an input script; and what lasts afterwards: the store, the two
// analytics files and the log. Shared by the sd_*_test.cpp scenarios.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/runner/runner.h"
#include "tests/support/files.h"

namespace ink {

class GameManagerSD;
class LevelHandlerSD;
class LineDrawerSD;
class LineSD;
class BeeControllerSD;
class PlayerScriptSD;

namespace sdtest {

constexpr double kFrame = Runner::kHeadlessFrame;
inline long Frames(double seconds) {
  return long(seconds / kFrame + 0.5);
}

// The stored winning script of a shipped level.
std::string SolutionOf(int level);
// A stroke of `points` points, one a frame, from `start` in steps of `step` (world units);
// lifted on the frame after the last point unless `lift` is false.
std::string StrokeScript(Vec2 start, Vec2 step, int points, bool lift = true);
// The template names the scene lists: levels[n] and randomLevels[n] ("levels/sd/level_03").
const std::vector<std::string>& SceneLevels();
const std::vector<std::string>& ScenePool();
std::vector<nlohmann::json> ReadRecords(const std::filesystem::path& path);

class SdSceneTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the game on `scene` ("GameplaySD") with these keys in the store and this script played
  // from the first frame, on a window of width x height px, and runs the first frame; a fatal
  // failure when it does not start.
  void Start(const std::map<std::string, int>& keys, const std::string& script = "",
             uint32_t seed = 1, int width = 1280, int height = 720);
  Runtime& rt() { return runner->runtime(); }
  Object* Find(const std::string& path);  // in the active scene, active or not
  bool Shown(const std::string& path);
  // Plays a script from this frame on (points in world units).
  void Input(const std::string& lines);
  // Steps whole frames until `seconds` of the virtual clock have passed.
  void StepSeconds(double seconds);
  template <class F>
  bool StepUntil(F&& condition, double maxSeconds) {
    return runner->StepUntil(std::forward<F>(condition), Frames(maxSeconds));
  }
  // Steps until the drawer has finished a stroke; false when none comes within the time.
  bool UntilStrokeFinished(double maxSeconds = 5);

  GameManagerSD* Manager();
  LevelHandlerSD* Handler();
  LineDrawerSD* Drawer();
  std::vector<BeeControllerSD*> Bees();  // every bee alive, in creation order
  std::vector<PlayerScriptSD*> People();
  int StrokeCount();  // stroke objects in the scene
  int StarsShown(const std::vector<ObjectRef>& stars);

  std::vector<nlohmann::json> Events();
  std::vector<nlohmann::json> Progression();
  int EventCount(const std::string& name, int level);
  int ProgressionCount(const std::string& status, int level);

  ScratchDir dir{"sd"};
  std::string dataDir = INKFALL_TEST_DATA_DIR;  // a test may point it at a changed copy
  std::string scene = "GameplaySD";             // or where a test starts instead
  std::unique_ptr<Runner> runner;
};

// The ink rule: stars for a stroke of this many points with this much ink.
int StarsFor(int points, float ink);

}  // namespace sdtest
}  // namespace ink
