/*
 * Takes a level from scene load to its ending and on to the next scene. Start reads the saved
 * progress and PlaceLevel sets up the level with its ink length and countdown. Once StartCountdown
 * is called, Countdown releases the bees and counts down to the win, unless LevelFail comes first;
 * hasCompleted and hasFailed keep the two endings apart. Meanwhile SetLineFiller turns the ink
 * used into the star rating that StarSequence shows after a win. Anything that takes time runs as
 * a coroutine, and scene changes go through the loading screen.
 */
#include "game/sd/game_manager_sd.h"

#include <algorithm>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/data/data_set.h"
#include "engine/store/prefs.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/sd/level_handler_sd.h"
#include "game/sd/line_sd.h"
#include "game/sd/sound_manager_sd.h"
#include "game/services/analytics_switch.h"
#include "game/services/app_rating.h"
#include "game/services/mediation_manager.h"
#include "game/services/memory_advisor.h"
#include "game/services/reward_receivers.h"
#include "game/shell/loading_screen.h"
#include "game/shell/play_sound.h"
#include "game/shell/progress_keys.h"
#include "game/shell/purse.h"
#include "game/shell/show_hide.h"

namespace ink {

INK_COMPONENT(GameManagerSD) {
  t.Method("ShowRewardedVideo", &GameManagerSD::ShowRewardedVideo)
      .Method("RewardedVideoComplete", &GameManagerSD::RewardedVideoComplete)
      .Method("RateFull", &GameManagerSD::RateFull)
      .Method("Restart", &GameManagerSD::Restart)
      .Method("Next", &GameManagerSD::Next)
      .Method("GoToMainMenu", &GameManagerSD::GoToMainMenu)
      .Method("ChangeGame", &GameManagerSD::ChangeGame)
      .Method("LevelFail", &GameManagerSD::LevelFail)
      .Method("AddCoins", &GameManagerSD::AddCoins);
}

namespace {

constexpr const char* kThisScene = "GameplaySD";
constexpr const char* kMenuScene = "MainMenu";
constexpr const char* kOtherModeScene = "GameplayDTS";
constexpr float kSceneChangeWait = 0.5f;  // s, before every scene change
constexpr double kKillEffectSeconds = 2;  // game s the kill effect stays
constexpr double kHintSeconds = 4;        // real s the hint drawing stays
constexpr float kTwoStarsBelow = 0.66f;   // ink left
constexpr float kOneStarBelow = 0.33f;    // ink left

void StopSound(Ref<AudioSource> SoundManagerSD::*which) {
  if (AudioSource* source = SoundOf(which)) source->Stop();
}

// An index past the end is skipped, so a scene may have fewer star pictures than the rating asks
// for.
void SetShown(const std::vector<ObjectRef>& list, size_t i, bool shown) {
  if (i < list.size()) SetShown(list[i], shown);
}

void SetLabel(const Ref<Text>& label, const std::string& text) {
  if (Text* t = label.get()) t->SetText(text);
}

// Takes a signed index because it comes from saved numbers; a negative one is refused before the
// cast to size_t.
template <class T>
bool InRange(const std::vector<T>& list, int i) {
  return i >= 0 && i < int(list.size());
}

}  // namespace

void GameManagerSD::Reflect(FieldVisitor& v) {
  v("timer", timer);
  v("totalTime", totalTime);
  v("hasFailed", hasFailed);
  v("hasCompleted", hasCompleted);
  v("lineFiller", lineFiller);
  v("lineLength", lineLength);
  v("clockImg", clockImg);
  v("timerText", timerText);
  v("hasTimerStarted", hasTimerStarted);
  v("elapsedTime", elapsedTime);
  v("currentLevelNumber", currentLevelNumber);
  v("levels", levels);
  v("completePanel", completePanel);
  v("levelNumberText", levelNumberText);
  v("stars", stars);
  v("availableStars", availableStars);
  v("ratingStars", ratingStars);
  v("killParticle", killParticle);
  v("randomLevels", randomLevels);
  v("randomLevelNumber", randomLevelNumber);
  v("loadingScreen", loadingScreen);
  v("totalCoins", totalCoins);
  v("coinsText", coinsText);
  v("clockIcon", clockIcon);
  v("rewardNum", rewardNum);
  v("animatedCoins", animatedCoins);
  v("animatedCoinsGO", animatedCoinsGO);
  v("hintsAvailable", hintsAvailable);
  v("isChecknig", isChecknig);
  v("levelInstance", levelInstance);
}

// ---------------------------------------------------------------- scene start

void GameManagerSD::Awake() {
  // The broker reads the handle when a reward lands, so a manager of an unloaded scene is
  // passed over and the next scene's manager is the one paid.
  RewardReceivers::Bind(RewardReceiver::GameManagerSD, &GameManagerSD::instance,
                        &GameManagerSD::RewardedVideoComplete);
}

void GameManagerSD::Start() {
  instance = this;
  // Mode 1 may have left the game frozen behind its lose panel.
  Time::SetTimeScale(1);
  // Adding 0 leaves the purse alone but fetches the total and fills the coin labels.
  AddCoins(0);
  totalTime = timer;
  currentLevelNumber = keys::Read(keys::kCurrentLevelNumberSD);

  // The key is written before asking, so reaching kReviewLevel asks once, even if no AppRating was
  // there to answer. isChecknig asks at every start, whatever the level or the key.
  if ((currentLevelNumber == kReviewLevel && keys::Read(keys::kInappReviewSD) == 0) || isChecknig) {
    keys::Write(keys::kInappReviewSD, 1);
    if (AppRating* rating = AppRating::Instance.get())
      rating->RateAndReview();
    else
      LogError("GameManagerSD: no AppRating; the store review is not asked for");
  }
  // A check that finds the memory fine switches analytics on, so it goes before the report.
  MemoryAdvisor::Instance().CheckMemory();

  hintsAvailable = keys::Read(keys::kHintsAvailableSD);
  randomLevelNumber = keys::Read(keys::kRandomLevelNumberSD);
  // On false the way back to the menu has already begun, so no music starts and no level start is
  // reported.
  if (!PlaceLevel()) return;

  for (const Ref<Text>& label : levelNumberText)
    SetLabel(label, "Level " + std::to_string(currentLevelNumber));
  PlaySound(&SoundManagerSD::gameplaySound);
  ReportLevel(AnalyticsMode::SD, ProgressionStatus::Start, currentLevelNumber);
}

// Picks the level, instantiates it and reads its settings. Up to kLastFixedLevel the level number
// is itself the index into levels; beyond that the pool position chooses from randomLevels.
// Failures to find or place a level meet at the log line at the end and return false.
bool GameManagerSD::PlaceLevel() {
  LazyTemplateRef* level = nullptr;
  if (currentLevelNumber <= kLastFixedLevel) {
    if (InRange(levels, currentLevelNumber)) level = &levels[size_t(currentLevelNumber)];
  } else {
    // Positions run from 1 to kPoolTurn - 1, and entry 0 is not played. When Next steps from
    // kPoolTurn - 1 to kPoolTurn, the remainder is 0 and becomes 1; the following Next starts from
    // that 1 and stores 2.
    randomLevelNumber %= kPoolTurn;
    if (randomLevelNumber == 0) randomLevelNumber = 1;
    if (InRange(randomLevels, randomLevelNumber)) level = &randomLevels[size_t(randomLevelNumber)];
  }

  // A hole in the lists, a level file that does not load or a level without its handler is a
  // data error: one line naming the entry and the file, then the menu, rather than a scene
  // nobody can play or win.
  std::string error;
  Object* prototype = nullptr;
  if (!level || (!level->IsSet() && !level->prototype)) {
    error = Format("no level template for level {0} (pool entry {1})", currentLevelNumber,
                   randomLevelNumber);
  } else if (!(prototype = LoadTemplate(*level, &error))) {
    error = Format("level {0} (pool entry {1}, template \"{2}\") cannot be placed: {3}",
                   currentLevelNumber, randomLevelNumber, level->name, error);
  }
  if (prototype) {
    Object& placed = Runtime::Get().Instantiate(*prototype, Vec3{0, 0, 0}, 0);
    levelInstance = placed.ref();
    placed.SetActive(true);
    LevelHandlerSD* handler = LevelHandlerSD::instance.get();
    // The handler is found through its static handle, so it must have registered by now, and it
    // must sit under the level just placed: one belonging to another level does not count.
    if (handler && handler->object().transform().IsChildOf(placed.transform())) {
      lineLength = handler->levelLineLength;
      // A level may ask for a longer (or shorter) countdown than the scene's.
      if (handler->countdownTime > 0) totalTime = timer = handler->countdownTime;
      return true;
    }
    error = Format("level {0} (template \"{1}\") has no LevelHandlerSD", currentLevelNumber,
                   level->name);
  }
  LogError("GameManagerSD on " + object().Path() + ": " + error + "; back to the menu");
  // This only starts a coroutine, so the scene stays up for the loading screen's wait; callers
  // must stop on the false below.
  GoToMainMenu();
  return false;
}

void GameManagerSD::OnApplicationQuit() {
  // Sent whatever the analytics switch says.
  ReportLevel(AnalyticsMode::SD, ProgressionStatus::Quit, currentLevelNumber);
}

// The sound manager outlives the scene: its music and buzz would go on over the menu or
// mode 1. A reload starts the music again.
void GameManagerSD::OnDestroy() {
  StopSound(&SoundManagerSD::gameplaySound);
  StopSound(&SoundManagerSD::beeSound);
}

// ---------------------------------------------------------------- ink and stars

void GameManagerSD::SetLineFiller(int points) {
  const float fill = lineLength > 0 ? (lineLength - float(points)) / lineLength : 0;
  // The bar clamps what it is given; without one the rule still holds, on our own copy.
  if (Image* bar = lineFiller.get()) {
    bar->SetFillAmount(fill);
    inkLeft_ = bar->fillAmount();
  } else {
    inkLeft_ = std::clamp(fill, 0.0f, 1.0f);
  }
  // The rating is only ever lowered here; with 0.66 or more left it keeps the value it had.
  const float f = inkLeft_;
  if (f < kOneStarBelow) {
    ratingStars = 1;
    SetShown(availableStars, 1, false);
  } else if (f < kTwoStarsBelow) {
    ratingStars = 2;
    SetShown(availableStars, 2, false);
  }
}

// The exact comparison with 0 works because the fill is clamped: a line that uses up or overruns
// its length gives exactly 0.
bool GameManagerSD::IsLineAvailable() const {
  const Image* bar = lineFiller.get();
  return (bar ? bar->fillAmount() : inkLeft_) != 0;
}

// ---------------------------------------------------------------- countdown and clock

void GameManagerSD::StartCountdown() {
  StartCoroutine(Countdown());
}

// With a timer of 3 the label shows 3 at once. After 0.4 s the bees are released and it shows 2,
// then 1 at 1.4 s, 0 at 2.4 s, and the win comes at 3.4 s.
Routine GameManagerSD::Countdown() {
  if (Image* clock = clockImg.get()) clock->object().SetActive(true);
  hasTimerStarted = true;
  if (Text* t = timerText.get()) t->SetNumber(timer);
  co_await WaitForSeconds{0.4};
  if (LevelHandlerSD* level = LevelHandlerSD::instance.get()) level->ActivateBees();
  while (true) {
    if (timer <= 0) {
      // The count goes on after a loss, so the flags are checked here to keep a lost level from
      // being won at zero.
      if (!hasFailed && !hasCompleted) LevelComplete();
      co_return;
    }
    --timer;
    if (Text* t = timerText.get()) t->SetNumber(timer);
    co_await WaitForSeconds{1};
  }
}

// The clock picture follows its own elapsed time rather than the whole seconds of timer, so it
// shrinks smoothly: 2.5 s into a total of 10 it is 0.75 full. A total of 0 shows it empty instead
// of dividing by zero.
void GameManagerSD::Update() {
  if (!hasTimerStarted) return;
  elapsedTime += Time::deltaTime();
  const float share = totalTime > 0 ? std::clamp(elapsedTime / float(totalTime), 0.0f, 1.0f) : 1;
  if (Image* clock = clockImg.get()) clock->SetFillAmount(1 - share);
}

// ---------------------------------------------------------------- win

void GameManagerSD::LevelComplete() {
  StartCoroutine(WinSequence());
}

Routine GameManagerSD::WinSequence() {
  ReportLevel(AnalyticsMode::SD, ProgressionStatus::Complete, currentLevelNumber);
  // Set before the first wait, so a hit that arrives during the ending cannot start LossSequence.
  hasCompleted = true;
  PlaySound(&SoundManagerSD::levelCompletedSound);
  StopSound(&SoundManagerSD::gameplaySound);
  SetShown(clockIcon, true);
  if (LevelHandlerSD* level = LevelHandlerSD::instance.get()) level->StopLevelBees();
  if (LineSD* line = LineSD::instance.get()) line->StopLine();
  if (LevelHandlerSD* level = LevelHandlerSD::instance.get()) level->StopPlayers();
  co_await WaitForSeconds{1};
  StopSound(&SoundManagerSD::beeSound);
  // Paid before the panel opens, so coin labels on it already show the new total.
  AddCoins(kCoinsForWin);
  SetShown(completePanel, true);
  PlaySound(&SoundManagerSD::clapSound);
  co_await WaitForSeconds{0.5};
  RateUser();
  co_await WaitForSeconds{1};
}

void GameManagerSD::RateUser() {
  StartCoroutine(StarSequence());
}

// Lights one star every 0.2 s of real time, up to ratingStars; entries missing from the list are
// skipped.
Routine GameManagerSD::StarSequence() {
  for (int i = 0; i < ratingStars; ++i) {
    co_await WaitForSecondsRealtime{0.2};
    PlaySound(&SoundManagerSD::starSound);
    SetShown(stars, size_t(i), true);
  }
}

// Lights all the stars at once and leaves ratingStars as it was.
void GameManagerSD::RateFull() {
  for (const ObjectRef& star : stars) SetShown(star, true);
}

// ---------------------------------------------------------------- loss

void GameManagerSD::LevelFail() {
  // The first ending stands: once either flag is set, further hits do nothing.
  if (hasCompleted || hasFailed) return;
  StartCoroutine(LossSequence());
}

// The loading screen comes up 3 s after the loss and the reload is asked for at 4.5 s, all in game
// time. The bees keep flying for the first 3 s.
Routine GameManagerSD::LossSequence() {
  // This level's handler: the second freeze below must never reach another level's.
  const Ref<LevelHandlerSD> level = LevelHandlerSD::instance;
  ReportLevel(AnalyticsMode::SD, ProgressionStatus::Fail, currentLevelNumber);
  hasFailed = true;
  co_await WaitForSeconds{1};
  StopSound(&SoundManagerSD::gameplaySound);
  PlaySound(&SoundManagerSD::levelFailedSound);
  co_await WaitForSeconds{2};
  SetShown(loadingScreen, true);
  if (LevelHandlerSD* l = level.get()) l->StopLevelBees();
  co_await WaitForSeconds{0.5};
  co_await WaitForSeconds{1};
  Runtime::Get().LoadScene(kThisScene);
  if (LevelHandlerSD* l = level.get()) l->StopLevelBees();
  StopSound(&SoundManagerSD::beeSound);
}

// ---------------------------------------------------------------- effects

void GameManagerSD::ShowKillParticle(Vec3 position) {
  PlaySound(&SoundManagerSD::blastSound);
  Object* prototype = killParticle.prototype.get();
  if (!prototype) return;
  Object& effect = Runtime::Get().Instantiate(*prototype, position, 0);
  Destroy(effect.ref(), kKillEffectSeconds);
}

// ---------------------------------------------------------------- coins

void GameManagerSD::AddCoins(int c) {
  // The ink:: is needed: inside the class the bare name means this method, not the purse function.
  totalCoins = ink::AddCoins(c);
  for (const Ref<Text>& label : coinsText) SetLabel(label, std::to_string(totalCoins));
}

// Pays the fixed kCoinsForVideo, whatever the level earned.
void GameManagerSD::DoubleCoins() {
  StartCoroutine(BonusCoins());
}

// The coins are paid after the show, not before it: with five pictures that is 1 s plus 5 times
// 0.2 s, so 2 s in. The waits use real time and run on if the game is frozen.
Routine GameManagerSD::BonusCoins() {
  co_await WaitForSecondsRealtime{1};
  SetShown(animatedCoinsGO, true);
  for (size_t i = 0; i < animatedCoins.size(); ++i) {
    SetShown(animatedCoins[i], true);
    co_await WaitForSecondsRealtime{0.2};
    SetShown(animatedCoins[i], false);
    PlaySound(&SoundManagerSD::coinSound);
  }
  AddCoins(kCoinsForVideo);
}

// ---------------------------------------------------------------- hints and videos

void GameManagerSD::ShowRewardedVideo(int num) {
  if (num == 1 && hintsAvailable > 0) {
    --hintsAvailable;
    keys::Write(keys::kHintsAvailableSD, hintsAvailable);
    StartCoroutine(HintSequence());
    return;
  }
  // Stored before the ad is asked for, because RewardedVideoComplete has no argument and reads the
  // request from here.
  rewardNum = num;
  MediationManager* broker = MediationManager::instance.get();
  if (!broker) {
    LogError(Format("GameManagerSD: no rewarded video broker; reward {0} not offered", num));
    return;
  }
  broker->ShowRewardedAd();
}

void GameManagerSD::RewardedVideoComplete() {
  switch (rewardNum) {
    case 1:
      StartCoroutine(HintSequence());
      break;
    case 2:
      DoubleCoins();
      break;
    default:
      break;
  }
}

Routine GameManagerSD::HintSequence() {
  if (LevelHandlerSD* level = LevelHandlerSD::instance.get()) level->ShowHint();
  co_await WaitForSecondsRealtime{kHintSeconds};
  // The handler is looked up again after the wait, since the one that showed the hint may be gone
  // by then.
  if (LevelHandlerSD* level = LevelHandlerSD::instance.get()) level->HideHint();
}

// ---------------------------------------------------------------- scene changes

// Each shows the loading screen first.
void GameManagerSD::Restart() {
  StartCoroutine(
      LoadAfterLoadingScreen(loadingScreen, kSceneChangeWait, WaitClock::Game, kThisScene));
}

void GameManagerSD::Next() {
  {
    // The level and the pool position it plays are stored together.
    Prefs::Batch next;
    ++currentLevelNumber;
    keys::Write(keys::kCurrentLevelNumberSD, currentLevelNumber);
    // Tested against the new level number, so leaving the last fixed level already moves the pool
    // on: a stored 0 becomes 1 and entry 1 is played. Among the fixed levels the position stays
    // put.
    if (currentLevelNumber > kLastFixedLevel) {
      ++randomLevelNumber;
      keys::Write(keys::kRandomLevelNumberSD, randomLevelNumber);
    }
  }
  StartCoroutine(
      LoadAfterLoadingScreen(loadingScreen, kSceneChangeWait, WaitClock::Game, kThisScene));
}

void GameManagerSD::GoToMainMenu() {
  StartCoroutine(
      LoadAfterLoadingScreen(loadingScreen, kSceneChangeWait, WaitClock::Game, kMenuScene));
}

// Waits on the real clock, unlike the other scene changes, so it goes through even while game time
// stands still.
void GameManagerSD::ChangeGame() {
  StartCoroutine(
      LoadAfterLoadingScreen(loadingScreen, kSceneChangeWait, WaitClock::Real, kOtherModeScene));
}

}  // namespace ink
