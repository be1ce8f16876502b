// Mode 1 on the real scene: loading "GameplayDTS", and a frame of a busy level carrying a
// finished 200-point line over the 2,000-dot pool, with no renderer and with the software one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/ads_sdk.h"
#include "engine/runner/runner.h"
#include "engine/store/store.h"
#include "game/dts/game_manager_dts.h"
#include "game/dts/line_new_dts.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

#ifndef INKFALL_DEFAULT_DATA_DIR
#define INKFALL_DEFAULT_DATA_DIR "data"
#endif

// Level 20 has the most moving parts of the first twenty: a rolling spiked ball, a ramp, a
// roof and two enemies.
constexpr int kHeaviestLevel = 20;

// A zigzag over level 20's draw area, long enough for the 200-point limit.
std::string LongStroke() {
  std::ostringstream s;
  // Level 20 greets a fresh store with a free-buddy offer.
  s << "wait 2\nclick Canvas/Offers/Offer1/Card/CloseButton\nwait 2\ndrag 240";
  for (int row = 0; row < 9; ++row) {
    const double y = 1.75 + 0.2 * row;
    s << (row % 2 ? " -1.4 " : " -7.0 ") << y << (row % 2 ? " -7.0 " : " -1.4 ") << y;
  }
  s << "\nwait 30\n";
  return s.str();
}

struct Session {
  fs::path dir;
  std::unique_ptr<Runner> runner;

  Session(const std::string& name, bool software, int level, const std::string& script) {
    SetLogToStderr(false);
    dir = fs::temp_directory_path() / ("inkfall-dts-bench-" + std::to_string(::getpid()) + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
      auto store = Store::Open((dir / "progress.db").string());
      store->SetInt("currentLevelNumberDTS", level);
    }
    RunOptions o;
    o.headless = true;
    o.scene = "GameplayDTS";
    o.dataDir = INKFALL_DEFAULT_DATA_DIR;
    o.userDir = dir.string();
    // A screenshot file asks for the software renderer; frame -1 never takes the picture.
    if (software) o.screenshotFile = (dir / "unused.png").string();
    if (!script.empty()) {
      o.inputScript = (dir / "input.txt").string();
      std::ofstream(o.inputScript) << script;
    }
    runner = std::make_unique<Runner>(o);
    if (std::string err = runner->Init(); !err.empty()) runner.reset();
  }
  ~Session() {
    runner.reset();
    AdsSdk::Instance().Reset();
    fs::remove_all(dir);
    SetLogToStderr(true);
  }
};

void BM_DtsSceneLoad(benchmark::State& state) {
  Session s("-load", false, 1, "");
  if (!s.runner) {
    state.SkipWithError("GameplayDTS does not load");
    return;
  }
  s.runner->Step();
  // The load and the first frame, whose start steps place the level and fill the dot pool.
  for (auto _ : state) {
    std::string err = s.runner->runtime().LoadSceneNow("GameplayDTS");
    if (!err.empty()) {
      state.SkipWithError(err.c_str());
      return;
    }
    s.runner->Step();
  }
}
BENCHMARK(BM_DtsSceneLoad)->Unit(benchmark::kMillisecond);

void HeaviestFrame(benchmark::State& state, bool software) {
  Session s(software ? "-frame-sw" : "-frame", software, kHeaviestLevel, LongStroke());
  if (!s.runner) {
    state.SkipWithError("GameplayDTS does not load");
    return;
  }
  const bool drawn = s.runner->StepUntil(
      [] { return GameManagerDTS::instance && GameManagerDTS::instance->hasDrawn; }, 600);
  LineNewDTS* line = LineNewDTS::instance.get();
  if (!drawn || !line || line->pointsCount < 200) {
    if (line) state.counters["points"] = line->pointsCount;
    state.SkipWithError("the 200-point line was not drawn");
    return;
  }
  for (auto _ : state) s.runner->Step();
  state.counters["points"] = line->pointsCount;
}

void BM_DtsHeaviestFrameHeadless(benchmark::State& state) {
  HeaviestFrame(state, false);
}
void BM_DtsHeaviestFrameSoftware(benchmark::State& state) {
  HeaviestFrame(state, true);
}
BENCHMARK(BM_DtsHeaviestFrameHeadless)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DtsHeaviestFrameSoftware)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ink
