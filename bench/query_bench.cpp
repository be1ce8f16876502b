// What a laser costs a frame: a beam cast in the ray-query world and reflected off mirrors,
// the way a mode-3 level rebuilds it every frame, among a trail of 200 point colliders. Every
// cast brings the world in line with the objects first, so the sync is measured too. The
// allocation counter shows a cast costs none.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/physics/query_collider.h"
#include "engine/physics/query_system.h"

namespace {
std::atomic<long> gAllocations{0};
}  // namespace

// Counting replacements of the global allocator: malloc underneath, as the default does.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace ink {
namespace {

// Four mirrors at the corners of a square send the beam round and round it (the bounce cap
// ends it); the trail lies inside the square, off the beam's path.
void BuildLaserLevel(Runtime& rt) {
  struct Mirror {
    Vec2 at;
    float degrees;
  };
  for (Mirror m :
       {Mirror{{10, 0}, -45}, Mirror{{10, 10}, 45}, Mirror{{0, 10}, -45}, Mirror{{0, 0}, 45}}) {
    Object& o = rt.CreateObject("Mirror");
    o.SetTag("Mirror");
    o.transform().SetPosition({m.at, 0});
    o.transform().SetRotation(m.degrees);
    o.AddComponent<BoxQueryCollider>()->size = {0.2f, 2};
  }
  for (int i = 0; i < 200; ++i) {
    Object& point = rt.CreateObject("LinePoint");
    point.transform().SetPosition({2 + 0.03f * float(i), 3 + 0.02f * float(i), 0});
    point.AddComponent<CircleQueryCollider>()->radius = 0.1f;
  }
}

void BM_LaserBeamOfSixCasts(benchmark::State& state) {
  Runtime rt;
  BuildLaserLevel(rt);
  rt.Frame(1.0 / 60);
  Physics::Raycast({}, {1, 0, 0});  // the first cast builds the world
  long allocations = 0, casts = 0;
  for (auto _ : state) {
    Vec3 p{5, 0, 0}, d{1, 0, 0};
    long before = gAllocations.load(std::memory_order_relaxed);
    for (int bounce = 0; bounce < 6; ++bounce) {
      RaycastHit hit = Physics::Raycast(p, d, 30, Physics::kDefaultLayer);
      ++casts;
      if (!hit || !hit.object()->CompareTag("Mirror")) break;
      Vec2 n = hit.normal.xy(), dd = d.xy();
      d = {dd - n * (2 * (dd.x * n.x + dd.y * n.y)), 0};
      p = hit.point;
    }
    allocations += gAllocations.load(std::memory_order_relaxed) - before;
  }
  state.counters["casts/beam"] = double(casts) / double(state.iterations());
  state.counters["allocations/cast"] = double(allocations) / double(casts);
}
BENCHMARK(BM_LaserBeamOfSixCasts)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ink
