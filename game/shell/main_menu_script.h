#pragma once
// The main menu: the shared coin purse, the three mode buttons, and the locks on modes 2 and
// 3. A lock opens by progress in another mode (mode 1 opens mode 3, mode 3 opens mode 2), by
// paying coins, or by watching rewarded videos. It also pays 200 coins for a video and opens
// the privacy, more-games and rate-us pages, whose addresses are the game's settings in
// data/links.json (outside_links.h).
//
// Three numberings meet here:
//   modes to enter (GoToGP):     1 "GameplayDTS", 2 "GameplaySD", 3 "GamePlay_TM";
//   buy numbers (BuyMode):       1 mode 2, 2 mode 3 (the index into modePrices);
//   reward numbers (rewardNum):  1 a video towards mode 2, 2 towards mode 3, 3 200 coins.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "game/shell/progress_keys.h"

namespace ink {

class Text;
class Button;

class MainMenuScript : public Component {
 public:
  static inline Ref<MainMenuScript> instance;  // set when the menu starts

  static constexpr int kFreeCoinsReward = 200;
  static constexpr int kSkinPrice = 100;

  // ---- fields, in declared order ----
  ObjectRef loadingScreen1, loadingScreen2, loadingScreen3;
  float loadingTime = 2;        // real seconds of loading screen before a mode's scene loads
  ObjectRef sdBtn, monsterBtn;  // objects carrying the mode buttons
  ObjectRef sdLock, monsterLock;
  int unlockedLevelsDTS = 0;          // next mode-1 level to play, read at start
  int unlockLevelsMonster = 0;        // next mode-3 level to play, read at start
  int limitForModeUnlockSd = 1;       // mode 2 opens once mode-3 progress exceeds it
  int limitForModeUnlockMonster = 1;  // mode 3 opens once mode-1 progress exceeds it
  ObjectRef unlockPopupSD, unlockPopupMonster;
  int rewardNum = 0;
  int totalCoins = 0;
  ObjectRef notEnoughCoins;
  std::vector<Ref<Text>> coinsText;
  std::vector<ObjectRef> buyPopups;  // 0: mode 2's offer, 1: mode 3's
  std::vector<int> modePrices{0, 1000, 1000};
  ObjectRef animatedCoins;
  int remainingVideosForSD = 0;
  int remainingVideosForMonster = 0;
  Ref<Text> remainingVideosForSDText, remainingVideosForMonsterText;
  ObjectRef settingsPanel;
  ObjectRef quitPrompt;  // "Leave Inkfall?": the Quit button and a back with nothing open
  // Shown on a mode's card, over its lock, while the build has no scene for that mode: it is
  // neither sold nor entered until it is there.
  ObjectRef sdComingSoon, monsterComingSoon;
  // Popups Esc closes, bottom first: the top-most shown one goes.
  std::vector<ObjectRef> escapeClosable;
  // A word for the player when a scene change failed and the game came back to the menu.
  ObjectRef notice;
  Ref<Text> noticeText;

  void Awake() override;
  void Start() override;
  void Update() override;
  void Reflect(FieldVisitor& v) override;

  // ---- operations ----
  void UpdateCoins(int c);
  void ShowBuyPopup(int p);
  void BuyMode(int n);
  void ShowRewardedVideoToUnlockMode(int mode);
  void RewardedVideoComplete();
  void GoToGP(int mode);
  void Privacy();
  void MoreGames();
  void RateUs();
  void BuySkin(int n);
  void ShowSettings();
  void ShowQuitPrompt();
  void Quit();  // quits the game normally (the quit callbacks run)
  // Hides the top-most shown popup of escapeClosable; false when none was shown.
  bool CloseTopPopup();
  void ClosePopup() { CloseTopPopup(); }  // the popups' close buttons
  void HidePopup(int p);                  // hides buyPopups entry p (the offers' close buttons)

  // The scene a mode number enters, "" for an unknown number.
  static const char* SceneForMode(int mode);
  // Whether the data holds the scene of mode `mode` (1 to 3).
  static bool ModeBuilt(int mode);
  // What the notice says after the scene named could not be loaded.
  static std::string NoticeForFailedScene(const std::string& scene);

 private:
  void UnlockSd();
  void UnlockMonster();
  // Lock, coming-soon cover and button of mode 2 or 3 from the stored unlock and the data.
  void ShowModeCard(int mode);
  // False, with a line, for a mode that is not built: nothing is taken for it.
  bool Sellable(int mode, const char* what);
  void RewardVideoTowards(int& remaining, const Ref<Text>& label, const keys::Key& key, bool sd);
  void ShowRemaining();
  void ShowNotice(const std::string& text);
  void PlayClick();
  Routine HideCoinAnimation();
  Routine EnterMode(int mode);
};

}  // namespace ink
