// Mode 1 on the real scene: loading "GameplayDTS" and running its first frame. The heaviest
// level's frames are in levels_bench.cpp, found by playing every level.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/ads_sdk.h"
#include "engine/runner/runner.h"
#include "engine/store/store.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

#ifndef INKFALL_DEFAULT_DATA_DIR
#define INKFALL_DEFAULT_DATA_DIR "data"
#endif

struct Session {
  fs::path dir;
  std::unique_ptr<Runner> runner;

  explicit Session(int level) {
    SetLogToStderr(false);
    dir = fs::temp_directory_path() / ("inkfall-dts-bench-" + std::to_string(::getpid()));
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
  Session s(1);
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

}  // namespace
}  // namespace ink
