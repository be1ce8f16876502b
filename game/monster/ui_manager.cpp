/*
 * Opens one level's screens, pays its coins and leads on to the next scene. Start fills the labels
 * and opens the in-game screen; an ending then opens the complete or the fail screen, whose guard
 * flag its first opening clears. A payment is counted in pendingPayments_ and made half a second
 * later by CoinPayment, or sooner by SettlePayments, which must run before a button loads another
 * scene. A video request stores its reward number in AskForVideo, and RewardedComplete acts on
 * that number when the reward is earned.
 */
#include "game/monster/ui_manager.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/platform/url_opener.h"
#include "engine/store/prefs.h"
#include "engine/tween/tween_animation_component.h"
#include "engine/ui/text.h"
#include "game/monster/game_controller.h"
#include "game/monster/game_manager.h"
#include "game/services/analytics_switch.h"
#include "game/services/mediation_manager.h"
#include "game/services/reward_receivers.h"
#include "game/shell/outside_links.h"
#include "game/shell/progress_keys.h"
#include "game/shell/purse.h"
#include "game/shell/show_hide.h"

namespace ink {

INK_COMPONENT(UiManager) {
  t.Method("ShowInGameUi", &UiManager::ShowInGameUi);
  t.Method("ShowMainMenu", &UiManager::ShowMainMenu);
  t.Method("ShowLevelCompleteMenu", &UiManager::ShowLevelCompleteMenu);
  t.Method("ShowLevelFailMenu", &UiManager::ShowLevelFailMenu);
  t.Method("Next", &UiManager::Next);
  t.Method("Restart", &UiManager::Restart);
  t.Method("OnSkipLevel", &UiManager::OnSkipLevel);
  t.Method("OnGetExtraCoins", &UiManager::OnGetExtraCoins);
  t.Method("RewardedComplete", &UiManager::RewardedComplete);
  t.Method("OnGetExtraCoinComplete", &UiManager::OnGetExtraCoinComplete);
  t.Method("RateUs", &UiManager::RateUs);
  t.Method("MoreGames", &UiManager::MoreGames);
  t.Method("Privacy", &UiManager::Privacy);
  t.Method("Setting", &UiManager::Setting);
}

namespace {

constexpr const char* kMenuScene = "MainMenu";
constexpr int kCoinsForWin = 50;
constexpr int kCoinsForVideo = 200;
constexpr double kPaymentDelay = 0.5;  // game seconds

void SetLabel(const Ref<Text>& label, const std::string& text) {
  if (Text* t = label.get()) t->SetText(text);
}

// Next and Restart both load the scene that is already active; what differs between them travels
// in GameManager's statics.
void ReloadThisScene() {
  Runtime& rt = Runtime::Get();
  rt.LoadScene(rt.SceneName(rt.activeScene()));
}

}  // namespace

void UiManager::Reflect(FieldVisitor& v) {
  v("GameScreens", GameScreens);
  v("InGameUi", InGameUi);
  v("LvlCompleteMenu", LvlCompleteMenu);
  v("LvlFailMenu", LvlFailMenu);
  v("Level_Text", Level_Text);
  v("coin_main_Text", coin_main_Text);
  v("coin_complete_Text", coin_complete_Text);
  v("coin_Animation", coin_Animation);
  v("Levels_Parent", Levels_Parent);
  v("levelCompleted", levelCompleted);
  v("levelFailed", levelFailed);
  v("rewardNum", rewardNum);
  v("isRewarded", isRewarded);
}

// ---------------------------------------------------------------- start

void UiManager::Awake() {
  if (!Instance) Instance = this;
  // The broker reads the handle when a reward lands, so a screen manager of an unloaded scene
  // is passed over.
  RewardReceivers::Bind(RewardReceiver::UiManager, &UiManager::Instance,
                        &UiManager::RewardedComplete);
}

void UiManager::Start() {
  GameController* controller = GameController::Instance.get();
  // No level was placed (the controller said why): the scene is on its way back to the menu.
  if (!controller || !controller->currentLvl) return;

  const std::string coins = std::to_string(keys::Read(keys::kTotalCoinsDTS));
  SetLabel(coin_main_Text, coins);
  SetLabel(coin_complete_Text, coins);
  // Both guards are armed here, whatever values Reflect gave them.
  levelCompleted = true;
  levelFailed = true;
  SetLabel(Level_Text, "LEVEL " + std::to_string(GameManager::levelNumber));

  // The stored value does not choose a screen: the in-game one opens either way, and a 0 only
  // becomes 1.
  const int shownMenu = keys::Read(keys::kShowMainManu);
  ShowInGameUi();
  if (shownMenu == 0) keys::Write(keys::kShowMainManu, 1);

  ReportLevel(AnalyticsMode::Monster, ProgressionStatus::Start, GameManager::levelNumber);
}

void UiManager::OnApplicationQuit() {
  // Sent whatever the analytics switch says.
  ReportLevel(AnalyticsMode::Monster, ProgressionStatus::Quit, GameManager::levelNumber);
}

// ---------------------------------------------------------------- screens

void UiManager::HideAllScreens() {
  for (const ObjectRef& screen : GameScreens) SetShown(screen, false);
}

void UiManager::ShowInGameUi() {
  // Opening this screen also asks the controller for playerInstantiate, so a call does more than
  // switch panels.
  if (GameController* controller = GameController::Instance.get()) controller->playerInstantiate();
  SetShown(Levels_Parent, true);
  HideAllScreens();
  SetShown(InGameUi, true);
}

void UiManager::ShowMainMenu() {
  SettlePayments();
  Runtime::Get().LoadScene(kMenuScene);
}

void UiManager::ShowLevelFailMenu() {
  if (!levelFailed) return;
  HideAllScreens();
  SetShown(LvlFailMenu, true);
  levelFailed = false;
  // This flag is static and outlives the scene, so without the reset the reloaded level would
  // start with the value this loss left.
  GameManager::levelFail = false;
  ReportLevel(AnalyticsMode::Monster, ProgressionStatus::Fail, GameManager::levelNumber);
}

void UiManager::ShowLevelCompleteMenu() {
  if (!levelCompleted) return;
  Log("complete ad");
  HideAllScreens();
  SetShown(LvlCompleteMenu, true);
  levelCompleted = false;
  ReportLevel(AnalyticsMode::Monster, ProgressionStatus::Complete, GameManager::levelNumber);
  if (Object* coins = coin_Animation.get())
    if (TweenAnimation* tween = TweenAnimation::Find(*coins)) tween->Play();
  StartCoroutine(CoinPayment());
}

// ---------------------------------------------------------------- coins

Routine UiManager::CoinPayment() {
  // Counted before the wait, so SettlePayments can find a payment whose half second is not over.
  // If it has made two early, the count is 0 and both waiting routines then pay nothing.
  ++*pendingPayments_;
  co_await WaitForSeconds{kPaymentDelay};
  // Made early when the player left in the meantime.
  if (*pendingPayments_ > 0) Pay();
  co_await NextFrame{};
}

// The amount is chosen when the payment is made, not when it is started. If the win's 50 and a
// video's 200 wait together, the first call pays 200 and clears isRewarded, the second pays 50,
// and the sum is still 250.
void UiManager::Pay() {
  --*pendingPayments_;
  // Committed as it is written and safe from a crash; no checkpoint here, whose disk sync
  // held the win's frame for 6-13 ms.
  const int coins = AddCoins(isRewarded ? kCoinsForVideo : kCoinsForWin);
  isRewarded = false;
  SetLabel(coin_complete_Text, std::to_string(coins));
}

void UiManager::SettlePayments() {
  while (*pendingPayments_ > 0) Pay();
}

// isRewarded must be set before this runs, as RewardedComplete does; otherwise the payment is the
// win's 50. The "+200" is written out here, so it has to change together with kCoinsForVideo.
void UiManager::OnGetExtraCoinComplete() {
  if (Object* coins = coin_Animation.get()) {
    if (Text* label = coins->GetComponentInChildren<Text>(true)) label->SetText("+200");
    // The win's Play may already have run this tween, so it is started over.
    if (TweenAnimation* tween = TweenAnimation::Find(*coins)) tween->Restart();
  }
  StartCoroutine(CoinPayment());
}

// ---------------------------------------------------------------- ways on

void UiManager::Next() {
  {
    // The win's coins still to come and the level they pay for are stored together, so a
    // quit or a kill now keeps both or neither.
    Prefs::Batch next;
    SettlePayments();
    keys::Write(keys::kShowMainManu, 1);
    // Start takes the level from this static and not from the key, so the two must move together.
    ++GameManager::levelNumber;
    keys::Write(keys::kLvlNo, GameManager::levelNumber);
    Prefs::Flush();
  }
  // The reloaded scene can still read this static, so both ways on set it: false here, true in
  // Restart.
  GameManager::isRestarted = false;
  ReloadThisScene();
}

void UiManager::Restart() {
  SettlePayments();
  keys::Write(keys::kShowMainManu, 1);
  GameManager::isRestarted = true;
  ReloadThisScene();
}

// The number is stored before the ad is asked for, because RewardedComplete takes no argument and
// reads it from rewardNum. With no broker the request ends in the log and nothing is paid.
void UiManager::AskForVideo(int reward) {
  rewardNum = reward;
  if (MediationManager* broker = MediationManager::instance.get()) {
    broker->ShowRewardedAd();
    return;
  }
  LogError(
      Format("UiManager: no rewarded video broker is running; reward {0} not offered", reward));
}

void UiManager::OnSkipLevel() {
  AskForVideo(1);
}

void UiManager::OnGetExtraCoins() {
  AskForVideo(2);
}

void UiManager::RewardedComplete() {
  switch (rewardNum) {
    case 2:
      isRewarded = true;
      OnGetExtraCoinComplete();
      break;
    case 1:
      Next();  // the level counts as passed
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- outside pages

void UiManager::RateUs() {
  UrlOpener::Open(Links().storePage);
}

void UiManager::MoreGames() {
  UrlOpener::Open(Links().moreGames);
}

void UiManager::Privacy() {
  UrlOpener::Open(Links().privacy);
}

}  // namespace ink
