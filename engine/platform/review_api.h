#pragma once
// Local stand-in for the platform's in-app review flow.
//
// A review manager requests a review-flow token, then launches the flow with it. Both are
// asynchronous operations: the work happens on a worker thread (headless, between two frames
// on the game thread, see TimedWorker) and the result arrives on the game thread through the
// runtime's main-thread queue, in a later frame, never inside the call. Each ends with an
// error code; tests choose which. On the desktop a successful launch
// shows an in-game rating dialog, and the launch ends when the player closes it; the game
// learns nothing of the rating.
//
// A token serves one launch. A launch with no token, or a spent one, ends in InvalidToken
// unless told otherwise. Outcomes are settled when an operation starts, in call order. Operations
// in flight hold a work token, so headless runs wait for them. Call everything from the game
// thread; Shutdown() (or Reset()) must run before the runtime that started an operation is
// destroyed.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/platform/timed_worker.h"

namespace ink {

class MainThreadQueue;
class Button;
class RatingDialog;

enum class ReviewErrorCode {
  NoError,
  StoreUnavailable,  // no app store on the device
  Offline,
  InvalidToken,  // a launch without a token, or with one already used
  Internal,
};
const char* ReviewErrorName(ReviewErrorCode code);

struct ReviewToken {
  uint64_t id = 0;
};

// What the stand-in does with the next operations (read when each one starts).
struct ReviewApiDef {
  ReviewErrorCode requestError = ReviewErrorCode::NoError;  // every flow request ends so
  ReviewErrorCode launchError = ReviewErrorCode::NoError;   // every launch with a good token
  bool tokenRequired = true;  // false: a launch without a valid token goes on as a good one
  bool showDialog = true;     // false: a successful launch ends at once, nothing shown
  std::chrono::milliseconds latency{0};  // time on the worker, like a round trip
};

// The state of one request or launch; finished on the game thread.
class ReviewOperation {
 public:
  bool isDone() const { return done_; }
  ReviewErrorCode error() const { return error_; }
  // A request's token; none for launches and failed requests.
  std::optional<ReviewToken> result() const { return result_; }

 private:
  friend class ReviewApi;
  friend class RatingDialog;
  void Finish(ReviewErrorCode error, std::optional<ReviewToken> token = std::nullopt);
  bool done_ = false;
  ReviewErrorCode error_ = ReviewErrorCode::NoError;
  std::optional<ReviewToken> result_;
};

using ReviewOperationPtr = std::shared_ptr<ReviewOperation>;

// A handle the game creates once and keeps; all of them share the stand-in below.
class ReviewManager {
 public:
  ReviewOperationPtr RequestReviewFlow();
  ReviewOperationPtr LaunchReviewFlow(std::optional<ReviewToken> token);
};

class ReviewApi {
 public:
  static ReviewApi& Instance();  // one per process

  ReviewApi() = default;
  ReviewApi(const ReviewApi&) = delete;
  ReviewApi& operator=(const ReviewApi&) = delete;

  void Configure(const ReviewApiDef& def);
  ReviewApiDef settings() const;

  // The identifier the store knows this application by.
  static constexpr const char* kDefaultApplicationId = "org.inkfall.game";
  void SetApplicationId(std::string id);
  std::string applicationId() const;

  int requestsStarted() const;
  int launchesStarted() const;
  // The rating dialog now on screen, or null.
  RatingDialog* openDialog() const;

  // Ends everything in flight: results not yet delivered are dropped, workers are joined,
  // work tokens given back. An open dialog stays until it is closed.
  void Shutdown();
  // Shutdown(), then the default settings, counts and tokens.
  void Reset();

 private:
  friend class ReviewManager;
  friend class RatingDialog;
  struct Job;
  enum class Kind { Request, Launch };
  ReviewOperationPtr Start(Kind kind, std::optional<ReviewToken> token);
  void Complete(const Job& job);

  mutable std::mutex mutex_;
  uint64_t epoch_ = 1;  // bumped by Shutdown: results of an older epoch are dropped
  ReviewApiDef def_;
  std::string applicationId_ = kDefaultApplicationId;
  uint64_t nextToken_ = 1;
  std::vector<uint64_t> liveTokens_;  // issued and not yet used
  int requests_ = 0;
  int launches_ = 0;
  Ref<RatingDialog> dialog_;
  // Last, so it is joined before the state its tasks use goes.
  TimedWorker worker_;
};

// The desktop's rating dialog: five stars, "Not now" and "Submit". Built in code on an object
// kept across scene loads, drawn on top of everything. Its launch ends when it closes, also
// when its object is destroyed some other way.
class RatingDialog : public Component {
 public:
  static constexpr int kStars = 5;
  int stars = 0;  // the player's choice so far, 0 for none

  // Builds the dialog's objects and shows them.
  static RatingDialog& Show(ReviewOperationPtr launch);

  void OnDestroy() override;

  // Bound to the dialog's buttons.
  void Choose(int star);  // 1..5; enables Submit
  void Submit();          // closes with the chosen stars
  void NotNow();          // closes without a rating

  Button* starButton(int star) const;  // 1..5
  Button* submitButton() const;
  Button* notNowButton() const;

 private:
  void Close();
  void Paint();
  ReviewOperationPtr launch_;
  std::vector<ObjectRef> starObjects_;
  ObjectRef submit_, notNow_;
};

}  // namespace ink
