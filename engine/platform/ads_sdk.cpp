/*
 * Runs a local rewarded-ad network: loads succeed or fail by setting, and a shown ad is an overlay
 * drawn with the game's own UI. Load results and ad events reach the game through jobs scheduled
 * on worker_, not from inside the call that caused them. The overlay keeps the time and reports
 * watched, clicked and closed to AdsSdk, which turns each into a job that calls the ad's handler.
 * One mutex guards the SDK's settings and counters as well as every ad's flags and handlers. Jobs
 * copy what they need under it and call out after releasing it, so a handler may use the ad or the
 * SDK again.
 */
#include "engine/platform/ads_sdk.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/closable.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_builder.h"

namespace ink {

// ---------------------------------------------------------------- the ad

std::string RewardedAd::ResponseInfo() const {
  return responseInfo_;
}

bool RewardedAd::CanShowAd() const {
  // The answer can go stale, since the lock is released on return; Show makes its own checks.
  return sdk_.CanShow(*this);
}

bool RewardedAd::destroyed() const {
  std::lock_guard lock(sdk_.mutex_);
  return destroyed_;
}

void RewardedAd::Show(std::function<void(const AdReward&)> onReward) {
  // The network keeps the ad alive for as long as its video runs.
  sdk_.Show(shared_from_this(), std::move(onReward));
}

void RewardedAd::Destroy() {
  std::lock_guard lock(sdk_.mutex_);
  // Only sets a flag that CanShow and Show look at. A video already running goes on, and its
  // handlers still fire.
  destroyed_ = true;
}

void RewardedAd::OnAdPaid(std::function<void(const AdValue&)> fn) {
  std::lock_guard lock(sdk_.mutex_);
  // Each setter replaces the previous handler. Jobs read the handler when they run, so one set
  // after Show still counts if the job has not started.
  handlers_.paid = std::move(fn);
}
void RewardedAd::OnAdImpressionRecorded(std::function<void()> fn) {
  std::lock_guard lock(sdk_.mutex_);
  handlers_.impression = std::move(fn);
}
void RewardedAd::OnAdClicked(std::function<void()> fn) {
  std::lock_guard lock(sdk_.mutex_);
  handlers_.clicked = std::move(fn);
}
void RewardedAd::OnAdFullScreenContentOpened(std::function<void()> fn) {
  std::lock_guard lock(sdk_.mutex_);
  handlers_.opened = std::move(fn);
}
void RewardedAd::OnAdFullScreenContentClosed(std::function<void()> fn) {
  std::lock_guard lock(sdk_.mutex_);
  handlers_.closed = std::move(fn);
}
void RewardedAd::OnAdFullScreenContentFailed(std::function<void(const AdError*)> fn) {
  std::lock_guard lock(sdk_.mutex_);
  handlers_.failed = std::move(fn);
}

// ---------------------------------------------------------------- the network

AdsSdk& AdsSdk::Instance() {
  static AdsSdk sdk;
  return sdk;
}

void AdsSdk::Configure(const AdsSdkDef& def) {
  std::lock_guard lock(mutex_);
  def_ = def;
}

AdsSdkDef AdsSdk::Settings() const {
  std::lock_guard lock(mutex_);
  return def_;
}

void AdsSdk::SetLoadBehaviour(AdLoadBehaviour behaviour) {
  std::lock_guard lock(mutex_);
  loadBehaviour_ = behaviour;
}

void AdsSdk::SetShowBehaviour(AdShowBehaviour behaviour) {
  std::lock_guard lock(mutex_);
  showBehaviour_ = behaviour;
}

bool AdsSdk::IsShowing() const {
  std::lock_guard lock(mutex_);
  return showing_;
}

AdsSdkStats AdsSdk::Stats() const {
  std::lock_guard lock(mutex_);
  return stats_;
}

bool AdsSdk::OnSdkThread() const {
  return worker_.OnWorkerThread();
}

void AdsSdk::Shutdown() {
  // Called before the lock is taken, because jobs on the worker take the same mutex and could not
  // finish while it was held here.
  worker_.Shutdown();
  std::lock_guard lock(mutex_);
  showing_ = false;
}

void AdsSdk::Reset() {
  // Shutdown locks the mutex itself, so it must return before the lock below. With the worker
  // stopped first, the defaults are restored after its jobs rather than among them.
  Shutdown();
  std::lock_guard lock(mutex_);
  def_ = AdsSdkDef{};
  loadBehaviour_ = AdLoadBehaviour::Fill;
  showBehaviour_ = AdShowBehaviour::Play;
  stats_ = AdsSdkStats{};
  nextSerial_ = 1;
}

void AdsSdk::Initialize(InitCallback done) {
  double delay;
  {
    std::lock_guard lock(mutex_);
    // The delay is fixed when Initialize is called, but the adapter list is read when the job
    // runs, so a Configure in between changes the list and not the wait.
    delay = def_.initDelaySeconds;
  }
  worker_.Schedule(
      delay,
      [this, done = std::move(done)] {
        AdapterMap adapters;
        {
          std::lock_guard lock(mutex_);
          for (const auto& [name, state] : def_.adapters) adapters[name] = state;
          ++stats_.initializations;
        }
        if (done) done(adapters);
      },
      true);
}

// The load behaviour is captured at the request, so a later SetLoadBehaviour does not affect loads
// under way. An empty ad unit id fails whatever the behaviour. A behaviour other than Fail or Fill
// yields neither ad nor error: it counts as failed and the callback receives two nulls.
void AdsSdk::LoadRewarded(const std::string& adUnitId, const AdRequest&, LoadCallback done) {
  double delay;
  AdLoadBehaviour behaviour;
  {
    std::lock_guard lock(mutex_);
    delay = def_.loadDelaySeconds;
    behaviour = loadBehaviour_;
    ++stats_.loadsRequested;
  }
  worker_.Schedule(
      delay,
      [this, adUnitId, behaviour, done = std::move(done)] {
        std::shared_ptr<RewardedAd> ad;
        std::optional<AdError> error;
        {
          std::lock_guard lock(mutex_);
          if (adUnitId.empty()) {
            error = AdError{1, "Invalid request: the ad unit identifier is empty."};
          } else if (behaviour == AdLoadBehaviour::Fail) {
            error = AdError{3, "No fill: the network has no ad for " + adUnitId + " right now."};
          } else if (behaviour == AdLoadBehaviour::Fill) {
            // Only filled loads use up a serial, so ads are numbered without gaps.
            uint64_t serial = nextSerial_++;
            ad.reset(new RewardedAd(*this, serial, adUnitId,
                                    Format("InkfallLocalVideo ad {0} for {1}", serial, adUnitId)));
          }
          if (ad)
            ++stats_.loadsFilled;
          else
            ++stats_.loadsFailed;
        }
        // The error lives in this job, so its pointer is good only during the callback.
        if (done) done(ad, error ? &*error : nullptr);
      },
      true);
}

bool AdsSdk::CanShow(const RewardedAd& ad) const {
  std::lock_guard lock(mutex_);
  // Does not look at showing_ or FailToOpen, so Show can still refuse an ad for which this
  // returned true.
  return !ad.shown_ && !ad.destroyed_ && showBehaviour_ != AdShowBehaviour::RefuseToShow;
}

void AdsSdk::RaiseFailed(std::shared_ptr<RewardedAd> ad, AdError error, bool holdToken) {
  worker_.Schedule(
      0,
      [this, ad, error] {
        std::function<void(const AdError*)> failed;
        {
          std::lock_guard lock(mutex_);
          ++stats_.failedToOpen;
          // The handler is looked up when the job runs; the error is captured by value and
          // outlives the call that raised it.
          failed = ad->handlers_.failed;
        }
        if (failed) failed(&error);
      },
      holdToken);
}

void AdsSdk::Show(std::shared_ptr<RewardedAd> ad, std::function<void(const AdReward&)> onReward) {
  AdShowBehaviour behaviour;
  double length, autoClose;
  std::optional<AdError> refused;
  {
    std::lock_guard lock(mutex_);
    behaviour = showBehaviour_;
    length = def_.videoSeconds;
    autoClose = def_.autoCloseSeconds;
    // The first matching reason wins, so a destroyed ad that was also shown reports code 4, not 5.
    if (ad->destroyed_)
      refused = AdError{4, "The ad was destroyed before it was shown."};
    else if (ad->shown_)
      refused = AdError{5, "The ad has already been shown."};
    else if (showing_)
      refused = AdError{6, "Another ad is already on screen."};
    else if (behaviour == AdShowBehaviour::RefuseToShow)
      refused = AdError{7, "The ad is not ready to be shown."};
    else if (behaviour == AdShowBehaviour::FailToOpen)
      refused = AdError{8, "The video player could not open."};
    // The flags are set under the same lock as the checks, so two calls cannot both pass. A
    // refused ad is not marked as shown and may be tried again.
    if (!refused) {
      ad->shown_ = true;
      ad->handlers_.reward = std::move(onReward);
      showing_ = true;
      ++stats_.shows;
    }
  }
  if (refused) {
    RaiseFailed(ad, *refused, true);
    return;
  }

  Runtime& rt = Runtime::Get();
  Object& root = rt.CreateObject("RewardedVideoOverlay", rt.persistentScene());
  auto* overlay = root.AddComponent<RewardedVideoOverlay>();
  // The overlay's shared_ptr keeps the ad alive while the video runs, even if the game drops its
  // own. It is set before Update can run and pass it on.
  overlay->ad_ = ad;
  overlay->Build(length, autoClose, behaviour == AdShowBehaviour::PlayerClosesEarly);

  // On screen now: the network reports it opened, counted and paid, in that order.
  worker_.Schedule(
      0,
      [this, ad] {
        std::function<void()> opened, impression;
        std::function<void(const AdValue&)> paid;
        AdValue value;
        {
          // One lock covers all three handlers and the paid value, so they are a consistent set
          // even if the game changes handlers meanwhile.
          std::lock_guard lock(mutex_);
          ++stats_.opened;
          opened = ad->handlers_.opened;
          impression = ad->handlers_.impression;
          paid = ad->handlers_.paid;
          value = def_.paid;
        }
        if (opened) opened();
        if (impression) impression();
        if (paid) paid(value);
      },
      true);
}

// The reward is tied to watching, not closing: the overlay calls this once, when the full length
// has passed. The amount comes from the settings in force when the job runs.
void AdsSdk::VideoWatched(std::shared_ptr<RewardedAd> ad) {
  worker_.Schedule(
      0,
      [this, ad] {
        std::function<void(const AdReward&)> reward;
        AdReward amount;
        {
          std::lock_guard lock(mutex_);
          reward = ad->handlers_.reward;
          amount = def_.reward;
          ++stats_.rewards;
        }
        if (reward) reward(amount);
      },
      true);
}

void AdsSdk::VideoClicked(std::shared_ptr<RewardedAd> ad) {
  worker_.Schedule(
      0,
      [this, ad] {
        std::function<void()> clicked;
        {
          std::lock_guard lock(mutex_);
          ++stats_.clicks;
          clicked = ad->handlers_.clicked;
        }
        if (clicked) clicked();
      },
      true);
}

void AdsSdk::VideoClosed(std::shared_ptr<RewardedAd> ad) {
  {
    std::lock_guard lock(mutex_);
    // Cleared at once and not in the job, so another ad can be shown before the closed handler has
    // run.
    showing_ = false;
  }
  worker_.Schedule(
      0,
      [this, ad] {
        std::function<void()> closed;
        {
          std::lock_guard lock(mutex_);
          ++stats_.closed;
          closed = ad->handlers_.closed;
        }
        if (closed) closed();
      },
      true);
}

// ---------------------------------------------------------------- the video on screen

namespace {

constexpr Color kBackdrop{0.06f, 0.07f, 0.12f, 0.97f};
constexpr Color kPanel{0.13f, 0.16f, 0.27f, 1};
constexpr Color kInk{0.98f, 0.96f, 0.9f, 1};
constexpr Color kAccent{1.0f, 0.78f, 0.25f, 1};
constexpr Color kShapeColors[] = {
    {0.95f, 0.42f, 0.36f, 1}, {0.35f, 0.78f, 0.62f, 1}, {0.4f, 0.6f, 0.98f, 1}};

ui::TextStyle Headline(float size, Color color) {
  return {size, color, true, 3, {0, 0, 0, 0.6f}};
}

}  // namespace

void RewardedVideoOverlay::Build(double videoSeconds, double autoCloseSeconds, bool closesEarly) {
  // A negative length becomes 0, which means the reward is due on the first Update.
  length_ = std::max(0.0, videoSeconds);
  autoClose_ = autoCloseSeconds;
  closesEarly_ = closesEarly;

  Object& root = object();
  ui::Overlay(root, 30000);  // above every screen of the game

  // The backdrop catches every tap, so nothing behind the video is pressed by accident.
  ui::Box(root, "Backdrop", ui::Fill(), kBackdrop);

  // The "video": a stage with a few shapes bouncing to a beat.
  Image& stage = ui::Box(root, "Stage", ui::Centered({0, 80}, {900, 900}), kPanel, 48);
  // The stage and its shapes are decoration and do not take taps themselves.
  stage.raycastTarget = false;
  for (int i = 0; i < 3; ++i) {
    Image& shape = ui::Box(stage.object(), "Shape", ui::Centered({0, 0}, {160, 160}),
                           kShapeColors[i], i == 1 ? 80 : 24);
    shape.raycastTarget = false;
    shapes_.push_back(shape.object().GetComponent<RectTransform>());
  }
  ui::Label(stage.object(), "Title", ui::Anchored({0.5f, 1}, {0, -110}, {820, 120}),
            "Ink up your next line!", Headline(64, kInk));

  countdown_ = &ui::Label(root, "Countdown", ui::Anchored({0.5f, 0}, {0, 300}, {900, 110}), "",
                          Headline(56, kAccent));
  progress_ = ui::Bar(root, "ProgressBack", ui::Anchored({0.5f, 0}, {0, 200}, {900, 24}),
                      {1, 1, 1, 0.15f}, kAccent, 12);

  // The button listeners hold this reference and test it before use, as the overlay may be gone by
  // the time one is called.
  Ref<RewardedVideoOverlay> self(this);
  Image& close =
      ui::Picture(root, "CloseButton", ui::Anchored({1, 1}, {-100, -100}, {120, 120}), "ui/close");
  close.preserveAspect = true;
  closeIcon_ = &close;
  Button* closeButton = close.object().AddComponent<Button>();
  closeButton->AddListener([self] {
    if (self) self->Close();
  });
  // Esc or B is the close button; nothing behind the video hears it.
  root.AddComponent<Closable>()->closeButton = Ref<PointerTarget>(closeButton);

  ui::TextButton(root, "LearnMoreButton", ui::Anchored({0.5f, 0}, {0, 470}, {420, 110}),
                 {"ui/button_orange"}, "Learn more", {48, {0.1f, 0.1f, 0.15f, 1}, true}, [self] {
                   if (self) self->Click();
                 });

  ShowProgress();
}

double RewardedVideoOverlay::secondsLeft() const {
  return std::max(0.0, length_ - elapsed_);
}

// The order of the checks matters. With a length of 30 and an auto-close of 5, the reward comes at
// 30 and the overlay closes at 35. When the player closes early, it closes at 15 without a reward,
// and that test comes first so that one long frame past 30 cannot earn it. A negative auto-close
// leaves the overlay open until the button is pressed.
void RewardedVideoOverlay::Update() {
  if (closed_) return;
  // Real time: a paused game does not pause the video.
  elapsed_ += Time::unscaledDeltaTime();
  if (closesEarly_ && !watched_ && elapsed_ >= length_ * 0.5 && length_ > 0) {
    Close();
    return;
  }
  // The small margin absorbs rounding in the summed frame times, so the reward is not a frame
  // late. watched_ makes sure it is reported once.
  if (!watched_ && elapsed_ + 1e-9 >= length_) {
    watched_ = true;
    AdsSdk::Instance().VideoWatched(ad_);
  }
  if (watched_ && autoClose_ >= 0 && elapsed_ >= length_ + autoClose_) {
    Close();
    return;
  }
  ShowProgress();
}

void RewardedVideoOverlay::ShowProgress() {
  // The seconds are rounded up, so 29.2 left reads 30. The tiny subtraction keeps a rounding error
  // just above 29 from reading 30 as well.
  if (Text* t = countdown_.get())
    t->text =
        watched_ ? "Reward earned!" : Format("Reward in {0}", int(std::ceil(secondsLeft() - 1e-9)));
  // A video of no length shows a full bar and avoids the division. While waiting to auto-close,
  // the ratio passed here goes above 1.
  progress_.Show(length_ > 0 ? elapsed_ / length_ : 1.0);
  // Closing early is allowed but quieter until the reward is in.
  if (Image* i = closeIcon_.get()) i->color.a = watched_ ? 1.0f : 0.6f;
  for (size_t i = 0; i < shapes_.size(); ++i) {
    RectTransform* r = shapes_[i].get();
    if (!r) continue;
    // An offset of 2.1 radians puts the shapes about a third of a turn apart. They swing 260 to
    // either side, and the absolute sine makes them bounce between -150 and 110.
    double phase = elapsed_ * 2.2 + double(i) * 2.1;
    r->anchoredPosition = {float(std::cos(phase) * 260),
                           float(std::abs(std::sin(phase * 1.3)) * 260 - 150)};
  }
}

void RewardedVideoOverlay::Click() {
  if (!closed_) AdsSdk::Instance().VideoClicked(ad_);
}

void RewardedVideoOverlay::Close() {
  if (closed_) return;
  // Set before Destroy, so OnDestroy finds the overlay closed and returns, and a second press does
  // not report the close twice.
  closed_ = true;
  AdsSdk::Instance().VideoClosed(ad_);
  Destroy(objectRef());
}

void RewardedVideoOverlay::OnDestroy() {
  // Torn down with the game rather than closed: the network stops showing, raising nothing.
  if (closed_) return;
  closed_ = true;
  std::lock_guard lock(AdsSdk::Instance().mutex_);
  // Without this, showing_ would stay true and Show would refuse every later ad until Shutdown. No
  // job is scheduled, so the closed handler is not called.
  AdsSdk::Instance().showing_ = false;
}

}  // namespace ink
