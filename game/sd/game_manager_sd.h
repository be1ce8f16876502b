#pragma once
// The manager of the mode-2 scene "GameplaySD": places the level the saved progress names,
// runs the ink bar and its star rule, the countdown that starts when the stroke is finished,
// the win and loss sequences, the rewarded videos (a hint, bonus coins) and the scene
// changes, and reports the level to both analytics services. One per scene load; every level
// change reloads the scene, so only the saved progress carries over.
//
// Game thread only. Waits are in game time unless a routine says real time.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/routine.h"

namespace ink {

class Image;
class Text;

class GameManagerSD : public Component {
 public:
  static constexpr int kLastFixedLevel = 45;  // later levels come from the pool
  static constexpr int kPoolTurn = 90;        // pool positions reduce modulo this; 0 plays 1
  static constexpr int kCoinsForWin = 50;
  static constexpr int kCoinsForVideo = 50;
  static constexpr int kReviewLevel = 5;

  static inline Ref<GameManagerSD> instance;

  int timer = 5;  // countdown seconds still to run; the scene value is its length
  int totalTime = 0;
  bool hasFailed = false;
  bool hasCompleted = false;
  Ref<Image> lineFiller;   // the ink bar: fill 1 full, 0 empty
  float lineLength = 100;  // ink in points, from the level handler
  Ref<Image> clockImg;     // the countdown clock
  Ref<Text> timerText;     // the countdown number
  bool hasTimerStarted = false;
  float elapsedTime = 0;  // game seconds since the clock started
  int currentLevelNumber = 0;
  std::vector<LazyTemplateRef> levels;  // entry n is level n; entry 0 unused
  ObjectRef completePanel;
  std::vector<Ref<Text>> levelNumberText;
  std::vector<ObjectRef> stars;           // the win panel's three, hidden at first
  std::vector<ObjectRef> availableStars;  // the three beside the ink bar, shown at first
  int ratingStars = 3;
  TemplateRef killParticle;                   // the explosion of a bee or character
  std::vector<LazyTemplateRef> randomLevels;  // pool entry n; entry 0 unused
  int randomLevelNumber = 0;
  ObjectRef loadingScreen;
  int totalCoins = 0;
  std::vector<Ref<Text>> coinsText;
  ObjectRef clockIcon;  // shown on a win
  int rewardNum = 0;    // 1: hint, 2: bonus coins
  std::vector<ObjectRef> animatedCoins;
  ObjectRef animatedCoinsGO;
  int hintsAvailable = 0;
  bool isChecknig = false;  // test switch: every level start asks for the store review
  ObjectRef levelInstance;

  void Reflect(FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

  void SetLineFiller(int points);
  bool IsLineAvailable() const;
  void StartCountdown();
  void LevelComplete();
  void LevelFail();
  void ShowKillParticle(Vec3 position);
  void ShowRewardedVideo(int num);
  void RewardedVideoComplete();
  void DoubleCoins();
  void RateUser();
  void RateFull();
  void Restart();
  void Next();
  void GoToMainMenu();
  void ChangeGame();
  void AddCoins(int c);

 private:
  bool PlaceLevel();
  Routine Countdown();
  Routine WinSequence();
  Routine LossSequence();
  Routine StarSequence();
  Routine BonusCoins();
  Routine HintSequence();

  float inkLeft_ = 1;  // the ink bar's fill as last set, 0..1
};

}  // namespace ink
