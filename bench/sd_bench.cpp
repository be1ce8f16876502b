// Mode 2 on the real scene: loading "GameplaySD" and running its first frame, and a frame of
// the heaviest swarm the mode is built for: 5 hives of 10 bees around a finished 100-point
// stroke, headless and with the software renderer at 1280x720. The swarm is level 1 with
// four more hives and ten bees a hive, and a countdown long enough to keep it flying.
#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>
#include <string>

#include "bench/mode_scene.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/input/input_script.h"
#include "engine/input/input_system.h"
#include "engine/render/camera.h"
#include "game/sd/bee_controller_sd.h"
#include "game/sd/game_manager_sd.h"
#include "game/sd/hive_script_sd.h"
#include "game/sd/level_handler_sd.h"
#include "game/sd/line_sd.h"

namespace ink {
namespace {

constexpr int kHives = 5;
constexpr int kBeesPerHive = 10;
constexpr int kStrokePoints = 100;

void BM_SdSceneLoad(benchmark::State& state) {
  LoadSceneAndFirstFrame(state, "GameplaySD", "currentLevelNumberSD");
}
BENCHMARK(BM_SdSceneLoad)->Unit(benchmark::kMillisecond);

// A wide arch over level 1's boy, dragged slowly enough to take all 100 points of ink.
std::string ArchOf100Points() {
  std::ostringstream s;
  s << "wait 0.2s\ndrag 105";
  for (int i = 0; i <= 16; ++i) {
    const double t = M_PI * (1 - i / 16.0);
    s << "  " << 3.3 * std::cos(t) << " " << -3.0 + 4.2 * std::sin(t);
  }
  s << "\n";
  return s.str();
}

// Sets up the swarm; "" or why it could not be made.
std::string StartSwarm(ModeScene& s) {
  if (!s.runner) return "GameplaySD does not load";
  s.runner->Step();
  GameManagerSD* gm = GameManagerSD::instance.get();
  LevelHandlerSD* level = LevelHandlerSD::instance.get();
  if (!gm || !level || level->hiveScripts.empty()) return "level 1 has no hive";
  gm->timer = gm->totalTime = 10000;  // a countdown that outlasts the benchmark
  Runtime& rt = s.runner->runtime();
  Object& first = level->hiveScripts[0]->object();
  const float xs[kHives] = {-6, -3, 0, 3, 6};
  const float ys[kHives] = {1.8f, 2.5f, 2.6f, 2.5f, 1.8f};
  level->hiveScripts.clear();
  for (int i = 0; i < kHives; ++i) {
    Object& hive =
        i == 0 ? first : rt.Instantiate(first, &first.transform().parent()->object().transform());
    hive.transform().SetPosition({xs[i], ys[i], 0});
    HiveScriptSD* script = hive.GetComponent<HiveScriptSD>();
    script->numberOfBees = kBeesPerHive;
    level->hiveScripts.emplace_back(script);
  }
  InputScriptResult stroke = ParseInputScript(ArchOf100Points(), "bench");
  if (!stroke.ok()) return stroke.error;
  InputSystem::Get()->PlayScript(std::move(*stroke.script), [](Vec2 world) {
    return Camera::main()->WorldToScreenPoint({world, 0}).xy();
  });
  // The stroke, then two seconds of swarming.
  for (int f = 0; f < 150 + 120; ++f) s.runner->Step();
  LineSD* line = LineSD::instance.get();
  if (!line || line->pointsCount != kStrokePoints)
    return "the stroke has " + std::to_string(line ? line->pointsCount : 0) + " points";
  if (rt.FindObjectsOfType<BeeControllerSD>().size() != size_t(kHives * kBeesPerHive))
    return "the bees are not all out";
  return {};
}

void BM_SdSwarmFrame(benchmark::State& state, bool software) {
  ModeScene s("GameplaySD", "currentLevelNumberSD", 1, software);
  if (std::string err = StartSwarm(s); !err.empty()) {
    state.SkipWithError(err.c_str());
    return;
  }
  for (auto _ : state) s.runner->Step();
  GameManagerSD* gm = GameManagerSD::instance.get();
  state.SetLabel(gm && gm->hasFailed ? "the boy was stung" : "shielded");
}
BENCHMARK_CAPTURE(BM_SdSwarmFrame, Headless, false)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK_CAPTURE(BM_SdSwarmFrame, Software, true)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
}  // namespace ink
