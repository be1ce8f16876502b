#include "game/services/mediation_manager.h"

#include <mutex>
#include <optional>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/services/analytics_switch.h"
#include "game/services/reward_receivers.h"

namespace ink {

INK_COMPONENT(MediationManager) {
  t.Method("ShowRewardedAd", &MediationManager::ShowRewardedAd);
  t.Method("RequestRewardedAd", &MediationManager::RequestRewardedAd);
  t.Method("DestroyRewardedAd", &MediationManager::DestroyRewardedAd);
  t.Method("LogResponseInfoRewarded", &MediationManager::LogResponseInfoRewarded);
}

Ref<MediationManager> MediationManager::instance;

AnalyticsSwitchField::operator bool() const {
  return AnalyticsEnabled();
}

AnalyticsSwitchField& AnalyticsSwitchField::operator=(bool on) {
  SetAnalyticsEnabled(on);
  return *this;
}

// Handed to the network's threads: posts onto the frame loop of the runtime the broker lives
// in, until the broker is gone (its runtime may be gone right after).
struct MediationManager::Link {
  explicit Link(MainThreadQueue* q) : queue(q) {}
  bool Post(std::function<void()> fn) {
    std::lock_guard lock(mutex);
    if (!queue) return false;
    queue->Post(std::move(fn));
    return true;
  }
  void Close() {
    std::lock_guard lock(mutex);
    queue = nullptr;
  }
  std::mutex mutex;
  MainThreadQueue* queue;
};

std::shared_ptr<MediationManager::Link> MediationManager::LinkToGame() {
  if (!*link_) *link_ = std::make_shared<Link>(&Runtime::Get().mainThread());
  return *link_;
}

void MediationManager::Reflect(FieldVisitor& v) {
  bool analytics = showAnalytics;
  v("showAnalytics", analytics);
  if (analytics != bool(showAnalytics)) showAnalytics = analytics;
  v("_RewardedAdUnitId", _RewardedAdUnitId);
}

void MediationManager::Awake() {
  // Empty, or left behind by a broker that is gone.
  if (!instance) {
    instance = this;
    DontDestroyOnLoad(object());
  }
}

void MediationManager::Start() {
  // A later copy (its scene loaded again) takes no part: everything goes through the first.
  if (instance.get() != this) return;
  // Does not wait for the network's initialisation.
  RequestRewardedAd();
}

void MediationManager::OnDestroy() {
  if (*link_) (*link_)->Close();
  // The broker lives as long as the game: past it, nothing may still call back into a
  // runtime that is about to go.
  if (instance.get() == this) AdsSdk::Instance().Shutdown();
}

void MediationManager::OnApplicationQuit() {
  // Answers would come after the game is gone.
  if (instance.get() == this) AdsSdk::Instance().Shutdown();
}

void MediationManager::RequestRewardedAd() {
  if (_rewardedAd) DestroyRewardedAd();
  Log("Loading rewarded ad.");
  std::shared_ptr<Link> link = LinkToGame();
  Ref<MediationManager> self(this);
  AdsSdk::Instance().LoadRewarded(
      _RewardedAdUnitId, AdRequest{},
      [link, self](std::shared_ptr<RewardedAd> ad, const AdError* error) {
        // On the network's thread: carry the result to the frame loop before it meets the slot.
        std::optional<AdError> err;
        if (error) err = *error;
        link->Post([self, ad = std::move(ad), err] {
          if (MediationManager* m = self.get()) m->OnRewardedAdLoaded(ad, err ? &*err : nullptr);
        });
      });
}

void MediationManager::OnRewardedAdLoaded(std::shared_ptr<RewardedAd> ad, const AdError* error) {
  if (error) {
    LogError("Rewarded ad failed to load an ad with error : " + error->message);
    return;
  }
  if (!ad) {
    LogError("Unexpected error: Rewarded load event fired with null ad and null error.");
    return;
  }
  Log("Rewarded ad loaded with response : " + ad->ResponseInfo());
  // Replaces whatever was held without releasing it: a second load in flight wins.
  _rewardedAd = ad;
  RegisterEventHandlers(std::move(ad));
}

void MediationManager::DestroyRewardedAd() {
  if (!_rewardedAd) return;
  Log("Destroying rewarded ad.");
  _rewardedAd->Destroy();
  _rewardedAd.reset();
}

void MediationManager::ShowRewardedAd() {
  if (_rewardedAd && _rewardedAd->CanShowAd()) {
    Log("Showing rewarded ad.");
    std::shared_ptr<Link> link = LinkToGame();
    Ref<MediationManager> self(this);
    _rewardedAd->Show([link, self](const AdReward& reward) {
      // On the network's thread: log, and hand the dispatch to the frame loop, where it is
      // scheduled on the real clock so a paused game still gets it.
      Log(Format("Rewarded ad granted a reward: {0} {1}", reward.amount, reward.type));
      link->Post([self] {
        if (MediationManager* m = self.get())
          m->Invoke([self] { self->AllRewardedAds_Success(); }, kRewardDispatchDelay, Clock::Real);
      });
    });
    return;
  }
  LogError("Rewarded ad is not ready yet.");
  RequestRewardedAd();
}

void MediationManager::LogResponseInfoRewarded() {
  if (_rewardedAd) Log(_rewardedAd->ResponseInfo());
}

void MediationManager::AllRewardedAds_Success() {
  Log("rewarded callback called");
  RewardReceivers::Deliver();
}

void MediationManager::RegisterEventHandlers(std::shared_ptr<RewardedAd> ad) {
  std::shared_ptr<Link> link = LinkToGame();
  Ref<MediationManager> self(this);
  // The ones that only log do it on the network's thread; they touch nothing of the game.
  ad->OnAdPaid([](const AdValue& value) {
    Log(Format("Rewarded ad paid {0} {1}.", value.valueMicros, value.currencyCode));
  });
  ad->OnAdImpressionRecorded([] { Log("Rewarded ad recorded an impression."); });
  ad->OnAdClicked([] { Log("Rewarded ad was clicked."); });
  ad->OnAdFullScreenContentOpened([] { Log("Rewarded ad full screen content opened."); });
  ad->OnAdFullScreenContentClosed([link, self] {
    link->Post([self] {
      if (MediationManager* m = self.get()) m->OnAdClosed();
    });
  });
  ad->OnAdFullScreenContentFailed([](const AdError* error) {
    // The slot keeps the same ad; the next request lets the network decide about it.
    LogError("Rewarded ad failed to open full screen content with error : " +
             (error ? error->message : std::string()));
  });
}

void MediationManager::OnAdClosed() {
  RequestRewardedAd();
  Log("Rewarded ad full screen content closed.");
}

}  // namespace ink
