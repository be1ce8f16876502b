// The runtime's cost over what it drives: a headless frame of objects with bodies against the
// bare physics step of the same bodies, and the time to load and wake a scene of 2,000
// template instances.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/data/data_set.h"
#include "engine/physics/bench_scene.h"
#include "engine/physics/physics_system.h"

namespace ink {
namespace {

constexpr int kBodies = 500;

// The same floor, walls and bodies as phys::BuildBenchWorld, as objects with components.
void BuildBenchObjects(Runtime& rt, int bodies) {
  constexpr int kColumns = 25;
  constexpr float kHalfWidth = kColumns * 0.5f + 1.0f;
  Object& ground = rt.CreateObject("Ground");
  auto* floor = ground.AddComponent<BoxCollider2D>();
  floor->size = {2 * kHalfWidth + 2, 1};
  floor->offset = {0, -0.5f};
  for (float x : {-kHalfWidth, kHalfWidth}) {
    Object& wall = rt.CreateObject("Wall");
    wall.AddComponent<EdgeCollider2D>()->points = {{x, 0}, {x, 200}};
  }
  for (int i = 0; i < bodies; ++i) {
    int row = i / kColumns, column = i % kColumns;
    float x = (column - (kColumns - 1) * 0.5f) + (row % 2 ? 0.25f : -0.25f);
    Object& o = rt.CreateObject("Body");
    o.transform().SetPosition({x, 1.0f + row, 0});
    o.transform().SetRotation(0.1f * float(i % 7) * kRad2Deg);
    auto* rb = o.AddComponent<Rigidbody2D>();
    rb->useAutoMass = true;
    rb->canSleep = false;
    Collider2D* c;
    if (i % 2) {
      auto* circle = o.AddComponent<CircleCollider2D>();
      circle->radius = 0.4f;
      c = circle;
    } else {
      auto* box = o.AddComponent<BoxCollider2D>();
      box->size = {0.8f, 0.8f};
      c = box;
    }
    c->friction = 0.5f;
  }
}

void BM_RuntimeFrameOf500Bodies(benchmark::State& state) {
  Runtime rt;
  BuildBenchObjects(rt, kBodies);
  for (int i = 0; i < 60; ++i) rt.Frame(1.0 / 60);  // the pile starts to fall
  for (auto _ : state) rt.Frame(1.0 / 60);          // one fixed step a frame
  state.counters["steps"] = PhysicsSystem::Get()->stepsRun();
}
BENCHMARK(BM_RuntimeFrameOf500Bodies)->Unit(benchmark::kMicrosecond);

void BM_RawStepOf500Bodies(benchmark::State& state) {
  phys::PhysicsWorld world;
  phys::BuildBenchWorld(world, kBodies);
  for (int i = 0; i < 60; ++i) world.Step(1.0f / 60);
  for (auto _ : state) benchmark::DoNotOptimize(world.Step(1.0f / 60));
}
BENCHMARK(BM_RawStepOf500Bodies)->Unit(benchmark::kMicrosecond);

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
