#pragma once
// A mode's scene for a benchmark: a fresh user folder with one saved key (the level to play),
// the game started headless on the scene, rendering into memory with the software renderer
// when asked; and the benchmark body every mode shares, loading the scene anew and running its
// first frame. Game thread only, like the runner.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/ads_sdk.h"
#include "engine/runner/runner.h"
#include "engine/store/store.h"

#ifndef INKFALL_DEFAULT_DATA_DIR
#define INKFALL_DEFAULT_DATA_DIR "data"
#endif

namespace ink {

struct ModeScene {
  std::filesystem::path dir;
  std::unique_ptr<Runner> runner;  // null when the game did not start

  ModeScene(const std::string& scene, const std::string& levelKey, int level,
            bool software = false) {
    namespace fs = std::filesystem;
    SetLogToStderr(false);
    dir = fs::temp_directory_path() / ("inkfall-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    Store::Open((dir / "progress.db").string())->SetInt(levelKey, level);
    RunOptions o;
    o.headless = true;
    o.scene = scene;
    o.dataDir = INKFALL_DEFAULT_DATA_DIR;
    o.userDir = dir.string();
    if (software) {
      // The runner renders into memory only for a screenshot; one that never comes.
      o.screenshotFile = (dir / "unused.png").string();
      o.screenshotFrame = std::numeric_limits<long>::max();
    }
    runner = std::make_unique<Runner>(o);
    if (std::string err = runner->Init(); !err.empty()) runner.reset();
  }
  ~ModeScene() {
    runner.reset();
    AdsSdk::Instance().Reset();
    std::filesystem::remove_all(dir);
    SetLogToStderr(true);
  }
};

// Each iteration loads the scene again and runs its first frame (whose start steps place the
// level).
inline void LoadSceneAndFirstFrame(benchmark::State& state, const std::string& scene,
                                   const std::string& levelKey) {
  ModeScene s(scene, levelKey, 1);
  if (!s.runner) {
    state.SkipWithError((scene + " does not load").c_str());
    return;
  }
  s.runner->Step();
  for (auto _ : state) {
    std::string err = s.runner->runtime().LoadSceneNow(scene);
    if (!err.empty()) {
      state.SkipWithError(err.c_str());
      return;
    }
    s.runner->Step();
  }
}

}  // namespace ink
