#pragma once
// The one place the game deals with rewarded videos. Screens write their own reward number
// and call MediationManager::instance->ShowRewardedAd(); when the player has watched a video
// to its end, the broker hands the news, 0.15 s of real time later and on the frame loop, to
// the first live scene manager (see reward_receivers.h), which pays by its reward number.
// It keeps one ad loaded ahead and loads the next as soon as a video closes.
//
// The ads network calls back on its own thread. Handlers that only log do so there; the ones
// that touch the ad slot (load, close) are posted to the frame loop first, so every read and
// write of _rewardedAd, and every call made on the held ad, happens on the game thread.
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/transient.h"
#include "engine/platform/ads_sdk.h"

namespace ink {

// The game-wide analytics switch seen as a field of the broker: reading and writing it goes
// straight to the one flag the level flows test, so the two can never disagree.
struct AnalyticsSwitchField {
  operator bool() const;  // NOLINT: reads like the plain bool it stands for
  AnalyticsSwitchField& operator=(bool on);
};

class MediationManager : public Component {
 public:
  // The first broker that woke; later copies leave it alone.
  static Ref<MediationManager> instance;
  // Real seconds from the network's reward report to the manager hearing of it.
  static constexpr double kRewardDispatchDelay = 0.15;
  static constexpr const char* kDefaultRewardedAdUnitId = "inkfall-rewarded-video-main";

  AnalyticsSwitchField showAnalytics;  // default true; see analytics_switch.h
  std::shared_ptr<RewardedAd> _rewardedAd;
  std::string _RewardedAdUnitId = kDefaultRewardedAdUnitId;  // a setting

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnApplicationQuit() override;
  void Reflect(FieldVisitor& v) override;

  void ShowRewardedAd();
  void RequestRewardedAd();
  void DestroyRewardedAd();
  void LogResponseInfoRewarded();
  void AllRewardedAds_Success();

 private:
  struct Link;
  std::shared_ptr<Link> LinkToGame();
  void RegisterEventHandlers(std::shared_ptr<RewardedAd> ad);
  void OnRewardedAdLoaded(std::shared_ptr<RewardedAd> ad, const AdError* error);
  void OnAdClosed();

  // How handlers on the network's thread reach this broker on the frame loop; not copied.
  Transient<std::shared_ptr<Link>> link_;
};

}  // namespace ink
