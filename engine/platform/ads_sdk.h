#pragma once
// Local stand-in for a mobile rewarded-video network.
//
// It behaves like the real kind: a load takes a while and completes on the network's own
// thread; every ad event (opened, impression, paid, reward, clicked, closed, failed to open)
// is raised on that thread too, never inside the game's call. (A headless run raises them
// between two frames on the game thread instead, as a TimedWorker task; handlers treat them as
// foreign either way and only post.) Showing an ad puts a full-screen
// video overlay on screen: a countdown the player can watch to the end (the reward) or close
// early (nothing). The countdown runs on the game's real clock, so it goes on while the game
// is paused and a headless run on a virtual clock plays it the same way every time.
//
// Tests reach every path a real network can take: a failed load, a load with neither ad nor
// error, an ad that refuses to show, a video that fails to open, a player who closes early.
//
// Threads: Load/Show/Destroy and the player's actions come from the game thread; handlers are
// called on the network's thread with no lock held. Work that will call back soon holds a
// work token on the game's main-thread queue, so headless runs wait for it. Shutdown() (or
// Reset()) must run before the runtime that asked for anything is destroyed.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/platform/timed_worker.h"
#include "engine/ui/ui_builder.h"

namespace ink {

class Text;
class Image;
class RectTransform;
class AdsSdk;

struct AdError {
  int code = 0;
  std::string message;
};

// What an impression earned, as the network reports it.
struct AdValue {
  int64_t valueMicros = 0;  // millionths of the currency unit
  std::string currencyCode;
};

struct AdReward {
  double amount = 0;
  std::string type;
};

enum class AdapterState { NotReady = 0, Ready = 1 };

struct AdRequest {};  // a default request: no targeting, no extras

// What the next loads do (taken when a load is asked for).
enum class AdLoadBehaviour {
  Fill,         // an ad after the load delay
  Fail,         // an error after the load delay
  NoAdNoError,  // neither, as a confused network sometimes reports
};

// What the next shows do (taken when CanShowAd/Show is asked).
enum class AdShowBehaviour {
  Play,               // the video plays; the player closes it after the end
  RefuseToShow,       // CanShowAd() answers false
  FailToOpen,         // Show() raises failed-to-open instead of opening
  PlayerClosesEarly,  // the stand-in player closes the video halfway through
};

struct AdsSdkDef {
  double initDelaySeconds = 0.2;  // real seconds until initialisation reports its adapters
  double loadDelaySeconds = 0.8;  // real seconds a load takes
  double videoSeconds = 5;        // length of a rewarded video (its countdown), real seconds
  // The stand-in player closes a finished video this long after its end; below 0 the video
  // waits for a tap on its close button.
  double autoCloseSeconds = -1;
  AdReward reward{1, "Reward"};
  AdValue paid{15000, "USD"};
  std::vector<std::pair<std::string, AdapterState>> adapters{
      {"InkfallLocalVideo", AdapterState::Ready}};
};

// Counts of what the network has done since start (or Reset); tests read them.
struct AdsSdkStats {
  int initializations = 0;
  int loadsRequested = 0;
  int loadsFilled = 0;
  int loadsFailed = 0;  // errors and empty reports both
  int shows = 0;        // videos put on screen
  int opened = 0;
  int rewards = 0;  // reward handlers called
  int closed = 0;
  int failedToOpen = 0;
  int clicks = 0;
};

// One loaded rewarded ad. Made by the network; the game holds it by shared pointer.
class RewardedAd : public std::enable_shared_from_this<RewardedAd> {
 public:
  uint64_t serial() const { return serial_; }  // 1, 2, 3... in load order
  const std::string& adUnitId() const { return adUnitId_; }
  // The network's description of where the ad came from; may be empty.
  std::string ResponseInfo() const;

  // False once shown, destroyed, or while the network refuses.
  bool CanShowAd() const;
  // Game thread. The reward handler is called on the network's thread when the video has
  // been watched to its end.
  void Show(std::function<void(const AdReward&)> onReward);
  // Releases the ad; a video already on screen plays on.
  void Destroy();
  bool destroyed() const;

  // Event handlers; set from any thread, called on the network's thread.
  void OnAdPaid(std::function<void(const AdValue&)> fn);
  void OnAdImpressionRecorded(std::function<void()> fn);
  void OnAdClicked(std::function<void()> fn);
  void OnAdFullScreenContentOpened(std::function<void()> fn);
  void OnAdFullScreenContentClosed(std::function<void()> fn);
  // The error may be missing.
  void OnAdFullScreenContentFailed(std::function<void(const AdError*)> fn);

 private:
  friend class AdsSdk;
  struct Handlers {
    std::function<void(const AdValue&)> paid;
    std::function<void()> impression, clicked, opened, closed;
    std::function<void(const AdError*)> failed;
    std::function<void(const AdReward&)> reward;
  };
  RewardedAd(AdsSdk& sdk, uint64_t serial, std::string adUnitId, std::string responseInfo)
      : sdk_(sdk),
        serial_(serial),
        adUnitId_(std::move(adUnitId)),
        responseInfo_(std::move(responseInfo)) {}
  AdsSdk& sdk_;
  const uint64_t serial_;
  const std::string adUnitId_;
  const std::string responseInfo_;
  // Guarded by the network's mutex.
  Handlers handlers_;
  bool shown_ = false;
  bool destroyed_ = false;
};

class RewardedVideoOverlay;

class AdsSdk {
 public:
  using AdapterMap = std::map<std::string, AdapterState>;
  using InitCallback = std::function<void(const AdapterMap&)>;
  // Exactly one of ad and error is set, except for NoAdNoError, where neither is.
  using LoadCallback = std::function<void(std::shared_ptr<RewardedAd> ad, const AdError* error)>;

  static AdsSdk& Instance();  // one per process

  AdsSdk() = default;
  AdsSdk(const AdsSdk&) = delete;
  AdsSdk& operator=(const AdsSdk&) = delete;

  void Configure(const AdsSdkDef& def);
  AdsSdkDef Settings() const;
  void SetLoadBehaviour(AdLoadBehaviour behaviour);
  void SetShowBehaviour(AdShowBehaviour behaviour);

  // Game thread (they need a current runtime). Callbacks come later on the network's thread.
  void Initialize(InitCallback done);
  void LoadRewarded(const std::string& adUnitId, const AdRequest& request, LoadCallback done);

  // A video is on screen.
  bool IsShowing() const;
  AdsSdkStats Stats() const;
  // True when called from the network's own thread (tests check where handlers ran; headless,
  // they run on the game thread, see TimedWorker).
  bool OnSdkThread() const;

  // Drops everything not yet raised, joins the network's thread, gives back work tokens.
  // Settings and counts stay; the next request starts the thread again.
  void Shutdown();
  // Shutdown(), then default settings, behaviours and zero counts.
  void Reset();

 private:
  friend class RewardedAd;
  friend class RewardedVideoOverlay;
  bool CanShow(const RewardedAd& ad) const;
  void Show(std::shared_ptr<RewardedAd> ad, std::function<void(const AdReward&)> onReward);
  // From the overlay, on the game thread.
  void VideoWatched(std::shared_ptr<RewardedAd> ad);
  void VideoClicked(std::shared_ptr<RewardedAd> ad);
  void VideoClosed(std::shared_ptr<RewardedAd> ad);
  void RaiseFailed(std::shared_ptr<RewardedAd> ad, AdError error, bool holdToken);

  mutable std::mutex mutex_;
  AdsSdkDef def_;
  AdLoadBehaviour loadBehaviour_ = AdLoadBehaviour::Fill;
  AdShowBehaviour showBehaviour_ = AdShowBehaviour::Play;
  AdsSdkStats stats_;
  uint64_t nextSerial_ = 1;
  bool showing_ = false;
  // The network's thread. Last, so it is joined before the state its tasks use goes.
  TimedWorker worker_;
};

// The full-screen video the network puts up while an ad plays. It lives in the kept-across-
// loads scene, so a scene change behind it does not take it down, and it sets no time scale:
// what the game does under it goes on as it would.
class RewardedVideoOverlay : public Component {
 public:
  void Update() override;
  void OnDestroy() override;

  double secondsLeft() const;
  bool watchedToEnd() const { return watched_; }
  // The player's close button; before the end it forfeits the reward.
  void Close();
  // The player's "learn more" button.
  void Click();

 private:
  friend class AdsSdk;
  void Build(double videoSeconds, double autoCloseSeconds, bool closesEarly);
  void ShowProgress();

  std::shared_ptr<RewardedAd> ad_;
  double length_ = 5;   // real seconds
  double elapsed_ = 0;  // real seconds on screen
  double autoClose_ = -1;
  bool closesEarly_ = false;
  bool watched_ = false;
  bool closed_ = false;
  Ref<Text> countdown_;
  Ref<Image> closeIcon_;
  ui::ProgressBar progress_;
  std::vector<Ref<RectTransform>> shapes_;
};

}  // namespace ink
