#include "game/shell/main_menu_script.h"

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/data/data_set.h"
#include "engine/input/input_system.h"
#include "engine/platform/url_opener.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/dts/sound_manager_dts.h"
#include "game/services/mediation_manager.h"
#include "game/services/reward_receivers.h"
#include "game/shell/progress_keys.h"

namespace ink {

INK_COMPONENT(MainMenuScript) {
  t.Method("UpdateCoins", &MainMenuScript::UpdateCoins)
      .Method("ShowBuyPopup", &MainMenuScript::ShowBuyPopup)
      .Method("BuyMode", &MainMenuScript::BuyMode)
      .Method("ShowRewardedVideoToUnlockMode", &MainMenuScript::ShowRewardedVideoToUnlockMode)
      .Method("RewardedVideoComplete", &MainMenuScript::RewardedVideoComplete)
      .Method("GoToGP", &MainMenuScript::GoToGP)
      .Method("Privacy", &MainMenuScript::Privacy)
      .Method("MoreGames", &MainMenuScript::MoreGames)
      .Method("RateUs", &MainMenuScript::RateUs)
      .Method("BuySkin", &MainMenuScript::BuySkin)
      .Method("HidePopup", &MainMenuScript::HidePopup)
      .Method("ShowSettings", &MainMenuScript::ShowSettings)
      .Method("ClosePopup", &MainMenuScript::ClosePopup);
}

namespace {

void SetShown(const ObjectRef& o, bool shown) {
  if (Object* obj = o.get()) obj->SetActive(shown);
}

void SetPressable(const ObjectRef& o) {
  if (Object* obj = o.get())
    if (Button* b = obj->GetComponent<Button>()) b->SetInteractable(true);
}

AudioSource* Sound(Ref<AudioSource> SoundManagerDTS::*which) {
  SoundManagerDTS* sounds = SoundManagerDTS::instance.get();
  return sounds ? (sounds->*which).get() : nullptr;
}

}  // namespace

void MainMenuScript::Reflect(FieldVisitor& v) {
  v("loadingScreen1", loadingScreen1);
  v("loadingScreen2", loadingScreen2);
  v("loadingScreen3", loadingScreen3);
  v("loadingTime", loadingTime);
  v("privacyLink", privacyLink);
  v("rateUsLink", rateUsLink);
  v("moreGamesLink", moreGamesLink);
  v("sdBtn", sdBtn);
  v("monsterBtn", monsterBtn);
  v("sdLock", sdLock);
  v("monsterLock", monsterLock);
  v("unlockedLevelsDTS", unlockedLevelsDTS);
  v("unlockLevelsMonster", unlockLevelsMonster);
  v("limitForModeUnlockSd", limitForModeUnlockSd);
  v("limitForModeUnlockMonster", limitForModeUnlockMonster);
  v("unlockPopupSD", unlockPopupSD);
  v("unlockPopupMonster", unlockPopupMonster);
  v("rewardNum", rewardNum);
  v("totalCoins", totalCoins);
  v("notEnoughCoins", notEnoughCoins);
  v("coinsText", coinsText);
  v("buyPopups", buyPopups);
  v("modePrices", modePrices);
  v("animatedCoins", animatedCoins);
  v("remainingVideosForSD", remainingVideosForSD);
  v("remainingVideosForMonster", remainingVideosForMonster);
  v("remainingVideosForSDText", remainingVideosForSDText);
  v("remainingVideosForMonsterText", remainingVideosForMonsterText);
  v("settingsPanel", settingsPanel);
  v("escapeClosable", escapeClosable);
  v("notice", notice);
  v("noticeText", noticeText);
}

const char* MainMenuScript::SceneForMode(int mode) {
  switch (mode) {
    case 1:
      return "GameplayDTS";
    case 2:
      return "GameplaySD";
    case 3:
      return "GamePlay_TM";
    default:
      return "";
  }
}

std::string MainMenuScript::NoticeForFailedScene(const std::string& scene) {
  for (int mode = 1; mode <= 3; ++mode)
    if (scene == SceneForMode(mode))
      return Format(
          "Mode {0} could not be opened, so here is the menu again. Your progress is safe.", mode);
  return "That screen could not be opened, so here is the menu again. Your progress is safe.";
}

// ---------------------------------------------------------------- start

void MainMenuScript::Awake() {
  // The broker reads the handle when a reward lands; a menu that is gone is passed over.
  RewardReceivers::Bind(RewardReceiver::MainMenuScript, &MainMenuScript::instance,
                        &MainMenuScript::RewardedVideoComplete);
}

void MainMenuScript::Start() {
  instance = this;
  // A mode may have left the game frozen behind a panel.
  Time::SetTimeScale(1);
  if (AudioSource* music = Sound(&SoundManagerDTS::mainMenuSound)) music->Play();

  unlockedLevelsDTS = keys::Read(keys::kCurrentLevelNumberDTS);
  unlockLevelsMonster = keys::Read(keys::kLvlNo);
  remainingVideosForSD = keys::Read(keys::kRemainingVideosForSD);
  remainingVideosForMonster = keys::Read(keys::kRemainingVideosForMonster);
  ShowRemaining();
  UpdateCoins(0);

  // The stored numbers are the next levels to play, so "greater than L" means L are done.
  if (unlockedLevelsDTS > limitForModeUnlockMonster) {
    keys::Write(keys::kMonsterUnlocked, 1);
    if (keys::Read(keys::kHasShownUnlockPopupMonster) == 0) {
      SetShown(unlockPopupMonster, true);
      keys::Write(keys::kHasShownUnlockPopupMonster, 1);
    }
  }
  if (unlockLevelsMonster > limitForModeUnlockSd) {
    keys::Write(keys::kSdUnlocked, 1);
    if (keys::Read(keys::kHasShownUnlockPopup) == 0) {
      SetShown(unlockPopupSD, true);
      keys::Write(keys::kHasShownUnlockPopup, 1);
    }
  }
  if (keys::Read(keys::kSdUnlocked) == 1) {
    SetPressable(sdBtn);
    SetShown(sdLock, false);
  }
  if (keys::Read(keys::kMonsterUnlocked) == 1) {
    SetPressable(monsterBtn);
    SetShown(monsterLock, false);
  }
  // Here because a scene change failed: say so, on top of everything else.
  if (std::optional<SceneLoadFailure> failed = Runtime::Get().TakeSceneLoadFailure())
    ShowNotice(NoticeForFailedScene(failed->scene));
}

void MainMenuScript::ShowNotice(const std::string& text) {
  if (Text* t = noticeText.get()) t->SetText(text);
  SetShown(notice, true);
}

void MainMenuScript::Update() {
  if (Input::GetKeyDown("escape")) CloseTopPopup();
}

// ---------------------------------------------------------------- coins and locks

void MainMenuScript::UpdateCoins(int c) {
  totalCoins = keys::Read(keys::kTotalCoinsDTS) + c;
  keys::Write(keys::kTotalCoinsDTS, totalCoins);
  for (const Ref<Text>& label : coinsText)
    if (Text* t = label.get()) t->SetNumber(totalCoins);
}

void MainMenuScript::ShowBuyPopup(int p) {
  PlayClick();
  if (p < 0 || p >= int(buyPopups.size())) {
    LogError(Format("MainMenuScript: no buy popup {0} ({1} in the scene)", p, buyPopups.size()));
    return;
  }
  SetShown(buyPopups[size_t(p)], true);
}

void MainMenuScript::HidePopup(int p) {
  if (p >= 0 && p < int(buyPopups.size())) SetShown(buyPopups[size_t(p)], false);
}

void MainMenuScript::BuyMode(int n) {
  if (n < 0 || n >= int(modePrices.size())) {
    LogError(Format("MainMenuScript: no price for buy number {0}", n));
    return;
  }
  int price = modePrices[size_t(n)];
  if (totalCoins < price) {
    SetShown(notEnoughCoins, true);
    return;
  }
  UpdateCoins(-price);
  if (n == 2) UnlockMonster();
  if (n == 1) UnlockSd();
  HidePopup(0);
  HidePopup(1);
}

void MainMenuScript::UnlockSd() {
  SetPressable(sdBtn);
  SetShown(sdLock, false);
  keys::Write(keys::kSdUnlocked, 1);
  keys::Write(keys::kHasShownUnlockPopup, 1);
  SetShown(unlockPopupSD, true);
}

void MainMenuScript::UnlockMonster() {
  SetPressable(monsterBtn);
  SetShown(monsterLock, false);
  keys::Write(keys::kMonsterUnlocked, 1);
  keys::Write(keys::kHasShownUnlockPopupMonster, 1);
  SetShown(unlockPopupMonster, true);
}

void MainMenuScript::ShowRemaining() {
  if (Text* t = remainingVideosForSDText.get()) t->SetNumber(remainingVideosForSD);
  if (Text* t = remainingVideosForMonsterText.get()) t->SetNumber(remainingVideosForMonster);
}

// ---------------------------------------------------------------- rewarded videos

void MainMenuScript::ShowRewardedVideoToUnlockMode(int mode) {
  rewardNum = mode;
  if (MediationManager* broker = MediationManager::instance.get()) {
    broker->ShowRewardedAd();
    return;
  }
  LogError("MainMenuScript: no rewarded video broker is running");
}

void MainMenuScript::RewardedVideoComplete() {
  switch (rewardNum) {
    case 3:
      UpdateCoins(kFreeCoinsReward);
      SetShown(animatedCoins, true);
      if (AudioSource* coin = Sound(&SoundManagerDTS::coinSound)) coin->Play();
      StartCoroutine(HideCoinAnimation());
      break;
    case 2:
      RewardVideoTowards(remainingVideosForMonster, remainingVideosForMonsterText,
                         keys::kRemainingVideosForMonster, false);
      break;
    case 1:
      RewardVideoTowards(remainingVideosForSD, remainingVideosForSDText,
                         keys::kRemainingVideosForSD, true);
      break;
    default:
      break;
  }
}

// Counts past zero on purpose: a video watched after the unlock runs the unlock again.
void MainMenuScript::RewardVideoTowards(int& remaining, const Ref<Text>& label,
                                        const keys::Key& key, bool sd) {
  --remaining;
  keys::Write(key, remaining);
  if (Text* t = label.get()) t->SetNumber(remaining);
  if (remaining > 0) return;
  if (sd)
    UnlockSd();
  else
    UnlockMonster();
  HidePopup(0);
  HidePopup(1);
}

// Real time, so the coins fly away even under a paused time scale.
Routine MainMenuScript::HideCoinAnimation() {
  co_await WaitForSecondsRealtime{1};
  SetShown(animatedCoins, false);
  SetShown(notEnoughCoins, false);
}

// ---------------------------------------------------------------- modes and pages

void MainMenuScript::GoToGP(int mode) {
  StartCoroutine(EnterMode(mode));
}

Routine MainMenuScript::EnterMode(int mode) {
  PlayClick();
  AudioSource* music = Sound(&SoundManagerDTS::mainMenuSound);
  if (music) music->Stop();
  const ObjectRef* screens[] = {&loadingScreen1, &loadingScreen2, &loadingScreen3};
  const ObjectRef* screen = mode >= 1 && mode <= 3 ? screens[mode - 1] : nullptr;
  if (screen) SetShown(*screen, true);
  co_await WaitForSecondsRealtime{loadingTime};

  std::string scene = SceneForMode(mode);
  DataSet* data = CurrentDataSet();
  if (!scene.empty() && (!data || data->SceneExists(scene))) {
    LoadScene(scene);
    // A load that works ends this routine with the menu; one that fails leaves us here.
    co_await NextFrame{};
    LogError(
        Format("MainMenuScript: the scene \"{0}\" of mode {1} could not be loaded; back to "
               "the menu",
               scene, mode));
  } else if (scene.empty()) {
    LogError(Format("MainMenuScript: there is no mode {0}", mode));
  } else {
    Log(
        Format("MainMenuScript: the scene \"{0}\" of mode {1} is not in this build yet; back to "
               "the menu",
               scene, mode));
  }
  // Back to the menu as it was: nothing was spent or written on the way in.
  if (screen) SetShown(*screen, false);
  if ((music = Sound(&SoundManagerDTS::mainMenuSound))) music->Play();
  Runtime::Get().TakeSceneLoadFailure();  // answered here
  if (!scene.empty()) ShowNotice(NoticeForFailedScene(scene));
}

void MainMenuScript::Privacy() {
  UrlOpener::Open(privacyLink);
}
void MainMenuScript::MoreGames() {
  UrlOpener::Open(moreGamesLink);
}
void MainMenuScript::RateUs() {
  UrlOpener::Open(rateUsLink);
}

void MainMenuScript::BuySkin(int n) {
  if (n < 0) {
    LogError(Format("MainMenuScript: no skin {0}", n));
    return;
  }
  if (totalCoins < kSkinPrice) {
    Log("not enough coins");
    SetShown(notEnoughCoins, true);
    return;
  }
  // The coin labels keep the old figure until the next refresh.
  totalCoins -= kSkinPrice;
  keys::Write(keys::kTotalCoinsDTS, totalCoins);
  std::string key = keys::FamilyKey(keys::KeyFamily::Skin, n);
  Prefs::SetInt(key, 1);
  Log(key + " = unlock");
}

void MainMenuScript::ShowSettings() {
  PlayClick();
  SetShown(settingsPanel, true);
}

bool MainMenuScript::CloseTopPopup() {
  for (auto it = escapeClosable.rbegin(); it != escapeClosable.rend(); ++it) {
    Object* o = it->get();
    if (o && o->activeInHierarchy()) {
      o->SetActive(false);
      return true;
    }
  }
  return false;
}

void MainMenuScript::PlayClick() {
  if (AudioSource* click = Sound(&SoundManagerDTS::lineDrawSound)) click->Play();
}

}  // namespace ink
