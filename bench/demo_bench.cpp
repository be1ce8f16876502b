// A whole frame of the demo scene (world, particles, interface) on the software renderer at
// 1280x720: what a headless screenshot run pays per frame.
#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "engine/runner/runner.h"

namespace ink {
namespace {

void BM_DemoSceneFrameSoftware(benchmark::State& state) {
  SetLogToStderr(false);
  RunOptions options;
  options.headless = true;
  options.scene = "Demo";
  options.userDir = "/tmp/inkfall-bench-user";
  options.screenshotFile = "/dev/null";  // asks for the software renderer
  options.screenshotFrame = -2;
  Runner runner(options);
  if (std::string err = runner.Init(); !err.empty()) {
    state.SkipWithError(err.c_str());
    return;
  }
  for (int i = 0; i < 30; ++i) runner.Step();
  for (auto _ : state) runner.Step();
  SetLogToStderr(true);
}
BENCHMARK(BM_DemoSceneFrameSoftware)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ink
