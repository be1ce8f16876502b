#pragma once
// The manager of the mode-1 scene "GameplayDTS": the level's life cycle (wake, start, the win
// and fail sequences, the scene changes) and the mode-1 economy (coins, skins, hints, stars,
// the rating screen, the rewarded videos). One per scene load; every level change reloads
// the scene, so all of this starts afresh except what the saved progress holds.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/routine.h"

namespace ink {

class Text;
class Image;

class GameManagerDTS : public Component {
 public:
  static inline Ref<GameManagerDTS> instance;

  // ---- flow (fields in declared order) ----
  ObjectRef WinPanel, LosePanel;
  std::vector<ObjectRef> winParticles, loseParticles;
  std::vector<TemplateRef> enemyParticles;  // entry 0: the effect placed at each enemy death
  ObjectRef loadingScreen;
  int currentLevelNumber = 0;
  int randomLevelNumber = 0;
  Ref<Text> levelNumberTxt;
  ObjectRef levelNumberImg;
  float loadingTime = 2;  // real seconds before a scene change
  ObjectRef bg1, bg2;
  ObjectRef confettis;
  std::vector<ObjectRef> randomWinningTexts;
  std::vector<ObjectRef> randomLoseTexts;  // 0: a stall, 1: a killed friend
  bool hasFailed = false;
  bool hasCompleted = false;
  ObjectRef animatedCoins;
  bool hasClaimed = false;
  bool isRewarded = false;
  bool canDraw = true;
  bool levelStarted = false;
  bool hasDrawn = false;
  bool drawStarted = false;
  bool changeQuorlin = false;
  ObjectRef HintButton;  // shown when RestartCounter > 1 (never, as nothing raises it)
  static inline int RestartCounter = 0;

  // ---- economy (fields in declared order) ----
  int rewardedIndex = 0;
  int availableHints = 0;
  ObjectRef hintsAdLable;
  int totalCoins = 0;
  std::vector<Ref<Text>> coinsText;
  ObjectRef storeCoin;
  ObjectRef notEnoughCoins;
  std::vector<ObjectRef> characterUnlocked;
  std::vector<int> prices{0, 100, 200, 300};
  std::vector<Ref<Text>> pricesTexts;
  std::vector<ObjectRef> selectedImgs;
  int selectedSkin = 0;
  std::vector<ObjectRef> watchVideoToUnlockSkinScreens;
  std::vector<ObjectRef> completeScreenSkins;
  ObjectRef percFiller;
  ObjectRef watchVideoPercBtn;
  bool videoWatched = false;
  ObjectRef animatedCoins2;
  int nextCharacterNum = 0;
  Ref<Text> percentageText;
  ObjectRef completeScreenFiller;
  std::vector<ObjectRef> starImages;
  int starsGiven = 0;
  ObjectRef rateUsScreen;
  ObjectRef storeBtn;
  ObjectRef unlockPopup;
  int limitForModeUnlock = 1;
  // Screen state the store shows (scene data): the video offer per skin (entry 0 unused),
  // hidden once the skin is owned; and the store button's face with the picture per skin, so
  // the button wears the skin that is selected.
  std::vector<ObjectRef> storeVideoButtons;
  Ref<Image> storeBtnFace;
  std::vector<Ref<Image>> skinFaces;

  void Reflect(FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void OnApplicationQuit() override;

  // ---- flow operations ----
  void CompleteLevelNew();
  void FailLevelNew(bool friendKilled);
  void NextLevel();
  void SkipLevel();
  void RestartGame();
  void MainMenu();
  void ChangeGame();
  void ShowEnemyParticles(Vec3 pos);
  void ShowWinParticles();
  void ShowLoseParticles();
  void ShowConfettis();
  void ShowRandomText();
  void ShowRandomLoseText(bool friendKilled);
  void PlayClickSound();
  void SetLevelStarted(bool val) { levelStarted = val; }
  bool GetLevelStarted() const { return levelStarted; }
  bool HasGameCompleted() const { return hasCompleted; }

  // ---- economy operations ----
  void UpdateCoins(int c);
  void SetPrices();
  void BuySkin(int n);
  void ShowStoreWatchVideo();
  void SetNextCharacterNumber();
  void CheckHintsAvailable();
  void ShowRewarded(int i);
  void ShowRewardedComplete();
  void ShowHintNew();
  void GiveStars(int star);
  void RateUs();
  void CloseRateUs();
  void ShowRateUs();
  void CloseUnlockScreen();
  bool IsLevelPlayed() const { return hasCompleted || hasFailed; }
  bool CheckQuorlinChange() const { return changeQuorlin; }

 private:
  void ChangeSkin(int s);
  void ShowSelectedImage(int s);
  Routine WinSequence();
  Routine FailSequence(bool friendKilled);
  Routine NextLevelStep();
  Routine SceneChange(std::string scene, bool skip);
};

}  // namespace ink
