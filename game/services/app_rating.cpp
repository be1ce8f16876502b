#include "game/services/app_rating.h"

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/platform/url_opener.h"
#include "game/shell/outside_links.h"

namespace ink {

INK_COMPONENT(AppRating) {
  t.Method("RateAndReview", &AppRating::RateAndReview);
}

Ref<AppRating> AppRating::Instance;

void AppRating::Awake() {
  Instance = this;
  DontDestroyOnLoad(object());
}

void AppRating::RateAndReview() {
  StartCoroutine(LaunchReview());
}

Routine AppRating::LaunchReview() {
  if (!_playReviewInfo) co_await InitReview(true);
  // A failed request leaves no token; the launch still goes ahead and the API decides.
  if (!_reviewManager) _reviewManager = std::make_shared<ReviewManager>();
  ReviewOperationPtr launch = _reviewManager->LaunchReviewFlow(_playReviewInfo);
  // The operation is kept alive by this frame; the wait only looks at it. (g++ 12 may
  // destroy a co_await temporary twice, so nothing owning goes into the wait.)
  const ReviewOperation* launching = launch.get();
  co_await WaitUntil{[launching] { return launching->isDone(); }};
  _playReviewInfo.reset();
  if (launch->error() != ReviewErrorCode::NoError) DirectlyOpen();
}

Routine AppRating::InitReview(bool force) {
  if (!_reviewManager) _reviewManager = std::make_shared<ReviewManager>();
  ReviewOperationPtr request = _reviewManager->RequestReviewFlow();
  const ReviewOperation* requesting = request.get();
  co_await WaitUntil{[requesting] { return requesting->isDone(); }};
  if (request->error() == ReviewErrorCode::NoError) {
    _playReviewInfo = request->result();
    co_return;
  }
  if (force) DirectlyOpen();
}

void AppRating::DirectlyOpen() {
  UrlOpener::Open(Links().storePage);
}

}  // namespace ink
