#pragma once
// Mode 3's screens, one per load of "GamePlay_TM": the in-game screen when the level starts,
// the level-complete or level-fail screen when the creature's ending asks for it (each at most
// once a load), the coin payment, and the buttons' ways on: next level, replay, skip or extra
// coins by rewarded video, the menu, and the outside pages. It receives earned rewards from
// the broker (reward 1 skips the level, 2 pays 200 coins) and sends the level reports.
//
// Game thread only. Waits are in game time.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/transient.h"

namespace ink {

class Text;

class UiManager : public Component {
 public:
  static inline Ref<UiManager> Instance;

  std::vector<ObjectRef> GameScreens;  // every screen panel; all go off before one is shown
  ObjectRef InGameUi;
  ObjectRef LvlCompleteMenu;
  ObjectRef LvlFailMenu;
  Ref<Text> Level_Text;          // "LEVEL n"
  Ref<Text> coin_main_Text;      // the purse on the in-game screen, as it was at the start
  Ref<Text> coin_complete_Text;  // the purse on the complete screen, after each payment
  ObjectRef coin_Animation;      // a text and a tween animation: the coins flying in
  ObjectRef Levels_Parent;       // switched on with the in-game screen
  bool levelCompleted = true;    // the complete screen may still open
  bool levelFailed = true;       // the fail screen may still open
  int rewardNum = 0;             // 1 skip the level, 2 extra coins
  bool isRewarded = false;       // the next payment is the extra coins

  void Reflect(FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void OnApplicationQuit() override;

  void ShowInGameUi();
  void ShowMainMenu();
  void ShowLevelCompleteMenu();
  void ShowLevelFailMenu();
  void Next();
  void Restart();
  void OnSkipLevel();
  void OnGetExtraCoins();
  void RewardedComplete();
  void OnGetExtraCoinComplete();
  // The outside pages, at the addresses every caller opens (data/links.json).
  void RateUs();
  void MoreGames();
  void Privacy();
  void Setting() {}

  // Payments started and not yet made (each waits 0.5 s).
  int pendingPayments() const { return *pendingPayments_; }

 private:
  void HideAllScreens();
  void AskForVideo(int reward);
  Routine CoinPayment();
  void Pay();
  // Leaving the scene: a payment still waiting is made now, so a quick tap never loses coins.
  void SettlePayments();

  Transient<int> pendingPayments_;
};

}  // namespace ink
