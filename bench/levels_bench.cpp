// Every shipped level's stored solution played headless, frame by frame, for every mode the
// level tools know: the heaviest level (by its p99 frame) named with its mean, p99 and worst
// frame, and that level played again with no renderer and with the software one. The game is
// deterministic, so a level plays the same frames each time: a frame's time is the least over
// a few plays, which keeps a noisy neighbour's pause out of the figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input_script.h"
#include "engine/runner/runner.h"
#include "game/level_tools/level_mode.h"
#include "game/level_tools/level_scripts.h"
#include "game/level_tools/level_session.h"

#ifndef INKFALL_DEFAULT_DATA_DIR
#define INKFALL_DEFAULT_DATA_DIR "data"
#endif

namespace ink {
namespace {

constexpr int kPlays = 3;  // plays of each level; each frame keeps its least time
// How long the voice count is watched after a solution's last timed frame: the win panel's
// stars, coins and claps come after the win.
constexpr long kVoiceWatchFrames = 300;

struct LevelFrames {
  std::string name;  // as a player would say it: "level_41", "pool_10"
  std::string outcome;
  std::vector<float> seconds;  // frame by frame, from the level's second frame on
  int peakVoices = 0;          // the most audio voices alive at once, win panel included

  double Mean() const {
    double sum = 0;
    for (float s : seconds) sum += s;
    return seconds.empty() ? 0 : sum / double(seconds.size());
  }
  double Quantile(double q) const {
    if (seconds.empty()) return 0;
    std::vector<float> sorted = seconds;
    const size_t k = std::min(sorted.size() - 1, size_t(q * double(sorted.size())));
    std::nth_element(sorted.begin(), sorted.begin() + long(k), sorted.end());
    return sorted[k];
  }
  double Worst() const {
    return seconds.empty() ? 0 : *std::max_element(seconds.begin(), seconds.end());
  }
  long WorstFrame() const {  // the level's first frame is 1; the timed ones start at 2
    return long(std::max_element(seconds.begin(), seconds.end()) - seconds.begin()) + 2;
  }
};

// Each frame's least time over the plays; a play that ended at another frame (it should not,
// the game is deterministic) is left out beyond the shortest.
void KeepLeast(std::vector<float>& least, const std::vector<float>& play) {
  if (least.empty()) {
    least = play;
    return;
  }
  least.resize(std::min(least.size(), play.size()));
  for (size_t i = 0; i < least.size(); ++i) least[i] = std::min(least[i], play[i]);
}

struct ModeSweep {
  std::string error;  // the mode's game would not start
  std::vector<LevelFrames> levels;
};

std::string LevelName(const LevelEntry& level) {
  const size_t slash = level.templateName.rfind('/');
  return slash == std::string::npos ? level.templateName : level.templateName.substr(slash + 1);
}

// Every mode the level tools know (a new mode's one line there brings it here).
SessionDef TimedSession(const LevelMode& mode, bool pictures) {
  SessionDef def = mode.DefaultSession();
  def.dataDir = INKFALL_DEFAULT_DATA_DIR;
  def.timeFrames = true;
  def.pictures = pictures;
  return def;
}

// The solution played once more, untimed, on past its outcome: the most voices (each holds a
// mixer source while it lives) the level needs at once.
int PeakVoices(LevelSession& session, const LevelEntry& level, const InputScript& script,
               long frames) {
  int peak = 0;
  const std::string err = session.Run(level, script, [&](long frame) {
    AudioSystem* audio = session.runner().runtime().GetSystem<AudioSystem>();
    if (!audio) return false;
    if (frame == 1) audio->device().ResetPeakVoiceCount();  // the last attempt's left behind
    peak = audio->device().PeakVoiceCount();
    return frame < frames;
  });
  return err.empty() ? peak : -1;
}

ModeSweep PlayLevels(const LevelMode& mode) {
  ModeSweep sweep;
  LevelSelection selection;
  selection.dataDir = INKFALL_DEFAULT_DATA_DIR;
  const CampaignInfo campaign = ReadCampaign(mode, selection);
  LevelSession session(mode, TimedSession(mode, false));
  if (std::string err = session.Init(); !err.empty()) {
    sweep.error = err;
    return sweep;
  }
  for (const LevelEntry& level : campaign.levels) {
    if (level.levelNumber <= 0) continue;
    LevelFrames frames;
    frames.name = LevelName(level);
    InputScriptResult script = LoadInputScript(SolutionFile(selection.dataDir, level));
    if (!script.ok()) {
      frames.outcome = script.error;
      sweep.levels.push_back(frames);
      continue;
    }
    for (int play = 0; play < kPlays; ++play) {
      AttemptResult r = session.Play(level, *script.script);
      frames.outcome = r.error.empty() ? OutcomeName(r.outcome) : r.error;
      KeepLeast(frames.seconds, r.frameSeconds);
    }
    frames.peakVoices =
        PeakVoices(session, level, *script.script, long(frames.seconds.size()) + kVoiceWatchFrames);
    sweep.levels.push_back(std::move(frames));
  }
  return sweep;
}

// The sweep runs once per mode per process; the heaviest-level benchmarks reuse it.
const ModeSweep& Sweep(const LevelMode& mode) {
  static std::map<std::string, ModeSweep> done;
  auto it = done.find(mode.Name());
  if (it == done.end()) {
    SetLogToStderr(false);
    it = done.emplace(mode.Name(), PlayLevels(mode)).first;
    SetLogToStderr(true);
  }
  return it->second;
}

const LevelFrames* WorstBy(const ModeSweep& sweep, double (LevelFrames::*figure)() const) {
  const LevelFrames* worst = nullptr;
  for (const LevelFrames& l : sweep.levels)
    if (!worst || (l.*figure)() > (worst->*figure)()) worst = &l;
  return worst;
}

double P99(const LevelFrames& l) {
  return l.Quantile(0.99);
}

// By its p99 frame: the level whose heavy frames are heaviest, which one stray frame (a page
// fault, a neighbour's burst) cannot decide.
const LevelFrames* HeaviestLevel(const ModeSweep& sweep) {
  const LevelFrames* heaviest = nullptr;
  for (const LevelFrames& l : sweep.levels)
    if (!heaviest || P99(l) > P99(*heaviest)) heaviest = &l;
  return heaviest;
}

std::string Ms(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
  return text;
}

// One iteration is the whole sweep; the figures are counters, in microseconds.
void BM_AllLevelsSweep(benchmark::State& state, const LevelMode& mode) {
  const ModeSweep* sweep = nullptr;
  for (auto _ : state) sweep = &Sweep(mode);
  if (!sweep->error.empty() || sweep->levels.empty()) {
    state.SkipWithError(sweep->error.empty() ? "no levels" : sweep->error.c_str());
    return;
  }
  const LevelFrames* heaviest = HeaviestLevel(*sweep);
  const LevelFrames* worst = WorstBy(*sweep, &LevelFrames::Worst);
  const LevelFrames* slowest = WorstBy(*sweep, &LevelFrames::Mean);
  int notWon = 0;
  const LevelFrames* mostVoices = nullptr;
  for (const LevelFrames& l : sweep->levels) {
    notWon += l.outcome != "won";
    if (!mostVoices || l.peakVoices > mostVoices->peakVoices) mostVoices = &l;
  }
  state.counters["levels"] = double(sweep->levels.size());
  state.counters["not_won"] = notWon;
  state.counters["heaviest_mean_us"] = heaviest->Mean() * 1e6;
  state.counters["heaviest_p99_us"] = P99(*heaviest) * 1e6;
  state.counters["heaviest_worst_us"] = heaviest->Worst() * 1e6;
  state.counters["worst_frame_us"] = worst->Worst() * 1e6;
  state.counters["top_mean_us"] = slowest->Mean() * 1e6;
  state.counters["peak_voices"] = mostVoices->peakVoices;
  state.SetLabel(
      "heaviest " + heaviest->name + " (mean " + Ms(heaviest->Mean()) + ", p99 " +
      Ms(P99(*heaviest)) + ", worst " + Ms(heaviest->Worst()) + "); worst frame " + worst->name +
      " (" + Ms(worst->Worst()) + "); highest mean " + slowest->name + " (" + Ms(slowest->Mean()) +
      "); most voices " + mostVoices->name + " (" + std::to_string(mostVoices->peakVoices) +
      " of " + std::to_string(AudioDeviceDef::kMonoSources + AudioDeviceDef::kStereoSources) + ")");
  std::vector<const LevelFrames*> order;
  for (const LevelFrames& l : sweep->levels) order.push_back(&l);
  std::sort(order.begin(), order.end(),
            [](const LevelFrames* a, const LevelFrames* b) { return P99(*a) > P99(*b); });
  // The five heaviest, and the level with the single worst frame, for whoever is chasing them.
  auto print = [&](const LevelFrames& l) {
    std::fprintf(stderr, "%s %-10s mean %s  p99 %s  worst %s (frame %ld)  %zu frames  %s\n",
                 mode.Name(), l.name.c_str(), Ms(l.Mean()).c_str(), Ms(P99(l)).c_str(),
                 Ms(l.Worst()).c_str(), l.WorstFrame(), l.seconds.size(), l.outcome.c_str());
  };
  order.resize(std::min<size_t>(5, order.size()));
  for (const LevelFrames* l : order) print(*l);
  if (std::find(order.begin(), order.end(), worst) == order.end()) print(*worst);
  for (const LevelFrames& l : sweep->levels)
    if (l.outcome != "won")
      std::fprintf(stderr, "%s %s: the solution did not win (%s)\n", mode.Name(), l.name.c_str(),
                   l.outcome.c_str());
}

// The heaviest level's solution played whole, each iteration in a new game, with no renderer
// or with the software one at 1280x720; counters are the mean, p99 and worst frame. The level
// named by INKFALL_BENCH_LEVEL ("level_63") instead, when set: no sweep is played then.
void BM_HeaviestLevel(benchmark::State& state, const LevelMode& mode, bool software) {
  const char* chosen = std::getenv("INKFALL_BENCH_LEVEL");
  const std::string name =
      chosen && *chosen ? chosen
                        : (HeaviestLevel(Sweep(mode)) ? HeaviestLevel(Sweep(mode))->name : "");
  if (name.empty()) {
    state.SkipWithError("no levels");
    return;
  }
  SetLogToStderr(false);
  LevelSelection selection;
  selection.dataDir = INKFALL_DEFAULT_DATA_DIR;
  const CampaignInfo campaign = ReadCampaign(mode, selection);
  const LevelEntry* level = nullptr;
  for (const LevelEntry& l : campaign.levels)
    if (l.levelNumber > 0 && LevelName(l) == name) level = &l;
  LevelSession session(mode, TimedSession(mode, software));
  std::string err = level ? session.Init() : name + " is not a listed level of this mode";
  InputScriptResult script;
  if (err.empty()) {
    script = LoadInputScript(SolutionFile(selection.dataDir, *level));
    err = script.error;
  }
  if (!err.empty()) {
    SetLogToStderr(true);
    state.SkipWithError(err.c_str());
    return;
  }
  LevelFrames frames;
  frames.name = name;
  for (auto _ : state) {
    AttemptResult r = session.Play(*level, *script.script);
    KeepLeast(frames.seconds, r.frameSeconds);
  }
  SetLogToStderr(true);
  state.counters["frames"] = double(frames.seconds.size());
  state.counters["mean_us"] = frames.Mean() * 1e6;
  state.counters["p99_us"] = P99(frames) * 1e6;
  state.counters["worst_us"] = frames.Worst() * 1e6;
  state.SetLabel(frames.name + ", worst at frame " + std::to_string(frames.WorstFrame()));
}

int RegisterAll() {
  for (const LevelMode* mode : LevelModes()) {
    const std::string name = mode->Name();
    benchmark::RegisterBenchmark(("BM_AllLevelsSweep/" + name).c_str(),
                                 [mode](benchmark::State& s) { BM_AllLevelsSweep(s, *mode); })
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    for (bool software : {false, true})
      benchmark::RegisterBenchmark(
          (std::string("BM_HeaviestLevel") + (software ? "Software/" : "Headless/") + name).c_str(),
          [mode, software](benchmark::State& s) { BM_HeaviestLevel(s, *mode, software); })
          ->Iterations(kPlays)
          ->Unit(benchmark::kMillisecond);
  }
  return 0;
}
const int registered = RegisterAll();

}  // namespace
}  // namespace ink
