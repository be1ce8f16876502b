#pragma once
// An engine module that takes part in the frame (physics, input, tweens, rendering, audio).
// Systems are called in the order they were added.
#include "engine/core/handle.h"

namespace ink {

class System {
 public:
  virtual ~System() = default;
  virtual void BeginFrame() {}              // input sampling, before anything else
  virtual void FixedStep(double /*dt*/) {}  // after FixedUpdate, once per fixed step
  virtual void AfterRoutines() {}           // tweens, after routines and delayed calls
  virtual void Render() {}                  // after LateUpdate
  virtual void EndFrame() {}                // after destroys and scene loads
  virtual void OnSceneUnloading(Id /*scene*/) {}
  virtual void OnSceneLoaded(Id /*scene*/) {}  // the old scene is gone, the new one not yet awake
};

}  // namespace ink
