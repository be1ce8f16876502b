// Mode 3 on the real scene: loading "GamePlay_TM" and running its first frame, and one busy
// frame: a 2,000-point trail (2,000 trail circles, each a trigger body and a beam target) and
// three laser sources whose beams bounce off 8 mirrors each, headless and on the software
// renderer at 1280x720.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/physics/query_collider.h"
#include "engine/runner/runner.h"
#include "game/level_tools/campaign.h"
#include "game/level_tools/level_mode.h"
#include "game/level_tools/level_session.h"
#include "game/monster/draw_line.h"
#include "game/monster/game_manager.h"
#include "game/monster/level_tools/monster_level_mode.h"
#include "game/monster/player.h"
#include "game/monster/shoot_laser.h"

namespace ink {
namespace {

#ifndef INKFALL_DEFAULT_DATA_DIR
#define INKFALL_DEFAULT_DATA_DIR "data"
#endif

constexpr int kTrailPoints = 2000;
constexpr int kSources = 3;
constexpr int kBounces = 8;

// Level 1 placed in a game of its own, on the null or the software renderer.
struct Level {
  std::unique_ptr<LevelSession> session;
  std::string error;

  explicit Level(bool software) {
    SetLogToStderr(false);
    SessionDef def = MonsterLevels().DefaultSession();
    def.dataDir = INKFALL_DEFAULT_DATA_DIR;
    def.pictures = software;
    session = std::make_unique<LevelSession>(MonsterLevels(), def);
    error = session->Init();
    if (!error.empty()) return;
    LevelSelection all;
    all.dataDir = def.dataDir;
    for (const LevelEntry& e : ReadCampaign(MonsterLevels(), all).levels)
      if (e.levelNumber == 1) error = session->Place(e, 2);
  }
  ~Level() {
    session.reset();
    SetLogToStderr(true);
  }
  Runtime& rt() { return session->runner().runtime(); }
};

// Rows across the bottom of the play area, clear of level 1's pieces: points 0.11 apart.
void LayTrail(DrawLine& trail, const Player& creature) {
  int added = 0;
  for (int row = 0; added < kTrailPoints; ++row) {
    const float y = -4.45f + 0.25f * float(row);
    for (int i = 0; i <= 136 && added < kTrailPoints; ++i, ++added) {
      const float t = 0.11f * float(i);
      trail.Draw_Line({row % 2 == 0 ? -7.5f + t : 7.46f - t, y, 0});
    }
  }
  // Where the creature stands is the trail's last point, so it adds no more.
  trail.previousPosition = creature.transform().position();
}

Object& QueryBox(Runtime& rt, const char* name, const char* tag, Vec2 at, Vec2 size) {
  Object& o = rt.CreateObject(name);
  o.SetTag(tag);
  o.transform().SetPosition({at, 0});
  o.AddComponent<BoxQueryCollider>()->size = size;
  return o;
}

// A corridor of two mirrors 0.5 apart: a beam fired into it at 45 degrees from its right end
// bounces kBounces times, then stops at a block at its left end.
ShootLaser& MirrorCorridor(Runtime& rt, float right, float bottom) {
  const float length = 0.25f + 0.5f * float(kBounces - 1) + 0.15f;
  const float mid = right - length / 2;
  QueryBox(rt, "Mirror", "Mirror", {mid, bottom - 0.125f}, {length, 0.25f});
  QueryBox(rt, "Mirror", "Mirror", {mid, bottom + 0.625f}, {length, 0.25f});
  QueryBox(rt, "Stop", "Untagged", {right - length - 0.2f, bottom + 0.25f}, {0.2f, 0.5f});
  Object& source = rt.CreateObject("Source");
  source.transform().SetPosition({right, bottom + 0.25f, 0});
  source.transform().SetRotation(45);  // its left points down and to the left
  return *source.AddComponent<ShootLaser>();
}

void BM_MonsterBusyFrame(benchmark::State& state, bool software) {
  Level level(software);
  if (!level.error.empty()) {
    state.SkipWithError(level.error.c_str());
    return;
  }
  Player* creature = Player::instance.get();
  DrawLine* trail = creature ? creature->Trail1() : nullptr;
  if (!trail) {
    state.SkipWithError("no creature with a trail");
    return;
  }
  LayTrail(*trail, *creature);
  std::vector<ShootLaser*> sources{&MirrorCorridor(level.rt(), -2, 1.4f),
                                   &MirrorCorridor(level.rt(), -2, 2.4f),
                                   &MirrorCorridor(level.rt(), 7.5f, 1.7f)};
  Runner& runner = level.session->runner();
  runner.Step();
  runner.Step();
  for (ShootLaser* s : sources)
    if (!*s->beam || (*s->beam)->laserIndices.size() != size_t(2 * kBounces + 2)) {
      state.SkipWithError("a beam does not bounce 8 times");
      return;
    }
  if (trail->circleCount() != kTrailPoints || GameManager::levelFail) {
    state.SkipWithError("the trail is not 2,000 circles, or a hazard struck it");
    return;
  }
  for (auto _ : state) runner.Step();
  state.counters["circles"] = trail->circleCount();
  state.counters["beamPoints"] = double((*sources[0]->beam)->laserIndices.size() * kSources);
}
BENCHMARK_CAPTURE(BM_MonsterBusyFrame, Headless, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MonsterBusyFrame, Software, true)->Unit(benchmark::kMillisecond);

// The scene load and its first frame: the level placed, the creature made, the screens up.
void BM_MonsterSceneLoad(benchmark::State& state) {
  Level level(false);
  if (!level.error.empty()) {
    state.SkipWithError(level.error.c_str());
    return;
  }
  Runner& runner = level.session->runner();
  for (auto _ : state) {
    std::string err = level.rt().LoadSceneNow("GamePlay_TM");
    if (!err.empty()) {
      state.SkipWithError(err.c_str());
      return;
    }
    runner.Step();
  }
}
BENCHMARK(BM_MonsterSceneLoad)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ink
