// World renderers on the software backend at 1280 x 720: what a busy frame of the game costs
// to draw with no GPU at all (screenshots, headless pixel runs).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_system.h"
#include "engine/render/sprite_renderer.h"

namespace ink {
namespace {

constexpr double kFrame = 1.0 / 60.0;

struct World {
  std::unique_ptr<RenderBackend> backend;
  std::unique_ptr<Runtime> rt;

  World() {
    BackendDef def;
    def.width = 1280;
    def.height = 720;
    backend = CreateRenderBackend(BackendKind::Software, def);
    rt = std::make_unique<Runtime>(RuntimeDef{.screenWidth = 1280, .screenHeight = 720});
    rt->AddSystem(std::make_unique<RenderSystem>(*rt, backend.get()));
    Object& cam = rt->CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.transform().SetPosition({0, 0, -10});
    cam.AddComponent<Camera>()->orthographicSize = 5;
  }
  ~World() {
    rt.reset();
    backend.reset();
  }
};

// 2,000 ink dots spread over the view (as a long drawn stroke stamps them) and one 200-point
// line across it. The dots shake by a hundredth of a unit every frame, so each is drawn
// every frame rather than kept in the render system's layer of what stands still.
void BM_SpriteDotsAndLineFrame(benchmark::State& state) {
  World w;
  if (!w.backend) {
    state.SkipWithError("no software backend");
    return;
  }
  std::vector<Transform*> dots;
  for (int i = 0; i < 2000; ++i) {
    Object& o = w.rt->CreateObject("Dot");
    dots.push_back(&o.transform());
    o.transform().SetPosition(
        {-8.5f + 17.0f * float(i % 50) / 49, -4.5f + 9.0f * float(i / 50) / 39, 0});
    auto* sr = o.AddComponent<SpriteRenderer>();
    sr->sprite = "dot";
    sr->size = {0.2f, 0.2f};
    sr->sortingOrder = i + 1;
  }
  auto* line = w.rt->CreateObject("Line").AddComponent<LineRenderer>();
  std::vector<Vec2> points;
  for (int i = 0; i < 200; ++i) {
    float x = -8.5f + 17.0f * float(i) / 199;
    points.push_back({x, 2.5f * std::sin(x * 1.3f)});
  }
  line->SetPositions(points);
  line->SetWidth(0.25f);
  line->SetColors({0.2f, 0.55f, 0.95f, 1}, {0.95f, 0.3f, 0.5f, 1});
  w.rt->Frame(kFrame);  // rasterises the dot once
  float shake = 0.01f;
  for (auto _ : state) {
    for (Transform* t : dots) t->Translate({shake, 0, 0});
    shake = -shake;
    w.rt->Frame(kFrame);
  }
  state.counters["drawCalls"] = double(w.backend->Stats().frameDrawCalls);
  state.counters["triangles"] = double(w.backend->Stats().frameTriangles);
}
BENCHMARK(BM_SpriteDotsAndLineFrame)->Unit(benchmark::kMillisecond);

// A looping effect holding about 2,000 live particles, simulated and drawn each frame.
void BM_ParticleFrame(benchmark::State& state) {
  World w;
  if (!w.backend) {
    state.SkipWithError("no software backend");
    return;
  }
  w.rt->BeginConstruction();
  auto* ps = w.rt->CreateObject("Effect").AddComponent<ParticleSystem>();
  ps->emitter.ratePerSecond = 2000;
  ps->emitter.looping = true;
  ps->emitter.lifetime = {1, 1};
  ps->emitter.startSpeed = {1, 4};
  ps->emitter.gravity = 2;
  ps->emitter.startSize = {0.1f, 0.2f};
  ps->emitter.maxParticles = 4000;
  w.rt->EndConstruction();
  for (int i = 0; i < 70; ++i) w.rt->Frame(kFrame);
  for (auto _ : state) w.rt->Frame(kFrame);
  state.counters["particles"] = double(ps->particleCount());
}
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ink
