#include "engine/platform/haptics.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/input/sdl_input.h"

namespace ink {

namespace {

struct HapticsState {
  std::mutex mutex;
  bool gaveUp = false;               // the subsystem would not start; never try again
  bool initialised = false;          // we started the subsystem (and hold a reference to it)
  std::vector<SDL_JoystickID> open;  // controllers we opened, by instance id
};

HapticsState& State() {
  static HapticsState s;
  return s;
}

std::atomic<int> gCount{0};
std::atomic<bool> gRescan{true};
std::atomic<bool> gRumble{true};

// Plugging a controller in or out only marks the list stale: events may be pushed from any
// thread that pumps them, and opening is left to the next impact.
int WatchDevices(void*, SDL_Event* e) {
  if (e->type == SDL_CONTROLLERDEVICEADDED || e->type == SDL_CONTROLLERDEVICEREMOVED)
    gRescan = true;
  return 0;
}

// True when the game-controller subsystem runs. Someone else's SDL_Quit closes every
// controller and drops event watches, so that case starts over.
bool EnsureSubsystem(HapticsState& s) {
  if (s.gaveUp) return false;
  if (s.initialised && SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return true;
  s.open.clear();
  s.initialised = false;
  if (!StartSdl(SDL_INIT_GAMECONTROLLER)) {
    s.gaveUp = true;
    LogWarning(std::string("Haptics: no game controller support: ") + SDL_GetError());
    return false;
  }
  s.initialised = true;
  SDL_DelEventWatch(WatchDevices, nullptr);
  SDL_AddEventWatch(WatchDevices, nullptr);
  gRescan = true;
  return true;
}

void Rescan(HapticsState& s) {
  std::erase_if(s.open, [](SDL_JoystickID id) {
    SDL_GameController* gc = SDL_GameControllerFromInstanceID(id);
    if (gc && SDL_GameControllerGetAttached(gc)) return false;
    if (gc) SDL_GameControllerClose(gc);
    return true;
  });
  for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i) {
    if (!SDL_IsGameController(i)) continue;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
    if (std::find(s.open.begin(), s.open.end(), id) != s.open.end()) continue;
    if (SDL_GameControllerOpen(i)) s.open.push_back(id);
  }
}

}  // namespace

void Haptics::LightImpact() {
  ++gCount;
  Log("Haptics: light impact");
  if (!gRumble) return;
  HapticsState& s = State();
  std::lock_guard lock(s.mutex);
  if (!EnsureSubsystem(s)) return;
  if (gRescan.exchange(false)) Rescan(s);
  const RumbleDef& r = kLightImpactRumble;
  for (SDL_JoystickID id : s.open)
    if (SDL_GameController* gc = SDL_GameControllerFromInstanceID(id))
      SDL_GameControllerRumble(gc, r.lowFrequency, r.highFrequency, r.durationMs);
}

void Haptics::SetRumbleEnabled(bool on) {
  gRumble = on;
}

int Haptics::LightImpactCount() {
  return gCount;
}

void Haptics::ResetCount() {
  gCount = 0;
}

int Haptics::OpenControllers() {
  HapticsState& s = State();
  std::lock_guard lock(s.mutex);
  if (!s.initialised || !SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return 0;
  return int(s.open.size());
}

}  // namespace ink
