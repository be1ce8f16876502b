// The runtime's cost over what it drives: a headless frame of objects with bodies against the
// bare physics step of the same world, from 100 to 5,000 bodies, and the time to load and wake
// a scene of 2,000 template instances.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/data/data_set.h"
#include "engine/physics/bench_scene.h"
#include "engine/physics/physics_system.h"

namespace ink {
namespace {

constexpr int kWarmSteps = 60;    // the pile starts to fall
constexpr int kTimedSteps = 120;  // the same steps for both, in both worlds
constexpr int kChunkSteps = 10;   // steps timed at a go before switching worlds
constexpr double kStep = 1.0 / 60;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The runtime's headless frame (one fixed step, the sync, the write-back, every phase) against
// the bare step of the same world, which the runtime steps bit for bit alike: the same steps
// of the same pile, timed in alternating chunks (each chunk's order swapped) so a noisy
// neighbour weighs on both alike. The benchmark's time is the runtime's frame; the counters
// are both per step and their ratio.
void BM_EngineOverhead(benchmark::State& state) {
  const int bodies = int(state.range(0));
  double runtimeSeconds = 0, rawSeconds = 0;
  for (auto _ : state) {
    Runtime rt;
    BuildBenchObjects(rt, bodies);
    phys::PhysicsWorld world;
    phys::BuildBenchWorld(world, bodies);
    for (int i = 0; i < kWarmSteps; ++i) {
      rt.Frame(kStep);
      world.Step(float(kStep));
    }
    double runtimePart = 0, rawPart = 0;
    for (int chunk = 0; chunk < kTimedSteps / kChunkSteps; ++chunk)
      for (int side = 0; side < 2; ++side) {
        const auto start = std::chrono::steady_clock::now();
        if ((side + chunk) % 2 == 0) {
          for (int i = 0; i < kChunkSteps; ++i) rt.Frame(kStep);
          runtimePart += Seconds(start);
        } else {
          for (int i = 0; i < kChunkSteps; ++i) benchmark::DoNotOptimize(world.Step(float(kStep)));
          rawPart += Seconds(start);
        }
      }
    state.SetIterationTime(runtimePart / kTimedSteps);
    runtimeSeconds += runtimePart;
    rawSeconds += rawPart;
  }
  const double steps = double(state.iterations()) * kTimedSteps;
  state.counters["bodies"] = bodies;
  state.counters["runtime_us"] = runtimeSeconds / steps * 1e6;
  state.counters["raw_us"] = rawSeconds / steps * 1e6;
  state.counters["ratio"] = runtimeSeconds / rawSeconds;
}
BENCHMARK(BM_EngineOverhead)
    ->Arg(100)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(5000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A scene file of 2,000 instances of a small template (a sprite-like dot with a collider and
// a child), loaded and woken.
class Bench2000 : public Component {
 public:
  int value = 0;
  ObjectRef child;
  void Reflect(FieldVisitor& v) override {
    v("value", value);
    v("child", child);
  }
};
INK_COMPONENT(Bench2000) {}

void BM_LoadSceneOf2000Instances(benchmark::State& state) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("inkfall-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  fs::create_directories(dir / "templates");
  std::ofstream(dir / "project.json") << "{}";
  std::ofstream(dir / "templates" / "dot.json")
      << R"({"name": "Dot", "components": [{"type": "Bench2000", "value": 1, "child": "Dot/Eye"}],
            "children": [{"name": "Eye"}]})";
  {
    std::ofstream scene(dir / "scenes" / "Many.json");
    scene << R"({"objects": [)";
    for (int i = 0; i < 2000; ++i)
      scene << (i ? "," : "") << R"({"template": "dot", "position": [)" << (i % 50) * 0.2f << ","
            << (i / 50) * 0.2f << "]}";
    scene << "]}";
  }
  SetLogToStderr(false);
  Runtime rt;
  DataSet data(dir.string());
  data.LoadProject(rt);
  data.Attach(rt);
  for (auto _ : state) {
    std::string err = rt.LoadSceneNow("Many");
    if (!err.empty()) state.SkipWithError(err.c_str());
    rt.Frame(1.0 / 60);  // every instance starts
  }
  state.counters["objects"] = double(rt.ObjectCount());
  fs::remove_all(dir);
  SetLogToStderr(true);
}
BENCHMARK(BM_LoadSceneOf2000Instances)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ink
