/*
 * Plays a platform's review flow locally: each request or launch is settled at the call, delayed
 * on a worker thread and delivered on the game thread. Start fixes the outcome in a Job and
 * schedules it; the worker's task posts Complete to the main-thread queue, and Complete either
 * finishes the operation or hands it to a RatingDialog, which finishes it on closing. The mutex
 * guards the settings, counters, live tokens and epoch. Shutdown moves the epoch on, so a result
 * already on its way fails the next of its two epoch checks.
 */
#include "engine/platform/review_api.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/closable.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_builder.h"

namespace ink {

const char* ReviewErrorName(ReviewErrorCode code) {
  switch (code) {
    case ReviewErrorCode::NoError:
      return "NoError";
    case ReviewErrorCode::StoreUnavailable:
      return "StoreUnavailable";
    case ReviewErrorCode::Offline:
      return "Offline";
    case ReviewErrorCode::InvalidToken:
      return "InvalidToken";
    case ReviewErrorCode::Internal:
      return "Internal";
  }
  // Reached only by a value outside the enum, since the switch covers each named one.
  return "?";
}

void ReviewOperation::Finish(ReviewErrorCode error, std::optional<ReviewToken> token) {
  // The first outcome stands; a later call changes neither the error nor the token.
  if (done_) return;
  done_ = true;
  error_ = error;
  result_ = token;
}

// ---------------------------------------------------------------- operations

// One request or launch; settled when it starts and not changed after. Only the game thread
// touches `op`.
struct ReviewApi::Job {
  Kind kind = Kind::Request;
  ReviewOperationPtr op;
  // A copy taken at the start, so a later Configure does not reach an operation in flight.
  ReviewApiDef def;
  ReviewErrorCode error = ReviewErrorCode::NoError;  // how it will end
  std::optional<ReviewToken> issued;                 // requests: the token it will give
  MainThreadQueue* queue = nullptr;
  uint64_t epoch = 0;
};

ReviewOperationPtr ReviewManager::RequestReviewFlow() {
  return ReviewApi::Instance().Start(ReviewApi::Kind::Request, std::nullopt);
}

ReviewOperationPtr ReviewManager::LaunchReviewFlow(std::optional<ReviewToken> token) {
  return ReviewApi::Instance().Start(ReviewApi::Kind::Launch, token);
}

ReviewApi& ReviewApi::Instance() {
  static ReviewApi api;
  return api;
}

void ReviewApi::Configure(const ReviewApiDef& def) {
  std::lock_guard lock(mutex_);
  def_ = def;
}

ReviewApiDef ReviewApi::settings() const {
  std::lock_guard lock(mutex_);
  return def_;
}

void ReviewApi::SetApplicationId(std::string id) {
  std::lock_guard lock(mutex_);
  applicationId_ = std::move(id);
}

std::string ReviewApi::applicationId() const {
  std::lock_guard lock(mutex_);
  return applicationId_;
}

int ReviewApi::requestsStarted() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

int ReviewApi::launchesStarted() const {
  std::lock_guard lock(mutex_);
  return launches_;
}

// Takes no lock: the worker's task never touches dialog_, which belongs to the game thread.
RatingDialog* ReviewApi::openDialog() const {
  return dialog_.get();
}

ReviewOperationPtr ReviewApi::Start(Kind kind, std::optional<ReviewToken> token) {
  auto job = std::make_shared<Job>();
  job->kind = kind;
  job->op = std::make_shared<ReviewOperation>();
  // Looked up here on the game thread, so the worker's task needs only the pointer.
  job->queue = &Runtime::Get().mainThread();
  {
    std::lock_guard lock(mutex_);
    job->def = def_;
    job->epoch = epoch_;
    // Counts attempts, so one that is bound to fail is counted too.
    ++(kind == Kind::Request ? requests_ : launches_);
    // Decided here, in call order, so results never depend on when the worker gets to them.
    if (kind == Kind::Request) {
      job->error = def_.requestError;
      if (job->error == ReviewErrorCode::NoError) {
        // Ids start at 1, so a default ReviewToken, whose id is 0, never matches a live one.
        job->issued = ReviewToken{nextToken_++};
        liveTokens_.push_back(job->issued->id);
      }
    } else {
      auto live =
          token ? std::find(liveTokens_.begin(), liveTokens_.end(), token->id) : liveTokens_.end();
      // A missing token and an unknown or spent one both leave `live` at the end, so one test
      // covers them.
      bool valid = live != liveTokens_.end();
      // Spent even when launchError makes this launch fail. With token 1 live, a first launch
      // erases it and a second with the same token finds nothing.
      if (valid) liveTokens_.erase(live);
      // A bad token wins over launchError when tokens are required; otherwise the launch ends as
      // configured, as one with a good token would.
      job->error = !valid && def_.tokenRequired ? ReviewErrorCode::InvalidToken : def_.launchError;
    }
  }
  // Schedule takes seconds: a latency of 250 ms becomes 0.25.
  double latency = std::chrono::duration<double>(job->def.latency).count();
  worker_.Schedule(
      latency,
      [this, job] {
        // Checked and posted under the lock: once Shutdown has moved the epoch on, nothing
        // more is posted.
        std::lock_guard lock(mutex_);
        if (job->epoch == epoch_) job->queue->Post([this, job] { Complete(*job); });
      },
      true);
  return job->op;
}

// On the game thread.
void ReviewApi::Complete(const Job& job) {
  {
    std::lock_guard lock(mutex_);
    // Checked again because Shutdown may have run after the post, while this call sat in the
    // queue. The operation is then left undone. The lock is let go before anything below runs.
    if (job.epoch != epoch_) return;
  }
  if (job.error != ReviewErrorCode::NoError)
    Log(Format("Review: {0} ended with {1}", job.kind == Kind::Request ? "request" : "launch",
               ReviewErrorName(job.error)));
  // One dialog at a time: a launch while one is open ends at once, as if the platform had
  // decided not to show it again.
  if (job.kind == Kind::Launch && job.error == ReviewErrorCode::NoError && job.def.showDialog &&
      !dialog_) {
    // The operation stays unfinished here; the dialog now holds it and ends it on closing.
    dialog_ = &RatingDialog::Show(job.op);
    return;
  }
  job.op->Finish(job.error, job.issued);
}

void ReviewApi::Shutdown() {
  {
    std::lock_guard lock(mutex_);
    // Moved on before the worker stops, so a task that is already running posts nothing.
    ++epoch_;
  }
  // Called with the mutex free: a running task locks it for its epoch check, and holding it here
  // would keep that task from ending while Shutdown waits for it.
  worker_.Shutdown();
}

void ReviewApi::Reset() {
  // Must come before the lock below, as Shutdown takes the same non-recursive mutex. The epoch is
  // not put back to 1, so callbacks queued earlier still count as old.
  Shutdown();
  std::lock_guard lock(mutex_);
  def_ = ReviewApiDef{};
  applicationId_ = kDefaultApplicationId;
  nextToken_ = 1;
  liveTokens_.clear();
  requests_ = launches_ = 0;
  dialog_.Reset();
}

// ---------------------------------------------------------------- the rating dialog

namespace {

constexpr Color kShade{0, 0, 0, 0.55f};
constexpr Color kPanel{0.98f, 0.96f, 0.9f, 1};
constexpr Color kInk{0.16f, 0.14f, 0.2f, 1};
constexpr Color kStarOff{0.72f, 0.7f, 0.68f, 1};
constexpr Color kStarOn{1, 0.74f, 0.1f, 1};
constexpr Color kAccent{0.2f, 0.55f, 0.95f, 1};

// A rounded button coloured `fill`, its caption in `style`.
Button& DialogButton(Object& parent, const char* name, Vec2 center, Vec2 size, Color fill,
                     const char* caption, const ui::TextStyle& style) {
  // The corner value follows the height: a button 110 high gets 33.
  return ui::TextButton(parent, name, ui::Centered(center, size), {"", fill, size.y * 0.3f},
                        caption, style);
}

}  // namespace

INK_COMPONENT(RatingDialog) {
  // Show binds the buttons to these methods by name, so a name changed here must change there too.
  t.Method("Choose", &RatingDialog::Choose)
      .Method("Submit", &RatingDialog::Submit)
      .Method("NotNow", &RatingDialog::NotNow);
}

RatingDialog& RatingDialog::Show(ReviewOperationPtr launch) {
  Runtime& rt = Runtime::Get();
  rt.BeginConstruction();
  Object& root = rt.CreateObject("RatingDialog");
  rt.DontDestroyOnLoad(root);
  ui::Overlay(root, 10000);  // over every game screen
  RatingDialog* dialog = root.AddComponent<RatingDialog>();
  dialog->launch_ = std::move(launch);

  // The shade catches taps, so the game underneath waits for the answer.
  Object& shade = ui::Box(root, "Shade", ui::Fill(), kShade).object();
  Object& panel = ui::Box(shade, "Panel", ui::Centered({0, 0}, {900, 620}), kPanel, 48).object();
  ui::Label(panel, "Title", ui::Centered({0, 220}, {820, 90}), "Enjoying Inkfall?",
            {64, kInk, true});
  ui::Label(panel, "Prompt", ui::Centered({0, 130}, {820, 70}), "Tap a star to rate the game.",
            {40, kInk});
  for (int star = 1; star <= kStars; ++star) {
    std::string name = "Star" + std::to_string(star);
    // Star 3 sits in the middle: the centres run from -300 to 300 in steps of 150, leaving gaps of
    // 20 between boxes 130 wide.
    Button& b = DialogButton(panel, name.c_str(), {float(star - 3) * 150, 0}, {130, 130},
                             Color{0, 0, 0, 0}, "\u2605", {110, kStarOff});
    b.onClick.push_back(MethodBinding{root.ref(), "RatingDialog", "Choose", star});
    // Pushed in star order, which starButton relies on to turn a number into an index.
    dialog->starObjects_.push_back(b.objectRef());
  }
  Button& notNow =
      DialogButton(panel, "NotNow", {-200, -200}, {340, 110}, kStarOff, "Not now", {44, kInk});
  notNow.onClick.push_back(MethodBinding{root.ref(), "RatingDialog", "NotNow", {}});
  Button& submit =
      DialogButton(panel, "Submit", {200, -200}, {340, 110}, kAccent, "Submit", {44, kPanel});
  submit.onClick.push_back(MethodBinding{root.ref(), "RatingDialog", "Submit", {}});
  // Nothing is chosen yet; Paint turns it on after the first valid choice.
  submit.interactable = false;
  dialog->notNow_ = notNow.objectRef();
  dialog->submit_ = submit.objectRef();
  root.AddComponent<Closable>()->closeButton = Ref<PointerTarget>(&notNow);  // Esc or B: "Not now"
  rt.EndConstruction();
  Log("Review: showing the rating dialog");
  return *dialog;
}

Button* RatingDialog::starButton(int star) const {
  // Bounded by the buttons built so far rather than kStars, so star 3 reads index 2 only once it
  // exists.
  if (star < 1 || star > int(starObjects_.size())) return nullptr;
  Object* o = starObjects_[size_t(star - 1)].get();
  return o ? o->GetComponent<Button>() : nullptr;
}

Button* RatingDialog::submitButton() const {
  Object* o = submit_.get();
  return o ? o->GetComponent<Button>() : nullptr;
}

Button* RatingDialog::notNowButton() const {
  Object* o = notNow_.get();
  return o ? o->GetComponent<Button>() : nullptr;
}

void RatingDialog::Choose(int star) {
  if (star < 1 || star > kStars) return;
  // A later tap replaces the choice, up or down, until the dialog closes.
  stars = star;
  Paint();
}

void RatingDialog::Paint() {
  // Lights each star up to the choice: with stars at 3, stars 1 to 3 turn on and 4 and 5 off. A
  // button or caption that cannot be found is skipped.
  for (int star = 1; star <= kStars; ++star)
    if (Button* b = starButton(star))
      if (Transform* caption = b->object().transform().Find("Label"))
        if (Text* text = caption->object().GetComponent<Text>())
          text->color = star <= stars ? kStarOn : kStarOff;
  if (Button* b = submitButton()) b->interactable = stars > 0;
}

void RatingDialog::Submit() {
  // Guards direct calls as well, since the disabled button only covers taps.
  if (stars == 0) return;
  Log(Format("Review: the player gave {0} stars", stars));
  Close();
}

void RatingDialog::NotNow() {
  Log("Review: the player chose not now");
  Close();
}

void RatingDialog::Close() {
  // Submit and NotNow both end here with NoError, so the operation does not tell them apart.
  // Dropping launch_ before Destroy leaves OnDestroy nothing to finish.
  if (launch_) launch_->Finish(ReviewErrorCode::NoError);
  launch_.reset();
  Runtime::Get().Destroy(objectRef());
}

// Destroyed without an answer (the game quit, a tool cleared the scene): the launch still
// ends, so nobody waits for it forever.
void RatingDialog::OnDestroy() {
  if (launch_) launch_->Finish(ReviewErrorCode::NoError);
  launch_.reset();
}

}  // namespace ink
