// One tween frame with a busy screen's worth of tweens: half float (fills, fades), half Vec3
// (moves), all endless yoyo so none ends during the run, each with a target check as the
// object binding will give it.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/math.h"
#include "engine/tween/tween_system.h"

namespace {

struct Targets {
  std::vector<float> fills;
  std::vector<ink::Vec3> positions;
  std::vector<char> alive;
};

void AddTweens(ink::TweenSystem& tw, Targets& t, int count) {
  t.fills.assign(count / 2, 0.0f);
  t.positions.assign(count - count / 2, ink::Vec3{});
  t.alive.assign(count, 1);
  ink::TweenDef def;
  def.loops = -1;
  def.loopType = ink::LoopType::Yoyo;
  for (int i = 0; i < count; ++i) {
    def.duration = 0.5 + 0.001 * i;  // spread the loop ends over frames
    def.ease = ink::Ease(i % (int(ink::Ease::InOutBounce) + 1));
    def.targetAlive = [&t, i] { return t.alive[i] != 0; };
    if (i % 2 == 0) {
      float* f = &t.fills[i / 2];
      tw.To<float>([f] { return *f; }, [f](float v) { *f = v; }, 1.0f, def);
    } else {
      ink::Vec3* p = &t.positions[i / 2];
      tw.To<ink::Vec3>([p] { return *p; }, [p](ink::Vec3 v) { *p = v; }, ink::Vec3{3, -2, 0}, def);
    }
  }
}

void BM_TweenUpdate(benchmark::State& state) {
  ink::TweenSystem tw;
  Targets targets;
  AddTweens(tw, targets, int(state.range(0)));
  tw.Update(1.0 / 60, 1.0 / 60);  // start values captured outside the timing
  for (auto _ : state) {
    tw.Update(1.0 / 60, 1.0 / 60);
    benchmark::DoNotOptimize(targets.fills.data());
    benchmark::DoNotOptimize(targets.positions.data());
  }
  if (tw.Count() != size_t(state.range(0))) state.SkipWithError("a tween ended during the run");
  state.counters["tweens"] = double(state.range(0));
}
BENCHMARK(BM_TweenUpdate)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A mechanism that starts a new one-second rotate every frame (the struck pendulum) keeps
// about 60 alive; this is the cost of starting one and of its share of the frame.
void BM_TweenStartEveryFrame(benchmark::State& state) {
  ink::TweenSystem tw;
  float angle = 0;
  ink::TweenDef def;
  def.ease = ink::Ease::Linear;
  for (auto _ : state) {
    tw.ToAngle([&] { return angle; }, [&](float v) { angle = v; }, 90, def);
    tw.Update(1.0 / 60, 1.0 / 60);
    benchmark::DoNotOptimize(angle);
  }
  state.counters["live"] = double(tw.Count());
}
BENCHMARK(BM_TweenStartEveryFrame);

}  // namespace
