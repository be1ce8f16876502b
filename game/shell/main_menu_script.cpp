#include "game/shell/main_menu_script.h"

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/data/data_set.h"
#include "engine/input/input_system.h"
#include "engine/platform/url_opener.h"
#include "engine/ui/button.h"
#include "engine/ui/focus_system.h"
#include "engine/ui/text.h"
#include "game/dts/sound_manager_dts.h"
#include "game/services/mediation_manager.h"
#include "game/services/reward_receivers.h"
#include "game/shell/loading_screen.h"
#include "game/shell/outside_links.h"
#include "game/shell/play_sound.h"
#include "game/shell/progress_keys.h"
#include "game/shell/purse.h"
#include "game/shell/show_hide.h"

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
      .Method("ShowQuitPrompt", &MainMenuScript::ShowQuitPrompt)
      .Method("Quit", &MainMenuScript::Quit)
      .Method("ClosePopup", &MainMenuScript::ClosePopup);
}

namespace {

void SetPressable(const ObjectRef& o) {
  if (Object* obj = o.get())
    if (Button* b = obj->GetComponent<Button>()) b->SetInteractable(true);
}

}  // namespace

void MainMenuScript::Reflect(FieldVisitor& v) {
  v("loadingScreen1", loadingScreen1);
  v("loadingScreen2", loadingScreen2);
  v("loadingScreen3", loadingScreen3);
  v("loadingTime", loadingTime);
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
  v("quitPrompt", quitPrompt);
  v("sdComingSoon", sdComingSoon);
  v("monsterComingSoon", monsterComingSoon);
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

bool MainMenuScript::ModeBuilt(int mode) {
  std::string scene = SceneForMode(mode);
  DataSet* data = CurrentDataSet();
  return !scene.empty() && (!data || data->SceneExists(scene));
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
  PlaySound(&SoundManagerDTS::mainMenuSound);

  unlockedLevelsDTS = keys::Read(keys::kCurrentLevelNumberDTS);
  unlockLevelsMonster = keys::Read(keys::kLvlNo);
  remainingVideosForSD = keys::Read(keys::kRemainingVideosForSD);
  remainingVideosForMonster = keys::Read(keys::kRemainingVideosForMonster);
  ShowRemaining();
  UpdateCoins(0);

  // The stored numbers are the next levels to play, so "greater than L" means L are done.
  // A mode that is not built yet keeps its announcement for the build that has it. An unlock
  // and the showing of its popup are stored together.
  Prefs::Batch unlocks;
  if (unlockedLevelsDTS > limitForModeUnlockMonster) {
    keys::Write(keys::kMonsterUnlocked, 1);
    if (keys::Read(keys::kHasShownUnlockPopupMonster) == 0 && ModeBuilt(3)) {
      SetShown(unlockPopupMonster, true);
      keys::Write(keys::kHasShownUnlockPopupMonster, 1);
    }
  }
  if (unlockLevelsMonster > limitForModeUnlockSd) {
    keys::Write(keys::kSdUnlocked, 1);
    if (keys::Read(keys::kHasShownUnlockPopup) == 0 && ModeBuilt(2)) {
      SetShown(unlockPopupSD, true);
      keys::Write(keys::kHasShownUnlockPopup, 1);
    }
  }
  ShowModeCard(2);
  ShowModeCard(3);
  // Here because a scene change failed: say so, on top of everything else.
  if (std::optional<SceneLoadFailure> failed = Runtime::Get().TakeSceneLoadFailure())
    ShowNotice(NoticeForFailedScene(failed->scene));
}

void MainMenuScript::ShowNotice(const std::string& text) {
  if (Text* t = noticeText.get()) t->SetText(text);
  SetShown(notice, true);
}

void MainMenuScript::ShowModeCard(int mode) {
  const bool sd = mode == 2;
  const bool built = ModeBuilt(mode);
  const bool unlocked = keys::Read(sd ? keys::kSdUnlocked : keys::kMonsterUnlocked) == 1;
  SetShown(sd ? sdComingSoon : monsterComingSoon, !built);
  SetShown(sd ? sdLock : monsterLock, built && !unlocked);
  if (built && unlocked) SetPressable(sd ? sdBtn : monsterBtn);
}

bool MainMenuScript::Sellable(int mode, const char* what) {
  if (ModeBuilt(mode)) return true;
  Log(Format("MainMenuScript: mode {0} is not in this build yet; no {1} taken for it", mode, what));
  return false;
}

void MainMenuScript::Update() {
  // A back that no overlay took closes the top popup, or with none open asks about leaving.
  if (FocusSystem::FreeBackPressed() && !CloseTopPopup()) ShowQuitPrompt();
}

// ---------------------------------------------------------------- coins and locks

void MainMenuScript::UpdateCoins(int c) {
  totalCoins = AddCoins(c);
  for (const Ref<Text>& label : coinsText)
    if (Text* t = label.get()) t->SetNumber(totalCoins);
}

void MainMenuScript::ShowBuyPopup(int p) {
  PlayClick();
  if (p < 0 || p >= int(buyPopups.size())) {
    LogError(Format("MainMenuScript: no buy popup {0} ({1} in the scene)", p, buyPopups.size()));
    return;
  }
  // Offer 0 sells mode 2, offer 1 mode 3.
  if (!Sellable(p + 2, "coins")) return;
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
  // Buy number 1 is mode 2, 2 is mode 3.
  if (n >= 1 && !Sellable(n + 1, "coins")) return;
  int price = modePrices[size_t(n)];
  if (totalCoins < price) {
    SetShown(notEnoughCoins, true);
    return;
  }
  {
    // The price and the mode it buys are stored together.
    Prefs::Batch purchase;
    UpdateCoins(-price);
    if (n == 2) UnlockMonster();
    if (n == 1) UnlockSd();
  }
  HidePopup(0);
  HidePopup(1);
}

void MainMenuScript::UnlockSd() {
  keys::Write(keys::kSdUnlocked, 1);
  keys::Write(keys::kHasShownUnlockPopup, 1);
  ShowModeCard(2);
  SetShown(unlockPopupSD, true);
}

void MainMenuScript::UnlockMonster() {
  keys::Write(keys::kMonsterUnlocked, 1);
  keys::Write(keys::kHasShownUnlockPopupMonster, 1);
  ShowModeCard(3);
  SetShown(unlockPopupMonster, true);
}

void MainMenuScript::ShowRemaining() {
  if (Text* t = remainingVideosForSDText.get()) t->SetNumber(remainingVideosForSD);
  if (Text* t = remainingVideosForMonsterText.get()) t->SetNumber(remainingVideosForMonster);
}

// ---------------------------------------------------------------- rewarded videos

void MainMenuScript::ShowRewardedVideoToUnlockMode(int mode) {
  // Rewards 1 and 2 go towards modes 2 and 3; a mode not built asks for no video.
  if ((mode == 1 || mode == 2) && !Sellable(mode + 1, "video")) return;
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
      PlaySound(&SoundManagerDTS::coinSound);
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
  {
    // The last video and the unlock it earns are stored together.
    Prefs::Batch reward;
    keys::Write(key, remaining);
    if (remaining <= 0) {
      if (sd)
        UnlockSd();
      else
        UnlockMonster();
    }
  }
  if (Text* t = label.get()) t->SetNumber(remaining);
  if (remaining > 0) return;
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
  if (AudioSource* music = SoundOf(&SoundManagerDTS::mainMenuSound)) music->Stop();
  const ObjectRef* screens[] = {&loadingScreen1, &loadingScreen2, &loadingScreen3};
  const ObjectRef* screen = mode >= 1 && mode <= 3 ? screens[mode - 1] : nullptr;
  // The announcement has done its work once its Play is pressed: it must not greet the
  // player again should the mode send them back here.
  SetShown(unlockPopupSD, false);
  SetShown(unlockPopupMonster, false);
  co_await ShowLoadingScreen(screen ? *screen : ObjectRef{}, loadingTime, WaitClock::Real);

  std::string scene = SceneForMode(mode);
  if (ModeBuilt(mode)) {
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
  PlaySound(&SoundManagerDTS::mainMenuSound);
  Runtime::Get().TakeSceneLoadFailure();  // answered here
  if (!scene.empty()) ShowNotice(NoticeForFailedScene(scene));
}

void MainMenuScript::Privacy() {
  UrlOpener::Open(Links().privacy);
}
void MainMenuScript::MoreGames() {
  UrlOpener::Open(Links().moreGames);
}
void MainMenuScript::RateUs() {
  UrlOpener::Open(Links().storePage);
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
  // The coin labels keep the old figure until the next refresh. The price and the record of
  // the sale are stored together.
  std::string key = keys::FamilyKey(keys::KeyFamily::Skin, n);
  Prefs::Batch sale;
  totalCoins = AddCoins(-kSkinPrice);
  Prefs::SetInt(key, 1);
  Log(key + " = unlock");
}

void MainMenuScript::ShowQuitPrompt() {
  PlayClick();
  SetShown(quitPrompt, true);
}

void MainMenuScript::Quit() {
  Log("MainMenuScript: the player quits");
  Runtime::Get().RequestQuit();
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
  PlaySound(&SoundManagerDTS::lineDrawSound);
}

}  // namespace ink
