/*
 * On start, sends the animator an integer pose: a level's value from 1 to 12 stays, while 0 or 13
 * becomes a random one.
 */
#include "game/dts/poses.h"

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"

namespace ink {

INK_COMPONENT(poses) {}

void poses::Start() {
  if (pose <= 0 || pose > kLastPose) pose = Random::Range(1, kRandomPoseEnd);
  if (auto* animator = GetComponent<Animator>())
    animator->SetInteger("pose", pose);
  else
    LogWarning(Format("poses on {0}: no Animator to pose", object().Path()));
}

}  // namespace ink
