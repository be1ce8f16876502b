/*
 * Spaces presents by a running deadline: each on-time call moves it one period on from itself, not
 * from now, so small delays don't add up to drift.
 */
#include "engine/render/backend/frame_pacer.h"

#include <algorithm>

#include "engine/core/check.h"

namespace ink {

FramePacer::FramePacer(double targetFps) : period_(1.0 / targetFps) {
  INK_CHECK(targetFps > 0);
}

double FramePacer::WaitBeforePresent(double now) {
  if (!started_) {
    started_ = true;
    deadline_ = now + period_;
    return 0;
  }
  if (now > deadline_ + period_) {
    deadline_ = now + period_;
    return 0;
  }
  double wait = std::max(0.0, deadline_ - now);
  deadline_ += period_;
  return wait;
}

}  // namespace ink
