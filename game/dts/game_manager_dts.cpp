/*
 * Runs one level of the scene and the coins, skins and hints shown with it. Start copies saved
 * progress into fields and paints the screen from them. Winning and failing run as coroutines
 * guarded by hasCompleted and hasFailed, and leaving the level goes through
 * LoadAfterLoadingScreen. A rewarded video is asked for in ShowRewarded, which notes the reward in
 * rewardedIndex, and is paid in ShowRewardedComplete. What must outlive the scene is written to
 * saved keys, with the win payout and the skin change each grouped in a Prefs::Batch.
 */
#include "game/dts/game_manager_dts.h"

#include <algorithm>
#include <string>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/platform/url_opener.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/dts/level_handler_dts.h"
#include "game/dts/sound_manager_dts.h"
#include "game/services/analytics_connection.h"
#include "game/services/analytics_mediator.h"
#include "game/services/analytics_switch.h"
#include "game/services/app_rating.h"
#include "game/services/mediation_manager.h"
#include "game/services/reward_receivers.h"
#include "game/shell/loading_screen.h"
#include "game/shell/outside_links.h"
#include "game/shell/play_sound.h"
#include "game/shell/progress_keys.h"
#include "game/shell/purse.h"
#include "game/shell/show_hide.h"

namespace ink {

INK_COMPONENT(GameManagerDTS) {
  t.Method("CompleteLevelNew", &GameManagerDTS::CompleteLevelNew);
  t.Method("FailLevelNew", &GameManagerDTS::FailLevelNew);
  t.Method("NextLevel", &GameManagerDTS::NextLevel);
  t.Method("SkipLevel", &GameManagerDTS::SkipLevel);
  t.Method("RestartGame", &GameManagerDTS::RestartGame);
  t.Method("MainMenu", &GameManagerDTS::MainMenu);
  t.Method("ChangeGame", &GameManagerDTS::ChangeGame);
  t.Method("ShowWinParticles", &GameManagerDTS::ShowWinParticles);
  t.Method("ShowLoseParticles", &GameManagerDTS::ShowLoseParticles);
  t.Method("ShowConfettis", &GameManagerDTS::ShowConfettis);
  t.Method("ShowRandomText", &GameManagerDTS::ShowRandomText);
  t.Method("ShowRandomLoseText", &GameManagerDTS::ShowRandomLoseText);
  t.Method("PlayClickSound", &GameManagerDTS::PlayClickSound);
  t.Method("SetLevelStarted", &GameManagerDTS::SetLevelStarted);
  t.Method("UpdateCoins", &GameManagerDTS::UpdateCoins);
  t.Method("SetPrices", &GameManagerDTS::SetPrices);
  t.Method("BuySkin", &GameManagerDTS::BuySkin);
  t.Method("ShowStoreWatchVideo", &GameManagerDTS::ShowStoreWatchVideo);
  t.Method("SetNextCharacterNumber", &GameManagerDTS::SetNextCharacterNumber);
  t.Method("CheckHintsAvailable", &GameManagerDTS::CheckHintsAvailable);
  t.Method("ShowRewarded", &GameManagerDTS::ShowRewarded);
  t.Method("ShowRewardedComplete", &GameManagerDTS::ShowRewardedComplete);
  t.Method("ShowHintNew", &GameManagerDTS::ShowHintNew);
  t.Method("GiveStars", &GameManagerDTS::GiveStars);
  t.Method("RateUs", &GameManagerDTS::RateUs);
  t.Method("CloseRateUs", &GameManagerDTS::CloseRateUs);
  t.Method("ShowRateUs", &GameManagerDTS::ShowRateUs);
  t.Method("CloseUnlockScreen", &GameManagerDTS::CloseUnlockScreen);
}

namespace {

constexpr const char* kThisScene = "GameplayDTS";
constexpr const char* kMenuScene = "MainMenu";
constexpr const char* kOtherModeScene = "GameplaySD";
constexpr int kPoolFromLevel = 65;  // winning this level or a later one moves the pool on
constexpr int kCoinsForWin = 50;
constexpr int kCoinsForWinWithVideo = 150;
constexpr int kCoinsForVideo = 200;
constexpr int kRatingEvery = 7;  // levels

// The manager and field name serve only the warning. The draw relies on Range leaving out its
// upper bound, or the index could equal the size.
void ShowOneAtRandom(const GameManagerDTS& manager, const std::vector<ObjectRef>& choices,
                     const char* field) {
  if (choices.empty()) {
    LogWarning(Format("GameManagerDTS on {0}: {1} is empty; nothing shown", manager.object().Path(),
                      field));
    return;
  }
  SetShown(choices[size_t(Random::Range(0, int(choices.size())))], true);
}

// A lost object, or one without an Image, is passed over silently, so callers need not check.
void SetFill(const ObjectRef& o, float amount) {
  if (Object* object = o.get())
    if (Image* image = object->GetComponent<Image>()) image->SetFillAmount(amount);
}

// The fill image on the first child of a win-screen skin picture.
void SetFirstChildFill(const ObjectRef& o, float amount) {
  Object* object = o.get();
  if (!object || object->transform().childCount() == 0) return;
  SetFill(object->transform().GetChild(0).object().ref(), amount);
}

void SetLabel(const Ref<Text>& label, const std::string& text) {
  if (Text* t = label.get()) t->SetText(text);
}

// Ownership is read from the saved key on each call and not cached. SetPrices, called inside
// ChangeSkin's batch, counts on seeing the write made a moment earlier.
bool SkinOwned(int s) {
  return keys::Read(
             {keys::FamilyKey(keys::KeyFamily::UnlockedSkin, s), keys::kUnlockedSkinDefault}) == 1;
}

// Callers cast the index to size_t afterwards, so negative values have to be turned away here
// first.
template <class T>
bool InRange(const std::vector<T>& list, int i) {
  return i >= 0 && i < int(list.size());
}

}  // namespace

void GameManagerDTS::Reflect(FieldVisitor& v) {
  v("WinPanel", WinPanel);
  v("LosePanel", LosePanel);
  v("winParticles", winParticles);
  v("loseParticles", loseParticles);
  v("enemyParticles", enemyParticles);
  v("loadingScreen", loadingScreen);
  v("currentLevelNumber", currentLevelNumber);
  v("randomLevelNumber", randomLevelNumber);
  v("levelNumberTxt", levelNumberTxt);
  v("levelNumberImg", levelNumberImg);
  v("loadingTime", loadingTime);
  v("bg1", bg1);
  v("bg2", bg2);
  v("confettis", confettis);
  v("randomWinningTexts", randomWinningTexts);
  v("randomLoseTexts", randomLoseTexts);
  v("hasFailed", hasFailed);
  v("hasCompleted", hasCompleted);
  v("animatedCoins", animatedCoins);
  v("hasClaimed", hasClaimed);
  v("isRewarded", isRewarded);
  v("canDraw", canDraw);
  v("levelStarted", levelStarted);
  v("hasDrawn", hasDrawn);
  v("drawStarted", drawStarted);
  v("changeQuorlin", changeQuorlin);
  v("HintButton", HintButton);

  v("rewardedIndex", rewardedIndex);
  v("availableHints", availableHints);
  v("hintsAdLable", hintsAdLable);
  v("totalCoins", totalCoins);
  v("coinsText", coinsText);
  v("storeCoin", storeCoin);
  v("notEnoughCoins", notEnoughCoins);
  v("characterUnlocked", characterUnlocked);
  v("prices", prices);
  v("pricesTexts", pricesTexts);
  v("selectedImgs", selectedImgs);
  v("selectedSkin", selectedSkin);
  v("watchVideoToUnlockSkinScreens", watchVideoToUnlockSkinScreens);
  v("completeScreenSkins", completeScreenSkins);
  v("percFiller", percFiller);
  v("watchVideoPercBtn", watchVideoPercBtn);
  v("videoWatched", videoWatched);
  v("animatedCoins2", animatedCoins2);
  v("nextCharacterNum", nextCharacterNum);
  v("percentageText", percentageText);
  v("completeScreenFiller", completeScreenFiller);
  v("starImages", starImages);
  v("starsGiven", starsGiven);
  v("rateUsScreen", rateUsScreen);
  v("storeBtn", storeBtn);
  v("unlockPopup", unlockPopup);
  v("limitForModeUnlock", limitForModeUnlock);
  v("storeVideoButtons", storeVideoButtons);
  v("storeBtnFace", storeBtnFace);
  v("skinFaces", skinFaces);
}

// ---------------------------------------------------------------- life cycle

void GameManagerDTS::Awake() {
  instance = this;
  // Read in Awake so that Start can already branch on it.
  changeQuorlin = keys::Read(keys::kChangeQuorlin) == 1;
  // The broker reads the handle when a reward lands, so a manager of an unloaded scene is
  // passed over and the next scene's manager is the one paid.
  RewardReceivers::Bind(RewardReceiver::GameManagerDTS, &GameManagerDTS::instance,
                        &GameManagerDTS::ShowRewardedComplete);
}

void GameManagerDTS::Start() {
  // A failed level froze the game before the reload.
  Time::SetTimeScale(1);
  // Has to be loaded before the rest of Start, which picks the offer, background, label, progress
  // and rating prompt from it.
  currentLevelNumber = keys::Read(keys::kCurrentLevelNumberDTS);
  selectedSkin = keys::Read(keys::kSelectedSkin);

  if (changeQuorlin) {
    SetShown(storeBtn, false);
    SetShown(completeScreenFiller, false);
  }
  // The skin offer opens at levels 10, 15, 20 and so on; level 5 is divisible by 5 but stopped by
  // the first test.
  if (currentLevelNumber > 9 && currentLevelNumber % 5 == 0 && !changeQuorlin)
    ShowStoreWatchVideo();

  // Adding 0 changes no balance, but it fills totalCoins and the labels. Without it BuySkin would
  // compare prices with the field's initial value.
  UpdateCoins(0);
  ShowSelectedImage(selectedSkin);
  CheckHintsAvailable();

  // Level 10 still has bg1; bg2 begins at level 11.
  const bool laterLevels = currentLevelNumber > 10;
  SetShown(bg1, !laterLevels);
  SetShown(bg2, laterLevels);

  SetLabel(levelNumberTxt, "LEVEL " + std::to_string(currentLevelNumber));
  SetShown(levelNumberImg, true);

  if (RestartCounter > 1) {
    SetShown(HintButton, true);
    if (Object* button = HintButton.get())
      if (Animator* animator = button->GetComponent<Animator>()) animator->SetEnabled(true);
  }

  SetPrices();
  SetNextCharacterNumber();
  ShowRateUs();
}

void GameManagerDTS::OnApplicationQuit() {
  // Sent whatever the analytics switch says.
  if (AnalyticsConnection* events = AnalyticsConnection::instance.get())
    events->LevelQuitDTS(currentLevelNumber);
  if (AnalyticsMediator* progress = AnalyticsMediator::instance.get())
    progress->AnalyticsSendLevelQuitDTS(currentLevelNumber);
}

// ---------------------------------------------------------------- win and fail

void GameManagerDTS::CompleteLevelNew() {
  if (hasCompleted || hasFailed) return;
  StartCoroutine(WinSequence());
}

Routine GameManagerDTS::WinSequence() {
  // Set before the first wait, so a second win or a stall reported during the sequence is turned
  // away by the guards in CompleteLevelNew and FailLevelNew.
  hasCompleted = true;
  // The pause gives a late FailLevelNew(true) time to set hasFailed before any win effect is
  // shown.
  co_await WaitForSeconds{1.5};
  // A friend died while the level was being won.
  if (hasFailed) co_return;
  ShowWinParticles();
  co_await WaitForSecondsRealtime{0.5};
  if (LevelHandlerDTS* level = LevelHandlerDTS::instance.get()) level->ShowFriendsLaugh();
  co_await WaitForSeconds{1};
  ShowConfettis();
  PlaySound(&SoundManagerDTS::whooshSound);
  // The panel comes up about 3 seconds after the win: 1.5 + 0.5 + 1, with the middle wait on the
  // real clock.
  SetShown(WinPanel, true);
  ShowRandomText();
  co_await WaitForSeconds{0.5};
}

void GameManagerDTS::FailLevelNew(bool friendKilled) {
  // A killed friend fails even a won level; a stall after the win does not.
  if (hasFailed) return;
  if (!friendKilled && hasCompleted) return;
  StartCoroutine(FailSequence(friendKilled));
}

Routine GameManagerDTS::FailSequence(bool friendKilled) {
  // Set at once, so that a further fail call is ignored and a win still in its first wait gives
  // up.
  hasFailed = true;
  co_await WaitForSeconds{0.1};
  ShowLoseParticles();
  PlaySound(&SoundManagerDTS::buzzerSound);
  co_await WaitForSeconds{0.5};
  if (LevelHandlerDTS* level = LevelHandlerDTS::instance.get()) level->ShowEnemyLaugh();
  co_await WaitForSeconds{0.5};
  // Reached 0.1 + 0.5 + 0.5 = 1.1 seconds after the failure; the freeze at the end follows a
  // second later.
  SetShown(LosePanel, true);
  ShowRandomLoseText(friendKilled);
  co_await WaitForSeconds{0.5};
  PlaySound(&SoundManagerDTS::levelFailSound);
  co_await WaitForSeconds{0.5};
  if (AnalyticsEnabled()) {
    if (AnalyticsMediator* progress = AnalyticsMediator::instance.get())
      progress->AnalyticsSendLevelFailDTS(currentLevelNumber);
    if (AnalyticsConnection* events = AnalyticsConnection::instance.get())
      events->LevelFailDTS(currentLevelNumber, changeQuorlin);
  }
  // Frozen behind the lose screen; its buttons wait in real time.
  Time::SetTimeScale(0);
}

void GameManagerDTS::ShowEnemyParticles(Vec3 pos) {
  // The emptiness test has to come first, since entry 0 is read straight after it.
  if (enemyParticles.empty() || !enemyParticles[0].prototype) return;
  // The effect is placed 0.4 units along x from the given point: a death at x = 2 puts it at 2.4.
  Runtime::Get().Instantiate(*enemyParticles[0].prototype, Vec3{pos.x + 0.4f, pos.y, pos.z}, 0);
}

void GameManagerDTS::ShowWinParticles() {
  PlaySound(&SoundManagerDTS::emojiSound);
  ShowOneAtRandom(*this, winParticles, "winParticles");
}

void GameManagerDTS::ShowLoseParticles() {
  ShowOneAtRandom(*this, loseParticles, "loseParticles");
}

void GameManagerDTS::ShowConfettis() {
  SetShown(confettis, true);
}

void GameManagerDTS::ShowRandomText() {
  ShowOneAtRandom(*this, randomWinningTexts, "randomWinningTexts");
}

void GameManagerDTS::ShowRandomLoseText(bool friendKilled) {
  // The entry follows the cause of the failure and is not drawn at random.
  const int entry = friendKilled ? 1 : 0;
  if (InRange(randomLoseTexts, entry))
    SetShown(randomLoseTexts[size_t(entry)], true);
  else
    LogWarning(
        Format("GameManagerDTS on {0}: randomLoseTexts has no entry {1}", object().Path(), entry));
}

void GameManagerDTS::PlayClickSound() {
  PlaySound(&SoundManagerDTS::lineDrawSound);
}

// ---------------------------------------------------------------- scene changes

void GameManagerDTS::NextLevel() {
  // Nothing in this class clears the flag again, so the coins for a win are paid once however
  // often the claim is pressed. ShowRewarded also reads it to refuse most videos once the level is
  // being left.
  if (hasClaimed) return;
  hasClaimed = true;
  StartCoroutine(NextLevelStep());
}

// Shows the coin animation for a real second, stores the payout and the new level together, waits
// another second, reports the win and then reloads the scene.
Routine GameManagerDTS::NextLevelStep() {
  SetShown(animatedCoins, true);
  PlaySound(&SoundManagerDTS::coinSound);
  co_await WaitForSecondsRealtime{1};
  SetShown(animatedCoins, false);
  // The pool position moves only from level 65 on: with 3 stored, winning level 70 gives 4, while
  // winning level 64 leaves randomLevelNumber as it is and writes no pool key.
  const bool inPool = currentLevelNumber >= kPoolFromLevel;
  const int nextPool = inPool ? Prefs::GetInt(keys::kRandomLevelNumberDTS.name,
                                              keys::kRandomLevelNumberDTSNextStepDefault) +
                                    1
                              : randomLevelNumber;
  {
    // A win is one write: the coins shown now and the level (and pool position) they were
    // paid for are stored together, so a quit before the next level keeps both or neither.
    // The fields follow the steps below as before.
    Prefs::Batch win;
    // Reward 7 sets isRewarded before calling NextLevel, which turns the 50 coins into 150. The
    // flag may be cleared only after this line.
    UpdateCoins(isRewarded ? kCoinsForWinWithVideo : kCoinsForWin);
    if (inPool) keys::Write(keys::kRandomLevelNumberDTS, nextPool);
    // Only the key moves on here. After winning level 12 it holds 13, while the field stays at 12
    // so that the analytics calls below name the level that was won.
    keys::Write(keys::kCurrentLevelNumberDTS, currentLevelNumber + 1);
  }
  isRewarded = false;
  co_await WaitForSecondsRealtime{1};
  if (AnalyticsEnabled()) {
    if (AnalyticsConnection* events = AnalyticsConnection::instance.get())
      events->LevelCompleteDTS(currentLevelNumber, changeQuorlin);
    if (AnalyticsMediator* progress = AnalyticsMediator::instance.get())
      progress->AnalyticsSendLevelCompleteDTS(currentLevelNumber);
  }
  // The fields catch up with the stored values only now that the events have been sent.
  randomLevelNumber = nextPool;
  ++currentLevelNumber;
  PlayClickSound();
  co_await LoadAfterLoadingScreen(loadingScreen, loadingTime, WaitClock::Real, kThisScene);
}

// The scene name is taken by value because the coroutine outlives the caller's temporary string; a
// reference would dangle after the first suspension.
Routine GameManagerDTS::SceneChange(std::string scene, bool skip) {
  PlayClickSound();
  if (skip) {
    // The pool position stays: a skipped pool level is placed again.
    ++currentLevelNumber;
    // Stored before the load, because the reloaded scene takes its level from this key. No coins
    // are paid for a skip.
    keys::Write(keys::kCurrentLevelNumberDTS, currentLevelNumber);
  }
  // The lose screen leaves the time scale at 0, where a wait on game time would never end, so the
  // delay has to run on the real clock.
  co_await LoadAfterLoadingScreen(loadingScreen, loadingTime, WaitClock::Real, scene);
}

void GameManagerDTS::SkipLevel() {
  StartCoroutine(SceneChange(kThisScene, true));
}

// The saved level is left alone, so the reload brings back the same level.
void GameManagerDTS::RestartGame() {
  StartCoroutine(SceneChange(kThisScene, false));
}

void GameManagerDTS::MainMenu() {
  StartCoroutine(SceneChange(kMenuScene, false));
}

void GameManagerDTS::ChangeGame() {
  StartCoroutine(SceneChange(kOtherModeScene, false));
}

// ---------------------------------------------------------------- coins and skins

void GameManagerDTS::UpdateCoins(int c) {
  // A negative amount is a charge: ChangeSkin passes -200 for a skin priced at 200. The field is
  // replaced by the total that AddCoins returns, so the labels follow the purse.
  totalCoins = AddCoins(c);
  for (const Ref<Text>& label : coinsText) SetLabel(label, std::to_string(totalCoins));
}

// Rewrites the price list as well as the labels: an owned skin's price becomes 0, and 0 is what
// prints as Unlocked and hides the video offer. With skin 2 owned, {0, 100, 200, 300} turns into
// {0, 100, 0, 300}.
void GameManagerDTS::SetPrices() {
  for (int a = 0; a < int(pricesTexts.size()); ++a) {
    // There may be more labels than prices. The loop stops at the first label without a price, and
    // the labels after it keep their text.
    if (!InRange(prices, a)) {
      LogError(Format("GameManagerDTS on {0}: no price for skin {1}", object().Path(), a));
      break;
    }
    if (a == 0 || SkinOwned(a)) prices[size_t(a)] = 0;
    const int price = prices[size_t(a)];
    SetLabel(pricesTexts[size_t(a)], price == 0 ? std::string("Unlocked") : std::to_string(price));
    // A skin already owned is not offered again for a video.
    if (a > 0 && InRange(storeVideoButtons, a)) SetShown(storeVideoButtons[size_t(a)], price != 0);
  }
}

// Having exactly the price is enough: 200 coins buy a skin priced at 200, while 199 bring up the
// notice. An owned skin goes through ChangeSkin too, which then only selects it.
void GameManagerDTS::BuySkin(int n) {
  if (!InRange(prices, n)) {
    LogError(Format("GameManagerDTS on {0}: no skin {1} to buy", object().Path(), n));
    return;
  }
  if (n == 0 || SkinOwned(n))
    ChangeSkin(n);
  else if (totalCoins < prices[size_t(n)])
    SetShown(notEnoughCoins, true);
  else
    ChangeSkin(n);  // charges the price
  PlayClickSound();
}

// Selects a skin and, if it is not yet owned, unlocks and charges for it. It does not check the
// balance itself; BuySkin does that before calling, and a video reward needs no coins.
void GameManagerDTS::ChangeSkin(int s) {
  // The skin chosen, owned and shown, and its price, are stored together.
  Prefs::Batch purchase;
  keys::Write(keys::kSelectedSkin, s);
  if (LevelHandlerDTS* level = LevelHandlerDTS::instance.get()) level->ChangeSkin(s);

  // Choosing an owned skin again skips this block, so it is neither charged nor reported twice.
  if (!SkinOwned(s)) {
    keys::Write({keys::FamilyKey(keys::KeyFamily::UnlockedSkin, s)}, 1);
    if (s != 0)
      if (AnalyticsConnection* events = AnalyticsConnection::instance.get())
        events->SkinUnlocked(s);
    // The price has to be read before the SetPrices call further down, which sets it to 0 now that
    // the skin is owned. videoWatched is set only while a video reward is being paid, and makes
    // the skin free.
    if (!videoWatched && InRange(prices, s)) UpdateCoins(-prices[size_t(s)]);
  }
  // The announcement has a saved key of its own, apart from ownership, so it appears once per skin
  // and not on each later selection. Skin 0 is never announced.
  const std::string shownName = keys::FamilyKey(keys::KeyFamily::UnlockShown, s);
  const keys::Key shown{shownName, keys::kUnlockShownDefault};
  if (s != 0 && keys::Read(shown) == 0) {
    keys::Write(shown, 1);
    if (InRange(characterUnlocked, s)) SetShown(characterUnlocked[size_t(s)], true);
    PlaySound(&SoundManagerDTS::wowSound);
  }

  SetShown(storeCoin, false);
  ShowSelectedImage(s);
  // Closes the offers that ShowStoreWatchVideo may have opened; both loops start at 1, as skin 0
  // is not offered.
  for (size_t p = 1; p < watchVideoToUnlockSkinScreens.size(); ++p)
    SetShown(watchVideoToUnlockSkinScreens[p], false);

  // Run after ownership is written, so that the new skin reads Unlocked and loses its video
  // button.
  SetPrices();
  // A skin given by video leaves the win screen's progress as it was.
  if (!videoWatched) SetNextCharacterNumber();
}

// Clears all marks before setting one, so at most one entry is marked. A number outside the list
// leaves none marked and the store button's face unchanged.
void GameManagerDTS::ShowSelectedImage(int s) {
  for (const ObjectRef& mark : selectedImgs) SetShown(mark, false);
  if (InRange(selectedImgs, s)) SetShown(selectedImgs[size_t(s)], true);
  // The store button wears the selected skin's face.
  if (Image* face = storeBtnFace.get(); face && InRange(skinFaces, s))
    if (const Image* picture = skinFaces[size_t(s)].get()) face->sprite = picture->sprite;
}

// Offers the lowest-numbered skin not yet owned: with skin 1 owned, it opens the screen for skin
// 2. With all of them owned, nothing opens.
void GameManagerDTS::ShowStoreWatchVideo() {
  for (int p = 1; p < int(watchVideoToUnlockSkinScreens.size()); ++p) {
    if (!SkinOwned(p)) {
      SetShown(watchVideoToUnlockSkinScreens[size_t(p)], true);
      return;
    }
  }
}

void GameManagerDTS::SetNextCharacterNumber() {
  // Stops at the first skin not owned, so the win screen works through them in list order. If none
  // is left, nextCharacterNum keeps its earlier value.
  bool allOwned = true;
  for (int i = 1; i < int(completeScreenSkins.size()); ++i) {
    if (!SkinOwned(i)) {
      nextCharacterNum = i;
      allOwned = false;
      break;
    }
  }
  if (allOwned) SetShown(completeScreenFiller, false);

  // Levels until the next character is at 100%.
  int divisor = 1;
  // Numbers other than 1, 2 and 3 keep the divisor of 1, which also rules out a division by zero
  // below.
  if (nextCharacterNum == 1)
    divisor = 5;
  else if (nextCharacterNum == 2)
    divisor = 10;
  else if (nextCharacterNum == 3)
    divisor = 15;
  // The clamp holds progress between 0 and 100%. At level 7 skin 2 stands at 7 of 10, or 70%; at
  // level 12 skin 1 counts as 5 of 5 and not as 240%.
  const int levels = std::clamp(currentLevelNumber, 0, divisor);
  const float progress = float(levels) / float(divisor);
  // Whole percent, cut rather than rounded, in integers so 14 of 15 reads 93% on every build.
  SetLabel(percentageText, std::to_string(levels * 100 / divisor) + "%");
  SetFill(percFiller, progress);
  if (InRange(completeScreenSkins, nextCharacterNum)) {
    const ObjectRef& picture = completeScreenSkins[size_t(nextCharacterNum)];
    SetShown(picture, true);
    SetFirstChildFill(picture, progress);
  }
}

// ---------------------------------------------------------------- hints and videos

void GameManagerDTS::CheckHintsAvailable() {
  availableHints = keys::Read(keys::kAvailableHints);
  // The label marks that the next hint costs a video, so it shows only when no stored hint is
  // left.
  SetShown(hintsAdLable, availableHints <= 0);
}

void GameManagerDTS::ShowRewarded(int i) {
  if (i == 2 && availableHints > 0) {
    // A stored hint: no video.
    ShowHintNew();
    --availableHints;
    keys::Write(keys::kAvailableHints, availableHints);
    CheckHintsAvailable();
    return;
  }
  // Kept in a field because the completion callback takes no argument; ShowRewardedComplete reads
  // it to know what to pay.
  rewardedIndex = i;
  // Reward 1 skips the level and is exempt from both refusals below. Skins and coins are refused
  // only once the level is being left.
  if (i != 1) {
    if (i <= 2 && hasDrawn) return;  // the line is down: no hint to earn
    if (hasClaimed) return;          // leaving the level
  }
  MediationManager* broker = MediationManager::instance.get();
  if (!broker) {
    LogError(Format("GameManagerDTS: no rewarded video broker; reward {0} not offered", i));
    return;
  }
  // Nothing is paid here. The reward follows when the handler bound in Awake is called.
  broker->ShowRewardedAd();
}

void GameManagerDTS::ShowHintNew() {
  // After the line is drawn the hint has no more use, so neither the click nor the hint object
  // appears.
  if (hasDrawn) return;
  PlayClickSound();
  if (LevelHandlerDTS* level = LevelHandlerDTS::instance.get()) SetShown(level->hint, true);
}

void GameManagerDTS::ShowRewardedComplete() {
  // Marks the skin changes below as free. ChangeSkin runs to its end inside this call, so the flag
  // needs to hold no longer than that.
  videoWatched = true;
  switch (rewardedIndex) {
    case 1:
      StartCoroutine(SceneChange(kThisScene, true));
      break;
    case 2:
      ShowHintNew();
      break;
    case 3:
    case 4:
    case 5:
    case 6:
      // Rewards 3 to 6 stand for skins 0 to 3.
      ChangeSkin(rewardedIndex - 3);
      break;
    case 7:
      // Has to be set before NextLevel, whose coroutine reads it when it pays the coins.
      isRewarded = true;
      NextLevel();
      break;
    case 8:
      // With videoWatched set, ChangeSkin does not move nextCharacterNum on, so the lines below
      // fill the picture of the skin just given and not that of the next one.
      ChangeSkin(nextCharacterNum);
      SetLabel(percentageText, "100%");
      SetFill(percFiller, 1);
      SetShown(watchVideoPercBtn, false);
      if (InRange(completeScreenSkins, nextCharacterNum))
        SetFirstChildFill(completeScreenSkins[size_t(nextCharacterNum)], 1);
      break;
    case 9:
      UpdateCoins(kCoinsForVideo);
      SetShown(animatedCoins2, true);
      PlaySound(&SoundManagerDTS::coinSound);
      // The real clock lets the coins and the notice disappear even while the time scale is 0.
      Invoke(
          [this] {
            SetShown(animatedCoins2, false);
            SetShown(notEnoughCoins, false);
          },
          1.0, Clock::Real);
      break;
    default:
      break;
  }
  // Left set, this would make the next skin bought with coins free.
  videoWatched = false;
}

// ---------------------------------------------------------------- rating

void GameManagerDTS::ShowRateUs() {
  // Passes at levels 7, 14, 21 and so on.
  if (currentLevelNumber % kRatingEvery != 0) return;
  // An even draw picks between the game's own rating screen and the store review. If the one
  // picked has been used up, nothing is shown and the other is not tried.
  if (Random::Range(0, 2) == 1) {
    if (keys::Read(keys::kHasUserRatedDTS) == 0) SetShown(rateUsScreen, true);
  } else if (keys::Read(keys::kInappReviewDTS) == 0) {
    // Written before the request, so the review is asked for at most once, whatever comes of it.
    keys::Write(keys::kInappReviewDTS, 1);
    if (AppRating* rating = AppRating::Instance.get())
      rating->RateAndReview();
    else
      LogError("GameManagerDTS: no AppRating; the store review is not asked for");
  }
}

void GameManagerDTS::GiveStars(int star) {
  starsGiven = star;
  // All stars are cleared first so that a lower choice takes effect: going from 5 to 3 leaves
  // entries 1 to 3 lit. Entry 0 is not used.
  for (size_t i = 1; i < starImages.size(); ++i) SetShown(starImages[i], false);
  for (int i = 1; i <= star && i < int(starImages.size()); ++i)
    SetShown(starImages[size_t(i)], true);
}

void GameManagerDTS::RateUs() {
  // Four stars or more lead to the store page; one to three only close the screen.
  if (starsGiven >= 4)
    UrlOpener::Open(Links().storePage);  // the store page every caller opens
  else if (starsGiven >= 1)
    SetShown(rateUsScreen, false);
  // ShowRateUs reads this mark and no longer brings up the rating screen.
  keys::Write(keys::kHasUserRatedDTS, 1);
}

void GameManagerDTS::CloseRateUs() {
  SetShown(rateUsScreen, false);
}

void GameManagerDTS::CloseUnlockScreen() {
  // The unlock screen can also open from a purchase during play, and closing it then must not
  // advance the level. After a win it leads on, with hasClaimed in NextLevel preventing a second
  // payout.
  if (hasCompleted) NextLevel();
}

}  // namespace ink
