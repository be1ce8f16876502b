#pragma once
// The store review prompt: asks the platform's in-app review flow to let the player rate the
// game without leaving it, and opens the game's store page when the flow reports an error.
// The game learns nothing of the answer. The store page is the one in data/links.json. Every copy
// that wakes becomes `Instance`; earlier copies stay but nobody reaches them.
#include <memory>
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "engine/platform/review_api.h"

namespace ink {

class AppRating : public Component {
 public:
  static Ref<AppRating> Instance;

  void Awake() override;

  // Starts LaunchReview() and returns at once; bound to rating buttons.
  void RateAndReview();
  // Requests a token when none is held, launches the flow, opens the store page on an error.
  Routine LaunchReview();

  bool hasReviewManager() const { return _reviewManager != nullptr; }
  bool holdsToken() const { return _playReviewInfo.has_value(); }

 private:
  // Requests a review-flow token; a failed request opens the store page when forced.
  Routine InitReview(bool force);
  void DirectlyOpen();

  std::shared_ptr<ReviewManager> _reviewManager;
  std::optional<ReviewToken> _playReviewInfo;
};

}  // namespace ink
